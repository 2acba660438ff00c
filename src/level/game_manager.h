#pragma once
// The level manager: turns the chosen level number into a built level (course, passenger, car),
// then runs the trip each frame: pick-up, countdown, drop-off, failure and reward.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "profile/catalogue.h"

class Camera;
class MinimapRenderer;
class CarController;
class CarInput;
class Rigidbody;
class RectTransform;
class Text;

namespace Tarvello {

class Character;

class GameManager : public Component {
 public:
  static inline Ref<GameManager> instance;

  // Set in the scene.
  PlayerCars playerCars;
  LevelData levelData;
  CharacterData charData;
  std::string finishTemplate;   // the finish zone template
  Ref<GameObject> finish;       // the created finish zone
  Ref<Camera> mainCamera;
  Ref<GameObject> controlCanvas;
  Ref<RectTransform> background;
  Ref<GameObject> gameOver;
  Ref<GameObject> missionCompleted;
  Ref<GameObject> pause;  // may be absent
  Ref<RectTransform> timerRect;
  std::vector<Ref<GameObject>> passengerIcon;
  Ref<Text> gameOverReason;
  Ref<Text> timeText;
  Ref<Text> passengerText, levelBonusText, timeBonusText, totalText;
  Ref<Text> levelText;  // on the driving panel: the level number and the bonus multiplier
  std::string miniMapPlayerTemplate;  // minimap marker templates; empty: none
  std::string minimapFinishTemplate;
  Ref<GameObject> miniMapPlayer;
  Ref<GameObject> minimapFinish;
  Ref<MinimapRenderer> miniRenderer;  // the level's minimap renderer; may be absent
  // Zeroes the steering wheel widget; set by the scene that builds the controls.
  std::function<void()> resetSteeringWheel;

  std::int32_t carIndex = 0;
  Ref<CarController> currentCar;
  Ref<CarInput> vehicleInput;
  Ref<Rigidbody> carRigidbody;

  bool finishFront = false, finishBack = false;
  bool isGameOver = false, isMissionCompleted = false, isTimeOver = false, isCrashed = false;
  bool hitCharacter = false, passengerOn = false, isWrongWay = false;
  Ref<Character> character;

  std::int32_t levelIndex = 0;
  std::int32_t realLevelIndex = 0;
  std::int32_t bonusMultiplier = 1;
  float levelTime = 0;
  Vector3 getOutPos, finishPos, carPos;
  Quaternion getOutRot, finishRot, carRot;

  // Obstacle hits count only with the passenger on board.
  bool IsHitEnvironment() const { return isHitEnvironment; }
  void IsHitEnvironment(bool value) {
    if (passengerOn) isHitEnvironment = value;
  }

  // Reward of the last success, for the event log and tests.
  struct Reward {
    int levelBonus = 0, timeBonus = 0, passengerBonus = 0, total = 0, icon = 0;
  };
  Reward lastReward;
  // The failure's localization key, for the event log and tests.
  std::string failureKey;

  // Panel buttons.
  void Pause();
  void Continue();
  void Restart();
  void NextLevel();
  void MainMenu();
  void NormalizeTime();
  // The back key: closes the large map when it is open, else pauses the level, or continues it
  // from the pause panel; on a result panel it does nothing.
  void BackKey();

  // Controls away (pick-up, failure, success) and back (3 s after pick-up).
  void Reset();
  Routine ToggleControl();
  // After the drop-off: the success panel once the passenger has got out and stepped away.
  Routine ShowSuccess();

  // The car stopped at the drop-off with time left: the countdown stops and the level can no
  // longer fail while the passenger gets out.
  bool droppedOff = false;
  // Seconds the success panel waits, once the passenger has got out, for the steps away.
  static constexpr float kStepAwayTime = 0.8f;
  // The longest it waits for the passenger to get out.
  static constexpr float kGetOutTimeout = 8.f;

  // Time bonus for the seconds left on the countdown.
  static int TimeBonus(float secondsLeft);
  // Passenger bonus and mood icon; `draw(min, max)` gives a uniform integer in [min, max].
  static std::pair<int, int> PassengerBonus(bool wrongWay, bool hitEnvironment, int timeBonus,
                                            const std::function<int(int, int)>& draw);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;

 private:
  void CreateLevel();
  void CreatePlayerCar();
  void PassengerGetIn();
  void StartTime();
  void PassengerGetOut();
  void GameOver(const std::string& key);
  void MissionCompleted();

  bool isHitEnvironment = false;
  bool checkOnce = false, gameOverCheck = true, blockTrip = true;
  int lastShownSeconds_ = -1;
};

}  // namespace Tarvello
