#pragma once
// The main menu's actions: opening and closing its bars and pop-ups, the garage and
// customisation bars, Play with its loading bar, and the back key's quit pop-up.
#include <functional>

#include "platform/core/core.h"

class RectTransform;

class MainMenu : public Component {
 public:
  // True while the main screen shows with nothing over it; only then does the back key ask to quit.
  bool isFirstScene = true;

  // The garage's part in leaving its bars: show the player's own car again (leaving the car
  // shop), and put the saved parts back over a preview (leaving a part bar). Empty until a
  // garage sets them.
  std::function<void()> showPlayerCar;
  std::function<void()> restoreCarParts;

  void Quit();
  void CancelQuit();
  // Starts the highest unlocked level behind the loading bar.
  void Play();
  void BuyCars();
  void Customize();
  void OpenSettings();
  void Info();
  void OpenTasks();
  void OpenCarColorMenu();
  void OpenWrapMenu();
  void OpenWindowColorMenu();
  void OpenRimMenu();
  void CloseInfo();
  void CloseTasks();
  void BackCustomize();
  void BackBuyCars();
  void BackCarColor();
  void BackWrap();
  void BackWindowColor();
  void BackRim();
  void SetIsFirstSceneTrue() { isFirstScene = true; }

  // Shows the loading screen, starts loading the scene, saves the profile, then fills the bar
  // with the load's progress until it is done.
  Routine LoadGame(int sceneIndex);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void OpenPartMenu(RectTransform* bar);
  void BackPart(RectTransform* bar);
  void MoveNextCarButtonsOut();
  void DeactivateBuyPart();
};
