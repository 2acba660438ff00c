// The autopilot: a whole level played in the level scene, the passenger on the kerb side, another
// equally short street taken without a wrong-way penalty, stops that sit inside the finish zone
// for the shortest and the longest car, cars standing on its path, and the result buttons.
#include "app/autopilot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "city/city.h"
#include "level/character.h"
#include "level/character_interaction.h"
#include "level/courses.h"
#include "level/game_manager.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle.h"
#include "profile/catalogue.h"
#include "profile/save_manager.h"
#include "scenes/level_scene.h"
#include "support/headless_engine.h"

using Tarvello::GameManager;

namespace {

// Records every game event, for the order of a level's steps.
struct Events {
  // The sink captures this object's address, so an Events has to stay in place until its
  // destructor clears the sink.
  Events() {
    GameEvent::SetSink([this](const std::string& json) { lines.push_back(json); });
  }
  ~Events() { GameEvent::SetSink(nullptr); }
  // Index of the first event of that name, -1 for none.
  int Find(const std::string& name) const {
    // The closing quote is part of the searched text, so a name matches only as a whole and not as
    // the beginning of a longer one.
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find("\"event\":\"" + name + "\"") != std::string::npos) return static_cast<int>(i);
    return -1;
  }
  // Every event, a line each, for a failure message.
  std::string All() const {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
  }
  std::vector<std::string> lines;
};

// The level scene as the game builds it, with the profile store it reads.
class LevelRun : public EngineTest {
 protected:
  // The menu scene builds nothing, since the tests only look at which scene index is active. The
  // store must exist before Start, which writes through SaveManager::instance.
  void SetUp() override {
    engine.RegisterScene(0, "menu", [] {});
    engine.RegisterScene(LevelScene::kBuildIndex, "level", [] { LevelScene::Build(Catalogue::Shipped()); });
    GameObject* store = GameObject::Create("SaveManager");
    store->AddComponent<SaveManager>()->carDatas = Catalogue::Shipped().carDatas;
  }

  // Level and car go into the store before the load, so that the scene is built with them. Levels
  // count from 1 but GameManager::levelIndex from 0, so level 3 plays as index 2. With
  // quitWhenDone off, a finished run leaves the engine stepping for later checks.
  Autopilot* Start(int level, int car = 0, std::string then = "") {
    SaveManager::instance->selectedLevel = level;
    SaveManager::instance->ownedCarIndex = car;
    engine.LoadScene(LevelScene::kBuildIndex);
    Autopilot* pilot = Autopilot::Install(std::move(then));
    pilot->quitWhenDone = false;
    return pilot;
  }
  // Steps until the condition holds; false when `seconds` of game time pass first.
  template <class F>
  bool RunUntil(F done, float seconds) {
    // Game time runs at 60 steps a second, so 3 seconds allow 180 steps. The condition is tested
    // before each step and once more after the last, which matters to a condition that counts its
    // own calls.
    for (int i = 0; i < static_cast<int>(seconds * 60.f); ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  Events events;
};

TEST_F(LevelRun, PlaysTheFirstLevelThroughToSuccess) {
  Autopilot* pilot = Start(1);
  ASSERT_TRUE(RunUntil([&] { return pilot->phase() == Autopilot::Phase::Done; }, 120.f)) << events.All();
  // Starting at -1 lets one comparison catch both faults: a missing step gives -1, which is never
  // greater than previous, and a step out of order has a lower index than the one before it.
  int previous = -1;
  for (const char* step : {"levelStart", "pickup", "handover", "dropoff", "success"}) {
    const int at = events.Find(step);
    EXPECT_GT(at, previous) << step << " missing or out of order";
    previous = at;
  }
  EXPECT_EQ(events.Find("failure"), -1);
  EXPECT_GT(GameManager::instance->levelTime, 10.f) << "won with time to spare";
  EXPECT_EQ(SaveManager::instance->unlockedLevels, 2);
}

TEST_F(LevelRun, PassengerBoardsAndLeavesOnTheKerbSideAndThePanelWaitsForIt) {
  Autopilot* pilot = Start(1);
  GameManager* gm = GameManager::instance;
  ASSERT_TRUE(gm && gm->character);
  Tarvello::Character* passenger = gm->character;
  Step();
  // Waiting on the pavement, up the kerb, off the road.
  EXPECT_GT(passenger->transform()->position().y, 0.1f);
  ASSERT_TRUE(RunUntil([&] { return gm->passengerOn; }, 60.f)) << events.All();
  const Transform* car = gm->currentCar->transform();
  // Positions are read in the car's own space, where positive x is the kerb side, so the checks
  // hold whichever way the street runs.
  const float waitingSide = car->InverseTransformPoint(passenger->transform()->position()).x;
  EXPECT_GT(waitingSide, 1.5f) << "waits on the car's kerb side";
  ASSERT_TRUE(RunUntil([&] { return gm->droppedOff; }, 120.f)) << events.All();
  // The condition counts its own calls through the comma operator: one before any step, then one
  // after each. More than 180 calls means that about three seconds passed between droppedOff and
  // isMissionCompleted.
  int frames = 0;
  ASSERT_TRUE(RunUntil([&] { return ++frames, gm->isMissionCompleted; }, 10.f));
  // The panel shows once the passenger is out and has stepped away from the kerb-side door.
  EXPECT_GT(frames, 3 * 60) << "the success panel came before the passenger got out";
  EXPECT_FALSE(passenger->interaction->isInteracting);
  EXPECT_FALSE(passenger->transform()->IsChildOf(*car));
  const Vector3 out = car->InverseTransformPoint(passenger->transform()->position());
  EXPECT_GT(out.x, 2.f) << "out on the kerb side";
  EXPECT_LT(std::fabs(out.z), 2.5f);
  EXPECT_EQ(events.Find("failure"), -1);
  (void)pilot;
}

TEST_F(LevelRun, StopsInsideTheFinishZoneWithTheShortestAndTheLongestCar) {
  // Car 1 is 3.5 m long: the zone's two triggers then leave it 0.25 m either way.
  for (int car : {1, 8}) {
    SCOPED_TRACE("car " + std::to_string(car));
    Start(1, car);
    GameManager* gm = GameManager::instance;
    ASSERT_TRUE(RunUntil([&] { return gm->passengerOn; }, 60.f)) << "never picked up";
    EXPECT_TRUE(gm->finishFront && gm->finishBack);
    EXPECT_LE(gm->carRigidbody->velocity().magnitude(), 0.01f);
    // Undoing finishRot turns the world offset into the zone's axes, z along it and x across it. A
    // car 0.1 m too far ahead gives z = 0.1 and x = 0, whatever the street's direction.
    const Vector3 local = Quaternion::Inverse(gm->finishRot) * (gm->currentCar->transform()->position() - gm->finishPos);
    EXPECT_LT(std::fabs(local.z), 0.2f) << "along the zone";
    EXPECT_LT(std::fabs(local.x), 0.3f) << "across the zone";
    EXPECT_LT(Quaternion::Angle(gm->currentCar->transform()->rotation(), gm->finishRot), 4.f);
    // The autopilot outlives a scene load, so it is removed here, with a step for the destruction
    // to take effect, before the next round's Start installs another.
    Object::Destroy(Object::FindObjectOfType<Autopilot>()->gameObject());
    Step();
  }
}

// Drives the player's car with an AutoDriver through its five input values, one leg after another.
struct LegDriver : Component {
  AutoDriver driver;
  void FixedUpdate() override { driver.Step(); }
};

// Searches the shipped courses for a detour as short as the planned way, then drives it in two
// legs and expects isWrongWay to stay false. No Autopilot is installed, since the LegDriver
// supplies the car's inputs.
TEST_F(LevelRun, AnotherEquallyShortStreetToThePickUpIsNoWrongWay) {
  // The first course whose way to the pick-up has a junction with another exit as short.
  std::shared_ptr<const CityData> city = ShippedCityData();
  auto lanes = std::make_shared<LaneGraph>();
  ASSERT_TRUE(city && lanes->Build(city->lanes));
  const Tarvello::CourseSet& courses = *Tarvello::ShippedCourses();
  int level = -1, exit = -1;
  for (std::size_t i = 0; i < courses.courses.size() && exit < 0; ++i) {
    const Tarvello::Course& c = courses.courses[i];
    const Tarvello::LaneRoute planned =
        Tarvello::PlanRoute(*lanes, c.car.position(), c.car.rotation(), c.pickup.position(), c.pickup.rotation());
    for (int crossing : planned.edges) {
      // Only edges inside a junction offer a choice of ways; other edges give a negative junction.
      // Once exit is set the remaining edges are passed over, so the first find stands.
      if (lanes->Junction(crossing) < 0 || exit >= 0) continue;
      for (int other : lanes->Outgoing(lanes->From(crossing))) {
        if (other == crossing) continue;
        for (int e : lanes->Outgoing(lanes->To(other))) {
          const float via = Tarvello::RouteLengthVia(*lanes, planned.edges.front(), planned.startS, e,
                                                     planned.edges.back(), planned.endS);
          // A detour counts as equally short when it is less than 1 m longer than the plan: with
          // 200 m planned, 200.5 m passes and 201 m does not. The street must be over 30 m long,
          // which puts its midpoint, where the first leg ends, more than 15 m in.
          if (exit < 0 && via < planned.length + 1.f && lanes->Length(e) > 30.f) {
            exit = e;
            level = static_cast<int>(i) + 1;
          }
        }
      }
    }
  }
  ASSERT_GT(level, 0) << "no course offers an equally short way";
  SCOPED_TRACE("level " + std::to_string(level));
  SaveManager::instance->selectedLevel = level;
  SaveManager::instance->ownedCarIndex = 0;
  engine.LoadScene(LevelScene::kBuildIndex);
  Step();
  GameManager* gm = GameManager::instance;
  ASSERT_TRUE(gm && gm->currentCar);
  LegDriver* legs = gm->currentCar->gameObject()->AddComponent<LegDriver>();
  // Down the other street first, to halfway along it; then on to the pick-up.
  const float half = lanes->Length(exit) * 0.5f;
  const Vector3 along = lanes->DirectionAt(exit, half);
  ASSERT_TRUE(legs->driver.Plan(gm->currentCar, gm->vehicleInput, lanes.get(), lanes->PointAt(exit, half),
                                Quaternion::LookRotation(along)));
  // A game over ends the wait too, so a punished run fails at the next check instead of using up
  // all 90 seconds.
  ASSERT_TRUE(RunUntil([&] { return legs->driver.arrived() || gm->isGameOver; }, 90.f)) << events.All();
  ASSERT_FALSE(gm->isGameOver) << events.All();
  EXPECT_FALSE(gm->isWrongWay) << "punished on the other street";
  // A new plan from where the car stands replaces the first leg; until the passenger boards,
  // finishPos and finishRot are the pick-up's.
  ASSERT_TRUE(legs->driver.Plan(gm->currentCar, gm->vehicleInput, lanes.get(), gm->finishPos, gm->finishRot));
  ASSERT_TRUE(RunUntil([&] { return gm->passengerOn || gm->isGameOver; }, 90.f)) << events.All();
  EXPECT_TRUE(gm->passengerOn);
  EXPECT_FALSE(gm->isWrongWay) << "punished on the way from the other street";
}

TEST_F(LevelRun, PressesTheResultButtonItWasToldTo) {
  struct Case {
    std::string then;
    int scene, selected, levelIndex;
  };
  // Every case starts on level 3. "next" moves the selection to 4, whose levelIndex is 3;
  // "restart" keeps 3 and index 2; "menu" loads scene 0, where -1 skips the level checks; an empty
  // choice presses nothing and stays in the level scene.
  for (const Case& c : {Case{"next", 1, 4, 3}, Case{"restart", 1, 3, 2}, Case{"menu", 0, 3, -1}, Case{"", 1, 3, 2}}) {
    SCOPED_TRACE("then '" + c.then + "'");
    Autopilot* pilot = Start(3, 0, c.then);
    Step(5);
    GameManager* played = GameManager::instance;
    ASSERT_TRUE(played);
    played->isGameOver = true;  // as a failure leaves it
    Step(30);
    EXPECT_EQ(pilot->phase(), Autopilot::Phase::Result) << "the panel shows a while first";
    ASSERT_TRUE(RunUntil([&] { return pilot->phase() != Autopilot::Phase::Result; }, 3.f));
    Step(5);
    EXPECT_EQ(SceneManager::ActiveSceneIndex(), c.scene);
    EXPECT_EQ(SaveManager::instance->selectedLevel, c.selected);
    // The empty choice has a levelIndex but loads no new scene, so it takes the other branch
    // together with "menu", where the run simply ends.
    if (c.levelIndex >= 0 && !c.then.empty()) {
      ASSERT_TRUE(GameManager::instance && GameManager::instance.get() != played) << "a fresh level scene";
      EXPECT_EQ(GameManager::instance->levelIndex, c.levelIndex);
      EXPECT_EQ(pilot->phase(), Autopilot::Phase::ToPickup) << "and it plays that one too";
      // A second result: "next" presses again and plays the level after; the others end the run.
      played = GameManager::instance;
      played->isGameOver = true;
      if (c.then == "next") {
        ASSERT_TRUE(RunUntil([&] { return GameManager::instance && GameManager::instance.get() != played; }, 3.f));
        Step(5);
        EXPECT_EQ(SaveManager::instance->selectedLevel, c.selected + 1);
        EXPECT_EQ(pilot->phase(), Autopilot::Phase::ToPickup);
      } else {
        ASSERT_TRUE(RunUntil([&] { return pilot->phase() == Autopilot::Phase::Done; }, 3.f));
        EXPECT_EQ(SaveManager::instance->selectedLevel, c.selected);
      }
    } else {
      ASSERT_TRUE(RunUntil([&] { return pilot->phase() == Autopilot::Phase::Done; }, 3.f));
    }
    Object::Destroy(pilot->gameObject());
    Step();
  }
  EXPECT_FALSE(engine.quitRequested()) << "tests keep the engine running";
}

// quitWhenDone is turned back on after Start cleared it, and no button is named, so a completed
// mission leads straight to Done and a quit request.
TEST_F(LevelRun, EndsTheRunWhenThereIsNothingLeftToPress) {
  Autopilot* pilot = Start(2);
  pilot->quitWhenDone = true;
  Step(5);
  GameManager::instance->isMissionCompleted = true;
  ASSERT_TRUE(RunUntil([&] { return engine.quitRequested(); }, 3.f));
  EXPECT_EQ(pilot->phase(), Autopilot::Phase::Done);
}

// ---- traffic standing in the way ---------------------------------------------------------------

// Drives the car with an AutoDriver at every physics step and records what it runs into.
struct Driven : Component {
  AutoDriver driver;
  std::vector<std::string> hits;
  void FixedUpdate() override { driver.Step(); }
  void OnCollisionEnter(const Collision& c) override {
    if (GameObject* other = c.gameObject()) hits.push_back(other->tag);
  }
};

// A city without the level scene around it. The traffic system's carCount is 0, so that the
// streets hold only the cars a test spawns itself.
class StandingTraffic : public EngineTest {
 protected:
  void SetUp() override {
    City::Register();
    city = Instantiate("City")->GetComponent<City>();
    ASSERT_TRUE(city);
    lanes = city->lanes();
    auto* ts = GameObject::Create("Traffic")->AddComponent<TrafficSystem>();
    ts->carCount = 0;
    ts->SetGraph(lanes);
    traffic = ts;
  }

  // A drive from one stop to another just round the corner to the right.
  void FindTurningDrive(const CityStop*& from, const CityStop*& to, Tarvello::LaneRoute& route) {
    // The results point into the city's own stop list, so they last only as long as the city does.
    // When no pair fits they stay null, which the callers assert against.
    const std::vector<CityStop>& stops = city->data().stops;
    for (const CityStop& a : stops) {
      if (a.s > 25.f) continue;
      for (int turn : lanes->Outgoing(lanes->To(a.edge))) {
        if (lanes->Turn(turn) != LaneTurn::Right) continue;
        for (const CityStop& b : stops) {
          // The target's lane has to begin where the right turn ends, so the route runs over lane,
          // turn and lane, which the tests pick by index. A stop at least 30 m in leaves room for
          // a car standing 5 m past the corner.
          if (lanes->From(b.edge) != lanes->To(turn) || b.s < 30.f) continue;
          route = Tarvello::PlanRoute(*lanes, a.edge, a.s, b.edge, b.s);
          from = &a;
          to = &b;
          return;
        }
      }
    }
  }

  Ref<City> city;
  std::shared_ptr<const LaneGraph> lanes;
  Ref<TrafficSystem> traffic;
};

TEST_F(StandingTraffic, StopsShortOfAStandingCarWhereverItStandsOnThePath) {
  const CityStop* from = nullptr;
  const CityStop* to = nullptr;
  Tarvello::LaneRoute route;
  FindTurningDrive(from, to, route);
  ASSERT_TRUE(from && to);
  struct Case {
    const char* where;
    int edge;
    float s;
  };
  // In its own lane the standing car is 25 m ahead, but held 3 m short of the lane's end: from 20
  // m along a 40 m lane, the smaller of 45 and 37 puts it at 37 m.
  const Case cases[] = {
      {"ahead in its lane", route.edges[0], std::min(from->s + 25.f, lanes->Length(route.edges[0]) - 3.f)},
      {"inside the junction", route.edges[1], lanes->Length(route.edges[1]) * 0.5f},
      {"round the corner", route.edges[2], 5.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    TrafficCar* standing = traffic->SpawnCar(c.edge, c.s, 2);  // the van, the widest
    ASSERT_TRUE(standing);
    // Switched off, the traffic car stops driving itself but its body stays on the road as an
    // obstacle.
    standing->SetEnabled(false);
    GameObject* car = BuildCar(CarSetup{}, {from->x, 0.f, from->z}, Quaternion::Euler(0, from->yaw, 0));
    TagCarColliders(car, "Player");
    Driven* drive = car->AddComponent<Driven>();
    Step();
    ASSERT_TRUE(drive->driver.Plan(car->GetComponent<CarController>(), car->GetComponent<CarInput>(), lanes.get(),
                                   {to->x, 0.f, to->z}, Quaternion::Euler(0, to->yaw, 0)));
    // A fixed 25 seconds instead of a wait for arrival, because the expected outcome is that the
    // car is still held up at the end.
    Step(60 * 25);
    EXPECT_EQ(std::count(drive->hits.begin(), drive->hits.end(), "TrafficCar"), 0) << "ran into the standing car";
    EXPECT_LT(std::fabs(car->GetComponent<CarController>()->speed()), 0.1f) << "waits behind it";
    EXPECT_EQ(drive->driver.yieldingTo(), standing);
    EXPECT_FALSE(drive->driver.arrived());
    EXPECT_GT(Vector3::Distance(car->transform()->position(), standing->transform()->position()), 4.f);
    Object::DestroyImmediate(car);
    Object::DestroyImmediate(standing->gameObject());
  }
}

TEST_F(StandingTraffic, DrivesOnToTheStopOnceTheWayIsClear) {
  const CityStop* from = nullptr;
  const CityStop* to = nullptr;
  Tarvello::LaneRoute route;
  FindTurningDrive(from, to, route);
  ASSERT_TRUE(from && to);
  TrafficCar* standing = traffic->SpawnCar(route.edges[1], lanes->Length(route.edges[1]) * 0.5f, 0);
  standing->SetEnabled(false);
  GameObject* car = BuildCar(CarSetup{}, {from->x, 0.f, from->z}, Quaternion::Euler(0, from->yaw, 0));
  TagCarColliders(car, "Player");
  Driven* drive = car->AddComponent<Driven>();
  Step();
  ASSERT_TRUE(drive->driver.Plan(car->GetComponent<CarController>(), car->GetComponent<CarInput>(), lanes.get(),
                                 {to->x, 0.f, to->z}, Quaternion::Euler(0, to->yaw, 0)));
  // Ten seconds with the junction blocked show that the car really waits; the up to 40 seconds
  // after the removal are for the rest of the way.
  Step(60 * 10);
  ASSERT_FALSE(drive->driver.arrived());
  Object::DestroyImmediate(standing->gameObject());
  for (int i = 0; i < 60 * 40 && !drive->driver.arrived(); ++i) Step();
  EXPECT_TRUE(drive->driver.arrived());
  EXPECT_LT(std::fabs(drive->driver.alongError()), 0.2f);
  EXPECT_LT(std::fabs(drive->driver.lateralError()), 0.3f);
  EXPECT_EQ(std::count(drive->hits.begin(), drive->hits.end(), "TrafficCar"), 0);
}

}  // namespace
