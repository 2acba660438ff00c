/*
 * Builds a working menu scene in code and drives it for the tests derived from MenuTest. LoadMenu
 * registers two scene builders, loads scene 0 through BuildMenu, runs a frame and attaches the
 * settings' listeners, so it comes before any use of the widgets. Loading scene 0 again runs
 * BuildMenu again and points ui, menu, settings and tasks at new objects, which makes pointers
 * kept from the earlier scene stale. The level builder creates nothing and just records what a
 * test wants to know about the moment the level starts.
 */
#pragma once
// The menu's managers on a bare screen: the profile store, the widget directory with every panel
// at its rest position, the sound player, the main menu, the settings and the task list, and a
// stand-in level scene. Built the way the menu scene builds them, without the art.
#include <filesystem>
#include <string>

#include "menu/main_menu.h"
#include "menu/settings.h"
#include "menu/sound_manager.h"
#include "menu/task_check_lang.h"
#include "menu/task_listing.h"
#include "menu/task_manager.h"
#include "menu/ui_manager.h"
#include "platform/input/input.h"
#include "platform/localization/localization.h"
#include "profile/save_manager.h"
#include "support/headless_engine.h"

class MenuTest : public EngineTest {
 protected:
  // Runs before a scene can be loaded, because task rows come from a registered template and not
  // from BuildMenu.
  MenuTest() {
    Input::Install();
    engine.RegisterTemplate("TaskListing", [] {
      RectTransform* r = RectTransform::Create("TaskListing");
      auto* row = r->gameObject()->AddComponent<TaskListing>();
      row->button = r->gameObject()->AddComponent<Button>();
      row->desc = RectTransform::Create("Desc", r)->gameObject()->AddComponent<Text>();
      row->rewardText = RectTransform::Create("Reward", r)->gameObject()->AddComponent<Text>();
      GameObject* tick = GameObject::Create("Tick", r->transform());
      // An open task shows no tick, so a row starts without one and gets it when the task is done.
      tick->SetActive(false);
      row->tick = tick;
      return r->gameObject();
    });
  }

  // The menu scene; `before` runs first, the way a level would have left the profile.
  void BuildMenu() {
    // The components reach one another through ui, whose fields are filled in step by step below,
    // so the scene is complete only at EndConstruction.
    engine.BeginConstruction();
    GameObject::Create("SaveManager")->AddComponent<SaveManager>();
    auto* sound = GameObject::Create("SoundManager");
    sound->AddComponent<AudioSource>()->playOnAwake = false;
    sound->AddComponent<SoundManager>();

    RectTransform* root = RectTransform::Create("Canvas");
    ui = root->gameObject()->AddComponent<UIManager>();
    // The position given here is the rest place that the tests compare against after a slide, so
    // changing a number means changing the expectations too.
    auto panel = [&](const char* name, float x, float y, bool shown) {
      RectTransform* r = RectTransform::Create(name, root);
      r->SetAnchoredPosition({x, y, 0});
      r->gameObject()->SetActive(shown);
      return r;
    };
    ui->blackBackground = panel("BlackBackground", 0, 0, false);
    ui->blackBackground->gameObject()->AddComponent<Image>()->color = Color(0, 0, 0, 0);
    ui->mainButtons = panel("MainButtons", 0, 0, true);
    ui->taskButton = panel("TaskButton", 20, 0, true);
    ui->garageButton = panel("Garage", 0, 10, true);
    // The task arrow test expects x 150 from this position.
    ui->playButton = panel("Play", 150, 10, true);
    // Pointers to members let one loop fill six fields, each with a bar of its own waiting at y
    // -100.
    for (auto field : {&UIManager::buyCars, &UIManager::customize, &UIManager::carColors, &UIManager::wraps,
                       &UIManager::windowColors, &UIManager::rims})
      ui->*field = panel("Bar", 0, -100, false);
    for (auto field : {&UIManager::settings, &UIManager::info, &UIManager::quitPop, &UIManager::taskMenu})
      ui->*field = panel("PopUp", 0, 500, false);
    ui->previousCar = panel("PreviousCar", -150, 0, false);
    ui->nextCar = panel("NextCar", 150, 0, false);
    // The rows' container is a child of the task pop-up, so the loop above must have created that
    // first.
    ui->taskContent = RectTransform::Create("Content", ui->taskMenu);
    ui->taskInfoArrow = panel("Arrow", 0, 0, false);
    ui->taskInfoPop = panel("InfoPop", 0, 100, false);
    ui->buyPart = panel("BuyPart", 0, 0, false)->gameObject();
    ui->loading = panel("Loading", 0, 0, false)->gameObject();
    ui->loadingImg = ui->loading->AddComponent<Image>();
    ui->moneyText = panel("Money", 0, 0, true)->gameObject()->AddComponent<Text>();
    ui->levelNumText = panel("Level", 0, 0, true)->gameObject()->AddComponent<Text>();
    ui->soundSliderImage = panel("SoundFill", 0, 0, true)->gameObject()->AddComponent<Image>();
    ui->soundScrollbar = panel("SoundBar", 0, 0, true)->gameObject()->AddComponent<Scrollbar>();
    ui->languageImage = panel("Flag", 0, 0, true)->gameObject()->AddComponent<Image>();
    // Blank sprites are enough, since the tests compare which sprite is set and not its picture.
    // The index follows Settings::kLanguages, for example 4 for German.
    for (int i = 0; i < 6; ++i) ui->languageFlags.push_back(Sprite::Create(nullptr));
    ui->btnOrange = Sprite::Create(nullptr);
    ui->btnGray = Sprite::Create(nullptr);
    for (auto field : {&UIManager::controlStrButton, &UIManager::controlArrowButton, &UIManager::controlTiltButton,
                       &UIManager::languageButton}) {
      GameObject* go = panel("Button", 0, 0, true)->gameObject();
      // The settings mark the chosen control scheme by changing the sprite of this image, so it
      // sits on the same object as the button.
      go->AddComponent<Image>();
      ui->*field = go->AddComponent<Button>();
    }
    menu = GameObject::Create("MainMenu")->AddComponent<MainMenu>();
    settings = GameObject::Create("Settings")->AddComponent<Settings>();
    tasks = GameObject::Create("TaskManager")->AddComponent<TaskManager>();
    // The names double as text keys. The rewards matter to the money checks: the two level tasks
    // together pay 2500 + 8000 = 10500.
    tasks->taskData.tasks = {{"buynewcar", 1500}, {"level10", 2500}, {"level30", 8000}};
    ui->taskMenu->gameObject()->AddComponent<TaskCheckLang>();
    engine.EndConstruction();
  }

  // Registers the menu (scene 0) and a stand-in level (scene 1), and loads the menu.
  void LoadMenu() {
    engine.RegisterScene(0, "menu", [this] { BuildMenu(); });
    engine.RegisterScene(1, "level", [this] {
      levelBuilds++;
      // Evaluated while the level is built, and true only if both files are already on disk.
      filesAtLevelStart = std::filesystem::exists(dataDir.path() + "/gd") && std::filesystem::exists(dataDir.path() + "/cd");
    });
    engine.LoadScene(0);
    Step();
    // A bare LoadScene(0) does not make this call, so tests that press the settings' widgets go
    // through LoadMenu.
    settings->SetListeners();
  }

  // Holds the key for one frame and releases it for another, so two frames pass and a following
  // call counts as a new press.
  void PressKey(KeyCode key) {
    Input::InjectKey(key, true);
    Step();
    Input::InjectKey(key, false);
    Step();
  }

  // Reads the object's own flag and ignores its parents. A panel that has slid away but is still
  // active counts as shown.
  static bool Shown(RectTransform* r) { return r->gameObject()->activeSelf(); }

  UIManager* ui = nullptr;
  MainMenu* menu = nullptr;
  Settings* settings = nullptr;
  TaskManager* tasks = nullptr;
  int levelBuilds = 0;
  bool filesAtLevelStart = false;
};
