#include "menu/task_manager.h"

#include "menu/main_menu.h"
#include "menu/task_listing.h"
#include "menu/ui_manager.h"
#include "menu/utils.h"
#include "platform/core/singleton.h"
#include "profile/save_manager.h"

using Tarvello::Utils;

void TaskManager::Awake() { ClaimSceneSingleton(instance, this); }

void TaskManager::Start() {
  LevelRule("level10", 10);
  // Left open by the task's design; it is completed the way "level10" is.
  LevelRule("level30", 30);
}

void TaskManager::LevelRule(const char* id, int levels) {
  SaveManager* sm = SaveManager::instance;
  if (!sm || sm->unlockedLevels <= levels || GetTaskState(id)) return;
  SetTaskState(id);
  ShowInfoPop(true);
}

bool TaskManager::GetTaskState(std::string_view id) { return Prefs::GetInt(id) == 1; }

void TaskManager::SetTaskState(std::string_view id) {
  // Paid and saved first: a run killed in between leaves the task open, never done unpaid.
  int reward = 0;
  for (const Task& t : taskData.tasks)
    if (t.langId == id) {
      reward = t.reward;
      break;
    }
  if (SaveManager* sm = SaveManager::instance) {
    sm->AddMoney(reward);
    sm->SaveGameData();
  }
  Prefs::SetInt(id, 1);
  GameEvent("task").Add("id", id).Add("reward", reward).Emit();
  isDirty = true;
}

void TaskManager::ShowInfoPop(bool initialDelay) {
  // Below the counters' row: the pop-up does not cover the buttons up there.
  if (UIManager* ui = UIManager::instance) Utils::MoveYInOut(initialDelay, ui->taskInfoPop, -96, 3);
}

void TaskManager::PopulateTasks() {
  UIManager* ui = UIManager::instance;
  if (!ui || !ui->taskContent) return;
  RectTransform* content = ui->taskContent;
  const auto& tasks = taskData.tasks;
  if (isDirty) {
    size_t i = 0;
    for (int c = 0; c < content->transform()->childCount() && i < tasks.size(); ++c) {
      GameObject* row = content->transform()->GetChild(c)->gameObject();
      auto* listing = row->GetComponent<TaskListing>();
      if (!listing || !row->activeSelf()) continue;
      listing->Init(GetTaskState(tasks[i].langId), tasks[i].langId, tasks[i].reward);
      ++i;
    }
    isDirty = false;
  }
  if (isPopulated) return;
  content->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, ContentHeight(static_cast<int>(tasks.size())));
  for (const Task& t : tasks) {
    GameObject* row = Instantiate(taskListing, content->transform());
    if (!row) continue;
    row->transform()->SetLocalScale(Vector3::one);
    if (auto* listing = row->GetComponent<TaskListing>()) listing->Init(GetTaskState(t.langId), t.langId, t.reward);
  }
  populatedLang = Prefs::GetInt("language", 0);
  isPopulated = true;
}

void TaskManager::CheckLang() {
  UIManager* ui = UIManager::instance;
  const int lang = Prefs::GetInt("language", 0);
  if (!ui || !ui->taskContent || lang == populatedLang) return;
  for (auto* listing : ui->taskContent->gameObject()->GetComponentsInChildren<TaskListing>(true))
    listing->SetForChangedLanguage();
  populatedLang = lang;
}

void TaskManager::DoTask(std::string_view id) {
  UIManager* ui = UIManager::instance;
  if (!ui) return;
  // The arrow stands over the button the task needs, wherever the scene put it.
  RectTransform* target = nullptr;
  if (id == "buynewcar") {
    target = ui->garageButton;
  } else if (id == "level10" || id == "level30") {
    Log::Info(id == "level10" ? "task level 10" : "task level 30");
    target = ui->playButton;
  } else {
    return;
  }
  const float x = target ? target->anchoredPosition().x : 0.f;
  Utils::FadeOutImage(ui->blackBackground);
  Utils::MoveYOut(ui->taskMenu, 500);
  // The list is closed: the main screen shows again and the back key asks to quit.
  if (MainMenu* menu = Object::FindObjectOfType<MainMenu>()) menu->SetIsFirstSceneTrue();
  Utils::AnimateInfoArrow(-90, ui->taskInfoArrow, {x, 140, 0}, {x, 110, 0}, 1);
}
