/*
 * Drives traffic cars over lane graphs at 60 frames a second and checks how they follow, pass,
 * queue, turn and collide. The graphs are a single street, a two-way street or the game's city;
 * System puts a TrafficSystem on one, and the cars are either spawned by a test or placed by the
 * system during the first step. Overlap compares footprints apart from the physics. Tests that
 * loop over several scenes destroy one before building the next, so that nothing of it affects the
 * following round. Three tests near the end check the graph's data and a template car.
 */
#include "platform/traffic/traffic.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/physics/physics.h"
#include "support/headless_engine.h"

namespace {

// A straight one-lane street, 300 m north from the origin.
std::shared_ptr<LaneGraph> Street() {
  LaneGraphData data;
  data.nodes = {{0, 0, -1}, {0, 300, -1}};
  // Edges name their end nodes by index; the closing pair of numbers is the point midway along the
  // street.
  data.edges = {{0, 1, "lane", 0, 150}};
  auto graph = std::make_shared<LaneGraph>();
  EXPECT_TRUE(graph->Build(data));
  return graph;
}

// A two-way street, 300 m north from the origin: lane 0 north at x = 0, lane 1 south at x = -3.5.
std::shared_ptr<LaneGraph> TwoWayStreet() {
  LaneGraphData data;
  data.nodes = {{0, 0, -1}, {0, 300, -1}, {-3.5f, 300, -1}, {-3.5f, 0, -1}};
  // The second lane runs from z = 300 to z = 0, so distance along it counts southwards: 60 m along
  // is z = 240.
  data.edges = {{0, 1, "lane", 0, 150}, {2, 3, "lane", -3.5f, 150}};
  auto graph = std::make_shared<LaneGraph>();
  EXPECT_TRUE(graph->Build(data));
  return graph;
}

std::shared_ptr<LaneGraph> CityLanes() {
  auto graph = std::make_shared<LaneGraph>();
  std::string error;
  EXPECT_TRUE(graph->Load(std::string(GAME_CONTENT_DIR) + "/city/city.json", &error)) << error;
  return graph;
}

// Footprints of two boxes overlap (separating axis test, seen from above); half is the half
// width and half length of each.
bool Overlap(const Transform* a, Vector2 halfA, const Transform* b, Vector2 halfB) {
  const Transform* boxes[2] = {a, b};
  Vector2 centre[2], axis[2][2], half[2] = {halfA, halfB};
  for (int i = 0; i < 2; ++i) {
    const Transform* t = boxes[i];
    centre[i] = {t->position().x, t->position().z};
    // Axis 0 goes with the half width and axis 1 with the half length; the sums below rely on that
    // pairing.
    axis[i][0] = {t->right().x, t->right().z};
    axis[i][1] = {t->forward().x, t->forward().z};
  }
  // Two rectangles are apart exactly when one of their four side directions shows a gap, so a
  // single such axis settles it.
  for (int i = 0; i < 2; ++i)
    for (const Vector2& n : axis[i]) {
      float reach = 0;
      for (int k = 0; k < 2; ++k)
        reach += half[k].x * Mathf::Abs(Vector2::Dot(axis[k][0], n)) + half[k].y * Mathf::Abs(Vector2::Dot(axis[k][1], n));
      // reach is how far both boxes extend along n together. Two aligned boxes with half widths of
      // 1 m have a reach of 2 across: centres 2 m apart sideways only touch, which counts as
      // apart, while 1.5 m shows no gap on this axis.
      if (Mathf::Abs(Vector2::Dot(centre[1] - centre[0], n)) >= reach) return false;
    }
  return true;
}

bool Overlap(const TrafficCar* a, const TrafficCar* b) {
  return Overlap(a->transform(), {a->width * 0.5f, a->length * 0.5f}, b->transform(), {b->width * 0.5f, b->length * 0.5f});
}

// Keeps the tag of each contact as it begins, so a test can look through them after the run.
struct TagLog : Component {
  std::vector<std::string> tags;
  void OnCollisionEnter(const Collision& c) override { tags.push_back(c.gameObject()->tag); }
};

class TrafficTest : public EngineTest {
 protected:
  // The default of 0 cars leaves the street to those a test spawns itself.
  TrafficSystem* System(std::shared_ptr<const LaneGraph> graph, int cars = 0, std::uint32_t seed = 1) {
    GameObject* go = GameObject::Create("Traffic");
    auto* traffic = go->AddComponent<TrafficSystem>();
    traffic->carCount = cars;
    traffic->seed = seed;
    traffic->SetGraph(std::move(graph));
    return traffic;
  }
  GameObject* Ground() {
    GameObject* go = GameObject::Create("Ground");
    // The box is 1 m thick, so its centre at -0.5 puts the top at y = 0.
    go->transform()->SetPosition({0, -0.5f, 0});
    go->AddComponent<BoxCollider>()->size = {1000, 1, 1000};
    return go;
  }
  // Rounds to the nearest whole frame: 25 s gives 1500, and a product that falls just short does
  // not lose a frame to truncation.
  void Run(float seconds) { Step(static_cast<int>(seconds * 60.f + 0.5f)); }
};

TEST_F(TrafficTest, StopsShortOfWhatBlocksItsLaneAndGoesOnWhenItClears) {
  enum class Blocker { StoppedCar, PlayerBox };
  for (Blocker blocker : {Blocker::StoppedCar, Blocker::PlayerBox}) {
    SCOPED_TRACE(blocker == Blocker::StoppedCar ? "stopped car" : "player box");
    TrafficSystem* traffic = System(Street());
    TrafficCar* car = traffic->SpawnCar(0, 10.f, 0);
    ASSERT_NE(car, nullptr);
    TrafficCar* stopped = nullptr;
    GameObject* box = nullptr;
    float rear = 0;  // the blocker's back end, metres along the street
    if (blocker == Blocker::StoppedCar) {
      stopped = traffic->SpawnCar(0, 90.f, 2);
      stopped->SetEnabled(false);  // the system leaves a disabled car standing
      rear = 90.f - stopped->length * 0.5f;
    } else {
      box = GameObject::Create("Player car");
      box->tag = "Player";
      box->transform()->SetPosition({0, 0.8f, 90.f});
      box->AddComponent<BoxCollider>()->size = {1.9f, 1.4f, 4.5f};
      // The box is 4.5 m long, so its back end is at 87.75.
      rear = 90.f - 2.25f;
    }
    Run(25.f);
    // distanceOnEdge gives the middle of the car, so half its length is added. The street starts
    // at z = 0 and runs straight north, so this distance can be compared with z directly.
    const float front = car->distanceOnEdge() + car->length * 0.5f;
    // Exactly zero: the car must come to rest, not creep forward.
    EXPECT_EQ(car->speed(), 0.f);
    EXPECT_NEAR(rear - front, car->standstillGap, 1.f);
    EXPECT_NEAR(car->transform()->position().z, car->distanceOnEdge(), 0.01f);  // the body stands where it drives

    if (stopped) stopped->SetEnabled(true);
    if (box) Object::Destroy(box);
    Run(10.f);
    EXPECT_GT(car->speed(), 5.f);
    // Twenty metres beyond the old back end means it drove on through the place that was blocked,
    // not just closed the gap.
    EXPECT_GT(car->distanceOnEdge() + car->length * 0.5f, rear + 20.f);
    Object::DestroyImmediate(traffic->gameObject());
  }
}

TEST_F(TrafficTest, CarsHeldBehindAParkedPlayerPassItInTheOtherLaneWhenItIsClear) {
  // The player's car parked by the kerb in the north lane at z = 100; two cars come up behind
  // it. With a car coming the other way they wait for it first.
  for (bool oncoming : {false, true}) {
    SCOPED_TRACE(oncoming ? "with oncoming traffic" : "empty other lane");
    TrafficSystem* traffic = System(TwoWayStreet());
    GameObject* player = GameObject::Create("Player car");
    player->tag = "Player";
    player->transform()->SetPosition({0.5f, 0.8f, 100.f});
    player->AddComponent<BoxCollider>()->size = {1.8f, 1.4f, 4.4f};
    // Half the width and length of the collider above; the two must be changed together.
    const Vector2 playerHalf{0.9f, 2.2f};
    std::vector<TrafficCar*> north = {traffic->SpawnCar(0, 30.f, 0), traffic->SpawnCar(0, 60.f, 1)};
    TrafficCar* south = oncoming ? traffic->SpawnCar(1, 60.f, 2) : nullptr;  // at z = 240, heading south
    int overlaps = 0;
    float firstPass = -1.f, southPassedAt = -1.f;
    for (int frame = 1; frame <= 50 * 60; ++frame) {
      Step(1);
      const float t = frame / 60.f;
      for (TrafficCar* car : north) {
        // Adds one for each frame of contact. Checking after each step means that even a brief
        // touch during the pass counts.
        overlaps += Overlap(car->transform(), {car->width * 0.5f, car->length * 0.5f}, player->transform(), playerHalf);
        if (south) overlaps += Overlap(car, south);
        // Records the first time either northbound car is more than 0.1 m to the positive side of
        // its lane, taken as the start of a pass.
        if (car->lateralOffset() > 0.1f && firstPass < 0) firstPass = t;
      }
      overlaps += Overlap(north[0], north[1]);
      // The parked car reaches from z = 97.8 to 102.2, so below 90 the southbound car is well past
      // it.
      if (south && southPassedAt < 0 && south->transform()->position().z < 90.f) southPassedAt = t;
    }
    EXPECT_EQ(overlaps, 0);
    for (TrafficCar* car : north) {
      EXPECT_GT(car->transform()->position().z, 130.f) << "got past";
      // The offset must return to exactly zero; a car left slightly to one side fails.
      EXPECT_EQ(car->lateralOffset(), 0.f) << "and back in its lane";
      EXPECT_FALSE(car->passing());
    }
    EXPECT_GT(firstPass, 0.f);
    if (south) {
      EXPECT_GT(southPassedAt, 0.f);
      // Allows the pass to begin up to a second before the southbound car crosses z = 90, as it
      // has cleared the parked car by then.
      EXPECT_GT(firstPass, southPassedAt - 1.f) << "waited for the oncoming car";
      EXPECT_LT(south->transform()->position().z, 30.f) << "the oncoming car was not held up";
    }
    Object::DestroyImmediate(traffic->gameObject());
    Object::DestroyImmediate(player);
  }
}

TEST_F(TrafficTest, AParkedPlayerAtTheMouthOfAStreetDoesNotJamItsJunction) {
  // The player's car stands just past a four-way junction in one of its exit lanes: cars for
  // that street wait at their stop lines, then take another exit, and nobody stands for long.
  auto graph = CityLanes();
  int exit = -1;
  // Stops at the first lane of at least 40 m that starts within 120 m of the origin and is fed by
  // three crossings, one from each other arm of a four-way junction.
  for (int e = 0; e < graph->edgeCount() && exit < 0; ++e) {
    if (graph->Turn(e) != LaneTurn::Lane || graph->Length(e) < 40.f) continue;
    int feeding = 0;
    for (int c = 0; c < graph->edgeCount(); ++c) feeding += graph->Turn(c) != LaneTurn::Lane && graph->To(c) == graph->From(e);
    if (feeding == 3 && std::hypot(graph->PointAt(e, 0).x, graph->PointAt(e, 0).z) < 120.f) exit = e;
  }
  ASSERT_GE(exit, 0);
  GameObject* player = GameObject::Create("Player car");
  player->tag = "Player";
  // Stands 4 m into the exit and faces along it, so it blocks the lane right behind the junction.
  player->transform()->SetPositionAndRotation(graph->PointAt(exit, 4.f) + Vector3{0, 0.8f, 0},
                                              Quaternion::LookRotation(graph->DirectionAt(exit, 4.f)));
  player->AddComponent<BoxCollider>()->size = {1.8f, 1.4f, 4.4f};
  TrafficSystem* traffic = System(graph, 60, 3);
  traffic->playerClearance = 0.f;
  Step(1);
  // Read after one step, once the system has placed its cars, and copied for the whole run; the
  // pointers rely on the system keeping the same cars.
  const std::vector<TrafficCar*> cars = traffic->cars();
  std::vector<float> still(cars.size(), 0.f);
  float longest = 0.f;
  int overlaps = 0;
  for (int frame = 1; frame <= 150 * 60; ++frame) {
    Step(1);
    for (std::size_t i = 0; i < cars.size(); ++i) {
      // Counts seconds of standing without a break and returns to zero once the car moves, so
      // longest is the longest single wait, not a total.
      still[i] = cars[i]->speed() < 0.1f ? still[i] + 1.f / 60.f : 0.f;
      longest = std::max(longest, still[i]);
      if (frame % 10 == 0)
        overlaps += Overlap(cars[i]->transform(), {cars[i]->width * 0.5f, cars[i]->length * 0.5f}, player->transform(),
                            {0.9f, 2.2f});
    }
  }
  EXPECT_LT(longest, 30.f);
  EXPECT_EQ(overlaps, 0);
}

TEST_F(TrafficTest, LongRunStaysOnLanesTurnsAtJunctionsAndNeverOverlaps) {
  auto graph = CityLanes();
  TrafficSystem* traffic = System(graph, 40, 7);
  Step(1);
  const std::vector<TrafficCar*> cars = traffic->cars();
  ASSERT_EQ(cars.size(), 40u);
  std::map<LaneTurn, int> turns;
  std::vector<int> lastEdge(cars.size());
  std::vector<float> travelled(cars.size(), 0.f);
  std::vector<Vector3> lastPosition(cars.size());
  for (std::size_t i = 0; i < cars.size(); ++i) {
    lastEdge[i] = cars[i]->edge();
    lastPosition[i] = cars[i]->transform()->position();
  }
  int overlaps = 0, offLane = 0, badJoins = 0;
  for (int frame = 1; frame <= 6 * 60 * 60; ++frame) {  // six minutes
    Step(1);
    for (std::size_t i = 0; i < cars.size(); ++i) {
      const TrafficCar* car = cars[i];
      // Each edge it takes begins where the one before it ended.
      if (car->edge() != lastEdge[i]) {
        // Sees one change of edge per frame, so it relies on no car crossing a whole edge within a
        // single frame.
        badJoins += graph->To(lastEdge[i]) != graph->From(car->edge());
        ++turns[graph->Turn(car->edge())];
        lastEdge[i] = car->edge();
      }
      // Changes of edge must be watched in each frame, so they come before this line; the checks
      // below run on every 30th frame, twice a second.
      if (frame % 30) continue;
      const Vector3 p = car->transform()->position();
      offLane += graph->Nearest(p, true).distance > 0.05f;
      // Adds straight lines between samples half a second apart, so on bends it comes out slightly
      // below the distance driven, never above.
      travelled[i] += Vector3::Distance(p, lastPosition[i]);
      lastPosition[i] = p;
      // Starting at i + 1 takes each pair once and never compares a car with itself.
      for (std::size_t j = i + 1; j < cars.size(); ++j) overlaps += Overlap(car, cars[j]);
    }
  }
  EXPECT_EQ(offLane, 0);
  EXPECT_EQ(badJoins, 0);
  EXPECT_EQ(overlaps, 0);
  EXPECT_GT(turns[LaneTurn::Left], 20);
  EXPECT_GT(turns[LaneTurn::Right], 20);
  EXPECT_GT(turns[LaneTurn::Straight], 20);
  // Nobody is stuck: every car covers at least a street length a minute.
  for (std::size_t i = 0; i < cars.size(); ++i) EXPECT_GT(travelled[i], 6 * 60.f) << "car " << i;
}

TEST_F(TrafficTest, ContactWithADynamicBodyReportsTheTrafficCarTag) {
  // A box driven into a standing car, and a driving car running into a resting box: both push,
  // and the dynamic side hears of a "TrafficCar".
  enum class Mover { Box, Car };
  for (Mover mover : {Mover::Box, Mover::Car}) {
    SCOPED_TRACE(mover == Mover::Box ? "box into car" : "car into box");
    GameObject* ground = Ground();
    TrafficSystem* traffic = System(Street());
    TrafficCar* car = traffic->SpawnCar(0, mover == Mover::Box ? 50.f : 20.f, 0);
    GameObject* box = GameObject::Create("Crate");
    box->AddComponent<BoxCollider>()->size = {1.5f, 1.5f, 1.5f};
    auto* body = box->AddComponent<Rigidbody>();
    body->mass = 300.f;
    auto* log = box->AddComponent<TagLog>();
    if (mover == Mover::Box) {
      car->SetEnabled(false);
      // The box has a half height of 0.75, so at 0.76 it starts 1 cm above the ground instead of
      // inside it.
      box->transform()->SetPosition({-5.f, 0.76f, 50.f});
      Step(1);
      body->SetVelocity({8.f, 0, 0});
    } else {
      box->transform()->SetPosition({0.f, 0.76f, 45.f});
    }
    Run(6.f);
    EXPECT_NE(std::find(log->tags.begin(), log->tags.end(), "TrafficCar"), log->tags.end());
    if (mover == Mover::Car) {
      // The box started at z = 45, so it must have been moved at least 2 m.
      EXPECT_GT(box->transform()->position().z, 47.f);  // pushed up the street
    } else {
      EXPECT_NEAR(car->transform()->position().x, 0.f, 1e-3f);  // kinematic: unmoved
    }
    Object::DestroyImmediate(box);
    Object::DestroyImmediate(traffic->gameObject());
    Object::DestroyImmediate(ground);
  }
}

TEST_F(TrafficTest, CrossingsConflictWhenTheirPathsMeet) {
  auto graph = CityLanes();
  // The straight crossings of a four-armed junction: opposite ways pass, crossing ways clash.
  std::map<int, std::vector<int>> straights;
  for (int e = 0; e < graph->edgeCount(); ++e)
    if (graph->Turn(e) == LaneTurn::Straight) straights[graph->Junction(e)].push_back(e);
  int checked = 0;
  for (const auto& [junction, list] : straights) {
    // Keeps junctions with exactly four straight crossings, one for each arm.
    if (list.size() != 4) continue;
    for (int a : list)
      for (int b : list) {
        if (a == b) continue;
        const float dot = Vector3::Dot(graph->DirectionAt(a, 0), graph->DirectionAt(b, 0));
        // The dot product is near -1 for opposite ways and near 0 for crossing ones, so -0.5
        // separates them. Both loops run over the whole list, so each pair is asked in both orders
        // and the answer must be the same: 12 checks a junction.
        EXPECT_EQ(graph->Conflicts(a, b), dot > -0.5f) << "junction " << junction;
        ++checked;
      }
  }
  // Without a four-armed junction in the city the loops would check nothing and the test would
  // pass empty.
  EXPECT_GT(checked, 0);
}

TEST_F(TrafficTest, LaneGraphRejectsBrokenData) {
  struct Case {
    LaneGraphData data;
    const char* expected;
  };
  // The first edge names node 2 where only 0 and 1 exist, the second has a turn the graph does not
  // know, and the third is a left turn whose ends are marked 0 and 1, so they share no junction.
  const Case cases[] = {
      {{{{0, 0, -1}, {0, 10, -1}}, {{0, 2, "lane", 0, 5}}}, "joins nodes 0 and 2"},
      {{{{0, 0, -1}, {0, 10, -1}}, {{0, 1, "u-turn", 0, 5}}}, "unknown turn \"u-turn\""},
      {{{{0, 0, 0}, {0, 10, 1}}, {{0, 1, "left", 0, 5}}}, "crosses no single junction"},
  };
  for (const Case& c : cases) {
    LaneGraph graph;
    std::string error;
    EXPECT_FALSE(graph.Build(c.data, &error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    // A failed Build must leave no edges behind, even those read before the error.
    EXPECT_EQ(graph.edgeCount(), 0);
  }
}

TEST_F(TrafficTest, PlacedTemplateCarJoinsTheNearestLane) {
  // Comes before Instantiate, which looks the template up by its name.
  Traffic::Register();
  TrafficSystem* traffic = System(Street());
  // Placed 1.2 m to the side of the lane; two seconds later the car must be on its middle line at
  // x = 0 and further along than 40 m.
  GameObject* go = Instantiate("TrafficCar", Vector3{1.2f, 0, 40.f}, Quaternion::identity);
  Run(2.f);
  auto* car = go->GetComponent<TrafficCar>();
  ASSERT_EQ(car->system(), traffic);
  EXPECT_EQ(go->tag, "TrafficCar");
  EXPECT_NEAR(go->transform()->position().x, 0.f, 1e-3f);
  EXPECT_GT(car->distanceOnEdge(), 40.f);
}

}  // namespace
