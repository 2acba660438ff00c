/*
 * Reads and checks the level courses, plans drives over the city's lane graph, and builds a course
 * as a tree of scene objects. LoadCourses rejects bad data up front, so Register can turn the
 * shipped set into templates that call Build. The mesh functions build on first use and then share
 * one mesh between all objects. For routes, NearestLane puts poses on lanes, PlanRoute searches
 * from edge to edge, and RoutePoints turns the result into positions.
 */
#include "level/courses.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <set>

#include "city/city.h"
#include "city/mesh_builder.h"
#include "level/course_markers.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/storage/storage.h"
#include "profile/constants.h"

namespace Tarvello {
namespace {

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

Vector3 Flat(Vector3 v) {
  v.y = 0.f;
  return v;
}

// ---- meshes -----------------------------------------------------------------------------------

const Vector2 kUv{0.5f, 0.5f};

// A flat convex outline (in the plane of `across` and `along`) made solid `thickness` deep.
void Slab(MeshBuilder& m, const std::vector<Vector2>& outline, const Vector3& across, const Vector3& along,
          float thickness, Color32 colour, const Vector3& origin = Vector3::zero) {
  // The order of this product decides which side is the front: with across +X and along +Y, as for
  // the sign, the normal is -Z.
  const Vector3 normal = Vector3::Cross(along, across).normalized();
  std::vector<Vector3> front, back;
  for (const Vector2& p : outline) {
    const Vector3 q = origin + across * p.x + along * p.y;
    front.push_back(q + normal * (thickness * 0.5f));
    back.push_back(q - normal * (thickness * 0.5f));
  }
  m.Polygon(0, front, normal, {kUv}, colour);
  m.Polygon(0, back, -normal, {kUv}, colour);
  Vector2 mid;
  for (const Vector2& p : outline) mid += p;
  mid = mid / static_cast<float>(outline.size());
  const Vector3 middle = origin + across * mid.x + along * mid.y;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const std::size_t j = (i + 1) % outline.size();
    Vector3 out = Vector3::Cross(front[j] - front[i], normal).normalized();
    // The product points in or out depending on which way round the outline is listed; turning it
    // away from the middle makes both orders work, as long as the outline is convex.
    if (Vector3::Dot(out, front[i] - middle) < 0.f) out = -out;
    m.FlatQuad(0, front[i], front[j], back[j], back[i], out, kUv, colour);
  }
}

// An arrow pointing along +Z, upright in its own vertical plane: a driver coming up to the turn
// sees it side on, pointing the way out. Bright green on a dark rim, big enough to read a block
// away; the rim is thinner than the arrow, so it shows round the edges from either side.
std::shared_ptr<Mesh> ArrowMesh() {
  static const std::shared_ptr<Mesh> mesh = [] {
    MeshBuilder m;
    const float k = 1.5f;
    // grow widens the shape for the rim: at 0.09 the stem's half width goes from 0.42 m to 0.555 m
    // and the head's from 1.05 m to 1.266 m. The thickness is not scaled by k.
    auto arrow = [&](float grow, float thickness, Color32 colour) {
      const float w = (0.28f + grow) * k, head = (0.7f + grow * 1.6f) * k;
      const std::vector<Vector2> stem{{-w, (-0.9f - grow) * k}, {-w, 0.15f * k}, {w, 0.15f * k}, {w, (-0.9f - grow) * k}};
      const std::vector<Vector2> tip{{-head, (0.1f - grow * 0.6f) * k}, {0.f, (0.95f + grow * 1.6f) * k},
                                     {head, (0.1f - grow * 0.6f) * k}};
      Slab(m, stem, Vector3::up, Vector3::forward, thickness, colour);
      Slab(m, tip, Vector3::up, Vector3::forward, thickness, colour);
    };
    arrow(0.09f, 0.12f, {20, 70, 30, 255});
    arrow(0.f, 0.2f, {90, 240, 110, 255});
    return m.Build("Course arrow");
  }();
  return mesh;
}

// A no-entry sign on a post, its face towards -Z: a red disc with a white bar, 2 m up.
std::shared_ptr<Mesh> NoEntryMesh() {
  static const std::shared_ptr<Mesh> mesh = [] {
    MeshBuilder m;
    m.Box(0, {-0.05f, 0.f, 0.03f}, {0.05f, 2.f, 0.13f}, kUv, {110, 112, 116, 255});
    std::vector<Vector2> disc;
    for (int i = 0; i < 24; ++i) {
      const float a = -static_cast<float>(i) * 15.f * Mathf::Deg2Rad;
      disc.push_back({0.5f * std::cos(a), 2.f + 0.5f * std::sin(a)});
    }
    Slab(m, disc, Vector3::right, Vector3::up, 0.05f, {205, 25, 30, 255});
    // The bar reaches from z -0.045 to -0.02 and the disc's face lies at -0.025, so the bar stands
    // 2 cm proud of it instead of fighting for the same plane.
    m.Box(0, {-0.34f, 1.91f, -0.045f}, {0.34f, 2.09f, -0.02f}, kUv, {245, 245, 245, 255});
    return m.Build("Course no entry");
  }();
  return mesh;
}

// A red band across the road where a wrong way starts.
std::shared_ptr<Mesh> WrongWayBandMesh() {
  static const std::shared_ptr<Mesh> mesh = [] {
    MeshBuilder m;
    m.Box(0, {-1.6f, 0.f, -0.4f}, {1.6f, 0.02f, 0.4f}, kUv, {200, 30, 30, 255});
    return m.Build("Course wrong way band");
  }();
  return mesh;
}

// A traffic cone, 0.72 m tall.
std::shared_ptr<Mesh> ConeMesh() {
  static const std::shared_ptr<Mesh> mesh = [] {
    MeshBuilder m;
    m.Box(0, {-0.22f, 0, -0.22f}, {0.22f, 0.04f, 0.22f}, kUv, {30, 30, 30, 255});
    m.Prism(0, 0.17f, 0.12f, 0.04f, 0.3f, 10, kUv, {245, 100, 20, 255});
    m.Prism(0, 0.12f, 0.09f, 0.3f, 0.42f, 10, kUv, {240, 240, 236, 255});
    m.Prism(0, 0.09f, 0.02f, 0.42f, 0.72f, 10, kUv, {245, 100, 20, 255});
    return m.Build("Course cone");
  }();
  return mesh;
}

// A striped road barrier, 1.6 m long along Z, on two feet.
std::shared_ptr<Mesh> BarrierMesh() {
  static const std::shared_ptr<Mesh> mesh = [] {
    MeshBuilder m;
    const Color32 red{210, 30, 30, 255}, white{240, 240, 236, 255}, grey{70, 72, 76, 255};
    for (int k = 0; k < 5; ++k) {
      const float z0 = -0.8f + 0.32f * k;
      m.Box(0, {-0.06f, 0.6f, z0}, {0.06f, 0.95f, z0 + 0.32f}, kUv, k % 2 ? white : red, {}, true);
    }
    for (float z : {-0.6f, 0.6f}) {
      m.Box(0, {-0.04f, 0.f, z - 0.04f}, {0.04f, 0.6f, z + 0.04f}, kUv, grey);
      m.Box(0, {-0.2f, 0.f, z - 0.08f}, {0.2f, 0.06f, z + 0.08f}, kUv, grey);
    }
    return m.Build("Course barrier");
  }();
  return mesh;
}

// One table serves both the check in LoadCourses and the building in Build: a new kind needs a row
// here, with a size that matches its mesh.
struct ObstacleShape {
  const char* kind;
  std::shared_ptr<Mesh> (*mesh)();
  Vector3 size;  // of its collider, standing on the ground
};
const ObstacleShape kObstacles[] = {
    {"cone", ConeMesh, {0.44f, 0.72f, 0.44f}},
    {"barrier", BarrierMesh, {0.4f, 0.95f, 1.6f}},
};
const ObstacleShape* FindObstacle(const std::string& kind) {
  for (const ObstacleShape& s : kObstacles)
    if (kind == s.kind) return &s;
  return nullptr;
}

GameObject* Child(const char* name, Transform* parent, const Vector3& position, float yaw) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform()->SetLocalPosition(position);
  go->transform()->SetLocalRotation(Quaternion::Euler(0.f, yaw, 0.f));
  return go;
}

template <class T>
void Marker(Transform* root, const char* name, const CoursePose& pose) {
  Child(name, root, pose.position(), pose.yaw)->AddComponent<T>();
}

void Draw(GameObject* go, std::shared_ptr<Mesh> mesh) {
  go->AddComponent<MeshFilter>()->mesh = std::move(mesh);
  go->AddComponent<MeshRenderer>()->SetSharedMaterial(Material::Default());
}

BoxCollider* Box(GameObject* go, const Vector3& size, const Vector3& centre, bool trigger) {
  auto* box = go->AddComponent<BoxCollider>();
  box->size = size;
  box->center = centre;
  box->isTrigger = trigger;
  return box;
}

// Extra metres charged for entering a turn. One left turn pays off only when it saves more than 6
// m: 195 m with a left costs 201 and loses to 200 m straight on.
float TurnCost(LaneTurn turn) {
  switch (turn) {
    case LaneTurn::Left: return 6.f;
    case LaneTurn::Right: return 3.f;
    default: return 0.f;
  }
}

}  // namespace

// ---- data -------------------------------------------------------------------------------------

bool LoadCourses(const std::string& path, CourseSet& out, std::string* error) {
  // Read into a local set, so out keeps its old contents when a check fails.
  CourseSet set;
  if (!Json::ReadFile(path, set, error)) return false;
  if (set.version != CourseSet::kVersion)
    return Fail(error, path + ": version " + std::to_string(set.version) + ", expected " +
                           std::to_string(CourseSet::kVersion));
  std::set<std::string> names;
  for (const Course& c : set.courses) {
    if (c.name.empty()) return Fail(error, path + ": a course has no name");
    if (!names.insert(c.name).second) return Fail(error, path + ": \"" + c.name + "\" is used twice");
    for (const CourseObstacle& o : c.obstacles)
      if (!FindObstacle(o.kind)) return Fail(error, path + ": " + c.name + " has an obstacle of kind \"" + o.kind + "\"");
    for (const CourseBox& b : c.wrongWays)
      if (b.w <= 0 || b.h <= 0 || b.d <= 0) return Fail(error, path + ": " + c.name + " has an empty wrong-way box");
    if (c.traffic < 0) return Fail(error, path + ": " + c.name + " has a negative traffic count");
  }
  out = std::move(set);
  return true;
}

std::shared_ptr<const CourseSet> ShippedCourses() {
  // The result of the one read is kept whether it worked or not: after a broken file, later calls
  // return nullptr without reading or logging again.
  static const std::shared_ptr<const CourseSet> courses = [] {
    auto set = std::make_shared<CourseSet>();
    std::string error;
    if (LoadCourses(Paths::ContentPath("levels/courses.json"), *set, &error)) return std::shared_ptr<const CourseSet>(set);
    Log::Error(error);
    return std::shared_ptr<const CourseSet>();
  }();
  return courses;
}

// ---- lane routes ------------------------------------------------------------------------------

LaneRoute PlanRoute(const LaneGraph& g, int fromEdge, float fromS, int toEdge, float toS, bool preferStraight) {
  // The failure paths return this without edges, though startS and endS may already be set, so
  // callers must test empty().
  LaneRoute route;
  const int n = g.edgeCount();
  if (fromEdge < 0 || fromEdge >= n || toEdge < 0 || toEdge >= n) return route;
  fromS = Mathf::Clamp(fromS, 0.f, g.Length(fromEdge));
  toS = Mathf::Clamp(toS, 0.f, g.Length(toEdge));
  route.startS = fromS;
  route.endS = toS;
  // A target further along the same lane is driven straight to. One behind the start goes on to
  // the search and comes back round, so the edge is then both first and last in the route.
  if (fromEdge == toEdge && toS >= fromS) {
    route.edges = {fromEdge};
    route.length = toS - fromS;
    return route;
  }
  // Dijkstra over edges: the cost of reaching an edge's start.
  constexpr int kStart = -2;
  std::vector<float> cost(n, Mathf::Infinity);
  // -1 marks an edge not reached yet, kStart one entered straight from the starting edge, where
  // the walk back ends.
  std::vector<int> previous(n, -1);
  using Entry = std::pair<float, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  const float first = g.Length(fromEdge) - fromS;
  // Seeds the search with the exits of the starting edge, not the edge itself, which leaves it
  // free to be reached again as the target.
  for (int e : g.Outgoing(g.To(fromEdge))) {
    const float c = first + (preferStraight ? TurnCost(g.Turn(e)) : 0.f);
    if (c < cost[e]) {
      cost[e] = c;
      previous[e] = kStart;
      open.push({c, e});
    }
  }
  while (!open.empty()) {
    const auto [c, e] = open.top();
    open.pop();
    // An edge is pushed again whenever a cheaper way to it is found; the dearer entries left in
    // the queue are skipped here.
    if (c > cost[e]) continue;
    // Entries come out in rising cost, so the target's way is final when it is first taken. toS
    // adds the same metres to every way in and need not be compared.
    if (e == toEdge) break;
    for (int next : g.Outgoing(g.To(e))) {
      const float nc = c + g.Length(e) + (preferStraight ? TurnCost(g.Turn(next)) : 0.f);
      if (nc < cost[next]) {
        cost[next] = nc;
        previous[next] = e;
        open.push({nc, next});
      }
    }
  }
  if (previous[toEdge] == -1) return route;
  for (int e = toEdge; e != kStart; e = previous[e]) route.edges.push_back(e);
  route.edges.push_back(fromEdge);
  std::reverse(route.edges.begin(), route.edges.end());
  // Real metres, without the turn penalties: starting 30 m into a 50 m lane, crossing a 12 m turn
  // and stopping 8 m into the next lane gives 20 + 12 + 8 = 40.
  route.length = first + toS;
  for (std::size_t k = 1; k + 1 < route.edges.size(); ++k) route.length += g.Length(route.edges[k]);
  return route;
}

float RouteLengthVia(const LaneGraph& g, int fromEdge, float fromS, int via, int toEdge, float toS) {
  if (via < 0 || via >= g.edgeCount()) return Mathf::Infinity;
  // The first leg stops at the start of via and the second sets off from its end, so neither
  // counts via and its length is added once: 100 + 15 + 60 = 175.
  const LaneRoute in = PlanRoute(g, fromEdge, fromS, via, 0.f, false);
  const LaneRoute out = PlanRoute(g, via, g.Length(via), toEdge, toS, false);
  if (in.empty() || out.empty()) return Mathf::Infinity;
  return in.length + g.Length(via) + out.length;
}

int RouteTurns(const LaneGraph& g, const LaneRoute& route) {
  int turns = 0;
  for (int e : route.edges) turns += g.Turn(e) == LaneTurn::Left || g.Turn(e) == LaneTurn::Right;
  return turns;
}

LaneGraph::Projection NearestLane(const LaneGraph& g, const Vector3& p, const Vector3& heading) {
  const LaneGraph::Projection any = g.Nearest(p);
  const Vector3 h = Flat(heading);
  // A heading that is zero or points straight up has no direction to compare on the ground, so the
  // plain nearest lane stands.
  if (any.edge < 0 || h.sqrMagnitude() < 1e-6f) return any;
  const Vector3 dir = h.normalized();
  constexpr float kAgree = 0.5f;  // cos 60 degrees
  if (Vector3::Dot(g.DirectionAt(any.edge, any.s), dir) >= kAgree) return any;
  const Vector3 flat = Flat(p);
  LaneGraph::Projection best;
  auto consider = [&](int e, float s) {
    const float d = Vector3::Distance(Flat(g.PointAt(e, s)), flat);
    if (d < best.distance && Vector3::Dot(g.DirectionAt(e, s), dir) >= kAgree) best = {e, s, d};
  };
  for (int e = 0; e < g.edgeCount(); ++e) {
    if (g.Turn(e) != LaneTurn::Lane) continue;
    // The loop runs up to one step past the end and clamps, so the end itself is sampled: for 10.4
    // m, s goes from 0 to 11 and the last becomes 10.4.
    for (float s = 0.f; s < g.Length(e) + 1.f; s += 1.f) consider(e, std::min(s, g.Length(e)));
  }
  if (best.edge < 0) return any;
  // Copied because consider overwrites best during the fine pass. That pass tries 5 cm steps a
  // metre either way and keeps the heading test, so it can only bring the result nearer.
  const int e = best.edge;
  const float around = best.s;
  for (float s = around - 1.f; s <= around + 1.f; s += 0.05f) consider(e, Mathf::Clamp(s, 0.f, g.Length(e)));
  return best;
}

LaneRoute PlanRoute(const LaneGraph& g, const Vector3& from, const Quaternion& fromRotation, const Vector3& to,
                    const Quaternion& toRotation) {
  const LaneGraph::Projection a = NearestLane(g, from, fromRotation * Vector3::forward);
  const LaneGraph::Projection b = NearestLane(g, to, toRotation * Vector3::forward);
  if (a.edge < 0 || b.edge < 0) return {};
  return PlanRoute(g, a.edge, a.s, b.edge, b.s);
}

std::vector<Vector3> RoutePoints(const LaneGraph& g, const LaneRoute& route, float step) {
  std::vector<Vector3> out;
  step = std::max(step, 0.05f);
  for (std::size_t k = 0; k < route.edges.size(); ++k) {
    const int e = route.edges[k];
    const float s0 = k == 0 ? route.startS : 0.f;
    const float s1 = k + 1 == route.edges.size() ? route.endS : g.Length(e);
    // Rounded up, so points are never further apart than step along the lane: 10.5 m at step 1
    // gives 11 parts of about 0.95 m. An empty stretch still gets one part, whose repeated point
    // is dropped below.
    const int parts = std::max(1, static_cast<int>(std::ceil((s1 - s0) / step)));
    for (int i = 0; i <= parts; ++i) {
      const Vector3 p = g.PointAt(e, s0 + (s1 - s0) * static_cast<float>(i) / static_cast<float>(parts));
      // Where one edge ends and the next begins at the same place, only one of the two points is
      // kept.
      if (out.empty() || Vector3::Distance(out.back(), p) > 1e-3f) out.push_back(p);
    }
  }
  return out;
}

// ---- templates --------------------------------------------------------------------------------

namespace Courses {

GameObject* Build(const Course& course) {
  Engine& engine = Engine::Current();
  // Nothing between here and EndConstruction may return early, or construction would stay open.
  engine.BeginConstruction();
  GameObject* root = GameObject::Create(course.name);
  Transform* t = root->transform();
  Marker<CarPos>(t, "CarPos", course.car);
  Marker<CharStartPos>(t, "CharStartPos", course.passenger);
  Marker<GetInPos>(t, "GetInPos", course.pickup);
  Marker<GetOutPos>(t, "GetOutPos", course.dropoff);

  // The band and sign are children of the volume and turn with its yaw; local -Z is the side they
  // face. For d = 6 the band covers z -4.0 to -3.2, just before the trigger starts at -3.
  for (const CourseBox& b : course.wrongWays) {
    GameObject* go = Child(kWrongWay, t, {b.x, 0.f, b.z}, b.yaw);
    Box(go, {b.w, b.h, b.d}, {0.f, b.h * 0.5f, 0.f}, true);
    go->AddComponent<WrongWay>();
    // Seen from the junction before the car is in it: a band on the road and a sign by the kerb.
    Draw(Child("Band", go->transform(), {0.f, 0.01f, -b.d * 0.5f - 0.6f}, 0.f), WrongWayBandMesh());
    Draw(Child("NoEntry", go->transform(), {2.3f, 0.f, -b.d * 0.5f}, 0.f), NoEntryMesh());
  }
  for (const CoursePose& a : course.arrows) {
    GameObject* go = Child(kArrow, t, a.position(), a.yaw);
    Draw(go, ArrowMesh());
    // Tall enough to reach the car's body from anywhere on the arrow's bob.
    Box(go, {3.f, 4.f, 2.f}, {0.f, -1.f, 0.f}, true);
    go->AddComponent<ArrowAnim>();
  }
  for (const CourseObstacle& o : course.obstacles) {
    const ObstacleShape* shape = FindObstacle(o.kind);
    if (!shape) continue;
    GameObject* go = Child(kObstacle, t, {o.x, 0.f, o.z}, o.yaw);
    // CarCrash looks for this tag to note a hit on the surroundings; it listens for collisions, so
    // the box below is solid and not a trigger.
    go->tag = Constants::OBSTACLE_TAG;
    Draw(go, shape->mesh());
    Box(go, shape->size, {0.f, shape->size.y * 0.5f, 0.f}, false);
  }

  auto* traffic = GameObject::Create(kTraffic, t)->AddComponent<TrafficSystem>();
  traffic->carCount = course.traffic;
  traffic->seed = course.trafficSeed;
  if (City* city = Object::FindObjectOfType<City>())
    if (auto lanes = city->lanes()) traffic->SetGraph(std::move(lanes));
  engine.EndConstruction();
  return root;
}

void Register() {
  std::shared_ptr<const CourseSet> set = ShippedCourses();
  if (!set) return;
  Engine& engine = Engine::Current();
  // The stored function holds set, which keeps the courses alive as long as the template needs
  // them; c points into that set, so its course list must not change.
  for (const Course& course : set->courses)
    engine.RegisterTemplate(course.name, [set, c = &course] { return Build(*c); });
}

}  // namespace Courses
}  // namespace Tarvello
