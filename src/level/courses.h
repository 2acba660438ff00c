#pragma once
// The level courses on the city. content/levels/courses.json (written by tools/levelgen) holds for
// each level the four marker poses, the wrong-way volumes, the arrows, the obstacles and the
// traffic; Courses::Register turns every course into a template named after it ("Level01"...).
//
// Also the lane routing that the generator, the autopilot and the tests share, so that all three
// agree on the planned route of a course.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/traffic/traffic.h"

namespace Tarvello {

// A pose on the ground: metres, y up, yaw in degrees (the heading of Quaternion::Euler(0, yaw, 0)).
struct CoursePose {
  float x = 0, y = 0, z = 0, yaw = 0;

  Vector3 position() const { return {x, y, z}; }
  Quaternion rotation() const { return Quaternion::Euler(0.f, yaw, 0.f); }

  template <class V>
  void Visit(V& v) {
    v("x", x);
    v("y", y);
    v("z", z);
    v("yaw", yaw);
  }
};

// A volume standing on the road: centre on the ground, yaw, width across, height, length along.
struct CourseBox {
  float x = 0, z = 0, yaw = 0, w = 0, h = 0, d = 0;

  template <class V>
  void Visit(V& v) {
    v("x", x);
    v("z", z);
    v("yaw", yaw);
    v("w", w);
    v("h", h);
    v("d", d);
  }
};

// Something to avoid on the road: kind "cone" or "barrier", standing at x, z and facing yaw.
struct CourseObstacle {
  std::string kind;
  float x = 0, z = 0, yaw = 0;

  template <class V>
  void Visit(V& v) {
    v("kind", kind);
    v("x", x);
    v("z", z);
    v("yaw", yaw);
  }
};

struct Course {
  std::string name;  // the template name, "Level01"...
  std::string carStop, pickupStop, dropoffStop;  // the city's stopping spots it uses
  CoursePose car, passenger, pickup, dropoff;
  float pickupRoute = 0, dropoffRoute = 0;  // planned metres along the lanes, for tools and tests
  int traffic = 0;                          // traffic cars
  std::uint32_t trafficSeed = 1;
  std::vector<CourseBox> wrongWays;
  std::vector<CoursePose> arrows;  // y is the height the arrow bobs up from
  std::vector<CourseObstacle> obstacles;

  template <class V>
  void Visit(V& v) {
    v("name", name);
    v("carStop", carStop);
    v("pickupStop", pickupStop);
    v("dropoffStop", dropoffStop);
    v("car", car);
    v("passenger", passenger);
    v("pickup", pickup);
    v("dropoff", dropoff);
    v("pickupRoute", pickupRoute);
    v("dropoffRoute", dropoffRoute);
    v("traffic", traffic);
    v("trafficSeed", trafficSeed);
    v("wrongWays", wrongWays);
    v("arrows", arrows);
    v("obstacles", obstacles);
  }
};

struct CourseSet {
  static constexpr int kVersion = 1;
  int version = 0;
  std::vector<Course> courses;

  template <class V>
  void Visit(V& v) {
    v("version", version);
    v("courses", courses);
  }
};

// Reads a courses file; false with a reason for a missing or malformed file, another version,
// a course without a name, a name used twice or an obstacle of an unknown kind.
bool LoadCourses(const std::string& path, CourseSet& out, std::string* error = nullptr);
// The shipped courses (content/levels/courses.json), read once; nullptr (logged) when broken.
std::shared_ptr<const CourseSet> ShippedCourses();

// ---- lane routes --------------------------------------------------------------------------------

// A drive along the lanes: edges in order, from startS on the first to endS on the last.
struct LaneRoute {
  std::vector<int> edges;
  float startS = 0, endS = 0;
  float length = 0;  // metres driven
  bool empty() const { return edges.empty(); }
};

// The cheapest drive from (fromEdge, fromS) to (toEdge, toS): metres, with a little extra for
// each turn so that straight routes win ties (or the plain shortest, without `preferStraight`).
// Empty when the target cannot be reached.
LaneRoute PlanRoute(const LaneGraph& graph, int fromEdge, float fromS, int toEdge, float toS,
                    bool preferStraight = true);
// Metres of the shortest drive from (fromEdge, fromS) to (toEdge, toS) that takes the whole of
// lane `via` on the way; infinity when there is none.
float RouteLengthVia(const LaneGraph& graph, int fromEdge, float fromS, int via, int toEdge, float toS);
// Left and right turns at junctions along the route.
int RouteTurns(const LaneGraph& graph, const LaneRoute& route);
// The street lane nearest to p among those heading within 60 degrees of `heading` (any lane when
// none does); edge -1 for an empty graph.
LaneGraph::Projection NearestLane(const LaneGraph& graph, const Vector3& p, const Vector3& heading);
// PlanRoute between two poses, each put on its nearest lane.
LaneRoute PlanRoute(const LaneGraph& graph, const Vector3& from, const Quaternion& fromRotation, const Vector3& to,
                    const Quaternion& toRotation);
// Lane centre points about `step` metres apart along the route, its start and end included.
std::vector<Vector3> RoutePoints(const LaneGraph& graph, const LaneRoute& route, float step = 1.f);

// ---- templates ----------------------------------------------------------------------------------

namespace Courses {
// Names of the objects a course template holds, below its root.
inline constexpr const char* kTraffic = "Traffic";
inline constexpr const char* kWrongWay = "WrongWay";
inline constexpr const char* kArrow = "Arrow";
inline constexpr const char* kObstacle = "Obstacle";

// Builds a course at the scene root: its markers, wrong-way triggers, arrows (mesh, trigger and
// ArrowAnim), obstacles (mesh and collider, tagged "engel") and a traffic system on the lanes of
// the scene's city (or of the shipped city file when the scene has none).
GameObject* Build(const Course& course);
// Registers one template per shipped course, under the course's name.
void Register();
}  // namespace Courses

}  // namespace Tarvello
