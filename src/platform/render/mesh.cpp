// Meshes, the procedural primitives, MeshFilter and MeshRenderer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/render/gpu.h"

// ---- Bounds ----------------------------------------------------------------------------------------

float Bounds::SqrDistance(const Vector3& point) const {
  // On each axis only the part beyond the half-size counts, so a point inside gives 0. With center
  // 0 and extents 1, the point (3, 0, 0.5) gives 2, 0 and 0, hence 4.
  const Vector3 d = point - center;
  const float x = std::max(std::fabs(d.x) - extents.x, 0.f), y = std::max(std::fabs(d.y) - extents.y, 0.f),
              z = std::max(std::fabs(d.z) - extents.z, 0.f);
  return x * x + y * y + z * z;
}

Bounds Bounds::Transformed(const Matrix4x4& m) const {
  Bounds out;
  out.center = m.MultiplyPoint3x4(center);
  // Absolute values add up the reach of each box axis, so the new axis-aligned box encloses the
  // turned one. Extents of 1 turned 45 degrees about Y give about 1.41 in x and z, and still 1 in
  // y.
  for (int row = 0; row < 3; ++row)
    out.extents[row] = std::fabs(m(row, 0)) * extents.x + std::fabs(m(row, 1)) * extents.y +
                       std::fabs(m(row, 2)) * extents.z;
  return out;
}

// ---- Mesh ------------------------------------------------------------------------------------------

namespace {

struct GpuVertex {
  float position[3];
  std::uint32_t normal;  // signed 10-bit x, y, z (a quarter of three floats; lighting cannot tell)
  float uv[2];
  std::uint8_t color[4];
};

// Scales each component to -511..511 and keeps its low ten bits: 1 becomes 0x1ff and -1 becomes
// 0x201. Without the mask, the sign bits of a negative x would overwrite y and z. NaN and infinity
// become 0, since rounding them to an integer has no defined result.
std::uint32_t PackNormal(const Vector3& n) {
  auto q = [](float v) {
    const float c = std::isfinite(v) ? std::clamp(v, -1.f, 1.f) : 0.f;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(c * 511.f))) & 0x3ffu;
  };
  return q(n.x) | q(n.y) << 10 | q(n.z) << 20;
}

// Lets GetTriangles return a reference even for a submesh that does not exist.
const std::vector<int> kNoTriangles;

}  // namespace

// GPU object names are left out on purpose: two meshes holding the same names would both delete
// them. The copy creates its own buffers when it is bound.
Mesh::Mesh(const Mesh& other)
    : name(other.name),
      vertices_(other.vertices_),
      normals_(other.normals_),
      uv_(other.uv_),
      colors_(other.colors_),
      submeshes_(other.submeshes_),
      submeshSizes_(other.submeshSizes_),
      bounds_(other.bounds_),
      normalBounds_(other.normalBounds_),
      vertexCount_(other.vertexCount_),
      readable_(other.readable_) {}

Mesh::~Mesh() { ReleaseGpu(); }

void Mesh::ReleaseGpu() const {
  // Names made in an earlier context may denote other objects in the present one, so they are
  // deleted only if the generation still matches. Otherwise they are just forgotten.
  if (gpu::Ready() && generation_ == gpu::Generation()) {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ebo_) glDeleteBuffers(1, &ebo_);
  }
  vao_ = vbo_ = ebo_ = 0;
}

// Makes a mesh readable again after its arrays were freed and cancels a pending release. Normals,
// uvs, colours and triangles were freed too, so they have to be set again. The normal bounds
// depend on the vertex count as well, hence their refresh here.
void Mesh::SetVertices(std::vector<Vector3> v) {
  vertices_ = std::move(v);
  vertexCount_ = static_cast<int>(vertices_.size());
  readable_ = true;
  releaseAfterUpload_ = false;
  RecalculateBounds();
  RecalculateNormalBounds();
  dirty_ = true;
}
void Mesh::SetNormals(std::vector<Vector3> n) {
  normals_ = std::move(n);
  RecalculateNormalBounds();
  dirty_ = true;
}

void Mesh::RecalculateNormalBounds() {
  Vector3 lo = Vector3::up, hi = Vector3::up;
  if (!normals_.empty()) lo = hi = normals_[0];
  for (const Vector3& n : normals_) lo = Vector3::Min(lo, n), hi = Vector3::Max(hi, n);
  // Bind gives vertices without a normal the up vector, so the box must include it too.
  if (normals_.size() < vertices_.size()) lo = Vector3::Min(lo, Vector3::up), hi = Vector3::Max(hi, Vector3::up);
  normalBounds_.SetMinMax(lo, hi);
}
void Mesh::SetUVs(std::vector<Vector2> uv) {
  uv_ = std::move(uv);
  dirty_ = true;
}
void Mesh::SetColors(std::vector<Color32> c) {
  colors_ = std::move(c);
  dirty_ = true;
}

void Mesh::SetTriangles(std::vector<int> indices, int submesh) {
  if (submesh < 0) return;
  // Setting submesh 2 first leaves 0 and 1 as empty lists. Indices are not checked here; Bind
  // clamps them on upload.
  if (static_cast<int>(submeshes_.size()) <= submesh) submeshes_.resize(submesh + 1);
  submeshes_[submesh] = std::move(indices);
  dirty_ = true;
}

const std::vector<int>& Mesh::GetTriangles(int submesh) const {
  return submesh >= 0 && submesh < static_cast<int>(submeshes_.size()) ? submeshes_[submesh] : kNoTriangles;
}

std::vector<int> Mesh::triangles() const {
  std::vector<int> all;
  for (const auto& s : submeshes_) all.insert(all.end(), s.begin(), s.end());
  return all;
}

// Sums the face vectors at each corner, then normalizes, so triangles sharing a vertex blend
// smoothly while duplicated vertices keep a hard edge. Triangles with an index out of range are
// skipped, as are one or two leftover indices at the end of a list.
void Mesh::RecalculateNormals() {
  std::vector<Vector3> n(vertices_.size());
  const int count = static_cast<int>(vertices_.size());
  for (const auto& s : submeshes_)
    for (std::size_t i = 0; i + 2 < s.size(); i += 3) {
      const int a = s[i], b = s[i + 1], c = s[i + 2];
      if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
      // Clockwise corners give an outward cross product; its length weights by area.
      const Vector3 face = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
      n[a] += face;
      n[b] += face;
      n[c] += face;
    }
  for (auto& v : n) v = v.normalized();
  SetNormals(std::move(n));
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = {};
    return;
  }
  Vector3 mn = vertices_[0], mx = vertices_[0];
  for (const auto& v : vertices_) {
    mn = Vector3::Min(mn, v);
    mx = Vector3::Max(mx, v);
  }
  bounds_.SetMinMax(mn, mx);
}

// Gives the first index and the index count within the element buffer, where Bind lays the
// submeshes end to end. With sizes 6, 12 and 3, submesh 2 is {18, 3}. A submesh out of range gets
// count 0. Once the arrays are freed, the sizes come from submeshSizes_.
std::pair<int, int> Mesh::SubmeshRange(int submesh) const {
  auto size = [&](int i) {
    return static_cast<int>(readable_ ? submeshes_[i].size() : static_cast<std::size_t>(submeshSizes_[i]));
  };
  int first = 0;
  for (int i = 0; i < submesh && i < subMeshCount(); ++i) first += size(i);
  return {first, submesh >= 0 && submesh < subMeshCount() ? size(submesh) : 0};
}

void Mesh::UploadMeshData(bool markNoLongerReadable) {
  if (!readable_) return;
  // The request sticks: a later call with false does not cancel it. If no context is ready yet, it
  // waits for the Bind that does the upload.
  releaseAfterUpload_ = releaseAfterUpload_ || markNoLongerReadable;
  // Forces Bind into its upload branch even when nothing changed, because that branch is also
  // where the arrays are freed.
  dirty_ = true;
  // Unbinding keeps later element buffer or attribute calls from altering this mesh's vertex
  // array.
  if (gpu::Ready() && Bind()) glBindVertexArray(0);
  // Nothing will ever be drawn: the upload that would free the arrays never comes.
  if (releaseAfterUpload_ && gpu::NoDevice()) FreeArrays();
}

// The submesh sizes are saved first because SubmeshRange still needs them for drawing. Swapping
// with an empty temporary gives the memory back, whereas clear() would keep the capacity. The
// vertex count and bounds stay valid.
void Mesh::FreeArrays() const {
  submeshSizes_.clear();
  for (const auto& sub : submeshes_) submeshSizes_.push_back(static_cast<int>(sub.size()));
  std::vector<Vector3>().swap(vertices_);
  std::vector<Vector3>().swap(normals_);
  std::vector<Vector2>().swap(uv_);
  std::vector<Color32>().swap(colors_);
  std::vector<std::vector<int>>().swap(submeshes_);
  readable_ = false;
  releaseAfterUpload_ = false;
}

// On true, the mesh's vertex array is left bound and its buffers are up to date; on false there is
// nothing to draw. It creates the GL objects on first use or after a context change, and uploads
// only when dirty_ is set.
bool Mesh::Bind() const {
  if (!gpu::Ready() || vertexCount_ == 0) return false;
  // Freed arrays cannot fill the buffers of a new context.
  if (!readable_ && (generation_ != gpu::Generation() || !vao_)) return false;
  if (generation_ != gpu::Generation() || !vao_) {
    // Names from a lost context are dropped, not deleted, as they mean nothing in this one.
    vao_ = vbo_ = ebo_ = 0;
    generation_ = gpu::Generation();
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The element buffer binding is recorded in the vertex array, so it has to follow
    // glBindVertexArray. That is why binding the vertex array alone is enough on later calls.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    const GLsizei stride = sizeof(GpuVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, position)));
    glEnableVertexAttribArray(1);
    // The packed format requires a size of 4, although only x, y and z are filled. GL_TRUE turns
    // the integers back into -1..1.
    glVertexAttribPointer(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, color)));
    // Per-instance attributes; the renderer points them into its instance buffer for each batch.
    for (GLuint a = 4; a <= 12; ++a) {
      glEnableVertexAttribArray(a);
      // A divisor of 1 advances the attribute once per instance instead of once per vertex.
      glVertexAttribDivisor(a, 1);
    }
    // The new buffers are empty, so the data must be sent even if the mesh itself did not change.
    dirty_ = true;
  } else {
    glBindVertexArray(vao_);
  }
  if (dirty_) {
    std::vector<GpuVertex> data(vertices_.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
      GpuVertex& v = data[i];
      std::memcpy(v.position, &vertices_[i], sizeof v.position);
      // Arrays shorter than the vertex list are allowed: missing normals point up, missing uvs are
      // zero and missing colours are white.
      v.normal = PackNormal(i < normals_.size() ? normals_[i] : Vector3::up);
      const Vector2 uv = i < uv_.size() ? uv_[i] : Vector2::zero;
      std::memcpy(v.uv, &uv, sizeof v.uv);
      const Color32 c = i < colors_.size() ? colors_[i] : Color32{255, 255, 255, 255};
      std::memcpy(v.color, &c, sizeof v.color);
    }
    // Unlike the element buffer, this binding is not part of the vertex array, so another mesh's
    // buffer could still be bound here.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(GpuVertex)), data.data(), GL_STATIC_DRAW);
    std::vector<GLuint> indices;
    // Clamping keeps the GPU from reading past the vertex buffer: with 4 vertices, index -1
    // becomes 0 and 9 becomes 3.
    const GLuint last = static_cast<GLuint>(vertices_.size() - 1);
    for (const auto& s : submeshes_)
      for (int i : s) indices.push_back(std::min(static_cast<GLuint>(std::max(i, 0)), last));
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                 GL_STATIC_DRAW);
    dirty_ = false;
    // Only after both buffers are filled, since the upload reads these arrays.
    if (releaseAfterUpload_) FreeArrays();
  }
  return true;
}

// ---- primitives ------------------------------------------------------------------------------------

namespace {

// Collects geometry; triangles are turned to run clockwise as seen from outside, where the
// vertex normals point.
struct Builder {
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<int> t;

  // Grows the three arrays together, so one index is valid in all of them.
  int Add(Vector3 p, Vector3 normal, Vector2 texcoord) {
    v.push_back(p);
    n.push_back(normal);
    uv.push_back(texcoord);
    return static_cast<int>(v.size()) - 1;
  }
  void Triangle(int a, int b, int c) {
    const Vector3 face = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
    // Drops triangles without area, such as those at a sphere's poles, where a whole ring shrinks
    // to one point. They have no direction to compare with the normals.
    if (face.sqrMagnitude() < 1e-12f) return;
    // Swapping two corners reverses the winding, so callers may pass them in either order.
    if (Vector3::Dot(face, n[a] + n[b] + n[c]) < 0) std::swap(b, c);
    t.insert(t.end(), {a, b, c});
  }
  // The corners must follow the outline, in either direction, because the quad is split along a to
  // c.
  void QuadFace(int a, int b, int c, int d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
  // Moves the arrays into the mesh, so a Builder is good for one mesh only.
  std::shared_ptr<Mesh> Build(const char* name) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    m->SetVertices(std::move(v));
    m->SetNormals(std::move(n));
    m->SetUVs(std::move(uv));
    m->SetTriangles(std::move(t));
    return m;
  }
};

// A face of normal `normal` and side 1, its uv running right and up as seen from outside.
void Face(Builder& b, Vector3 center, Vector3 normal, Vector3 up) {
  // Expects perpendicular unit vectors. For a normal of (0, 0, -1) and up (0, 1, 0) this gives (1,
  // 0, 0), the right-hand side for a viewer facing the quad.
  const Vector3 right = Vector3::Cross(up, -normal);
  const Vector3 r = right * 0.5f, u = up * 0.5f;
  const int bl = b.Add(center - r - u, normal, {0, 0});
  const int tl = b.Add(center - r + u, normal, {0, 1});
  const int tr = b.Add(center + r + u, normal, {1, 1});
  const int br = b.Add(center + r - u, normal, {1, 0});
  b.QuadFace(bl, tl, tr, br);
}

// Rings of a sphere of radius 0.5 around Y; `split` > 0 pulls the halves apart into a capsule.
void Rings(Builder& b, int segments, int rings, float split) {
  std::vector<std::pair<float, float>> list;  // (theta, y offset)
  // Runs from the top pole to the equator, and the next loop from the equator to the bottom pole.
  // The equator is thus listed twice, and the quads between its two copies form the capsule's
  // straight wall.
  for (int r = 0; r <= rings / 2; ++r) list.emplace_back(Mathf::PI * r / rings, split);
  for (int r = rings / 2; r <= rings; ++r) list.emplace_back(Mathf::PI * r / rings, -split);
  // Without a split the two equators coincide, so one goes: 16 rings give 18 entries, then 17.
  if (split == 0) list.erase(list.begin() + rings / 2);
  // The full height, 1 for a sphere and 2 for a split of 0.5, scales v to run from 0 to 1.
  const float height = 1.0f + 2.0f * split;
  const int first = static_cast<int>(b.v.size());
  for (const auto& [theta, offset] : list)
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2 * Mathf::PI * s / segments;
      const Vector3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      const Vector3 p = n * 0.5f + Vector3{0, offset, 0};
      // The last column repeats the position of the first with u at 0 instead of 1; a shared
      // vertex would squeeze the whole texture backwards into the last segment.
      b.Add(p, n, {1.0f - static_cast<float>(s) / segments, (p.y + height * 0.5f) / height});
    }
  // One more than the segments, to count the repeated seam column.
  const int stride = segments + 1;
  for (int r = 0; r + 1 < static_cast<int>(list.size()); ++r)
    for (int s = 0; s < segments; ++s) {
      const int a = first + r * stride + s;
      b.QuadFace(a, a + 1, a + stride + 1, a + stride);
    }
}

std::shared_ptr<Mesh> MakeCube() {
  Builder b;
  // Each face adds four vertices of its own, 24 in all, so the edges stay hard and every face
  // shows the full texture.
  Face(b, {0, 0, -0.5f}, Vector3::back, Vector3::up);
  Face(b, {0, 0, 0.5f}, Vector3::forward, Vector3::up);
  Face(b, {-0.5f, 0, 0}, Vector3::left, Vector3::up);
  Face(b, {0.5f, 0, 0}, Vector3::right, Vector3::up);
  // Up is the normal here, so another direction has to serve as the top of the texture; the bottom
  // face does likewise.
  Face(b, {0, 0.5f, 0}, Vector3::up, Vector3::forward);
  Face(b, {0, -0.5f, 0}, Vector3::down, Vector3::back);
  return b.Build("Cube");
}

std::shared_ptr<Mesh> MakeQuad() {
  Builder b;
  Face(b, Vector3::zero, Vector3::back, Vector3::up);
  return b.Build("Quad");
}

std::shared_ptr<Mesh> MakePlane() {
  Builder b;
  // Ten cells a side need 11 by 11 vertices, spaced 1 apart from -5 to 5, and make 200 triangles.
  const int cells = 10;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x)
      b.Add({x - 5.0f, 0, z - 5.0f}, Vector3::up, {x / 10.0f, z / 10.0f});
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      const int a = z * (cells + 1) + x;
      b.QuadFace(a, a + cells + 1, a + cells + 2, a + 1);
    }
  return b.Build("Plane");
}

std::shared_ptr<Mesh> MakeCylinder(int segments) {
  Builder b;
  for (int side = 0; side < 2; ++side) {
    const float y = side ? 1.0f : -1.0f;
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2 * Mathf::PI * s / segments;
      const Vector3 n{std::cos(phi), 0, std::sin(phi)};
      b.Add(n * 0.5f + Vector3{0, y, 0}, n, {static_cast<float>(s) / segments, static_cast<float>(side)});
    }
  }
  // The bottom ring starts at 0 and the top ring at segments + 1. With 24 segments the first quad
  // is 0, 1, 26, 25.
  for (int s = 0; s < segments; ++s) b.QuadFace(s, s + 1, s + segments + 2, s + segments + 1);
  for (int side = 0; side < 2; ++side) {
    const float y = side ? 1.0f : -1.0f;
    const Vector3 n{0, y, 0};
    // The caps repeat the rim positions because their normals point along Y, while those of the
    // wall point outwards.
    const int center = b.Add({0, y, 0}, n, {0.5f, 0.5f});
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2 * Mathf::PI * s / segments;
      b.Add({std::cos(phi) * 0.5f, y, std::sin(phi) * 0.5f}, n, {0.5f + std::cos(phi) * 0.5f, 0.5f + std::sin(phi) * 0.5f});
    }
    // A fan around the center. The same order serves both caps, as Triangle turns whichever one
    // runs the wrong way.
    for (int s = 0; s < segments; ++s) b.Triangle(center, center + 1 + s, center + 2 + s);
  }
  return b.Build("Cylinder");
}

// Two thirds as many rings as segments round (an even number, so the equator is a ring).
std::shared_ptr<Mesh> MakeSphere(int segments) {
  Builder b;
  // 24 segments give 16 rings; 20 give 13, rounded up to 14. Rings relies on the even number when
  // it halves it.
  Rings(b, segments, (segments * 2 / 3 + 1) / 2 * 2, 0.0f);
  return b.Build("Sphere");
}

std::shared_ptr<Mesh> MakeCapsule(int segments) {
  Builder b;
  Rings(b, segments, (segments * 2 / 3 + 1) / 2 * 2, 0.5f);
  return b.Build("Capsule");
}

// Has to be a multiple of 4 from 4 to 64, or the rounded count in Primitive would never equal it
// and the shared meshes would not be reused.
constexpr int kRoundSegments = 24;

}  // namespace

std::shared_ptr<Mesh> Mesh::Cube() {
  // Made on first use and then shared, so editing the returned mesh changes it for every user. The
  // other shapes work the same way.
  static const auto m = MakeCube();
  return m;
}
std::shared_ptr<Mesh> Mesh::Quad() {
  static const auto m = MakeQuad();
  return m;
}
std::shared_ptr<Mesh> Mesh::Plane() {
  static const auto m = MakePlane();
  return m;
}
std::shared_ptr<Mesh> Mesh::Cylinder() {
  static const auto m = MakeCylinder(kRoundSegments);
  return m;
}
std::shared_ptr<Mesh> Mesh::Sphere() {
  static const auto m = MakeSphere(kRoundSegments);
  return m;
}
std::shared_ptr<Mesh> Mesh::Capsule() {
  static const auto m = MakeCapsule(kRoundSegments);
  return m;
}

std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Sphere: return Sphere();
    case PrimitiveType::Capsule: return Capsule();
    case PrimitiveType::Cylinder: return Cylinder();
    case PrimitiveType::Cube: return Cube();
    case PrimitiveType::Plane: return Plane();
    case PrimitiveType::Quad: return Quad();
  }
  // Reached only by a value outside the enumerators listed above.
  return Cube();
}

std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveType type, int segments) {
  // Rounds up to a multiple of 4, then limits the result: 13 becomes 16, 0 becomes 4 and 100
  // becomes 64. Few distinct counts remain, which keeps the cache below small.
  segments = std::clamp((segments + 3) / 4 * 4, 4, 64);
  if (segments == kRoundSegments || (type != PrimitiveType::Sphere && type != PrimitiveType::Capsule &&
                                     type != PrimitiveType::Cylinder))
    return Primitive(type);
  static std::map<std::pair<PrimitiveType, int>, std::shared_ptr<Mesh>> made;
  // A new key gets a null pointer, which marks the mesh as not made yet. The map holds its meshes
  // until the program ends.
  auto& m = made[{type, segments}];
  if (!m)
    m = type == PrimitiveType::Sphere    ? MakeSphere(segments)
        : type == PrimitiveType::Capsule ? MakeCapsule(segments)
                                         : MakeCylinder(segments);
  return m;
}

// ---- MeshRenderer ----------------------------------------------------------------------------------

namespace {
std::vector<MeshRenderer*>& Renderers() {
  static std::vector<MeshRenderer*> list;
  return list;
}
}  // namespace

// This is the live list, not a copy: enabling or disabling a renderer while looping over it
// invalidates the iterators.
const std::vector<MeshRenderer*>& MeshRenderer::All() { return Renderers(); }

void MeshRenderer::OnEnable() { Renderers().push_back(this); }
// The list holds plain pointers, so this must run before a renderer is destroyed.
void MeshRenderer::OnDisable() { std::erase(Renderers(), this); }

std::shared_ptr<Material> MeshRenderer::sharedMaterial() const {
  return materials_.empty() ? nullptr : materials_[0];
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  if (materials_.empty()) {
    materials_.push_back(nullptr);
    // owned_ runs parallel to materials_, and both must change size together. True means the slot
    // holds this renderer's own material, which needs no copy before it is changed.
    owned_.push_back(false);
  }
  materials_[0] = std::move(m);
  owned_[0] = false;
}

void MeshRenderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> m) {
  materials_ = std::move(m);
  owned_.assign(materials_.size(), false);
}

// Copies the shared material on first access, so edits affect this renderer alone; later calls
// return the same copy. An empty list or a null slot starts from the default material.
std::shared_ptr<Material> MeshRenderer::material() {
  if (materials_.empty()) SetSharedMaterial(Material::Default());
  if (!owned_[0]) {
    auto copy = std::make_shared<Material>(materials_[0] ? *materials_[0] : *Material::Default());
    copy->name += " (Instance)";
    materials_[0] = std::move(copy);
    owned_[0] = true;
  }
  return materials_[0];
}

void MeshRenderer::SetMaterial(std::shared_ptr<Material> m) {
  SetSharedMaterial(std::move(m));
  // Marked as owned, so material() returns this very object rather than a copy, and edits reach
  // anyone else who holds it.
  owned_[0] = true;
}

// Does for every slot what material() does for the first, except that null slots stay null. The
// returned vector is a copy: replacing an entry does not change the renderer, but editing a
// material does.
std::vector<std::shared_ptr<Material>> MeshRenderer::materials() {
  for (std::size_t i = 0; i < materials_.size(); ++i)
    if (!owned_[i] && materials_[i]) {
      auto copy = std::make_shared<Material>(*materials_[i]);
      copy->name += " (Instance)";
      materials_[i] = std::move(copy);
      owned_[i] = true;
    }
  return materials_;
}

Bounds MeshRenderer::bounds() const {
  const MeshFilter* f = GetComponent<MeshFilter>();
  // Without a mesh the box has no size and sits at the object's position.
  if (!f || !f->mesh) return Bounds(transform()->position(), Vector3::zero);
  return f->mesh->bounds().Transformed(transform()->localToWorldMatrix());
}

GameObject* CreatePrimitive(PrimitiveType type, std::string name, Transform* parent) {
  // Indexed by the enumerator's value, so the order must match PrimitiveType.
  static const char* const names[] = {"Sphere", "Capsule", "Cylinder", "Cube", "Plane", "Quad"};
  GameObject* go = GameObject::Create(name.empty() ? names[static_cast<int>(type)] : std::move(name), parent);
  go->AddComponent<MeshFilter>()->mesh = Mesh::Primitive(type);
  // Shared rather than copied; material() makes a private copy once someone asks to change it.
  go->AddComponent<MeshRenderer>()->SetSharedMaterial(Material::Default());
  return go;
}
