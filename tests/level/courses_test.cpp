// The shipped courses against the city: markers on the road, routes that exist and grow, wrong-way
// triggers off the route, obstacles off the racing line, arrows on it; the templates they build;
// and the lane routing the generator and the autopilot share.
#include "level/courses.h"

#include <gtest/gtest.h>

#include <cmath>

#include "city/city.h"
#include "level/course_markers.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "profile/catalogue.h"
#include "profile/constants.h"
#include "support/headless_engine.h"

namespace {

using namespace Tarvello;

// Half the width of the widest car on the road (the traffic's van), and a little air.
constexpr float kHalfCar = 0.975f;

Vector3 Flat(Vector3 v) {
  v.y = 0.f;
  return v;
}

float Yaw(const Vector3& d) { return std::atan2(d.x, d.z) * Mathf::Rad2Deg; }

float AngleBetween(float a, float b) {
  const float d = std::fmod(std::fabs(a - b), 360.f);
  return d > 180.f ? 360.f - d : d;
}

// Distance from p to a box standing at (x, z) with yaw and the given footprint.
float BoxDistance(float x, float z, float yaw, float w, float d, const Vector3& p) {
  const Vector3 rel = Quaternion::Inverse(Quaternion::Euler(0, yaw, 0)) * Vector3{p.x - x, 0.f, p.z - z};
  const float dx = std::max(std::fabs(rel.x) - w * 0.5f, 0.f), dz = std::max(std::fabs(rel.z) - d * 0.5f, 0.f);
  return std::sqrt(dx * dx + dz * dz);
}

class CoursesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    courses = ShippedCourses();
    city = ShippedCityData();
    lanes = std::make_shared<LaneGraph>();
    if (city) lanes->Build(city->lanes);
  }

  void SetUp() override {
    ASSERT_TRUE(courses) << "content/levels/courses.json does not load";
    ASSERT_TRUE(city && lanes->edgeCount() > 0);
  }

  // The course a catalogue level plays.
  static const Course* Find(const std::string& name) {
    for (const Course& c : courses->courses)
      if (c.name == name) return &c;
    return nullptr;
  }
  static LaneRoute ToPickup(const Course& c) {
    return PlanRoute(*lanes, c.car.position(), c.car.rotation(), c.pickup.position(), c.pickup.rotation());
  }
  static LaneRoute ToDropoff(const Course& c) {
    return PlanRoute(*lanes, c.pickup.position(), c.pickup.rotation(), c.dropoff.position(), c.dropoff.rotation());
  }
  // Lane centres the course's two legs drive along.
  static std::vector<Vector3> Driven(const Course& c) {
    std::vector<Vector3> out = RoutePoints(*lanes, ToPickup(c), 0.5f);
    for (const Vector3& p : RoutePoints(*lanes, ToDropoff(c), 0.5f)) out.push_back(p);
    return out;
  }

  static inline std::shared_ptr<const CourseSet> courses;
  static inline std::shared_ptr<const CityData> city;
  static inline std::shared_ptr<LaneGraph> lanes;
};

TEST_F(CoursesTest, EveryCatalogueLevelHasACourseWithItsStopsInALaneHeadingItsWay) {
  const LevelData& levels = Catalogue::Shipped().levelData;
  ASSERT_GE(levels.levels.size(), 30u);
  for (const Level& level : levels.levels) {
    const Course* c = Find(level.levelPrefab);
    ASSERT_TRUE(c) << level.levelPrefab << " has no course";
    for (const CoursePose* pose : {&c->car, &c->pickup, &c->dropoff}) {
      const LaneGraph::Projection at = NearestLane(*lanes, pose->position(), pose->rotation() * Vector3::forward);
      ASSERT_GE(at.edge, 0);
      EXPECT_LT(at.distance, 1.f) << c->name << ": a stop off its lane";
      EXPECT_LT(AngleBetween(Yaw(lanes->DirectionAt(at.edge, at.s)), pose->yaw), 5.f) << c->name << ": against the lane";
      EXPECT_NEAR(pose->y, 0.f, 1e-4f) << c->name << ": on the road surface";
    }
  }
}

TEST_F(CoursesTest, PassengerWaitsOnThePavementByTheKerbSideDoorWithinItsBoardingZone) {
  for (const Course& c : courses->courses) {
    // In the axes of a car standing at the pick-up: the zone by the kerb-side door runs from the
    // right flank (at most 0.98 m from the middle) out to 5.5 m beyond it, 4 m either side of it.
    const Vector3 local = Quaternion::Inverse(c.pickup.rotation()) * (c.passenger.position() - c.pickup.position());
    EXPECT_GT(local.x, 1.3f) << c.name << ": not clear of the car's flank";
    EXPECT_LT(local.x, 5.f) << c.name << ": beyond the boarding zone";
    EXPECT_LT(std::fabs(local.z), 2.f) << c.name << ": not by the front door";
    // Past the kerb, on the pavement and standing on it.
    const float fromLane = lanes->Nearest(c.passenger.position()).distance;
    EXPECT_GT(fromLane, city->laneWidth * 0.5f + 0.5f) << c.name << ": on the road";
    EXPECT_LT(fromLane, city->laneWidth * 0.5f + city->pavementWidth - 0.5f) << c.name << ": off the pavement";
    EXPECT_NEAR(c.passenger.y, city->kerbHeight, 1e-3f) << c.name;
    // Facing the road.
    EXPECT_LT(AngleBetween(c.passenger.yaw, c.pickup.yaw - 90.f), 5.f) << c.name;
  }
}

TEST_F(CoursesTest, PickupAndDropoffAreDistinctReachableAndTheTripsGrowLonger) {
  float first = 0.f, last = 0.f;
  const int n = static_cast<int>(courses->courses.size());
  ASSERT_GE(n, 30);
  for (int i = 0; i < n; ++i) {
    const Course& c = courses->courses[i];
    EXPECT_NE(c.pickupStop, c.dropoffStop) << c.name;
    EXPECT_GT(Vector3::Distance(c.pickup.position(), c.dropoff.position()), 50.f) << c.name;
    const LaneRoute a = ToPickup(c), b = ToDropoff(c);
    ASSERT_FALSE(a.empty()) << c.name << ": the pick-up cannot be reached";
    ASSERT_FALSE(b.empty()) << c.name << ": the drop-off cannot be reached";
    // The recorded lengths are those of the routes on the shipped city: a changed city shows.
    EXPECT_NEAR(a.length, c.pickupRoute, 1.f) << c.name;
    EXPECT_NEAR(b.length, c.dropoffRoute, 1.f) << c.name;
    if (i < 10) first += b.length;
    if (i >= n - 10) last += b.length;
  }
  EXPECT_GT(last, 2.f * first) << "later drop-offs lie further away";
}

// The legs of a course, as lanes: from the car's start to the pick-up, and on to the drop-off.
struct Leg {
  LaneGraph::Projection from, to;
  float planned;
};

TEST_F(CoursesTest, WrongWayTriggersStandOnlyWhereTheWayIsClearlyLongerAndEquallyShortWaysStayOpen) {
  float block = Mathf::Infinity;
  for (const std::vector<float>* roads : {&city->roadsX, &city->roadsZ})
    for (std::size_t i = 1; i < roads->size(); ++i) block = std::min(block, std::fabs((*roads)[i] - (*roads)[i - 1]));
  int boxes = 0, openWays = 0;
  for (const Course& c : courses->courses) {
    const std::vector<Vector3> driven = Driven(c);
    auto at = [&](const CoursePose& p) { return NearestLane(*lanes, p.position(), p.rotation() * Vector3::forward); };
    const Leg legs[] = {{at(c.car), at(c.pickup), ToPickup(c).length}, {at(c.pickup), at(c.dropoff), ToDropoff(c).length}};
    auto longer = [&](const Leg& leg, int lane) {
      return RouteLengthVia(*lanes, leg.from.edge, leg.from.s, lane, leg.to.edge, leg.to.s) - leg.planned;
    };
    for (const CourseBox& b : c.wrongWays) {
      ++boxes;
      float nearest = Mathf::Infinity;
      for (const Vector3& p : driven) nearest = std::min(nearest, BoxDistance(b.x, b.z, b.yaw, b.w, b.d, p));
      EXPECT_GT(nearest, kHalfCar + 0.5f) << c.name << ": a wrong-way trigger at " << b.x << ", " << b.z;
      // Each lies on a lane just past a junction, a lane that takes either leg clearly longer.
      const LaneGraph::Projection lane = lanes->Nearest({b.x, 0.f, b.z});
      EXPECT_LT(lane.distance, 0.1f) << c.name;
      EXPECT_LT(lane.s, 10.f) << c.name;
      for (const Leg& leg : legs)
        EXPECT_GT(longer(leg, lane.edge), std::min(leg.planned / 3.f, block))
            << c.name << ": the wrong-way lane at " << b.x << ", " << b.z << " is not clearly longer";
    }
    // Another way as short as the planned one, out of a junction on it: driven to its end, it
    // meets no wrong-way trigger.
    for (const Leg& leg : legs) {
      const LaneRoute planned = PlanRoute(*lanes, leg.from.edge, leg.from.s, leg.to.edge, leg.to.s);
      for (int crossing : planned.edges) {
        if (lanes->Junction(crossing) < 0) continue;
        for (int other : lanes->Outgoing(lanes->From(crossing))) {
          if (other == crossing) continue;
          for (int exit : lanes->Outgoing(lanes->To(other))) {
            if (longer(leg, exit) > 1.f) continue;
            ++openWays;
            const LaneRoute in = PlanRoute(*lanes, leg.from.edge, leg.from.s, exit, 0.f, false);
            const LaneRoute out = PlanRoute(*lanes, exit, lanes->Length(exit), leg.to.edge, leg.to.s, false);
            std::vector<Vector3> way = RoutePoints(*lanes, in, 0.5f);
            for (const Vector3& p : RoutePoints(*lanes, out, 0.5f)) way.push_back(p);
            for (const CourseBox& b : c.wrongWays)
              for (const Vector3& p : way)
                ASSERT_GT(BoxDistance(b.x, b.z, b.yaw, b.w, b.d, p), kHalfCar)
                    << c.name << ": an equally short way meets the wrong-way trigger at " << b.x << ", " << b.z;
          }
        }
      }
    }
  }
  EXPECT_GT(boxes, 30 * 3) << "wrong ways are marked on the courses";
  EXPECT_GT(openWays, 0) << "the grid offers equally short ways";
}

TEST_F(CoursesTest, ObstaclesStandOffTheRacingLineAndAwayFromTheStops) {
  for (const Course& c : courses->courses) {
    ASSERT_FALSE(c.obstacles.empty()) << c.name;
    const std::vector<Vector3> driven = Driven(c);
    for (const CourseObstacle& o : c.obstacles) {
      const Vector3 at{o.x, 0.f, o.z};
      const float half = o.kind == "barrier" ? 0.2f : 0.22f;  // across the lane
      float nearest = Mathf::Infinity;
      for (const Vector3& p : driven) nearest = std::min(nearest, Vector3::Distance(Flat(p), at));
      EXPECT_GT(nearest - half, kHalfCar + 0.25f) << c.name << ": an obstacle on the racing line";
      EXPECT_LT(nearest, 2.f) << c.name << ": an obstacle nowhere near the route";
      for (const CoursePose* stop : {&c.car, &c.pickup, &c.dropoff})
        EXPECT_GT(Vector3::Distance(at, stop->position()), 20.f) << c.name << ": an obstacle by a stop";
    }
  }
}

TEST_F(CoursesTest, LaterCoursesTurnMore) {
  auto turns = [&](int from, int to) {
    int sum = 0;
    for (int i = from; i < to; ++i) {
      const Course& c = courses->courses[i];
      sum += RouteTurns(*lanes, ToPickup(c)) + RouteTurns(*lanes, ToDropoff(c));
    }
    return sum;
  };
  const int n = static_cast<int>(courses->courses.size());
  EXPECT_GT(turns(n - 10, n), 2 * turns(0, 10));
}

TEST_F(CoursesTest, ArrowsHangOverTheRouteAndTrafficRisesWithTheLevel) {
  int previous = 0;
  for (const Course& c : courses->courses) {
    const std::vector<Vector3> driven = Driven(c);
    for (const CoursePose& a : c.arrows) {
      float nearest = Mathf::Infinity;
      for (const Vector3& p : driven) nearest = std::min(nearest, Vector3::Distance(Flat(p), Flat(a.position())));
      EXPECT_LT(nearest, 0.5f) << c.name << ": an arrow off the route";
      EXPECT_GT(a.y, 1.f) << c.name;
    }
    EXPECT_GE(c.traffic, previous) << c.name;
    previous = c.traffic;
  }
  EXPECT_GT(courses->courses.back().traffic, 2 * courses->courses.front().traffic);
}

TEST_F(CoursesTest, LaterLevelsAskMoreOfTheDriver) {
  // Seconds of countdown per metre of drop-off route, x1 and x3: falling from the first levels
  // to the last (x3 less so: later routes turn more and meet more traffic), x3 always the tighter.
  const LevelData& levels = Catalogue::Shipped().levelData;
  auto perMetre = [&](int from, int to, bool x3) {
    float sum = 0.f;
    for (int i = from; i < to; ++i) {
      const Level& l = levels.levels[i];
      EXPECT_LT(l.levelTimeMax, l.levelTime) << l.levelPrefab;
      sum += (x3 ? l.levelTimeMax : l.levelTime) / Find(l.levelPrefab)->dropoffRoute;
    }
    return sum / static_cast<float>(to - from);
  };
  EXPECT_LT(perMetre(20, 30, false), 0.85f * perMetre(0, 10, false));
  EXPECT_LT(perMetre(20, 30, true), 0.95f * perMetre(0, 10, true));
  EXPECT_GT(levels.levels[29].levelBonus, levels.levels[0].levelBonus);
}

// ---- routing ------------------------------------------------------------------------------------

TEST_F(CoursesTest, RoutesFollowTheLanesTheWayTheyRun) {
  const CityStop& a = city->stops[0];
  const CityStop* b = nullptr;  // a later stop on the same lane
  for (const CityStop& s : city->stops)
    if (s.edge == a.edge && s.s > a.s + 10.f) b = &s;
  ASSERT_TRUE(b);
  const LaneRoute ahead = PlanRoute(*lanes, a.edge, a.s, b->edge, b->s);
  ASSERT_EQ(ahead.edges.size(), 1u);
  EXPECT_NEAR(ahead.length, b->s - a.s, 1e-3f);
  // Back to a spot behind: once round the block, never against the lane.
  const LaneRoute round = PlanRoute(*lanes, b->edge, b->s, a.edge, a.s);
  ASSERT_GE(round.edges.size(), 5u);
  EXPECT_EQ(round.edges.front(), b->edge);
  EXPECT_EQ(round.edges.back(), a.edge);
  for (std::size_t k = 1; k < round.edges.size(); ++k)
    EXPECT_EQ(lanes->From(round.edges[k]), lanes->To(round.edges[k - 1])) << "edges join up";
  EXPECT_GT(round.length, 4.f * 55.f);
  const std::vector<Vector3> points = RoutePoints(*lanes, round, 1.f);
  EXPECT_LT(Vector3::Distance(points.front(), lanes->PointAt(b->edge, b->s)), 1e-3f);
  EXPECT_LT(Vector3::Distance(points.back(), lanes->PointAt(a.edge, a.s)), 1e-3f);
  for (std::size_t i = 1; i < points.size(); ++i) EXPECT_LT(Vector3::Distance(points[i - 1], points[i]), 1.01f);

  // A car standing the other way round is put on the lane of the other side.
  const Vector3 p{a.x, 0.f, a.z};
  const Vector3 forward = Quaternion::Euler(0, a.yaw, 0) * Vector3::forward;
  EXPECT_EQ(NearestLane(*lanes, p, forward).edge, a.edge);
  const LaneGraph::Projection back = NearestLane(*lanes, p, -forward);
  EXPECT_NE(back.edge, a.edge);
  EXPECT_GT(Vector3::Dot(lanes->DirectionAt(back.edge, back.s), -forward), 0.99f);
  EXPECT_LT(back.distance, 4.5f);
}

// ---- templates ----------------------------------------------------------------------------------

class CourseTemplateTest : public EngineTest {};

TEST_F(CourseTemplateTest, EachTemplateHoldsItsMarkersTriggersArrowsObstaclesAndTraffic) {
  Courses::Register();
  const std::shared_ptr<const CourseSet> set = ShippedCourses();
  ASSERT_TRUE(set);
  for (const Course& c : set->courses) {
    ASSERT_TRUE(engine.HasTemplate(c.name)) << c.name;
    GameObject* root = Instantiate(c.name, Vector3::zero, Quaternion::identity);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetComponentsInChildren<CarPos>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<CharStartPos>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<GetInPos>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<GetOutPos>().size(), 1u);
    const Transform* pickup = root->GetComponentInChildren<GetInPos>()->transform();
    EXPECT_LT(Vector3::Distance(pickup->position(), c.pickup.position()), 1e-4f);
    EXPECT_LT(Quaternion::Angle(pickup->rotation(), c.pickup.rotation()), 0.01f);

    const auto wrongWays = root->GetComponentsInChildren<WrongWay>();
    EXPECT_EQ(wrongWays.size(), c.wrongWays.size());
    for (WrongWay* w : wrongWays) {
      BoxCollider* box = w->GetComponent<BoxCollider>();
      ASSERT_TRUE(box);
      EXPECT_TRUE(box->isTrigger);
    }
    const auto arrows = root->GetComponentsInChildren<ArrowAnim>();
    EXPECT_EQ(arrows.size(), c.arrows.size());
    for (ArrowAnim* a : arrows) {
      EXPECT_TRUE(a->GetComponent<MeshFilter>() && a->GetComponent<MeshFilter>()->mesh);
      ASSERT_TRUE(a->GetComponent<BoxCollider>());
      EXPECT_TRUE(a->GetComponent<BoxCollider>()->isTrigger);
    }
    int obstacles = 0;
    for (BoxCollider* box : root->GetComponentsInChildren<BoxCollider>()) {
      if (box->isTrigger) continue;
      ++obstacles;
      EXPECT_EQ(box->gameObject()->tag, Constants::OBSTACLE_TAG);
      EXPECT_TRUE(box->GetComponent<MeshRenderer>());
    }
    EXPECT_EQ(obstacles, static_cast<int>(c.obstacles.size()));
    TrafficSystem* traffic = root->GetComponentInChildren<TrafficSystem>();
    ASSERT_TRUE(traffic);
    EXPECT_EQ(traffic->carCount, c.traffic);
    Object::DestroyImmediate(root);
  }
}

}  // namespace
