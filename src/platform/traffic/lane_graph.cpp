/*
 * Turns lane data into sampled curves and answers questions about positions, headings and
 * conflicts on them. Build checks and samples the edges, then compares them pairwise to find
 * crossings that conflict and the opposite lane of each street. An edge keeps its index from the
 * data throughout, and the queries use that index without a range check. Positions are given in
 * metres along an edge, which Locate converts to a place between two samples. PointAt and
 * DirectionAt then evaluate the curve itself, while Nearest and the conflict test work on the
 * sampled polylines.
 */
#include <algorithm>

#include "platform/storage/storage.h"
#include "platform/traffic/traffic.h"

namespace {

// Segments per edge, so each edge stores 17 points.
constexpr int kCurveSamples = 16;
// Two crossings whose paths come closer than this cannot be driven together (car width plus room).
constexpr float kConflictDistance = 2.8f;
// The lane the other way along a street starts and ends within this of this lane's ends.
constexpr float kOppositeReach = 6.f;

// At t = 0.5 this weighs the points 0.25, 0.5 and 0.25, so the curve is drawn towards the control
// point but normally does not pass through it.
Vector3 Bezier(const Vector3& p0, const Vector3& c, const Vector3& p2, float t) {
  const float u = 1.f - t;
  return p0 * (u * u) + c * (2.f * u * t) + p2 * (t * t);
}

// `along` returns the nearest place as a fraction from 0 to 1. A segment of no length gives 0 and
// the distance to `a`, which avoids dividing by zero.
float SegmentDistance(const Vector3& p, const Vector3& a, const Vector3& b, float& along) {
  const Vector3 ab = b - a;
  const float len2 = ab.sqrMagnitude();
  along = len2 > 0.f ? Mathf::Clamp01(Vector3::Dot(p - a, ab) / len2) : 0.f;
  return Vector3::Distance(p, a + ab * along);
}

// Closest approach of two polylines, checked point against segment both ways.
float PolylineDistance(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
  // Segments that do not cross are nearest at an end point of one of them, hence the two passes.
  // Where the lines do cross, the result is the distance from the nearest sample, not zero.
  float best = Mathf::Infinity, along;
  for (int pass = 0; pass < 2; ++pass) {
    const auto& p = pass ? b : a;
    const auto& q = pass ? a : b;
    for (const Vector3& point : p)
      for (std::size_t i = 0; i + 1 < q.size(); ++i) best = std::min(best, SegmentDistance(point, q[i], q[i + 1], along));
  }
  return best;
}

struct LanesFile {
  LaneGraphData lanes;
  template <class V>
  void Visit(V& v) {
    v("lanes", lanes);
  }
};

}  // namespace

bool LaneGraph::Build(const LaneGraphData& data, std::string* error) {
  nodes_.clear();
  edges_.clear();
  curves_.clear();
  // Nodes and earlier edges are already stored when a bad edge turns up, so they have to be
  // dropped again.
  auto fail = [&](const std::string& why) {
    nodes_.clear();
    edges_.clear();
    curves_.clear();
    if (error) *error = why;
    return false;
  };
  for (const LaneNode& n : data.nodes) nodes_.push_back({{n.x, 0.f, n.z}, n.junction, {}});
  const int nodeCount = static_cast<int>(nodes_.size());
  for (std::size_t i = 0; i < data.edges.size(); ++i) {
    const LaneEdge& d = data.edges[i];
    const std::string name = "lane edge " + std::to_string(i);
    if (d.from < 0 || d.from >= nodeCount || d.to < 0 || d.to >= nodeCount || d.from == d.to)
      return fail(name + " joins nodes " + std::to_string(d.from) + " and " + std::to_string(d.to));
    Edge e;
    e.from = d.from;
    e.to = d.to;
    if (d.turn == "lane") e.turn = LaneTurn::Lane;
    else if (d.turn == "straight") e.turn = LaneTurn::Straight;
    else if (d.turn == "left") e.turn = LaneTurn::Left;
    else if (d.turn == "right") e.turn = LaneTurn::Right;
    else return fail(name + " has the unknown turn \"" + d.turn + "\"");
    // Only crossings get a junction. A street lane keeps -1 even if its nodes touch one, and the
    // conflict search below relies on that to skip lanes.
    if (e.turn != LaneTurn::Lane) {
      e.junction = nodes_[d.from].junction;
      if (e.junction < 0 || nodes_[d.to].junction != e.junction)
        return fail(name + " crosses no single junction");
    }
    Curve c{nodes_[d.from].position, {d.cx, 0.f, d.cz}, nodes_[d.to].position, {}};
    // The samples are evenly spaced in t, not in metres, so the running sum of chord lengths is
    // stored beside them. Locate needs those sums to turn metres back into t.
    for (int k = 0; k <= kCurveSamples; ++k) {
      const float t = static_cast<float>(k) / kCurveSamples;
      c.params.push_back(t);
      e.points.push_back(Bezier(c.p0, c.control, c.p2, t));
      e.distances.push_back(k == 0 ? 0.f : e.distances.back() + Vector3::Distance(e.points[k - 1], e.points[k]));
    }
    e.length = e.distances.back();
    if (e.length < 0.1f) return fail(name + " has no length");
    edges_.push_back(std::move(e));
    // edges_ and curves_ grow together and a bad edge ends the build, so index i means the same
    // edge in both and in the data.
    curves_.push_back(std::move(c));
    nodes_[d.from].outgoing.push_back(static_cast<int>(i));
  }
  for (int a = 0; a < edgeCount(); ++a)
    for (int b = a + 1; b < edgeCount(); ++b) {
      Edge& ea = edges_[a];
      Edge& eb = edges_[b];
      if (ea.junction < 0 || ea.junction != eb.junction) continue;
      // Crossings that share an end node touch there, so the index tests settle those pairs
      // without the slower polyline check.
      if (ea.from == eb.from || ea.to == eb.to || PolylineDistance(ea.points, eb.points) < kConflictDistance) {
        ea.conflicts.push_back(b);
        eb.conflicts.push_back(a);
      }
    }
  // A street's two lanes: each one starts where the other ends, a lane's width to its left.
  for (Edge& e : edges_) {
    if (e.turn != LaneTurn::Lane) continue;
    const Vector3 middle = e.points[e.points.size() / 2];
    const Vector3 along = e.points.back() - e.points.front();
    // Heading along +z this gives -x, which is left when +x is right.
    const Vector3 left = Vector3{-along.z, 0.f, along.x}.normalized();
    for (int o = 0; o < edgeCount(); ++o) {
      const Edge& other = edges_[o];
      if (other.turn != LaneTurn::Lane || &other == &e) continue;
      if (Vector3::Distance(other.points.front(), e.points.back()) > kOppositeReach ||
          Vector3::Distance(other.points.back(), e.points.front()) > kOppositeReach)
        continue;
      // Measured between the middle samples of both lanes. Only a lane more than 0.5 m to the left
      // counts, and the first match by index is kept.
      const float offset = Vector3::Dot(other.points[other.points.size() / 2] - middle, left);
      if (offset <= 0.5f) continue;
      e.opposite = o;
      e.oppositeOffset = offset;
      break;
    }
  }
  return true;
}

// If the file cannot be read, Build is not called and the previous graph stays. If Build rejects
// the data, the graph ends up empty.
bool LaneGraph::Load(const std::string& path, std::string* error) {
  LanesFile file;
  if (!Json::ReadFile(path, file, error)) return false;
  std::string why;
  if (Build(file.lanes, &why)) return true;
  if (error) *error = path + ": " + why;
  return false;
}

void LaneGraph::Locate(const Edge& e, float s, int& segment, float& t) const {
  s = Mathf::Clamp(s, 0.f, e.length);
  const auto it = std::upper_bound(e.distances.begin(), e.distances.end(), s);
  // upper_bound finds the first sample beyond s, so the segment starts one before it. With
  // distances 0, 2, 4 and s = 3 that is segment 1 with t = 0.5. At the very end nothing lies
  // beyond s, and the clamp picks the last segment with t = 1.
  segment = std::clamp(static_cast<int>(it - e.distances.begin()) - 1, 0, static_cast<int>(e.points.size()) - 2);
  const float span = e.distances[segment + 1] - e.distances[segment];
  t = span > 0.f ? (s - e.distances[segment]) / span : 0.f;
}

Vector3 LaneGraph::PointAt(int edge, float s) const {
  const Edge& e = edges_[edge];
  int segment;
  float t;
  Locate(e, s, segment, t);
  const Curve& c = curves_[edge];
  return Bezier(c.p0, c.control, c.p2, Mathf::LerpUnclamped(c.params[segment], c.params[segment + 1], t));
}

Vector3 LaneGraph::DirectionAt(int edge, float s) const {
  const Edge& e = edges_[edge];
  int segment;
  float t;
  Locate(e, s, segment, t);
  const Curve& c = curves_[edge];
  const float u = Mathf::LerpUnclamped(c.params[segment], c.params[segment + 1], t);
  // The curve's derivative without its constant factor of 2, which normalizing would remove
  // anyway.
  const Vector3 d = (c.control - c.p0) * (1.f - u) + (c.p2 - c.control) * u;
  const Vector3 n = d.normalized();
  // The derivative vanishes at an end where the control point coincides with that end, so the
  // straight line between the ends supplies the heading.
  return n == Vector3::zero ? (c.p2 - c.p0).normalized() : n;
}

LaneGraph::Projection LaneGraph::Nearest(const Vector3& p, bool includeCrossings) const {
  Projection best;
  // The graph lies at y = 0, so the height of `p` must not count towards the distance.
  const Vector3 flat{p.x, 0.f, p.z};
  for (int i = 0; i < edgeCount(); ++i) {
    const Edge& e = edges_[i];
    if (!includeCrossings && e.turn != LaneTurn::Lane) continue;
    for (std::size_t k = 0; k + 1 < e.points.size(); ++k) {
      float along;
      const float d = SegmentDistance(flat, e.points[k], e.points[k + 1], along);
      // On equal distances the edge with the lower index wins.
      if (d < best.distance) {
        best.distance = d;
        best.edge = i;
        best.s = e.distances[k] + along * (e.distances[k + 1] - e.distances[k]);
      }
    }
  }
  return best;
}

bool LaneGraph::Conflicts(int edgeA, int edgeB) const {
  // Cars on the same crossing follow one another, so an edge does not conflict with itself.
  if (edgeA == edgeB) return false;
  const auto& c = edges_[edgeA].conflicts;
  return std::find(c.begin(), c.end(), edgeB) != c.end();
}
