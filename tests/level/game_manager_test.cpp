/*
 * Plays a taxi trip on a small made-up level and checks how the game manager moves it from pick-up
 * to drop-off, or to failure. The fixture registers the course, car and scene templates and a
 * saved profile; loading scene 1 then builds a fresh level around them. Tests set the manager's
 * trip flags directly, step the engine and read back flags, panels and reward. Order matters: the
 * level is loaded first, the flags are raised next, and one step at a chosen speed lets the
 * manager act on them. The last test drives a real car into colliders instead.
 */
#include "level/game_manager.h"

#include <string>
#include <vector>

#include "level/character.h"
#include "level/character_interaction.h"
#include "level/course_markers.h"
#include "platform/localization/localization.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle.h"
#include "profile/catalogue.h"
#include "profile/save_manager.h"
#include "support/headless_engine.h"

namespace {

using Tarvello::GameManager;

// A course with its four markers, a car, a ground and a level manager with plain panels; the
// trip flags the triggers would set are set by the tests.
class TripTest : public EngineTest {
 protected:
  void SetUp() override {
    // Both flags are static and outlive a level, so one left true by an earlier test would count
    // as a passenger already in place.
    Tarvello::CharacterInteraction::isInsideTrigger = false;
    Tarvello::Character::isInsideCar = false;
    engine.RegisterTemplate("TestCourse", [] {
      GameObject* course = GameObject::Create("TestCourse");
      auto marker = [&](const char* name, Vector3 p) {
        GameObject* m = GameObject::Create(name, course->transform());
        // The course stands at the origin in these tests, so the local positions given here are
        // also the world positions the tests compare with.
        m->transform()->SetLocalPosition(p);
        return m;
      };
      marker("CarPos", {0, 0.2f, 0})->AddComponent<Tarvello::CarPos>();
      marker("GetIn", {0, 0, 30})->AddComponent<Tarvello::GetInPos>();
      marker("GetOut", {60, 0, 30})->AddComponent<Tarvello::GetOutPos>();
      marker("CharStart", {-4, 0, 30})->AddComponent<Tarvello::CharStartPos>();
      return course;
    });
    engine.RegisterTemplate("TestFinish", [] { return GameObject::Create("TestFinish"); });
    engine.RegisterTemplate("TestCar", [] {
      GameObject* car = BuildCar(CarSetup{}, Vector3::zero, Quaternion::identity);
      TagCarColliders(car, "Player");
      return car;
    });
    engine.RegisterScene(0, "empty", [] {});
    // Runs on each load of scene 1, so the fixture's panel pointers are replaced by those of the
    // newest level.
    engine.RegisterScene(1, "level", [this] { BuildLevel(); });

    SaveManager* sm = GameObject::Create("SaveManager")->AddComponent<SaveManager>();
    sm->carDatas = Catalogue::Shipped().carDatas;
    // Levels count from 1 here and from 0 in the manager: level 4 is index 3. Being also the
    // highest unlocked, it makes a win unlock level 5.
    sm->selectedLevel = sm->unlockedLevels = 4;
    sm->playerMoney = 1000;
    // MakeLevel loads a scene after this, and the profile has to survive that for the tests to
    // read the money and unlocked levels from it.
    Object::DontDestroyOnLoad(sm->gameObject());
    profile = sm;
    LocalizationManager::Instance()->SetLanguage("English");
  }

  // A fresh level scene, as a restart loads one.
  GameManager* MakeLevel() {
    Tarvello::CharacterInteraction::isInsideTrigger = false;
    Tarvello::Character::isInsideCar = false;
    engine.LoadScene(1);
    Step(30);  // the car settles on the ground
    return GameManager::instance;
  }

  void BuildLevel() {
    GameObject* ground = GameObject::Create("Ground");
    // The box is 1 high and centred at -0.5, which puts its top face at y = 0, level with the
    // markers.
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {400, 1, 400};
    controls = GameObject::Create("Controls");
    gameOver = GameObject::Create("GameOver");
    // The panels start hidden, so finding one active later means the manager opened it.
    gameOver->SetActive(false);
    won = GameObject::Create("Won");
    won->SetActive(false);
    pause = GameObject::Create("Pause");
    pause->SetActive(false);
    GameManager* gm = GameObject::Create("GameManager")->AddComponent<GameManager>();
    gm->playerCars.cars = {"TestCar"};
    // Thirty equal entries: whichever index is played, the time limit is 60 and the level bonus
    // 500.
    for (int i = 0; i < 30; ++i) gm->levelData.levels.push_back({"TestCourse", 60.f, 40.f, 0, 500});
    gm->finishTemplate = "TestFinish";
    gm->controlCanvas = controls;
    gm->gameOver = gameOver;
    gm->missionCompleted = won;
    gm->pause = pause;
  }

  // Runs the trip step once with the car at exactly this speed: no physics step runs at time scale 0.
  void TripStepAtSpeed(GameManager* gm, float speed) {
    // The step still runs the manager's own logic, but physics cannot change the speed just set,
    // so values as close as 0.01 and 0.02 can be told apart.
    Time::timeScale = 0.f;
    gm->carRigidbody->SetVelocity({speed, 0, 0});
    Step();
    Time::timeScale = 1.f;
  }

  // Raises the flags but does not stop the car or run a step; follow it with TripStepAtSpeed(gm,
  // 0.f) for the pick-up to happen.
  void ReadyForPickUp(GameManager* gm) {
    gm->finishFront = gm->finishBack = true;
    Tarvello::CharacterInteraction::isInsideTrigger = true;
  }

  SaveManager* profile = nullptr;
  GameObject *controls = nullptr, *gameOver = nullptr, *won = nullptr, *pause = nullptr;
};

TEST_F(TripTest, SetUpPlacesTheCarTheZoneAndTheTimeLimit) {
  GameManager* gm = MakeLevel();
  ASSERT_TRUE(gm->currentCar);
  EXPECT_EQ(gm->realLevelIndex, 3);
  EXPECT_EQ(gm->bonusMultiplier, 1);
  EXPECT_FLOAT_EQ(gm->levelTime, 60.f);
  EXPECT_TRUE(gm->finish->transform()->position() == (Vector3{0, 0, 30}));
  EXPECT_TRUE(gm->getOutPos == (Vector3{60, 0, 30}));
  EXPECT_NE(gm->currentCar->GetComponent<Tarvello::CarCrash>(), nullptr);
  EXPECT_TRUE(gm->vehicleInput);
}

TEST_F(TripTest, PickUpNeedsBothTriggersThePassengerAndAStop) {
  struct Case {
    bool front, back, passenger;
    float speed;
    bool pickedUp;
  };
  const Case cases[] = {{true, true, true, 0.01f, true},  {true, true, true, 0.02f, false},
                        {true, false, true, 0.f, false},  {false, true, true, 0.f, false},
                        {true, true, false, 0.f, false}};
  for (const Case& c : cases) {
    GameManager* gm = MakeLevel();
    gm->finishFront = c.front;
    gm->finishBack = c.back;
    Tarvello::CharacterInteraction::isInsideTrigger = c.passenger;
    TripStepAtSpeed(gm, c.speed);
    EXPECT_EQ(gm->passengerOn, c.pickedUp) << c.front << c.back << c.passenger << " at " << c.speed;
  }
}

TEST_F(TripTest, PickUpMovesTheZoneAndHandsTheControlsBackAfterThreeSeconds) {
  GameManager* gm = MakeLevel();
  // A pedal held down at the pick-up has to be released by it, which the zero further down checks.
  gm->vehicleInput->forwardGas = 1.f;
  ReadyForPickUp(gm);
  TripStepAtSpeed(gm, 0.f);
  ASSERT_TRUE(gm->passengerOn);
  EXPECT_TRUE(gm->carRigidbody->isKinematic);
  EXPECT_FALSE(controls->activeSelf());
  EXPECT_EQ(gm->vehicleInput->forwardGas, 0.f);
  EXPECT_TRUE(gm->finish->transform()->position() == gm->getOutPos);
  const float before = gm->levelTime;
  Step(170);  // 2.83 s: still boarding, the countdown runs
  EXPECT_FALSE(controls->activeSelf());
  EXPECT_LT(gm->levelTime, before - 2.7f);
  // 190 steps in all, about 3.17 s, so the two checks lie on either side of the three seconds.
  Step(20);
  EXPECT_TRUE(controls->activeSelf());
  EXPECT_FALSE(gm->carRigidbody->isKinematic);
}

// Flags are raised in pairs to show the order: hitting the passenger outranks a crash, and a crash
// outranks running out of time.
TEST_F(TripTest, FailureReasonsByPriority) {
  struct Case {
    bool crashed, hit, timeOver;
    const char* key;
  };
  for (const Case& c : {Case{true, true, false, "becareful"}, Case{true, false, true, "crashed"},
                        Case{false, false, true, "timeisup"}, Case{false, true, false, "becareful"}}) {
    GameManager* gm = MakeLevel();
    gm->isCrashed = c.crashed;
    gm->hitCharacter = c.hit;
    gm->isTimeOver = c.timeOver;
    Step();
    EXPECT_EQ(gm->failureKey, c.key);
    EXPECT_TRUE(gm->isGameOver);
    EXPECT_TRUE(gameOver->activeSelf());
    gm->isCrashed = true;  // a level fails once
    // With the key emptied, a second failure would show by filling it again.
    gm->failureKey.clear();
    Step();
    EXPECT_TRUE(gm->failureKey.empty());
  }
}

TEST_F(TripTest, NoPickUpWithinTwoHundredSecondsOfGameTimeFails) {
  GameManager* gm = MakeLevel();
  Time::timeScale = 0.f;
  Step(600);  // paused time does not count
  Time::timeScale = 1.f;
  while (Time::timeSinceLevelLoad < 199.9f) Step(1, 0.25f);
  // The level clock is far beyond the 60 second limit by now, so that countdown does not fail a
  // trip still waiting for its passenger.
  EXPECT_FALSE(gm->isGameOver);
  while (Time::timeSinceLevelLoad <= 200.f) Step(1, 0.05f);
  // The loop ends on the step that carries the clock past 200; one more gives the manager a full
  // step with that time.
  Step();
  EXPECT_EQ(gm->failureKey, "failedget");
}

TEST_F(TripTest, CrashDuringBoardingKeepsTheControlsAway) {
  GameManager* gm = MakeLevel();
  ReadyForPickUp(gm);
  TripStepAtSpeed(gm, 0.f);
  Step(60);
  gm->isCrashed = true;
  // The crash comes one second into boarding, and these four seconds run well past the point where
  // the controls would have come back.
  Step(240);
  EXPECT_EQ(gm->failureKey, "crashed");
  EXPECT_FALSE(controls->activeSelf());
}

TEST_F(TripTest, DropOffPaysTheRewardUnlocksTheNextLevelAndSaves) {
  GameManager* gm = MakeLevel();
  ReadyForPickUp(gm);
  TripStepAtSpeed(gm, 0.f);
  gm->IsHitEnvironment(true);  // an obstacle hit on board: no passenger bonus
  // 3.33 s, enough for the three seconds of boarding to end before the drop-off is set up.
  Step(200);
  gm->finishFront = gm->finishBack = true;  // driven into the moved zone
  Tarvello::Character::isInsideCar = true;
  TripStepAtSpeed(gm, 0.f);
  // The passenger gets out first: the clock stands still, nothing fails, the panel waits.
  ASSERT_TRUE(gm->droppedOff);
  const float left = gm->levelTime;
  // Raised after the drop-off, when a crash must no longer turn the trip into a failure.
  gm->isCrashed = true;
  Step(30);
  EXPECT_FALSE(gm->isMissionCompleted || gm->isGameOver);
  EXPECT_FALSE(won->activeSelf());
  EXPECT_FALSE(controls->activeSelf());
  EXPECT_EQ(gm->levelTime, left);
  // Together with the 30 steps above, this goes half a second past the time the passenger takes to
  // step away.
  Step(static_cast<int>(GameManager::kStepAwayTime * 60.f));
  ASSERT_TRUE(gm->isMissionCompleted);
  EXPECT_FALSE(gm->isGameOver);
  EXPECT_TRUE(won->activeSelf());
  const GameManager::Reward& r = gm->lastReward;
  EXPECT_EQ(r.levelBonus, 500);
  EXPECT_EQ(r.passengerBonus, 0);
  EXPECT_EQ(r.icon, 2);
  // The countdown stopped at the drop-off, so the bonus can be worked out again from the time
  // still shown.
  EXPECT_EQ(r.timeBonus, GameManager::TimeBonus(gm->levelTime));
  EXPECT_EQ(profile->PlayerMoney(), 1000 + r.total);
  EXPECT_EQ(profile->UnlockedLevels(), 5);
  EXPECT_TRUE(Files::Exists(dataDir.path() + "/gd"));
  // After success the application going to the background does not open the pause panel.
  engine.SetApplicationPaused(true);
  EXPECT_FALSE(pause->activeSelf());
}

TEST_F(TripTest, ARewardAtTheMoneyLimitSaturatesAndAReplayKeepsTheUnlockedLevels) {
  // 10 below the limit, while the reward is checked to be more than 10, so the sum really has to
  // be capped.
  profile->playerMoney = SaveManager::kMaxMoney - 10;
  profile->unlockedLevels = 9;  // level 4 played again
  GameManager* gm = MakeLevel();
  ReadyForPickUp(gm);
  TripStepAtSpeed(gm, 0.f);
  Step(200);
  gm->finishFront = gm->finishBack = true;
  Tarvello::Character::isInsideCar = true;
  TripStepAtSpeed(gm, 0.f);
  Step(static_cast<int>(GameManager::kStepAwayTime * 60.f) + 30);  // the passenger gets out
  ASSERT_TRUE(gm->isMissionCompleted);
  EXPECT_GT(gm->lastReward.total, 10);
  EXPECT_EQ(profile->PlayerMoney(), SaveManager::kMaxMoney);
  EXPECT_EQ(profile->UnlockedLevels(), 9);
}

TEST_F(TripTest, ObstacleHitsCountOnlyWithThePassengerOnBoard) {
  GameManager* gm = MakeLevel();
  gm->IsHitEnvironment(true);
  EXPECT_FALSE(gm->IsHitEnvironment());
  ReadyForPickUp(gm);
  TripStepAtSpeed(gm, 0.f);
  gm->IsHitEnvironment(true);
  EXPECT_TRUE(gm->IsHitEnvironment());
}

TEST_F(TripTest, PauseAndContinue) {
  GameManager* gm = MakeLevel();
  // Continue acts on a paused game; called while time runs, it must leave the panels alone.
  gm->Continue();  // time scale 1: nothing happens
  EXPECT_FALSE(pause->activeSelf());
  engine.SetApplicationPaused(true);  // backgrounded mid-level: the pause panel opens
  EXPECT_TRUE(pause->activeSelf());
  EXPECT_EQ(Time::timeScale, 0.f);
  EXPECT_FALSE(controls->activeSelf());
  gm->Continue();
  EXPECT_FALSE(pause->activeSelf());
  EXPECT_TRUE(controls->activeSelf());
  EXPECT_EQ(Time::timeScale, 1.f);
}

// The course triggers against real bodies: the player's car's tag sets the flags, others do not.
TEST_F(TripTest, FinishTriggersAndCrashesFollowTags) {
  GameManager* gm = MakeLevel();
  GameObject* front = GameObject::Create("Front");
  front->transform()->SetPosition({0, 1, 10});
  auto* box = front->AddComponent<BoxCollider>();
  // Reaches from z = 8 to z = 12: the car put at 10 stands inside, and at 20 it is well clear,
  // which must lower the flag again.
  box->size = {4, 2, 4};
  box->isTrigger = true;
  front->AddComponent<Tarvello::FinishOn>();
  Transform* car = gm->currentCar->transform();
  car->SetPosition({0, 0.2f, 10});
  Step(10);
  EXPECT_TRUE(gm->finishFront);
  car->SetPosition({0, 0.2f, 20});
  Step(10);
  EXPECT_FALSE(gm->finishFront);

  // An obstacle hit before the pick-up does not count; a traffic car does.
  GameObject* wall = GameObject::Create("Wall");
  wall->tag = "engel";
  wall->transform()->SetPosition({0, 1, 23});
  wall->AddComponent<BoxCollider>()->size = {6, 2, 0.5f};
  // At 6 m/s a free car would cover up to 6 m in this second, from z = 20 to 26. Staying short of
  // 23 shows that it did meet the wall.
  gm->carRigidbody->SetVelocity({0, 0, 6});
  Step(60);
  EXPECT_FALSE(gm->isCrashed);
  EXPECT_FALSE(gm->IsHitEnvironment());
  EXPECT_LT(car->position().z, 23.f);
  Object::Destroy(wall);
  GameObject* traffic = GameObject::Create("Traffic");
  traffic->tag = "TrafficCar";
  traffic->transform()->SetPosition({0, 0.9f, 26.f});
  traffic->AddComponent<BoxCollider>()->size = {2, 1.6f, 4};
  Step();
  // The wall took the car's speed, so it is pushed again to reach the traffic box, whose near face
  // is at z = 24.
  gm->carRigidbody->SetVelocity({0, 0, 6});
  Step(60);
  EXPECT_TRUE(gm->isCrashed);
}

}  // namespace
