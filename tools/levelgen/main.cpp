// Writes the level courses from the shipped city:
//   levelgen [--levels N] [--catalogue LEVELS_JSON] OUTPUT
// OUTPUT is content/levels/courses.json; with --catalogue, the time limits and bonuses of that
// level catalogue are set from the planned routes (its prefabs and passengers are kept).
//
// Per level: a car start, a pick-up and a drop-off among the city's stopping spots, with routes
// that grow longer and turn more level by level; the passenger on the pavement by the pick-up,
// beside the kerb-side door of a car stopped there; wrong-way triggers on the junction exits that
// lead clearly away from both targets; arrows through the first turns; cones and barriers by the
// kerb, off the racing line; and more traffic each level.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "city/city_data.h"
#include "level/courses.h"
#include "platform/storage/storage.h"
#include "profile/catalogue.h"

using namespace Tarvello;

namespace {

// ---- tuning ------------------------------------------------------------------------------------

constexpr float kStopOut = 0.15f;        // a stop's middle, from the lane centre towards the kerb: the pad stays in the lane
constexpr float kPassengerAlong = 0.45f; // the waiting passenger stands this far ahead of the car's middle, by its door
constexpr float kOntoPavement = 1.f;     // and this far from the kerb's edge
constexpr float kPropClear = 0.9f;       // no street furniture this close to where the passenger stands or walks
constexpr float kFirstPickup = 24.f;     // metres, at least, from the car's start to the first level's pick-up
constexpr float kObstacleOut = 1.5f;     // lane centre to an obstacle, towards the kerb
constexpr float kStopClear = 30.f;       // no obstacle this close to a stop of the course
constexpr float kRouteClear = 1.9f;      // a wrong-way box keeps this far from the route's lane centres
constexpr float kWalkSpeed = 1.f;        // m/s, the passenger on the way to the door
constexpr float kHandOver = 3.f;         // seconds before the controls come back
constexpr float kTrafficSlowing = 60.f;  // this many traffic cars double a drive's time

float Lerp(float a, float b, float t) { return a + (b - a) * t; }
float Round2(float v) { return std::round(v * 100.f) / 100.f; }

struct Rng {
  std::uint32_t state;
  std::uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
};

Vector3 Flat(Vector3 v) {
  v.y = 0.f;
  return v;
}
float Yaw(const Vector3& d) { return std::atan2(d.x, d.z) * Mathf::Rad2Deg; }
Vector3 RightOf(const Vector3& forward) { return Vector3{forward.z, 0.f, -forward.x}.normalized(); }

// ---- stops -------------------------------------------------------------------------------------

struct Spot {
  const CityStop* stop;
  CoursePose pose;       // where the car stands
  CoursePose passenger;  // where a passenger waits for it
};

float SegmentDistance(const Vector3& p, const Vector3& a, const Vector3& b) {
  const Vector3 ab = b - a;
  const float t = ab.sqrMagnitude() > 1e-6f ? Mathf::Clamp01(Vector3::Dot(p - a, ab) / ab.sqrMagnitude()) : 0.f;
  return Vector3::Distance(p, a + ab * t);
}

std::vector<Spot> Spots(const LaneGraph& g, const CityData& city) {
  std::vector<Spot> out;
  for (const CityStop& s : city.stops) {
    const Vector3 forward = g.DirectionAt(s.edge, s.s);
    const Vector3 right = RightOf(forward);
    const Vector3 lane = g.PointAt(s.edge, s.s);
    const Vector3 stand = lane + right * kStopOut;
    Spot spot{&s, {Round2(stand.x), 0.f, Round2(stand.z), Round2(Yaw(forward))}, {}};
    // On the pavement by the kerb-side door, facing the road, where no lamp or tree stands in the
    // way of the few steps to the door.
    const Vector3 kerb = lane + right * (city.laneWidth * 0.5f);
    bool found = false;
    for (float along : {kPassengerAlong, 1.2f, -0.3f, 2.f, -1.1f}) {
      const Vector3 p = kerb + right * kOntoPavement + forward * along;
      const Vector3 door = kerb - right * 0.4f + forward * kPassengerAlong;
      bool clear = true;
      for (const CityProp& prop : city.props)
        clear = clear && SegmentDistance({prop.x, 0.f, prop.z}, Flat(p), Flat(door)) >= kPropClear;
      if (!clear) continue;
      spot.passenger = {Round2(p.x), city.kerbHeight, Round2(p.z), Round2(Yaw(-right))};
      found = true;
      break;
    }
    if (found) out.push_back(spot);
  }
  return out;
}

// From the poses as written, the way the game and its autopilot put them on the lanes: routes of
// equal cost then come out the same.
LaneRoute Route(const LaneGraph& g, const Spot& a, const Spot& b) {
  return PlanRoute(g, a.pose.position(), a.pose.rotation(), b.pose.position(), b.pose.rotation());
}

// ---- timing ------------------------------------------------------------------------------------

// Seconds a careful, quick driver needs along the route, from standing to standing.
float DriveTime(const LaneGraph& g, const LaneRoute& r) {
  const std::vector<Vector3> p = RoutePoints(g, r, 1.f);
  const std::size_t n = p.size();
  if (n < 2) return 0.f;
  std::vector<float> v(n, 14.f);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const Vector3 a = (p[i] - p[i - 1]).normalized(), b = (p[i + 1] - p[i]).normalized();
    const float turn = std::acos(Mathf::Clamp(Vector3::Dot(a, b), -1.f, 1.f));
    const float ds = 0.5f * (Vector3::Distance(p[i], p[i - 1]) + Vector3::Distance(p[i + 1], p[i]));
    if (turn > 1e-4f) v[i] = std::min(v[i], std::sqrt(3.5f * ds / turn));
  }
  v.front() = v.back() = 0.f;
  for (std::size_t i = 1; i < n; ++i)
    v[i] = std::min(v[i], std::sqrt(v[i - 1] * v[i - 1] + 2.f * 2.f * Vector3::Distance(p[i], p[i - 1])));
  for (std::size_t i = n - 1; i-- > 0;)
    v[i] = std::min(v[i], std::sqrt(v[i + 1] * v[i + 1] + 2.f * 3.f * Vector3::Distance(p[i], p[i + 1])));
  float t = 0.f;
  for (std::size_t i = 1; i < n; ++i) t += Vector3::Distance(p[i], p[i - 1]) / std::max(0.5f * (v[i] + v[i - 1]), 0.5f);
  return t;
}

// ---- course parts ------------------------------------------------------------------------------

float BoxDistance(const CourseBox& b, const Vector3& p) {
  const Vector3 rel = Quaternion::Inverse(Quaternion::Euler(0, b.yaw, 0)) * Vector3{p.x - b.x, 0.f, p.z - b.z};
  const float dx = std::max(std::fabs(rel.x) - b.w * 0.5f, 0.f), dz = std::max(std::fabs(rel.z) - b.d * 0.5f, 0.f);
  return std::sqrt(dx * dx + dz * dz);
}

// A leg of the trip: from where the car stands to where it is to stop, and the planned metres.
struct Leg {
  int fromEdge;
  float fromS;
  int toEdge;
  float toS;
  float planned;
};

// Wrong-way boxes on the exits of the junctions the routes cross, where the exit leads clearly
// away: for each leg, the shortest way to its target through that exit is longer than the planned
// route by a third of it or by a block, whichever is less. An exit on an equally short way stays
// open, so a player who takes another street of the same length is not punished.
std::vector<CourseBox> WrongWays(const LaneGraph& g, const std::vector<LaneRoute>& routes, const std::vector<Leg>& legs,
                                 float block, const std::vector<Vector3>& driven, const std::vector<Vector3>& stops) {
  std::vector<CourseBox> out;
  std::set<int> lanes;
  for (const LaneRoute& r : routes)
    for (int crossing : r.edges) {
      if (g.Junction(crossing) < 0) continue;
      for (int other : g.Outgoing(g.From(crossing))) {
        if (other == crossing) continue;
        for (int exit : g.Outgoing(g.To(other))) {
          if (g.Turn(exit) != LaneTurn::Lane || !lanes.insert(exit).second) continue;
          bool away = true;
          for (const Leg& leg : legs) {
            const float via = RouteLengthVia(g, leg.fromEdge, leg.fromS, exit, leg.toEdge, leg.toS);
            away = away && via - leg.planned > std::min(leg.planned / 3.f, block);
          }
          if (!away) continue;
          const float s = std::min(6.f, g.Length(exit) * 0.5f);
          const Vector3 c = g.PointAt(exit, s);
          const CourseBox box{Round2(c.x), Round2(c.z), Round2(Yaw(g.DirectionAt(exit, s))), 2.6f, 2.5f, 4.f};
          bool clear = true;
          for (const Vector3& p : driven) clear = clear && BoxDistance(box, p) >= kRouteClear;
          for (const Vector3& p : stops) clear = clear && BoxDistance(box, p) >= 10.f;
          if (clear) out.push_back(box);
        }
      }
    }
  return out;
}

// Arrows through the first two turns of each route, pointing the way out.
std::vector<CoursePose> Arrows(const LaneGraph& g, const std::vector<LaneRoute>& routes) {
  std::vector<CoursePose> out;
  for (const LaneRoute& r : routes) {
    int placed = 0;
    for (int e : r.edges) {
      if (placed == 2) break;
      const LaneTurn turn = g.Turn(e);
      if (turn != LaneTurn::Left && turn != LaneTurn::Right) continue;
      const Vector3 c = g.PointAt(e, g.Length(e) * 0.5f);
      out.push_back({Round2(c.x), 1.6f, Round2(c.z), Round2(Yaw(g.DirectionAt(e, g.Length(e) * 0.8f)))});
      ++placed;
    }
  }
  return out;
}

// Cones and barriers by the kerb of the routes' street lanes, away from the stops.
std::vector<CourseObstacle> Obstacles(const LaneGraph& g, const std::vector<LaneRoute>& routes,
                                      const std::vector<Vector3>& stops, int sites, Rng& rng) {
  struct Candidate {
    int edge;
    float s;
  };
  std::vector<Candidate> candidates;
  std::set<int> seen;
  for (const LaneRoute& r : routes)
    for (std::size_t k = 0; k < r.edges.size(); ++k) {
      const int e = r.edges[k];
      if (g.Turn(e) != LaneTurn::Lane || g.Length(e) < 40.f || !seen.insert(e).second) continue;
      // Only the stretch the route drives: from its start on the first lane, to its end on the last.
      const float from = std::max(14.f, k == 0 ? r.startS : 0.f);
      const float to = std::min(g.Length(e) - 16.f, k + 1 == r.edges.size() ? r.endS - 3.f : g.Length(e));
      for (float s = from; s <= to; s += 4.f) {
        bool clear = true;
        for (const Vector3& p : stops) clear = clear && Vector3::Distance(g.PointAt(e, s), p) >= kStopClear;
        if (clear) candidates.push_back({e, s});
      }
    }
  std::vector<CourseObstacle> out;
  std::vector<Vector3> used;
  for (int attempt = 0; attempt < 400 && static_cast<int>(used.size()) < sites && !candidates.empty(); ++attempt) {
    const Candidate c = candidates[rng.Below(static_cast<int>(candidates.size()))];
    const Vector3 at = g.PointAt(c.edge, c.s);
    bool spaced = true;
    for (const Vector3& u : used) spaced = spaced && Vector3::Distance(u, at) >= 30.f;
    if (!spaced) continue;
    used.push_back(at);
    const Vector3 forward = g.DirectionAt(c.edge, c.s);
    const float yaw = Round2(Yaw(forward));
    const bool cones = used.size() % 2 == 1;
    for (int k = 0; k < (cones ? 3 : 1); ++k) {
      const float s = c.s + (cones ? 1.4f * static_cast<float>(k) : 0.f);
      const Vector3 p = g.PointAt(c.edge, s) + RightOf(g.DirectionAt(c.edge, s)) * kObstacleOut;
      out.push_back({cones ? "cone" : "barrier", Round2(p.x), Round2(p.z), yaw});
    }
  }
  return out;
}

// ---- output ------------------------------------------------------------------------------------

// One course per block, each record of its lists on a line of its own.
struct CourseWriter {
  std::string& out;
  bool first = true;
  template <class F>
  void operator()(std::string_view key, const F& field) {
    out += first ? "\n" : ",\n";
    first = false;
    out += Json::Write(std::string(key)) + ":";
    if constexpr (Json::detail::IsVector<F>::value) {
      out += "[";
      for (std::size_t i = 0; i < field.size(); ++i) out += (i ? ",\n" : "\n") + Json::Write(field[i]);
      out += field.empty() ? "]" : "\n]";
    } else {
      out += Json::Write(field);
    }
  }
};

std::string CoursesJson(const CourseSet& set) {
  std::string out = "{\n\"version\":" + std::to_string(set.version) + ",\n\"courses\":[";
  for (std::size_t i = 0; i < set.courses.size(); ++i) {
    out += i ? ",\n{" : "\n{";
    CourseWriter w{out};
    const_cast<Course&>(set.courses[i]).Visit(w);
    out += "\n}";
  }
  out += "\n]\n}\n";
  return out;
}

// The catalogue's own layout: two-space indents, one field a line.
std::string LevelsJson(const LevelData& data) {
  std::string out = "{\n  \"levels\": [\n";
  for (std::size_t i = 0; i < data.levels.size(); ++i) {
    const Level& l = data.levels[i];
    out += "    {\n";
    out += "      \"levelPrefab\": " + Json::Write(l.levelPrefab) + ",\n";
    out += "      \"levelTime\": " + std::to_string(static_cast<int>(l.levelTime)) + ",\n";
    out += "      \"levelTimeMax\": " + std::to_string(static_cast<int>(l.levelTimeMax)) + ",\n";
    out += "      \"charIndex\": " + std::to_string(l.charIndex) + ",\n";
    out += "      \"levelBonus\": " + std::to_string(l.levelBonus) + "\n";
    out += i + 1 < data.levels.size() ? "    },\n" : "    }\n";
  }
  out += "  ]\n}\n";
  return out;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  if (file.flush()) return true;
  std::fprintf(stderr, "levelgen: cannot write %s\n", path.c_str());
  return false;
}

int Usage() {
  std::fprintf(stderr, "usage: levelgen [--levels N] [--catalogue LEVELS_JSON] OUTPUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int levels = 30;
  std::string out, catalogue;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--levels" && i + 1 < argc) {
      levels = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--catalogue" && i + 1 < argc) {
      catalogue = argv[++i];
    } else if (arg.rfind("--", 0) == 0 || !out.empty()) {
      return Usage();
    } else {
      out = arg;
    }
  }
  if (out.empty()) return Usage();

  const std::shared_ptr<const CityData> city = ShippedCityData();
  LaneGraph graph;
  std::string error;
  if (!city || !graph.Build(city->lanes, &error)) {
    std::fprintf(stderr, "levelgen: the city does not load %s\n", error.c_str());
    return 1;
  }
  const std::vector<Spot> spots = Spots(graph, *city);
  // A block: the shortest distance between two parallel roads.
  float block = Mathf::Infinity;
  for (const std::vector<float>* roads : {&city->roadsX, &city->roadsZ})
    for (std::size_t i = 1; i < roads->size(); ++i) block = std::min(block, std::fabs((*roads)[i] - (*roads)[i - 1]));

  LevelData levelData;
  if (!catalogue.empty() && !Json::ReadFile(catalogue, levelData, &error)) {
    std::fprintf(stderr, "levelgen: %s\n", error.c_str());
    return 1;
  }

  CourseSet set;
  set.version = CourseSet::kVersion;
  std::set<int> usedStops;
  std::printf("level  pick-up m  drop-off m  turns  est. s  limit x1  limit x3  traffic  wrong-ways  arrows  obstacles\n");
  for (int level = 0; level < levels; ++level) {
    const float t = levels > 1 ? static_cast<float>(level) / static_cast<float>(levels - 1) : 0.f;
    const float wantPickup = Lerp(110.f, 340.f, t), wantDropoff = Lerp(200.f, 850.f, t);
    const int wantTurns = static_cast<int>(std::lround(Lerp(2.f, 8.f, t)));
    Rng rng{0x9e3779b9U ^ static_cast<std::uint32_t>(level * 7919 + 17)};
    int a = -1, b = -1, c = -1;
    LaneRoute toPickup, toDropoff;
    for (int attempt = 0; attempt < 40000 && c < 0; ++attempt) {
      const float slack = 0.15f + 0.1f * static_cast<float>(attempt / 10000);
      const int pa = rng.Below(static_cast<int>(spots.size()));
      const int pb = rng.Below(static_cast<int>(spots.size()));
      const int pc = rng.Below(static_cast<int>(spots.size()));
      if (pa == pb || pb == pc || pa == pc || usedStops.count(pb) || usedStops.count(pc)) continue;
      const Vector3 A = spots[pa].pose.position(), B = spots[pb].pose.position(), C = spots[pc].pose.position();
      if (Vector3::Distance(B, C) < 60.f || Vector3::Distance(A, C) < 30.f) continue;
      if (spots[pb].stop->edge == spots[pc].stop->edge) continue;
      const LaneRoute r1 = Route(graph, spots[pa], spots[pb]);
      if (r1.empty()) continue;
      if (level == 0) {
        // The first lesson is the stop: the passenger waits a little way up the car's own street.
        if (spots[pa].stop->edge != spots[pb].stop->edge || r1.length < kFirstPickup) continue;
      } else {
        if (Vector3::Distance(A, B) < 50.f || spots[pa].stop->edge == spots[pb].stop->edge) continue;
        if (std::fabs(r1.length - wantPickup) > slack * wantPickup) continue;
      }
      const LaneRoute r2 = Route(graph, spots[pb], spots[pc]);
      if (r2.empty() || std::fabs(r2.length - wantDropoff) > slack * wantDropoff) continue;
      const int turns = RouteTurns(graph, r1) + RouteTurns(graph, r2);
      if (std::abs(turns - wantTurns) > attempt / 10000) continue;
      a = pa, b = pb, c = pc;
      toPickup = r1, toDropoff = r2;
    }
    if (c < 0) {
      std::fprintf(stderr, "levelgen: no course fits level %d\n", level + 1);
      return 1;
    }
    usedStops.insert(b);
    usedStops.insert(c);

    Course course;
    char name[24];  // room for any int, so the name is never cut
    std::snprintf(name, sizeof name, "Level%02d", level + 1);
    course.name = name;
    course.carStop = spots[a].stop->id;
    course.pickupStop = spots[b].stop->id;
    course.dropoffStop = spots[c].stop->id;
    course.car = spots[a].pose;
    course.passenger = spots[b].passenger;
    course.pickup = spots[b].pose;
    course.dropoff = spots[c].pose;
    course.pickupRoute = Round2(toPickup.length);
    course.dropoffRoute = Round2(toDropoff.length);
    course.traffic = static_cast<int>(std::lround(Lerp(8.f, 32.f, t)));
    course.trafficSeed = 101u + static_cast<std::uint32_t>(level) * 37u;

    const std::vector<LaneRoute> routes{toPickup, toDropoff};
    std::vector<Vector3> driven;
    for (const LaneRoute& r : routes)
      for (const Vector3& p : RoutePoints(graph, r, 0.5f)) driven.push_back(p);
    const std::vector<Vector3> stops{course.car.position(), course.pickup.position(), course.dropoff.position()};
    const std::vector<Leg> legs{
        {toPickup.edges.front(), toPickup.startS, toPickup.edges.back(), toPickup.endS, toPickup.length},
        {toDropoff.edges.front(), toDropoff.startS, toDropoff.edges.back(), toDropoff.endS, toDropoff.length}};
    course.wrongWays = WrongWays(graph, routes, legs, block, driven, stops);
    course.arrows = Arrows(graph, routes);
    course.obstacles = Obstacles(graph, routes, stops, static_cast<int>(std::lround(Lerp(2.f, 10.f, t))), rng);
    set.courses.push_back(course);

    // Time limits. Par is a quick, clean drive on a clear road with the boarding and the stop;
    // the traffic adds waits at junctions that grow with the drive and the number of cars. x3 asks
    // for par with a little to spare; x1 leaves a good driver a margin that grows with the level.
    const float walk = Vector3::Distance(course.passenger.position(), course.pickup.position()) / kWalkSpeed;
    const float drive = DriveTime(graph, toDropoff);
    const float par = 0.9f * drive + std::max(kHandOver, walk) + 2.f;
    const float waits = 0.75f * drive * static_cast<float>(course.traffic) / kTrafficSlowing;
    const float estimate = par + waits;
    const int limitMax = static_cast<int>(std::ceil(estimate + 9.f));
    const int limit = static_cast<int>(std::ceil(1.15f * estimate + 15.f));
    if (level < static_cast<int>(levelData.levels.size())) {
      Level& entry = levelData.levels[level];
      entry.levelTime = static_cast<float>(limit);
      entry.levelTimeMax = static_cast<float>(limitMax);
      entry.levelBonus = 10 * static_cast<int>(std::lround((250.f + 1.5f * toDropoff.length + 20.f * level) / 10.f));
    }
    std::printf("%5d  %9.0f  %10.0f  %5d  %6.1f  %8d  %8d  %7d  %10zu  %6zu  %9zu\n", level + 1, toPickup.length,
                toDropoff.length, RouteTurns(graph, toPickup) + RouteTurns(graph, toDropoff), estimate, limit, limitMax, course.traffic, course.wrongWays.size(),
                course.arrows.size(), course.obstacles.size());
  }

  if (!WriteText(out, CoursesJson(set))) return 1;
  if (!catalogue.empty() && !WriteText(catalogue, LevelsJson(levelData))) return 1;
  return 0;
}
