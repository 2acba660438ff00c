// Low-poly bodies of the traffic cars: a painted shell (submesh 0, coloured per car by its
// material so cars of one shape batch) and the trim (submesh 1: glass, tyres, lights, bumpers in
// vertex colours).
#include <array>

#include "platform/render/render.h"
#include "platform/traffic/traffic.h"

namespace {

constexpr Color32 kGlass{30, 36, 44, 255};
constexpr Color32 kTyre{22, 22, 24, 255};
constexpr Color32 kBumper{40, 41, 44, 255};
constexpr Color32 kHeadlight{255, 248, 225, 255};
constexpr Color32 kTaillight{190, 18, 16, 255};
// The shell's vertices are white so that a car's colour comes from its paint material, not from
// the mesh. This lets every colour share one mesh per shape.
constexpr Color32 kWhite{255, 255, 255, 255};

// Collects one mesh in shared arrays, with one index list per submesh. Each polygon adds its own
// vertices, even where it touches a neighbour, so every face keeps a flat normal and its own
// colour. Add all the geometry first and call Build last.
struct Builder {
  std::vector<Vector3> v, n;
  std::vector<Color32> c;
  std::vector<int> tris[2];

  // A flat polygon (convex or star-shaped around its first point's fan) facing `normal`.
  void Polygon(int sub, const std::vector<Vector3>& p, Vector3 normal, Color32 colour) {
    const int first = static_cast<int>(v.size());
    for (const Vector3& q : p) {
      v.push_back(q);
      n.push_back(normal);
      c.push_back(colour);
    }
    for (int i = 1; i + 1 < static_cast<int>(p.size()); ++i) {
      // Fan around the first point: a quad gives triangles 0-1-2 and 0-2-3, and n points give n -
      // 2. The winding is settled per triangle from `normal`, so callers may list the outline in
      // either direction, but `normal` must point outward.
      int a = first, b = first + i, d = first + i + 1;
      // Front faces run clockwise as seen, which makes Cross(b - a, c - a) point out.
      if (Vector3::Dot(Vector3::Cross(v[b] - v[a], v[d] - v[a]), normal) < 0) std::swap(b, d);
      tris[sub].insert(tris[sub].end(), {a, b, d});
    }
  }
  // Expects lo below hi on every axis. The normals are fixed by side, so swapped corners would
  // turn the faces inward.
  void Box(int sub, Vector3 lo, Vector3 hi, Color32 colour) {
    for (int axis = 0; axis < 3; ++axis)
      for (int side = 0; side < 2; ++side) {
        Vector3 normal;
        normal[axis] = side ? 1.f : -1.f;
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        std::vector<Vector3> quad(4);
        for (int k = 0; k < 4; ++k) {
          quad[k][axis] = side ? hi[axis] : lo[axis];
          // k walks the rim of the face as (lo, lo), (hi, lo), (hi, hi), (lo, hi). Polygon fans
          // around point 0, so an order that jumped across the diagonal would give overlapping
          // triangles.
          quad[k][u] = (k == 1 || k == 2) ? hi[u] : lo[u];
          quad[k][w] = (k >= 2) ? hi[w] : lo[w];
        }
        Polygon(sub, quad, normal, colour);
      }
  }
  // A side profile (z, y points around it) extruded across x in [-hw, hw]. `edges` names the
  // submesh and colour of each face along the outline (from point i to i + 1); the flat sides
  // use `side`.
  struct Face {
    int sub;
    Color32 colour;
  };
  void Extrude(const std::vector<Vector2>& profile, float hw, Face side, const std::vector<Face>& edges) {
    // The average of the outline points, needed only to tell which side of each edge is outside.
    Vector2 centre;
    for (const Vector2& p : profile) centre += p / static_cast<float>(profile.size());
    for (float x : {-hw, hw}) {
      std::vector<Vector3> poly;
      for (const Vector2& p : profile) poly.push_back({x, p.y, p.x});
      Polygon(side.sub, poly, {x > 0 ? 1.f : -1.f, 0, 0}, side.colour);
    }
    for (std::size_t i = 0; i < profile.size(); ++i) {
      const Vector2 a = profile[i], b = profile[(i + 1) % profile.size()];
      // The edge direction turned by a right angle in the z-y plane. The saloon's roof runs from
      // (0.25, 1.42) to (-0.95, 1.44), so the normal before scaling is y = 1.2, z = 0.02, almost
      // straight up. Two equal neighbouring points would leave no direction to turn.
      Vector3 normal = Vector3{0, -(b.x - a.x), b.y - a.y}.normalized();
      const Vector2 mid = (a + b) * 0.5f;
      // Flips a normal that faces the centre, so the profile may run either way round. This relies
      // on the centre lying on the inner side of each edge, so a deeply notched profile could get
      // wrong normals.
      if (normal.z * (mid.x - centre.x) + normal.y * (mid.y - centre.y) < 0) normal = -normal;
      // The list repeats when it is shorter than the outline: the body passes a single face for
      // all its edges, while the cabin passes four for its four edges.
      const Face f = edges[i % edges.size()];
      Polygon(f.sub, {{-hw, a.y, a.x}, {hw, a.y, a.x}, {hw, b.y, b.x}, {-hw, b.y, b.x}}, normal, f.colour);
    }
  }
  // The axle runs along x. `inner` is the -x rim and `outer` the +x rim on both sides of the car,
  // whichever of them faces the road.
  void Wheel(Vector3 centre, float radius, float width) {
    constexpr int kSides = 10;
    std::vector<Vector3> inner, outer;
    for (int k = 0; k < kSides; ++k) {
      const float a = 2.f * Mathf::PI * k / kSides;
      const Vector3 r{0, std::sin(a) * radius, std::cos(a) * radius};
      inner.push_back(centre + r + Vector3{-width * 0.5f, 0, 0});
      outer.push_back(centre + r + Vector3{width * 0.5f, 0, 0});
    }
    Polygon(1, inner, Vector3::left, kTyre);
    Polygon(1, outer, Vector3::right, kTyre);
    for (int k = 0; k < kSides; ++k) {
      const int j = (k + 1) % kSides;
      // From the axle to the middle of one tread facet. It still holds the rim's x offset, which
      // the normal below leaves out so that the tread faces straight outward.
      const Vector3 mid = (inner[k] + inner[j]) * 0.5f - centre;
      Polygon(1, {inner[k], outer[k], outer[j], inner[j]}, Vector3{0, mid.y, mid.z}.normalized(), kTyre);
    }
  }
  std::shared_ptr<Mesh> Build(const char* name) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    m->SetVertices(std::move(v));
    m->SetNormals(std::move(n));
    m->SetColors(std::move(c));
    // `v` has been moved into the mesh by now, so the vertex count has to come from the mesh.
    m->SetUVs(std::vector<Vector2>(m->vertices().size()));
    m->SetTriangles(std::move(tris[0]), 0);
    m->SetTriangles(std::move(tris[1]), 1);
    return m;
  }
};

// Sizes are in metres with +z to the front. `axle` is the distance from the middle to each axle,
// so the saloon's 1.35 gives a wheelbase of 2.7. The bumpers and lights are placed from `length`,
// not from the profiles, so change them together.
struct Shape {
  const char* name;
  float length, width, wheelRadius, axle;
  std::vector<Vector2> body, cabin;  // side profiles (z, y)
  bool glassCabinSides;
};

// The position in this table is the variant number. A cabin must start at the foot of the
// windscreen and run over the roof to the back, because MakeBody assigns glass and paint by edge
// order. Each cabin's first point is also a body point, so the windscreen starts on the bodywork.
const std::array<Shape, Traffic::kVariants>& Shapes() {
  static const std::array<Shape, Traffic::kVariants> shapes{{
      {"Saloon", 4.4f, 1.8f, 0.33f, 1.35f,
       {{2.2f, 0.28f}, {2.25f, 0.55f}, {2.1f, 0.8f}, {1.0f, 0.93f}, {-1.6f, 0.96f}, {-2.2f, 0.86f}, {-2.25f, 0.5f},
        {-2.15f, 0.28f}},
       {{1.0f, 0.93f}, {0.25f, 1.42f}, {-0.95f, 1.44f}, {-1.62f, 0.96f}},
       true},
      {"Hatchback", 3.9f, 1.75f, 0.32f, 1.22f,
       {{1.95f, 0.3f}, {2.0f, 0.55f}, {1.85f, 0.8f}, {0.9f, 0.94f}, {-1.9f, 0.98f}, {-1.98f, 0.6f}, {-1.9f, 0.3f}},
       {{0.9f, 0.94f}, {0.15f, 1.46f}, {-1.55f, 1.47f}, {-1.9f, 0.98f}},
       true},
      {"Van", 4.8f, 1.95f, 0.35f, 1.6f,
       {{2.4f, 0.3f}, {2.45f, 0.62f}, {2.25f, 1.02f}, {-2.4f, 1.06f}, {-2.42f, 0.3f}},
       {{2.25f, 1.02f}, {1.45f, 1.92f}, {-2.35f, 1.98f}, {-2.4f, 1.06f}},
       false},
  }};
  return shapes;
}

std::shared_ptr<Mesh> MakeBody(const Shape& s) {
  Builder b;
  const float hw = s.width * 0.5f;
  b.Extrude(s.body, hw, {0, kWhite}, {{0, kWhite}});
  // Cabin faces along its outline: windscreen, roof, rear window, (hidden) floor.
  const Builder::Face glass{1, kGlass}, paint{0, kWhite};
  // The cabin is 8 cm narrower than the body on each side.
  b.Extrude(s.cabin, hw - 0.08f, s.glassCabinSides ? glass : paint, {glass, paint, s.glassCabinSides ? glass : paint, paint});
  if (!s.glassCabinSides) {
    // Side windows of the van's front doors, just proud of the panels.
    const float z0 = s.cabin[0].x - 0.95f, z1 = s.cabin[0].x - 0.1f;
    // The panes stand at hw - 0.07 and the cabin sides at hw - 0.08. For the van that is 0.905
    // against 0.895, and the 1 cm between them keeps the two surfaces from flickering through each
    // other.
    for (float x : {-(hw - 0.07f), hw - 0.07f})
      b.Polygon(1, {{x, 1.15f, z0}, {x, 1.75f, z0}, {x, 1.75f, z1}, {x, 1.15f, z1}}, {x > 0 ? 1.f : -1.f, 0, 0}, kGlass);
  }
  const float front = s.length * 0.5f, back = -s.length * 0.5f;
  b.Box(1, {-hw - 0.02f, 0.26f, front - 0.05f}, {hw + 0.02f, 0.45f, front + 0.08f}, kBumper);
  b.Box(1, {-hw - 0.02f, 0.26f, back - 0.08f}, {hw + 0.02f, 0.45f, back + 0.05f}, kBumper);
  for (float x : {-1.f, 1.f}) {
    // Each lamp is 0.34 wide and centred 0.2 in from the side: on the saloon, with hw 0.9, it
    // spans x from 0.53 to 0.87.
    b.Box(1, {x * (hw - 0.2f) - 0.17f, 0.6f, front - 0.12f}, {x * (hw - 0.2f) + 0.17f, 0.72f, front + 0.03f}, kHeadlight);
    b.Box(1, {x * (hw - 0.2f) - 0.17f, 0.66f, back - 0.04f}, {x * (hw - 0.2f) + 0.17f, 0.8f, back + 0.1f}, kTaillight);
    // The centre height equals the radius, which puts y = 0 at road level. The outer face of the
    // tyre ends 0.02 inside the body side, since 0.14 less half of 0.24 is 0.02.
    for (float z : {-1.f, 1.f}) b.Wheel({x * (hw - 0.14f), s.wheelRadius, z * s.axle}, s.wheelRadius, 0.24f);
  }
  return b.Build(s.name);
}

}  // namespace

namespace Traffic {

// Builds a shape on first request and keeps it in a static array. Callers get the same mesh, so a
// change to it would show on every car of that variant.
std::shared_ptr<Mesh> CarBodyMesh(int variant) {
  static std::array<std::shared_ptr<Mesh>, kVariants> meshes;
  // % keeps the sign in C++, so the second step brings negatives into range: with 3 variants, -1
  // becomes 2 and 4 becomes 1.
  const int i = ((variant % kVariants) + kVariants) % kVariants;
  if (!meshes[i]) meshes[i] = MakeBody(Shapes()[i]);
  return meshes[i];
}

// The nominal size from the table. The bumpers reach 0.08 further at each end and 0.02 further on
// each side.
Vector2 CarBodySize(int variant) {
  const Shape& s = Shapes()[((variant % kVariants) + kVariants) % kVariants];
  return {s.width, s.length};
}

std::shared_ptr<Material> CarPaint(int colour) {
  static const Color kPaints[kColours] = {
      {0.90f, 0.90f, 0.88f}, {0.60f, 0.62f, 0.65f}, {0.07f, 0.07f, 0.08f}, {0.62f, 0.06f, 0.05f},
      {0.10f, 0.22f, 0.52f}, {0.10f, 0.30f, 0.20f}, {0.72f, 0.64f, 0.50f}, {0.40f, 0.60f, 0.76f},
  };
  static std::array<std::shared_ptr<Material>, kColours> paints;
  const int i = ((colour % kColours) + kColours) % kColours;
  // One material per colour index, made on first use. Recolouring the returned material would
  // repaint each car that shares it.
  if (!paints[i]) {
    paints[i] = std::make_shared<Material>(Shader::Find("Standard"));
    paints[i]->name = "Car paint " + std::to_string(i);
    paints[i]->SetColor(kPaints[i]);
    paints[i]->SetFloat("_Glossiness", 0.75f);
  }
  return paints[i];
}

std::shared_ptr<Material> CarTrim() {
  static std::shared_ptr<Material> trim;
  if (!trim) {
    // No colour is set here, because the trim's colours are in the mesh's vertices.
    trim = std::make_shared<Material>(Shader::Find("Standard"));
    trim->name = "Car trim";
    trim->SetFloat("_Glossiness", 0.6f);
  }
  return trim;
}

}  // namespace Traffic
