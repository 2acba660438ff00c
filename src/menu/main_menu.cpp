/*
 * Runs the main menu's screens by sliding UIManager's panels in and out and fading a dark
 * backdrop. Awake registers the button actions by name, and Start fills in the money and level
 * texts. The opening actions clear isFirstScene and the ones that return to the main screen set it
 * again, so Escape brings up the quit prompt only from there. Part menus sit one level deeper,
 * under the customize bar, and leave the flag alone. Play saves the game and loads the level scene
 * while a progress bar fills.
 */
#include "menu/main_menu.h"

#include <string>

#include "menu/sound_manager.h"
#include "menu/ui_manager.h"
#include "menu/utils.h"
#include "platform/input/input.h"
#include "platform/core/singleton.h"
#include "profile/save_manager.h"

using Tarvello::Utils;

namespace {
// Rest positions shared with the garage, tasks and settings.
constexpr float kBarOut = -100, kPopOut = 500, kPrevOut = -150, kNextOut = 150, kTaskIn = 20, kTaskOut = -100;
// Handed to FadeInImage for the black backdrop behind each pop-up.
constexpr float kDim = 0.8f;
constexpr int kLevelScene = 1;

void Sound() {
  if (SoundManager* s = SoundManager::instance) s->PlayButtonSound();
}
}  // namespace

void MainMenu::Awake() {
  // Scene bindings and the autopilot reach the actions by name.
  const std::pair<const char*, void (MainMenu::*)()> actions[] = {
      {"Quit", &MainMenu::Quit},
      {"CancelQuit", &MainMenu::CancelQuit},
      {"Play", &MainMenu::Play},
      {"BuyCars", &MainMenu::BuyCars},
      {"Customize", &MainMenu::Customize},
      {"OpenSettings", &MainMenu::OpenSettings},
      {"Info", &MainMenu::Info},
      {"OpenTasks", &MainMenu::OpenTasks},
      {"OpenCarColorMenu", &MainMenu::OpenCarColorMenu},
      {"OpenWrapMenu", &MainMenu::OpenWrapMenu},
      {"OpenWindowColorMenu", &MainMenu::OpenWindowColorMenu},
      {"OpenRimMenu", &MainMenu::OpenRimMenu},
      {"CloseInfo", &MainMenu::CloseInfo},
      {"CloseTasks", &MainMenu::CloseTasks},
      {"BackCustomize", &MainMenu::BackCustomize},
      {"BackBuyCars", &MainMenu::BackBuyCars},
      {"BackCarColor", &MainMenu::BackCarColor},
      {"BackWrap", &MainMenu::BackWrap},
      {"BackWindowColor", &MainMenu::BackWindowColor},
      {"BackRim", &MainMenu::BackRim},
      {"SetIsFirstSceneTrue", &MainMenu::SetIsFirstSceneTrue},
  };
  // The member pointer is copied into the lambda because the table is local to Awake. The lambda
  // also holds this, so an action may be called only while the menu exists.
  for (const auto& [name, fn] : actions) RegisterAction(name, [this, fn = fn] { (this->*fn)(); });
}

void MainMenu::Start() {
  UIManager* ui = UIManager::instance;
  SaveManager* sm = SaveManager::instance;
  if (ui && sm) {
    if (ui->moneyText) ui->moneyText->text = Format::N0(sm->PlayerMoney());
    if (ui->levelNumText) ui->levelNumText->text = std::to_string(sm->UnlockedLevels());
    GameEvent("menu").Add("money", sm->PlayerMoney()).Add("unlockedLevel", sm->UnlockedLevels()).Emit();
  }
  // Set even when a manager is absent, so Escape works regardless of the texts.
  isFirstScene = true;
}

void MainMenu::Update() {
  if (!Input::GetKeyDown(KeyCode::Escape) || !isFirstScene) return;
  // Cleared at once, so a second Escape while the prompt is up does nothing until CancelQuit sets
  // it again.
  isFirstScene = false;
  if (UIManager* ui = UIManager::instance) {
    Utils::FadeInImage(ui->blackBackground, kDim);
    Utils::MoveY(ui->quitPop, 0);
  }
}

void MainMenu::Quit() {
  Log::Info("Quit from the menu.");
  Engine::Current().Quit();
}

// From here on the panel actions use UIManager::instance without a check, so they need a live
// UIManager.
void MainMenu::CancelQuit() {
  UIManager* ui = UIManager::instance;
  Utils::FadeOutImage(ui->blackBackground);
  Utils::MoveYOut(ui->quitPop, kPopOut);
  isFirstScene = true;
}

void MainMenu::Play() {
  isFirstScene = false;
  StartCoroutine(LoadGame(kLevelScene));
  Sound();
}

Routine MainMenu::LoadGame(int sceneIndex) {
  UIManager* ui = UIManager::instance;
  if (ui && ui->loading) ui->loading->SetActive(true);
  std::shared_ptr<AsyncOperation> op = SceneManager::LoadSceneAsync(sceneIndex);
  if (SaveManager* sm = SaveManager::instance) {
    // The menu offers no level choice here: with UnlockedLevels() at 3, level 3 is played. It is
    // set, and the save made, before the routine's first wait.
    sm->selectedLevel = sm->UnlockedLevels();
    sm->SaveCars();
    sm->SaveGameData();
    GameEvent("play").Add("level", sm->selectedLevel).Emit();
  }
  // A null operation skips the loop. Otherwise the bar is refreshed once a frame until loading is
  // done.
  while (op && !op->isDone()) {
    if (ui && ui->loadingImg) ui->loadingImg->fillAmount = op->progress();
    co_await WaitForEndOfFrame();
  }
}

// Brings in the car arrows and the shop bar, starting with the selected mark shown and the buy and
// select buttons hidden.
void MainMenu::BuyCars() {
  UIManager* ui = UIManager::instance;
  Utils::MoveYOut(ui->mainButtons, kBarOut);
  Utils::MoveX(ui->previousCar, 0);
  Utils::MoveX(ui->nextCar, 0);
  Utils::MoveY(ui->buyCars, 0);
  Utils::MoveXOut(ui->taskButton, kTaskOut);
  if (ui->buyCarButton) ui->buyCarButton->gameObject()->SetActive(false);
  if (ui->selectCarButton) ui->selectCarButton->gameObject()->SetActive(false);
  if (ui->selectedImage) ui->selectedImage->gameObject()->SetActive(true);
  Sound();
  if (ui->taskInfoArrow && ui->taskInfoArrow->gameObject()->activeInHierarchy())
    ui->taskInfoArrow->gameObject()->SetActive(false);
  isFirstScene = false;
}

// Unlike BuyCars, this doesn't bring in the car arrows.
void MainMenu::Customize() {
  UIManager* ui = UIManager::instance;
  Utils::MoveYOut(ui->mainButtons, kBarOut);
  Utils::MoveY(ui->customize, 0);
  Utils::MoveXOut(ui->taskButton, kTaskOut);
  Sound();
  isFirstScene = false;
}

// The action table has no matching close for this panel. Whatever closes it must set isFirstScene
// again, or Escape stays ignored on the main screen.
void MainMenu::OpenSettings() {
  UIManager* ui = UIManager::instance;
  Utils::FadeInImage(ui->blackBackground, kDim);
  Utils::MoveY(ui->settings, 0);
  Sound();
  isFirstScene = false;
}

void MainMenu::Info() {
  UIManager* ui = UIManager::instance;
  Utils::FadeInImage(ui->blackBackground, kDim);
  Utils::MoveY(ui->info, 0);
  Sound();
  isFirstScene = false;
}

void MainMenu::OpenTasks() {
  UIManager* ui = UIManager::instance;
  Utils::FadeInImage(ui->blackBackground, kDim);
  Utils::MoveY(ui->taskMenu, 0);
  Sound();
  isFirstScene = false;
}

// Swaps the customize bar for one part bar. isFirstScene is already false after Customize and
// stays so, since BackPart returns to the customize bar and not to the main screen.
void MainMenu::OpenPartMenu(RectTransform* bar) {
  Utils::MoveYOut(UIManager::instance->customize, kBarOut);
  Utils::MoveY(bar, 0);
  MoveNextCarButtonsOut();
  Sound();
}

void MainMenu::OpenCarColorMenu() { OpenPartMenu(UIManager::instance->carColors); }
void MainMenu::OpenWrapMenu() { OpenPartMenu(UIManager::instance->wraps); }
void MainMenu::OpenWindowColorMenu() { OpenPartMenu(UIManager::instance->windowColors); }
void MainMenu::OpenRimMenu() { OpenPartMenu(UIManager::instance->rims); }

void MainMenu::CloseInfo() {
  UIManager* ui = UIManager::instance;
  Utils::FadeOutImage(ui->blackBackground);
  Utils::MoveYOut(ui->info, kPopOut);
  Sound();
  isFirstScene = true;
}

void MainMenu::CloseTasks() {
  UIManager* ui = UIManager::instance;
  Utils::FadeOutImage(ui->blackBackground);
  Utils::MoveYOut(ui->taskMenu, kPopOut);
  Sound();
  isFirstScene = true;
}

// The step that ends a customize visit: BackPart only comes back as far as this bar, and
// isFirstScene turns true here.
void MainMenu::BackCustomize() {
  UIManager* ui = UIManager::instance;
  Utils::MoveYOut(ui->customize, kBarOut);
  Utils::MoveY(ui->mainButtons, 0);
  Utils::MoveX(ui->taskButton, kTaskIn);
  Sound();
  isFirstScene = true;
}

void MainMenu::BackBuyCars() {
  UIManager* ui = UIManager::instance;
  Utils::MoveYOut(ui->buyCars, kBarOut);
  Utils::MoveY(ui->mainButtons, 0);
  Utils::MoveXOut(ui->previousCar, kPrevOut);
  Utils::MoveXOut(ui->nextCar, kNextOut);
  Utils::MoveX(ui->taskButton, kTaskIn);
  // Raised before the save, so anything a listener changes in the save data during the call is
  // written too.
  SafetyAction::SafeInvoke(showPlayerCar);
  if (SaveManager* sm = SaveManager::instance) {
    sm->SaveCars();
    sm->SaveGameData();
  }
  Sound();
  isFirstScene = true;
}

// Undoes OpenPartMenu, except that the car arrows stay out. restoreCarParts is raised on every
// return, whether or not a part was bought, so its listeners must handle both cases.
void MainMenu::BackPart(RectTransform* bar) {
  Utils::MoveYOut(bar, kBarOut);
  Utils::MoveY(UIManager::instance->customize, 0);
  DeactivateBuyPart();
  SafetyAction::SafeInvoke(restoreCarParts);
  Sound();
}

void MainMenu::BackCarColor() { BackPart(UIManager::instance->carColors); }
void MainMenu::BackWrap() { BackPart(UIManager::instance->wraps); }
void MainMenu::BackWindowColor() { BackPart(UIManager::instance->windowColors); }
void MainMenu::BackRim() { BackPart(UIManager::instance->rims); }

// Moves the arrows to the same rest positions as BackBuyCars: -150 for the previous car, 150 for
// the next.
void MainMenu::MoveNextCarButtonsOut() {
  UIManager* ui = UIManager::instance;
  Utils::MoveXOut(ui->nextCar, kNextOut);
  Utils::MoveXOut(ui->previousCar, kPrevOut);
}

void MainMenu::DeactivateBuyPart() {
  UIManager* ui = UIManager::instance;
  // activeInHierarchy also depends on the parents: under an inactive parent the panel is skipped
  // and keeps its own active flag.
  if (ui->buyPart && ui->buyPart->activeInHierarchy()) ui->buyPart->SetActive(false);
}
