#include "city/mesh_builder.h"

#include <cstddef>

#include "platform/render/render.h"

namespace {

// The eight corners of a box, index bits x, y, z.
Vector3 Corner(const Vector3& lo, const Vector3& hi, int bits) {
  return {bits & 1 ? hi.x : lo.x, bits & 2 ? hi.y : lo.y, bits & 4 ? hi.z : lo.z};
}

// Faces of a box as corner indices in order around each face, with the face's normal.
struct BoxFace {
  int corners[4];
  Vector3 normal;
};
constexpr BoxFace kBoxFaces[6] = {
    {{1, 3, 7, 5}, {1, 0, 0}}, {{0, 4, 6, 2}, {-1, 0, 0}}, {{2, 6, 7, 3}, {0, 1, 0}},
    {{0, 1, 5, 4}, {0, -1, 0}}, {{4, 5, 7, 6}, {0, 0, 1}}, {{0, 2, 3, 1}, {0, 0, -1}},
};

}  // namespace

void MeshBuilder::Polygon(int submesh, const std::vector<Vector3>& corners, const Vector3& normal,
                          const std::vector<Vector2>& uvs, Color32 colour) {
  const int first = vertexCount();
  for (std::size_t i = 0; i < corners.size(); ++i) {
    vertices_.push_back(corners[i]);
    normals_.push_back(normal);
    uvs_.push_back(uvs[i % uvs.size()]);
    colours_.push_back(colour);
  }
  // Front faces run clockwise as seen from outside: the fan's summed Cross(b - a, c - a) points
  // along the normal (summed, so a collapsed corner does not decide it).
  Vector3 area;
  for (std::size_t i = 1; i + 1 < corners.size(); ++i)
    area += Vector3::Cross(corners[i] - corners[0], corners[i + 1] - corners[0]);
  const bool flip = Vector3::Dot(area, normal) < 0.f;
  // A fan from the first corner where it can be: corners put into an edge (to meet a
  // neighbour's corner) must stay corners of the triangles, or the edge is not split where the
  // neighbour's is. So a corner is cut off only with a triangle that is not flat and whose new
  // edge does not run along a side that still holds other corners.
  auto& t = triangles_[submesh];
  std::vector<int> left(corners.size());
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = static_cast<int>(i);
  auto flat = [&](int a, int b, int c) {
    return Vector3::Cross(corners[b] - corners[a], corners[c] - corners[a]).sqrMagnitude() <= 1e-12f;
  };
  auto ear = [&](std::size_t k) {
    const int a = left[(k + left.size() - 1) % left.size()], b = left[k], c = left[(k + 1) % left.size()];
    if (flat(a, b, c)) return false;
    const Vector3 &p = corners[a], &q = corners[c];
    for (int w : left) {
      const Vector3& x = corners[w];
      if (w != b && flat(a, w, c) && Vector3::Dot(x - p, q - p) > 0.f && Vector3::Dot(x - q, p - q) > 0.f) return false;
    }
    return true;
  };
  while (left.size() >= 3) {
    std::size_t k = 1;
    while (k <= left.size() && !ear(k % left.size())) ++k;
    if (k > left.size()) break;  // nothing left but a line
    k %= left.size();
    const int a = left[(k + left.size() - 1) % left.size()], b = left[k], c = left[(k + 1) % left.size()];
    t.push_back(first + a);
    t.push_back(first + (flip ? c : b));
    t.push_back(first + (flip ? b : c));
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
  }
}

void MeshBuilder::FlatQuad(int submesh, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                           const Vector3& normal, Vector2 uv, Color32 colour) {
  Polygon(submesh, {a, b, c, d}, normal, {uv}, colour);
}

void MeshBuilder::Box(int submesh, const Vector3& lo, const Vector3& hi, Vector2 uv, Color32 colour,
                      const Placement& at, bool bottom) {
  for (const BoxFace& f : kBoxFaces) {
    if (f.normal.y < 0.f && !bottom) continue;
    std::vector<Vector3> quad;
    for (int c : f.corners) quad.push_back(at.Apply(Corner(lo, hi, c)));
    Polygon(submesh, quad, at.rotation * f.normal, {uv}, colour);
  }
}

void MeshBuilder::Prism(int submesh, float r0, float r1, float y0, float y1, int sides, Vector2 uv, Color32 colour,
                        const Placement& at) {
  std::vector<Vector3> top;
  auto rim = [&](float a, float r, float y) { return at.Apply({std::sin(a) * r, y, std::cos(a) * r}); };
  for (int k = 0; k < sides; ++k) {
    const float a0 = 2.f * Mathf::PI * k / sides, a1 = 2.f * Mathf::PI * (k + 1) / sides;
    const float mid = (a0 + a1) * 0.5f;
    // Outward and tilted by the taper.
    const Vector3 normal = Vector3{std::sin(mid) * (y1 - y0), r0 - r1, std::cos(mid) * (y1 - y0)}.normalized();
    FlatQuad(submesh, rim(a0, r0, y0), rim(a0, r1, y1), rim(a1, r1, y1), rim(a1, r0, y0), at.rotation * normal, uv,
             colour);
    if (r1 > 0.f) top.push_back(rim(a0, r1, y1));
  }
  if (top.size() >= 3) Polygon(submesh, top, at.rotation * Vector3::up, {uv}, colour);
}

void MeshBuilder::Ball(int submesh, const Vector3& centre, float radius, Vector2 uv, Color32 colour) {
  constexpr int kSegments = 7, kRings = 4;
  auto point = [&](int ring, int seg) {
    const float theta = Mathf::PI * ring / kRings, phi = 2.f * Mathf::PI * seg / kSegments;
    return centre + Vector3{std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi)} * radius;
  };
  for (int r = 0; r < kRings; ++r)
    for (int s = 0; s < kSegments; ++s) {
      const Vector3 a = point(r, s), b = point(r, s + 1), c = point(r + 1, s + 1), d = point(r + 1, s);
      const Vector3 normal = ((a + b + c + d) * 0.25f - centre).normalized();
      // Shade each facet a little differently so the crown reads as leaves, not a gem.
      const float shade = 0.85f + 0.15f * normal.y;
      const Color32 tint{static_cast<std::uint8_t>(colour.r * shade), static_cast<std::uint8_t>(colour.g * shade),
                         static_cast<std::uint8_t>(colour.b * shade), 255};
      if (r == 0)
        Polygon(submesh, {a, c, d}, normal, {uv}, tint);
      else if (r == kRings - 1)
        Polygon(submesh, {a, b, d}, normal, {uv}, tint);
      else
        Polygon(submesh, {a, b, c, d}, normal, {uv}, tint);
    }
}

std::shared_ptr<Mesh> MeshBuilder::Build(const char* name) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = name;
  mesh->SetVertices(std::move(vertices_));
  mesh->SetNormals(std::move(normals_));
  mesh->SetUVs(std::move(uvs_));
  mesh->SetColors(std::move(colours_));
  for (int s = 0; s < static_cast<int>(triangles_.size()); ++s) mesh->SetTriangles(std::move(triangles_[s]), s);
  // City meshes are only drawn (their colliders have triangles of their own): once on the GPU,
  // the CPU arrays go.
  mesh->UploadMeshData(true);
  return mesh;
}

void CollisionBuilder::Box(const Vector3& lo, const Vector3& hi, const Placement& at) {
  for (const BoxFace& f : kBoxFaces) {
    if (f.normal.y < 0.f) continue;
    const Vector3 a = at.Apply(Corner(lo, hi, f.corners[0])), b = at.Apply(Corner(lo, hi, f.corners[1]));
    const Vector3 c = at.Apply(Corner(lo, hi, f.corners[2])), d = at.Apply(Corner(lo, hi, f.corners[3]));
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
}

void CollisionBuilder::Triangle(const Vector3& a, const Vector3& b, const Vector3& c) {
  const int first = static_cast<int>(vertices_.size());
  vertices_.insert(vertices_.end(), {a, b, c});
  triangles_.insert(triangles_.end(), {first, first + 1, first + 2});
}
