/*
 * Runs one trip from loading to the result panel. Awake places the course, passenger and car;
 * Update then polls flags raised by the course triggers, the crash watcher and the passenger,
 * first for a pick-up and, once passengerOn is set, for the clock and the drop-off. A trip ends in
 * GameOver or, through the ShowSuccess coroutine, in MissionCompleted, which pays the reward and
 * saves. One finish object serves both stops: it starts at the pick-up and moves to the drop-off
 * when boarding begins.
 */
#include "level/game_manager.h"

#include <cmath>

#include "level/character.h"
#include "level/character_interaction.h"
#include "level/course_markers.h"
#include "level/level_mapping.h"
#include "level/minimap_panels.h"
#include "menu/utils.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/localization/localization.h"
#include "platform/minimap/minimap.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "profile/save_manager.h"

namespace Tarvello {
namespace {

// The first marker of kind T in the level object: its pose.
template <class T>
bool MarkerPose(GameObject* level, Vector3& pos, Quaternion& rot) {
  T* marker = level ? level->GetComponentInChildren<T>(true) : nullptr;
  if (!marker) {
    Log::Error("The level template has no " + TypeName<T>() + " marker");
    return false;
  }
  pos = marker->transform()->position();
  rot = marker->transform()->rotation();
  return true;
}

void SetActive(GameObject* go, bool active) {
  if (go) go->SetActive(active);
}

void SetText(Text* text, const std::string& value) {
  if (text) text->text = value;
}

}  // namespace

void GameManager::Awake() {
  if (!ClaimSceneSingleton(instance, this)) return;
  RegisterAction("Pause", [this] { Pause(); });
  RegisterAction("Continue", [this] { Continue(); });
  RegisterAction("Restart", [this] { Restart(); });
  RegisterAction("NextLevel", [this] { NextLevel(); });
  RegisterAction("MainMenu", [this] { MainMenu(); });
  RegisterAction("NormalizeTime", [this] { NormalizeTime(); });
  // The level comes before the car, whose start pose CreateLevel reads from the course.
  CreateLevel();
  CreatePlayerCar();
}

void GameManager::CreateLevel() {
  SaveManager* profile = SaveManager::instance;
  const std::int32_t level = profile ? profile->selectedLevel : 1;
  levelIndex = level - 1;
  if (levelData.levels.empty()) {
    Log::Error("The level catalogue is empty");
    return;
  }
  // level is the number shown to the player; realLevelIndex is the catalogue entry it maps to, and
  // MissionCompleted later takes the bonus from that same entry.
  const LevelChoice choice = ChooseLevel(level, levelData);
  realLevelIndex = choice.realLevelIndex;
  bonusMultiplier = choice.bonusMultiplier;
  const Level& entry = levelData.levels[realLevelIndex];

  GameObject* course = Instantiate(entry.levelPrefab, Vector3::zero, Quaternion::identity);
  if (entry.charIndex >= 0 && entry.charIndex < static_cast<int>(charData.chars.size())) {
    GameObject* passenger = Instantiate(charData.chars[entry.charIndex], Vector3::zero, Quaternion::identity);
    character = passenger ? passenger->GetComponentInChildren<Character>(true) : nullptr;
    Vector3 p;
    Quaternion r;
    if (character && MarkerPose<CharStartPos>(course, p, r)) {
      Transform* holder = character->transform()->parent() ? character->transform()->parent() : character->transform();
      holder->SetPositionAndRotation(p, r);
    }
  }
  MarkerPose<GetInPos>(course, finishPos, finishRot);
  MarkerPose<GetOutPos>(course, getOutPos, getOutRot);
  levelTime = choice.levelTime;

  if (!finishTemplate.empty()) {
    finish = Instantiate(finishTemplate, finishPos, finishRot);
    SetActive(finish, true);
  }
  if (finish && !minimapFinishTemplate.empty()) minimapFinish = Instantiate(minimapFinishTemplate, finish->transform());
  if (minimapFinish && miniRenderer)
    if (MinimapItem* item = minimapFinish->GetComponentInChildren<MinimapItem>(true);
        item && !miniRenderer->itemsToHighlight.Contains(item))
      miniRenderer->itemsToHighlight.Add(item);
  MarkerPose<CarPos>(course, carPos, carRot);

  if (levelText) {
    LocalizationManager* loc = LocalizationManager::Instance();
    levelText->text = (loc ? loc->GetText("level") : std::string("Level")) + " " + std::to_string(level) +
                      "  \u00d7" + std::to_string(bonusMultiplier);
  }

  GameEvent("levelStart")
      .Add("level", level)
      .Add("catalogueIndex", realLevelIndex)
      .Add("multiplier", bonusMultiplier)
      .Add("timeLimit", levelTime)
      .Emit();
}

void GameManager::CreatePlayerCar() {
  SaveManager* profile = SaveManager::instance;
  carIndex = profile ? profile->ownedCarIndex : 0;
  if (carIndex < 0 || carIndex >= static_cast<int>(playerCars.cars.size())) {
    Log::Error("Car " + std::to_string(carIndex) + " is not in the car catalogue; the starter car is used");
    carIndex = 0;
  }
  if (playerCars.cars.empty()) return;
  GameObject* car = Instantiate(playerCars.cars[carIndex], carPos, carRot);
  if (!car) return;
  currentCar = car->GetComponent<CarController>();
  car->AddComponent<CarCrash>();
  vehicleInput = car->GetComponentInChildren<CarInput>(true);
  if (!miniMapPlayerTemplate.empty()) miniMapPlayer = Instantiate(miniMapPlayerTemplate, car->transform());
  if (miniMapPlayer && miniRenderer) miniRenderer->cameraToShow = miniMapPlayer->GetComponentInChildren<MinimapCamera>(true);
}

void GameManager::Start() {
  if (currentCar) carRigidbody = currentCar->GetComponent<Rigidbody>();
  isWrongWay = isHitEnvironment = isGameOver = isTimeOver = isCrashed = false;
  AudioListener::SetVolume(Prefs::HasKey("sound") ? Prefs::GetFloat("sound") : 1.f);
}

// ---- the trip ----------------------------------------------------------------------------------

void GameManager::Update() {
  if (Input::GetKeyDown(KeyCode::Escape)) BackKey();
  if (passengerOn) {
    StartTime();
    PassengerGetOut();
  } else {
    PassengerGetIn();
  }
  // gameOverCheck lets one failure through, and droppedOff shields the trip from a late crash or
  // timeout while the reward is still pending.
  if (!gameOverCheck || isMissionCompleted || droppedOff) return;
  if (isTimeOver || isCrashed || hitCharacter) {
    GameOver(hitCharacter ? "becareful" : (isCrashed ? "crashed" : "timeisup"));
    gameOverCheck = false;
  } else if (Time::timeSinceLevelLoad > 200.f && blockTrip) {
    GameOver("failedget");
    gameOverCheck = false;
  }
}

void GameManager::PassengerGetIn() {
  // Both finish triggers must hold the car, so it has to reach both ends of the zone, and the
  // passenger must stand in a boarding zone.
  if (!finishFront || !finishBack || !CharacterInteraction::isInsideTrigger || !carRigidbody) return;
  if (carRigidbody->velocity().magnitude() > 0.01f) return;
  // Freezes the body so that the car cannot roll while the passenger boards; ToggleControl frees
  // it after three seconds.
  carRigidbody->isKinematic = true;
  Reset();
  blockTrip = false;
  if (finish) finish->transform()->SetPositionAndRotation(getOutPos, getOutRot);
  StartCoroutine(ToggleControl());
  // From the next frame Update takes its other branch: the clock starts now, not at level load,
  // and CarCrash stops counting contact with the passenger.
  passengerOn = true;
  if (character && character->interaction && character->interaction->closestInteractiveObject)
    character->StartGoToInteraction(character->interaction->closestInteractiveObject);
  GameEvent("pickup").Add("timeLeft", levelTime).Emit();
}

void GameManager::StartTime() {
  if (droppedOff) return;
  if (levelTime > 0 && !isGameOver && !isMissionCompleted) {
    // The clock can pass zero here without ending the trip, as isTimeOver follows on the next
    // call. With 0.01 s left and a 0.016 s frame, a drop-off in that same frame still counts, with
    // no time bonus.
    levelTime -= Time::deltaTime;
    // A time span's minutes and seconds, truncated; just below zero shows 00:00.
    const int total = levelTime > 0 ? static_cast<int>(levelTime) : 0;
    // The label is rebuilt only when the shown second changes: 125.7 gives 02:05, which stays
    // until the time falls below 125.
    if (total != lastShownSeconds_) {
      lastShownSeconds_ = total;
      SetText(timeText, Format::D((total / 60) % 60, 2) + ":" + Format::D(total % 60, 2));
    }
  } else {
    // Also reached after a failure, where it keeps PassengerGetOut from starting a success
    // afterwards.
    isTimeOver = true;
  }
}

void GameManager::PassengerGetOut() {
  // ToggleControl raises checkOnce at the handover and it is lowered below, so one handover allows
  // one drop-off.
  if (!finishFront || !finishBack || !Character::isInsideCar || !checkOnce || !carRigidbody) return;
  if (carRigidbody->velocity().magnitude() > 0.01f) return;
  checkOnce = false;
  if (character) character->InterruptInteraction();
  GameEvent("dropoff").Add("timeLeft", levelTime).Emit();
  if (isTimeOver) return;
  // The passenger gets out in front of the player; the reward follows once it has.
  droppedOff = true;
  Reset();
  carRigidbody->isKinematic = true;
  StartCoroutine(ShowSuccess());
}

Routine GameManager::ShowSuccess() {
  float waited = 0.f;
  // waited lives in the coroutine and outlasts each suspension, so the captured reference stays
  // valid. The timeout brings the reward even if the passenger never finishes getting out; without
  // a passenger the wait ends at once.
  co_await WaitUntil([this, &waited] {
    waited += Time::deltaTime;
    const Character* c = character;
    return !c || !c->interaction || !c->interaction->isInteracting || waited >= kGetOutTimeout;
  });
  co_await WaitForSeconds(kStepAwayTime);
  if (!isGameOver) MissionCompleted();
}

void GameManager::GameOver(const std::string& key) {
  Reset();
  isGameOver = true;
  failureKey = key;
  if (background) Utils::FadeInGameBackground(background, 0.8f);
  SetActive(gameOver, true);
  LocalizationManager* loc = LocalizationManager::Instance();
  const std::string text = loc ? loc->GetText(key) : key;
  SetText(gameOverReason, text);
  GameEvent("failure").Add("key", key).Add("text", text).Emit();
}

int GameManager::TimeBonus(float secondsLeft) {
  if (secondsLeft <= 0) return 0;
  // Whole seconds count, with jumps at 7 and 11: 6.9 gives 60, 7 gives 105, 10.9 gives 150 and 11
  // gives 330.
  const int s = static_cast<int>(secondsLeft);  // toward zero
  if (s > 10) return s * 30;
  if (s >= 7) return s * 15;
  return s * 10;
}

std::pair<int, int> GameManager::PassengerBonus(bool wrongWay, bool hitEnvironment, int timeBonus,
                                                const std::function<int(int, int)>& draw) {
  // Returns the bonus and the icon's index; draw includes both ends. The wrong way is tested
  // first, so even with an obstacle hit as well the passenger still gives 100 or 200.
  if (wrongWay) return {100 * draw(1, 2), 2};
  if (hitEnvironment) return {0, 2};
  // Above 260 means at least 11 seconds left, as ten give 150 and eleven give 330.
  if (timeBonus > 260) return {100 * draw(2, 4), 0};
  // 0 and 1 both take the default, so 250 answers two of the five possible draws.
  switch (draw(0, 4)) {
    case 2: return {200, 0};
    case 3: return {300, 1};
    case 4: return {400, 0};
    default: return {250, 1};
  }
}

void GameManager::MissionCompleted() {
  Reset();
  SetActive(finish, false);
  isMissionCompleted = true;
  if (background) Utils::FadeInGameBackground(background, 0.8f);
  SetActive(missionCompleted, true);

  Reward r;
  // For example, a level bonus of 100 at multiplier 2, 12 seconds left (360) and a passenger bonus
  // of 300 make a total of 860.
  r.levelBonus = levelData.levels[realLevelIndex].levelBonus * bonusMultiplier;
  r.timeBonus = TimeBonus(levelTime);
  // Random::Range's int form excludes its maximum.
  auto [p, icon] = PassengerBonus(isWrongWay, isHitEnvironment, r.timeBonus,
                                  [](int lo, int hi) { return Random::Range(lo, hi + 1); });
  r.passengerBonus = p;
  r.icon = icon;
  if (icon >= 0 && icon < static_cast<int>(passengerIcon.size())) SetActive(passengerIcon[icon], true);
  r.total = r.levelBonus + r.timeBonus + r.passengerBonus;
  lastReward = r;
  SetText(passengerText, std::to_string(r.passengerBonus));
  SetText(levelBonusText, std::to_string(r.levelBonus));
  SetText(timeBonusText, std::to_string(r.timeBonus));
  SetText(totalText, std::to_string(r.total));

  if (SaveManager* profile = SaveManager::instance) {
    // Money and unlock go in before the save so that it includes both, and the event then reports
    // the new balance. Without a profile the panel still shows the reward, but nothing is paid.
    profile->AddMoney(r.total);
    profile->UnlockAfter(profile->selectedLevel);
    profile->SaveGameData();
    GameEvent("success")
        .Add("levelBonus", r.levelBonus)
        .Add("timeBonus", r.timeBonus)
        .Add("passengerBonus", r.passengerBonus)
        .Add("wrongWay", isWrongWay)
        .Add("total", r.total)
        .Add("money", profile->PlayerMoney())
        .Add("unlockedLevel", profile->unlockedLevels)
        .Emit();
  }
}

// ---- controls and panels -----------------------------------------------------------------------

void GameManager::Reset() {
  SetActive(controlCanvas, false);
  if (resetSteeringWheel) resetSteeringWheel();
  // Hiding the controls alone could leave the last pedal values driving the car, so they are
  // zeroed too.
  if (CarInput* input = vehicleInput) {
    input->forwardGas = 0;
    input->reverseGas = 0;
    input->brake = 0;
    input->handbrake = 0;
  }
}

Routine GameManager::ToggleControl() {
  co_await WaitForSeconds(3.f);
  // A failure during boarding leaves the car frozen and the controls hidden.
  if (isGameOver) co_return;
  if (carRigidbody) carRigidbody->isKinematic = false;
  SetActive(controlCanvas, true);
  if (timerRect) Utils::MoveY(timerRect, -10.f);
  checkOnce = true;
  GameEvent("handover").Add("timeLeft", levelTime).Emit();
}

void GameManager::BackKey() {
  // The first match wins: an open big map closes before the pause panel is considered, and a
  // finished trip swallows the key.
  MiniMapBigPanel* map = FindObjectOfType<MiniMapBigPanel>();
  if (map && map->bigPanel && map->bigPanel->activeSelf()) {
    map->SetActiveBigPanel(false);
  } else if (isGameOver || isMissionCompleted) {
    // The result panel's buttons lead on.
  } else if (pause && pause->activeSelf()) {
    Continue();
  } else {
    Pause();
  }
}

void GameManager::Pause() {
  if (!pause) return;
  pause->SetActive(true);
  SetActive(controlCanvas, false);
  AudioListener::SetPause(true);
  Time::timeScale = 0;
}

void GameManager::OnApplicationPause(bool paused) {
  if (paused && !isGameOver && !isMissionCompleted) Pause();
}

void GameManager::Continue() {
  // The time scale test ignores calls while the game is running, which would otherwise bring up
  // the controls out of turn.
  if (!pause || Time::timeScale >= 1) return;
  pause->SetActive(false);
  SetActive(controlCanvas, true);
  AudioListener::SetPause(false);
  Time::timeScale = 1;
}

void GameManager::Restart() {
  // Pause changed static settings, not scene objects, so they are put back before the scene loads.
  AudioListener::SetPause(false);
  Time::timeScale = 1;
  SceneManager::LoadScene(SceneManager::ActiveSceneIndex());
}

void GameManager::NextLevel() {
  // Raised before loading, because CreateLevel in the new scene reads it to choose the level.
  if (SaveManager* profile = SaveManager::instance) profile->selectedLevel += 1;
  SceneManager::LoadScene(SceneManager::ActiveSceneIndex());
}

void GameManager::MainMenu() {
  AudioListener::SetPause(false);
  Time::timeScale = 1;
  SceneManager::LoadScene(0);
}

void GameManager::NormalizeTime() {
  AudioListener::SetPause(false);
  Time::timeScale = 1;
}

}  // namespace Tarvello
