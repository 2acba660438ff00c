// Drawing a camera: culling by layer and frustum, instanced batches in state order, the shadow
// map of the directional light, the sky, lens flares and transparent objects far to near.
#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

#include "platform/render/gpu.h"

namespace {

// ---- per-instance data -------------------------------------------------------------------------

struct InstanceData {
  float model[16];
  float normal[9];
  float color[4];
  float params[4];
};

// Two planes (n.x + w >= 0 inside) that hold what a spot lamp lights: its cone's side planes
// through the apex, opened out to hold what the other lamps reach too. Off, everything is inside.
struct Wedge {
  bool on = false;
  Vector4 plane[2] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
  bool operator==(const Wedge& o) const {
    if (on != o.on) return false;
    for (int k = 0; k < 2; ++k)
      if (plane[k].x != o.plane[k].x || plane[k].y != o.plane[k].y || plane[k].z != o.plane[k].z ||
          plane[k].w != o.plane[k].w)
        return false;
    return true;
  }
  // Moves the planes out until the box is inside them.
  void Hold(const Bounds& b) {
    if (!on) return;
    for (Vector4& q : plane) {
      const float m = q.x * b.center.x + q.y * b.center.y + q.z * b.center.z + q.w -
                      (std::fabs(q.x) * b.extents.x + std::fabs(q.y) * b.extents.y + std::fabs(q.z) * b.extents.z);
      if (m < 0) q.w -= m;
    }
  }
};

struct DrawItem {
  const Mesh* mesh;
  int submesh;
  const Material* material;
  const ShaderDefinition* shader;
  Matrix4x4 model;
  float depth;  // distance from the camera, for sorting
  std::size_t hash;
  int queue;
  bool mirrored;
  unsigned variant;  // shader keywords
  Bounds bounds;     // world box, for the lamps that reach it
  Bounds lit;        // with kPointLights: the part of the box the lamps reach
  bool isStatic;     // of a static object
  unsigned scissors;  // bits of the screen rectangles (RenderCamera's list) it alone takes kShadows in
  Wedge wedge;       // with kPointLights: planes that cut `lit` closer to a spot lamp's cone
};

struct InstancedProperty {
  int id;
  int slot;
  Vector4 value;
};

// The properties a shader takes per instance, with their ids.
const std::vector<InstancedProperty>& InstancedProperties(const ShaderDefinition* def) {
  static std::map<const ShaderDefinition*, std::vector<InstancedProperty>> cache;
  auto it = cache.find(def);
  if (it != cache.end()) return it->second;
  std::vector<InstancedProperty> list;
  for (const auto& p : def->properties)
    if (p.instanceSlot >= 0) list.push_back({Shader::PropertyToID(p.name), p.instanceSlot, p.value});
  return cache.emplace(def, std::move(list)).first->second;
}

float Determinant3(const Matrix4x4& m) {
  const Vector3 c0{m.m[0], m.m[1], m.m[2]}, c1{m.m[4], m.m[5], m.m[6]}, c2{m.m[8], m.m[9], m.m[10]};
  return Vector3::Dot(c0, Vector3::Cross(c1, c2));
}

// The columns of the matrix that turns a drawn mesh's normals into the world: the cofactor matrix
// of its model, the inverse transpose up to scale (the shader normalises), flipped when mirrored.
std::array<Vector3, 3> NormalColumns(const Matrix4x4& m, bool mirrored) {
  const Vector3 c0{m.m[0], m.m[1], m.m[2]}, c1{m.m[4], m.m[5], m.m[6]}, c2{m.m[8], m.m[9], m.m[10]};
  const float sign = mirrored ? -1.0f : 1.0f;
  return {Vector3::Cross(c1, c2) * sign, Vector3::Cross(c2, c0) * sign, Vector3::Cross(c0, c1) * sign};
}

void FillInstance(const DrawItem& item, InstanceData& out) {
  std::copy(item.model.m, item.model.m + 16, out.model);
  const std::array<Vector3, 3> n = NormalColumns(item.model, item.mirrored);
  for (int c = 0; c < 3; ++c) {
    out.normal[c * 3] = n[c].x;
    out.normal[c * 3 + 1] = n[c].y;
    out.normal[c * 3 + 2] = n[c].z;
  }
  float color[4] = {1, 1, 1, 1}, params[4] = {0, 0, 0, 0};
  for (const auto& p : InstancedProperties(item.shader)) {
    const Material::Property* prop = item.material ? item.material->Find(p.id) : nullptr;
    const Vector4 v = prop && prop->hasValue ? prop->value : p.value;
    if (p.slot == 0) {
      color[0] = v.x, color[1] = v.y, color[2] = v.z, color[3] = v.w;
    } else {
      params[p.slot - 1] = v.x;
    }
  }
  std::copy(color, color + 4, out.color);
  std::copy(params, params + 4, out.params);
}

void UploadInstances(const std::vector<DrawItem>& items) {
  static std::vector<InstanceData> data;  // kept from call to call: no allocation in the frame
  data.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) FillInstance(items[i], data[i]);
  glBindBuffer(GL_ARRAY_BUFFER, gpu::InstanceBuffer());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(InstanceData)), data.data(),
               GL_STREAM_DRAW);
}

// Points the bound mesh's instance attributes at instance `first` of the buffer.
void PointInstances(std::size_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, gpu::InstanceBuffer());
  const GLsizei stride = sizeof(InstanceData);
  const std::size_t base = first * sizeof(InstanceData);
  auto at = [&](std::size_t offset) { return reinterpret_cast<const void*>(base + offset); };
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(InstanceData, model) + c * 16));
  for (GLuint c = 0; c < 3; ++c)
    glVertexAttribPointer(8 + c, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(InstanceData, normal) + c * 12));
  glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(InstanceData, color)));
  glVertexAttribPointer(12, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(InstanceData, params)));
}

// ---- culling ---------------------------------------------------------------------------------------

using Frustum = std::array<Vector4, 6>;

Frustum FrustumOf(const Matrix4x4& vp) {
  auto row = [&](int r) { return Vector4{vp(r, 0), vp(r, 1), vp(r, 2), vp(r, 3)}; };
  const Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  return {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
}

bool Visible(const Frustum& f, const Bounds& b) {
  for (const Vector4& p : f) {
    const float center = p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w;
    const float radius = std::fabs(p.x) * b.extents.x + std::fabs(p.y) * b.extents.y + std::fabs(p.z) * b.extents.z;
    if (center + radius < 0) return false;
  }
  return true;
}

bool InMask(int mask, int layer) { return layer >= 0 && layer < 32 && ((static_cast<unsigned>(mask) >> layer) & 1u); }

const Mesh* MeshOf(const MeshRenderer* r) {
  const MeshFilter* f = r->gameObject()->GetComponent<MeshFilter>();
  return f && f->mesh && f->mesh->vertexCount() > 0 ? f->mesh.get() : nullptr;
}

// Every renderer with a mesh, its model matrix and world box: gathered once per camera and read
// by the culling and both shadow maps, so the frame walks the scene's objects once.
struct Placed {
  MeshRenderer* renderer;
  const Mesh* mesh;
  Matrix4x4 model;
  Bounds world;
  int layer;
  bool isStatic;
  bool casts;  // casts a shadow
  const Mesh* caster;  // what is drawn into the shadow maps, and its world box
  Bounds casterWorld;
};

bool CastsShadow(const MeshRenderer* r);

const std::vector<Placed>& GatherPlaced() {
  static std::vector<Placed> placed;  // kept from frame to frame: no allocation in the frame
  placed.clear();
  for (MeshRenderer* r : MeshRenderer::All()) {
    const Mesh* mesh = MeshOf(r);
    if (!mesh) continue;
    const Matrix4x4 model = r->transform()->localToWorldMatrix();
    const GameObject* go = r->gameObject();
    const Bounds world = mesh->bounds().Transformed(model);
    const Mesh* caster = r->shadowMesh && r->shadowMesh->vertexCount() > 0 ? r->shadowMesh.get() : mesh;
    placed.push_back({r, mesh, model, world, go->layer, go->isStatic, CastsShadow(r), caster,
                      caster == mesh ? world : caster->bounds().Transformed(model)});
  }
  return placed;
}

void ReportOnce(const std::string& message) {
  static std::set<std::string> reported;
  if (reported.insert(message).second) Log::Error(message);
}

constexpr float kOccluderRange = 250.f;  // metres

struct View {
  Matrix4x4 view, proj, viewProj;
  Vector3 position;
  bool orthographic;
  float drawDistance = 0;  // nothing farther is drawn (0: no limit but the far plane)
};

// Where the fog is whole (less than a colour step of the object shows through): what lies farther
// is the fog's colour, so it need not be drawn. 0 without fog.
float FogEnd() {
  if (!RenderSettings::fog || RenderSettings::fogDensity <= 0) return 0;
  return std::sqrt(std::log(256.0f)) / RenderSettings::fogDensity;
}

bool HasTexture(const Material* m, int id) {
  const Material::Property* p = m->Find(id);
  return p && p->texture;
}

// No metal and little gloss: the sky's reflection weighs at most gloss cubed (under a hundredth
// at 0.25), so the horizon colour stands in for the whole sky and a pixel skips the lookup.
bool Matte(const Material& m) {
  static const int metallic = Shader::PropertyToID("_Metallic"), gloss = Shader::PropertyToID("_Glossiness");
  return m.GetFloat(metallic) <= 0.f && m.GetFloat(gloss) <= 0.25f;
}

// The visible objects of a view, split into opaque and transparent.
void Collect(const std::vector<Placed>& placed, const View& v, int mask, const occlusion::Buffer& occluders,
             std::vector<DrawItem>& opaque, std::vector<DrawItem>& transparent) {
  static const int mainTex = Shader::PropertyToID("_MainTex"), decalTex = Shader::PropertyToID("_DecalTex");
  const Frustum frustum = FrustumOf(v.viewProj);
  for (const Placed& p : placed) {
    if (!InMask(mask, p.layer)) continue;
    MeshRenderer* r = p.renderer;
    const Mesh* mesh = p.mesh;
    const Matrix4x4& model = p.model;
    const Bounds& world = p.world;
    if (!Visible(frustum, world)) continue;
    float limit = v.drawDistance;
    if (r->cullDistance > 0 && (limit <= 0 || r->cullDistance < limit)) limit = r->cullDistance;
    if (limit > 0 && world.SqrDistance(v.position) > limit * limit) continue;
    if (occluders.Hidden(world)) continue;
    const float depth = v.orthographic ? -v.view.MultiplyPoint3x4(world.center).z
                                       : Vector3::Distance(world.center, v.position);
    const bool mirrored = Determinant3(model) < 0;
    const auto& materials = r->sharedMaterials();
    const int count = std::min(mesh->subMeshCount(), static_cast<int>(materials.size()));
    for (int i = 0; i < count; ++i) {
      const Material* m = materials[i].get();
      if (!m || mesh->SubmeshRange(i).second == 0) continue;
      const ShaderDefinition* def = &m->shader()->definition();
      if (def->kind != ShaderKind::Mesh) {
        ReportOnce("Shader \"" + def->name + "\" cannot draw meshes (object \"" + r->gameObject()->name + "\")");
        continue;
      }
      unsigned variant = (HasTexture(m, mainTex) ? kMainTex : 0) | (HasTexture(m, decalTex) ? kDecalTex : 0) |
                         (RenderSettings::fog ? kFog : 0) | (RenderSettings::specular ? kSpecular : 0) |
                         (RenderSettings::skyReflection ? kSkyReflection : 0);
      if (def->receivesShadows && r->receiveShadows) variant |= kShadows;
      if ((variant & kSkyReflection) && Matte(*m)) variant &= ~kSkyReflection;
      const DrawItem item{mesh, i, m, def, model, depth, m->BatchHash(), m->renderQueue, mirrored,
                          variant & def->keywords, world, {}, p.isStatic, 0u, {}};
      (m->transparent() ? transparent : opaque).push_back(item);
    }
  }
}

// Whether every normal of a drawn mesh faces away from `toLight` (or across it), as the shader's
// normal matrix turns them: then no pixel of it takes direct light.
bool TurnedFrom(const DrawItem& d, Vector3 toLight) {
  // The light in the mesh's own frame of normals: dot(N n, l) = dot(n, N^T l).
  const std::array<Vector3, 3> n = NormalColumns(d.model, d.mirrored);
  const Vector3 l{Vector3::Dot(n[0], toLight), Vector3::Dot(n[1], toLight), Vector3::Dot(n[2], toLight)};
  const Bounds& box = d.mesh->normalBounds();
  const Vector3 lo = box.min(), hi = box.max();
  const float most = std::max(lo.x * l.x, hi.x * l.x) + std::max(lo.y * l.y, hi.y * l.y) + std::max(lo.z * l.z, hi.z * l.z);
  return most <= 0.f;
}

// Opaque objects in state order, front to back inside a batch and batches by their nearest
// object, so early depth tests save shading; transparent ones far to near.
void Sort(std::vector<DrawItem>& opaque, std::vector<DrawItem>& transparent) {
  std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.shader != b.shader) return a.shader < b.shader;
    if (a.variant != b.variant) return a.variant < b.variant;
    if (a.hash != b.hash) return a.hash < b.hash;
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    if (a.submesh != b.submesh) return a.submesh < b.submesh;
    if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
    return a.depth < b.depth;
  });
  std::stable_sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    return a.depth > b.depth;
  });
}

bool SameBatch(const DrawItem& a, const DrawItem& b) {
  return a.scissors == b.scissors && a.shader == b.shader && a.mesh == b.mesh && a.submesh == b.submesh && a.mirrored == b.mirrored &&
         a.queue == b.queue && a.variant == b.variant && a.material->doubleSided == b.material->doubleSided &&
         (a.material == b.material || (a.hash == b.hash && a.material->BatchSignature() == b.material->BatchSignature()));
}

// Batches drawn nearest first, so what they cover is rejected by depth before shading.
void OrderBatches(std::vector<DrawItem>& items) {
  static std::vector<std::pair<std::size_t, std::size_t>> runs;
  static std::vector<DrawItem> ordered;
  runs.clear();
  ordered.clear();
  for (std::size_t i = 0; i < items.size();) {
    std::size_t j = i + 1;
    while (j < items.size() && SameBatch(items[i], items[j])) ++j;
    runs.emplace_back(i, j);
    i = j;
  }
  std::stable_sort(runs.begin(), runs.end(), [&](const auto& a, const auto& b) {
    if (items[a.first].queue != items[b.first].queue) return items[a.first].queue < items[b.first].queue;
    return items[a.first].depth < items[b.first].depth;
  });
  for (const auto& [first, last] : runs) ordered.insert(ordered.end(), items.begin() + first, items.begin() + last);
  items.swap(ordered);
}

// The screen rectangle (normalised device coordinates, clamped to the screen) of a world box,
// its part behind the near plane cut off; false when nothing of it is in front.
struct ScreenRect {
  float x0 = 1, y0 = 1, x1 = -1, y1 = -1;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
  float Area() const { return Empty() ? 0.f : (x1 - x0) * (y1 - y0); }
  void Add(const ScreenRect& r) {
    x0 = std::min(x0, r.x0), y0 = std::min(y0, r.y0), x1 = std::max(x1, r.x1), y1 = std::max(y1, r.y1);
  }
};

ScreenRect RectOf(const Matrix4x4& viewProj, const Bounds& b) {
  Vector4 clip[8];
  for (int k = 0; k < 8; ++k) {
    const Vector3 e{k & 1 ? b.extents.x : -b.extents.x, k & 2 ? b.extents.y : -b.extents.y,
                    k & 4 ? b.extents.z : -b.extents.z};
    const Vector3 p = b.center + e;
    clip[k] = viewProj * Vector4{p.x, p.y, p.z, 1.0f};
  }
  ScreenRect r;
  auto add = [&](const Vector4& c) {
    const float w = std::max(c.w, 1e-6f);
    r.Add({c.x / w, c.y / w, c.x / w, c.y / w});
  };
  auto front = [](const Vector4& c) { return c.z + c.w; };  // >= 0 in front of the near plane
  for (int k = 0; k < 8; ++k) {
    if (front(clip[k]) >= 0) add(clip[k]);
    // Where the box's edges cross the near plane.
    for (int axis : {1, 2, 4}) {
      const int o = k ^ axis;
      if (o < k || (front(clip[k]) >= 0) == (front(clip[o]) >= 0)) continue;
      const float t = front(clip[k]) / (front(clip[k]) - front(clip[o]));
      add(clip[k] + (clip[o] - clip[k]) * t);
    }
  }
  r.x0 = std::max(r.x0, -1.f), r.y0 = std::max(r.y0, -1.f), r.x1 = std::min(r.x1, 1.f), r.y1 = std::min(r.y1, 1.f);
  return r;
}

struct Viewport {
  int x, y, width, height;
};

void DrawBatch(const DrawItem& first, unsigned variant, std::size_t offset, std::size_t count, bool blend,
               Graphics::Pass pass, const Bounds* clip = nullptr, const Wedge* wedge = nullptr) {
  const gpu::Program* program = gpu::GetProgram(*first.shader, clip ? variant | kLampClip : variant);
  if (!program || !first.mesh->Bind()) return;
  gpu::UseProgram(program->id);
  gpu::ApplyMaterial(*program, first.material);
  if (clip) {
    const Vector3 lo = clip->min(), hi = clip->max();
    glUniform4f(program->Location("_LampBoxMin"), lo.x, lo.y, lo.z, 0);
    glUniform4f(program->Location("_LampBoxMax"), hi.x, hi.y, hi.z, 0);
    const Wedge none;
    const Wedge& w = wedge ? *wedge : none;
    glUniform4f(program->Location("_LampWedge0"), w.plane[0].x, w.plane[0].y, w.plane[0].z, w.plane[0].w);
    glUniform4f(program->Location("_LampWedge1"), w.plane[1].x, w.plane[1].y, w.plane[1].z, w.plane[1].w);
  }
  gpu::SetBlend(blend ? first.shader->blend : BlendMode::Off);
  gpu::SetCull(first.shader->cullBack && !first.material->doubleSided ? gpu::Cull::Back : gpu::Cull::Off,
               first.mirrored);
  PointInstances(offset);
  const auto [start, indices] = first.mesh->SubmeshRange(first.submesh);
  glDrawElementsInstanced(GL_TRIANGLES, indices, GL_UNSIGNED_INT,
                          reinterpret_cast<const void*>(static_cast<std::size_t>(start) * sizeof(GLuint)),
                          static_cast<GLsizei>(count));
  gpu::CountDraw();
  gpu::CountBatch();
  gpu::CountTriangles(pass, static_cast<long>(indices / 3) * static_cast<long>(count));
}

// Pushes what is drawn back by `level` steps of depth (0: not at all), so that an earlier draw of
// the same surface keeps winning over it, and what lies on the surface (a marking) too. The step
// is a few units of the depth buffer, not scaled by the surface's slope: seen at a grazing angle
// the ground's depth slope is steep, and a slope-scaled step would push a lawn or a marking a
// centimetre above the pavement or the street behind it whenever the two take different steps.
void PushBack(int level) {
  if (level <= 0) {
    glDisable(GL_POLYGON_OFFSET_FILL);
    return;
  }
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(0.f, 2.0f * static_cast<float>(level));
}

bool Inside(const Bounds& inner, const Bounds& outer) {
  const Vector3 a = inner.min(), b = inner.max(), c = outer.min(), d = outer.max();
  return a.x >= c.x && a.y >= c.y && a.z >= c.z && b.x <= d.x && b.y <= d.y && b.z <= d.z;
}

// An opaque batch that the lamps reach only in part (the city's big meshes around a car) takes
// the lamps' loop only there: drawn with it inside the box the lamps reach first (clip distances;
// on GLSL ES, which lacks them, the screen rectangle of that box), then without it where the
// depth test leaves room. The second draw is pushed back a little, so what the first one drew
// keeps winning whatever the clipping did to its depths; both are pushed back `level` steps more
// when an earlier draw of the same surface must win over them too.
constexpr GLenum kLampClipPlanes = 8;  // the box's six and the wedge's two: GL 3 has at least 8

void DrawLampSplit(const std::vector<DrawItem>& items, std::size_t i, std::size_t j, unsigned variant, Graphics::Pass pass,
                   const View& v, const Viewport& vp, int level) {
  const unsigned dark = variant & ~(kPointLights | kPointLightCount);
  ScreenRect lit, whole;
  Bounds box = items[i].lit;
  Wedge wedge = items[i].wedge;
  bool inside = true;
  for (std::size_t k = i; k < j; ++k) {
    if (!(items[k].wedge == items[i].wedge)) wedge.Hold(items[k].lit);
    lit.Add(RectOf(v.viewProj, items[k].lit));
    whole.Add(RectOf(v.viewProj, items[k].bounds));
    box.SetMinMax(Vector3::Min(box.min(), items[k].lit.min()), Vector3::Max(box.max(), items[k].lit.max()));
    inside = inside && Inside(items[k].bounds, items[k].lit);
  }
  const bool clip = !gpu::IsES();
  // Splitting costs a second pass of the geometry: not for what the lamps reach whole, nor for
  // what is small on screen (the lamps' own meshes, a car's trim: a second draw costs more than
  // the lamps' loop over them), nor, with a rectangle only, when it covers most of the batch.
  constexpr float kSmall = 0.005f * 4;  // of the screen's area in device coordinates (4)
  if (inside || whole.Area() < kSmall || (!clip && lit.Area() > 0.75f * whole.Area())) {
    PushBack(level);
    DrawBatch(items[i], variant, i, j - i, false, pass);
    PushBack(0);
    return;
  }
  if (!lit.Empty()) {
    const int x0 = static_cast<int>(std::floor(vp.x + (lit.x0 + 1) * 0.5f * vp.width)) - 1;
    const int y0 = static_cast<int>(std::floor(vp.y + (lit.y0 + 1) * 0.5f * vp.height)) - 1;
    const int x1 = static_cast<int>(std::ceil(vp.x + (lit.x1 + 1) * 0.5f * vp.width)) + 1;
    const int y1 = static_cast<int>(std::ceil(vp.y + (lit.y1 + 1) * 0.5f * vp.height)) + 1;
    const int cx0 = std::max(x0, vp.x), cy0 = std::max(y0, vp.y);
    const int cx1 = std::min(x1, vp.x + vp.width), cy1 = std::min(y1, vp.y + vp.height);
    if (cx1 > cx0 && cy1 > cy0) {
      PushBack(level);
      gpu::SetScissor(true, cx0, cy0, cx1 - cx0, cy1 - cy0);
      if (clip)
        for (GLenum c = 0; c < kLampClipPlanes; ++c) glEnable(GL_CLIP_DISTANCE0 + c);
      DrawBatch(items[i], variant, i, j - i, false, pass, clip ? &box : nullptr, &wedge);
      if (clip)
        for (GLenum c = 0; c < kLampClipPlanes; ++c) glDisable(GL_CLIP_DISTANCE0 + c);
      gpu::SetScissor(true, vp.x, vp.y, vp.width, vp.height);
    }
  }
  PushBack(level + 1);
  DrawBatch(items[i], dark, i, j - i, false, pass);
  PushBack(0);
}

// Opaque items with scissor bits take the frame's shadow map only inside those rectangles of
// `scissors`: drawn with it there first, then without it, pushed back, where the depth test
// leaves room, so each pixel is shaded once.
void DrawItems(const std::vector<DrawItem>& items, bool blend, Graphics::Pass pass, const View& v, const Viewport& vp,
               const std::vector<Viewport>& scissors = {}) {
  if (items.empty()) return;
  UploadInstances(items);
  gpu::SetDepth(true, !blend);
  for (std::size_t i = 0; i < items.size();) {
    std::size_t j = i + 1;
    while (j < items.size() && SameBatch(items[i], items[j])) ++j;
    unsigned variant = items[i].variant;
    int level = 0;
    if (!blend && items[i].scissors) {
      for (std::size_t k = 0; k < scissors.size(); ++k) {
        if (!(items[i].scissors & (1u << k))) continue;
        const Viewport& r = scissors[k];
        gpu::SetScissor(true, r.x, r.y, r.width, r.height);
        DrawBatch(items[i], variant, i, j - i, false, pass);
      }
      gpu::SetScissor(true, vp.x, vp.y, vp.width, vp.height);
      variant &= ~kShadows;
      level = 1;
    }
    if (!blend && (variant & kPointLights)) {
      DrawLampSplit(items, i, j, variant, pass, v, vp, level);
    } else {
      PushBack(level);
      DrawBatch(items[i], variant, i, j - i, blend, pass);
      PushBack(0);
    }
    i = j;
  }
  glBindVertexArray(0);
}

// ---- shadows ---------------------------------------------------------------------------------------
//
// Two shadow maps, both parallel projections along the sun's rays onto the ground plane: a point
// is looked up where its ray meets y = 0 and its depth is its height, the highest caster on a ray
// being the nearest to the sun (the lit shader needs a few multiply-adds per map). The baked map
// holds the static casters (GameObject::isStatic, the city) of the whole scene: it is drawn once
// and kept while they and the sun stay as they are. The frame's map holds the moving casters (the
// cars, the passenger) near the camera and is drawn every frame; receivers that none of its
// casters' shadows reach skip it.

constexpr float kBakedMinTexel = 0.05f;  // the baked map gets no sharper than this
constexpr int kBakedMaxSize = 4096;      // texels on a side, whatever the scene's size
constexpr float kFrameMinTexel = 0.0625f;  // the frame's map gets no sharper than this
// Soft shadows: the one filtered sample of a coarser map blends their edges over as wide a band
// as four samples of the sharp one did, at a quarter of the cost per pixel.
constexpr float kSoftMinTexel = 2 * kFrameMinTexel;
constexpr float kMinSunHeight = 0.1f;    // a lower sun casts no shadows: they would reach for miles

struct DepthMap {
  GLuint fbo = 0, texture = 0;
  int width = 0, height = 0;
};

struct ShadowState {
  DepthMap frame, baked;
  GLuint dummy = 0;
  unsigned generation = 0;
  std::size_t bakedKey = 0;  // the static casters and sun the baked map holds; 0: none
  unsigned bakedMask = 0;    // their layers
  Vector4 bakedST;
  Vector2 bakedDepth;
  float bakedTexel = 0;
};
ShadowState g_shadow;
int g_bakes = 0;
double g_bakeMs = 0;

// A new engine starts with nothing baked (its objects may sit where old ones were).
const bool kShadowResetHook = (Engine::AddResetHook([] { g_shadow.bakedKey = 0; }), true);

Vector2 Ground(const Vector3& p, Vector2 slope) { return {p.x - slope.x * p.y, p.z - slope.y * p.y}; }

// The ground rectangle (x0, z0, x1, z1) that a box's shadow can fall on.
Vector4 GroundRect(const Bounds& b, Vector2 slope) {
  Vector4 r{Mathf::Infinity, Mathf::Infinity, -Mathf::Infinity, -Mathf::Infinity};
  const Vector3 lo = b.min(), hi = b.max();
  for (float x : {lo.x, hi.x})
    for (float y : {lo.y, hi.y})
      for (float z : {lo.z, hi.z}) {
        const Vector2 g = Ground({x, y, z}, slope);
        r = {std::min(r.x, g.x), std::min(r.y, g.y), std::max(r.z, g.x), std::max(r.w, g.y)};
      }
  return r;
}
Vector4 Union(const Vector4& a, const Vector4& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w)};
}
bool Overlap(const Vector4& a, const Vector4& b) { return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w; }

// A map over the ground rectangle (x0, z0)..(x1, z1) holding heights y0..y1.
struct GroundProjection {
  Vector2 slope;
  float x0 = 0, z0 = 0, x1 = 1, z1 = 1, y0 = 0, y1 = 1;

  Vector4 ST() const { return {1 / (x1 - x0), 1 / (z1 - z0), -x0 / (x1 - x0), -z0 / (z1 - z0)}; }
  Vector2 Depth() const { return {-1 / (y1 - y0), y1 / (y1 - y0)}; }
  // Clip space of the casters drawn into it: uv and depth, doubled and moved to -1..1.
  Matrix4x4 ViewProj() const {
    const Vector4 st = ST();
    const Vector2 d = Depth();
    Matrix4x4 m;
    m(0, 0) = 2 * st.x, m(0, 1) = -2 * st.x * slope.x, m(0, 3) = 2 * st.z - 1;
    m(1, 1) = -2 * st.y * slope.y, m(1, 2) = 2 * st.y, m(1, 3) = 2 * st.w - 1;
    m(2, 1) = 2 * d.x, m(2, 3) = 2 * d.y - 1;
    m(3, 3) = 1;
    return m;
  }
};

// 16 bits: a map's depth spans only its casters' heights (tens of metres at most), so a step is
// well under a millimetre, and the map takes half the memory of a 24-bit one (stored in 32).
GLuint MakeDepthTexture(int width, int height) {
  GLuint t = 0;
  glGenTextures(1, &t);
  gpu::BindTexture(gpu::kScratchUnit, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  return t;
}

void FreeMap(DepthMap& map) {
  if (map.texture) {
    gpu::ForgetTexture(map.texture);
    glDeleteTextures(1, &map.texture);
  }
  if (map.fbo) glDeleteFramebuffers(1, &map.fbo);
  map = DepthMap{};
}

void EnsureMap(DepthMap& map, int width, int height) {
  if (map.texture && map.width == width && map.height == height) return;
  FreeMap(map);
  glGenFramebuffers(1, &map.fbo);
  map.texture = MakeDepthTexture(width, height);
  map.width = width, map.height = height;
  gpu::BindFramebuffer(map.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map.texture, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
}

void EnsureShadowResources() {
  if (g_shadow.generation != gpu::Generation()) {
    g_shadow = ShadowState{};
    g_shadow.generation = gpu::Generation();
  }
  if (!g_shadow.dummy) {
    g_shadow.dummy = MakeDepthTexture(1, 1);
    const GLushort one = 0xffffu;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, &one);
  }
}

const Light* Sun() {
  const Light* best = nullptr;
  for (const Light* l : Light::All())
    if (l->type == LightType::Directional && l->cullingMask != 0 && l->intensity > 0 &&
        (!best || l->intensity > best->intensity))
      best = l;
  return best;
}

bool CastsShadow(const MeshRenderer* r) {
  if (!r->castShadows) return false;
  for (const auto& m : r->sharedMaterials())
    if (m && !m->transparent()) return true;
  return false;
}

// Depth-only drawing of the casters; a texel wide border stays clear, so lookups off the map
// (clamped to its edge) read as lit.
void DrawCasters(std::vector<DrawItem>& casters, const DepthMap& map, const Matrix4x4& viewProj) {
  gpu::BindFramebuffer(map.fbo);
  glViewport(0, 0, map.width, map.height);
  gpu::SetScissor(false);
  gpu::SetDepth(true, true);
  glClear(GL_DEPTH_BUFFER_BIT);
  const gpu::Program* program = gpu::GetProgram(BuiltinShader("Hidden/Depth"));
  if (!program || casters.empty()) return;
  gpu::SetScissor(true, 1, 1, map.width - 2, map.height - 2);
  // Nearest to the light first, so the depth test rejects what lies behind.
  std::sort(casters.begin(), casters.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
    return a.depth < b.depth;
  });
  UploadInstances(casters);
  gpu::UseProgram(program->id);
  glUniformMatrix4fv(program->Location("_LightViewProj"), 1, GL_FALSE, viewProj.m);
  gpu::SetBlend(BlendMode::Off);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  for (std::size_t i = 0; i < casters.size();) {
    std::size_t j = i + 1;
    while (j < casters.size() && casters[j].mesh == casters[i].mesh && casters[j].mirrored == casters[i].mirrored) ++j;
    // Faces turned away from the light cast: lit faces never shade themselves, and half the fill.
    gpu::SetCull(gpu::Cull::Front, casters[i].mirrored);
    if (casters[i].mesh->Bind()) {
      PointInstances(i);
      const Mesh* mesh = casters[i].mesh;
      const GLsizei count = mesh->SubmeshRange(mesh->subMeshCount()).first;
      glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
      gpu::CountDraw();
      gpu::CountTriangles(Graphics::Pass::Shadow, static_cast<long>(count / 3) * static_cast<long>(j - i));
    }
    i = j;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindVertexArray(0);
  gpu::SetScissor(false);
}

// The frame's map drawn on this thread instead of by the driver: the software renderer waits for
// every frame it has queued before a draw may read a texture that one of its scenes drew into, so
// a map drawn on the GPU and read in the same frame ended the overlap of two frames in flight.
// What the driver would draw: back faces (front ones culled, as DrawCasters does), pixel centres,
// the same polygon offset, 16-bit depths kept where nearer or equal, a texel wide border left clear.
// Gives the number of triangles sent, culled ones included (as the driver counts them).
long RasterCasters(const std::vector<DrawItem>& casters, const Matrix4x4& viewProj, int width, int height,
                   std::vector<std::uint16_t>& depth) {
  long sent = 0;
  depth.assign(static_cast<std::size_t>(width) * height, 0xffffu);
  static std::vector<Vector3> window;  // kept from frame to frame
  const float sx = 0.5f * width, sy = 0.5f * height;
  constexpr float kUnits = 2.0f * 2.0f / 65535.0f, kSlope = 1.5f;  // glPolygonOffset(1.5, 2) on 16 bits
  for (const DrawItem& c : casters) {
    const Matrix4x4 m = viewProj * c.model;
    const std::vector<Vector3>& vertices = c.mesh->vertices();
    window.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      const Vector3 q = m.MultiplyPoint3x4(vertices[i]);  // a parallel projection: w is 1
      window[i] = {(q.x + 1) * sx, (q.y + 1) * sy, (q.z + 1) * 0.5f};
    }
    for (int sub = 0; sub < c.mesh->subMeshCount(); ++sub) {
      const std::vector<int>& tris = c.mesh->GetTriangles(sub);
      sent += static_cast<long>(tris.size() / 3);
      for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
        Vector3 a = window[tris[t]], b = window[tris[t + 1]], d = window[tris[t + 2]];
        float area = (b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y);
        // Clockwise is the front (anticlockwise under a mirroring transform): those are culled,
        // and so is what has no area (or none that is a number).
        if (!(c.mirrored ? area < 0 : area > 0)) continue;
        if (area < 0) std::swap(b, d), area = -area;
        const float dzdx = ((b.z - a.z) * (d.y - a.y) - (d.z - a.z) * (b.y - a.y)) / area;
        const float dzdy = ((d.z - a.z) * (b.x - a.x) - (b.z - a.z) * (d.x - a.x)) / area;
        const float offset = kUnits + kSlope * std::max(std::fabs(dzdx), std::fabs(dzdy));
        const int x0 = std::max(1, static_cast<int>(std::floor(std::min({a.x, b.x, d.x}) - 0.5f)));
        const int x1 = std::min(width - 2, static_cast<int>(std::ceil(std::max({a.x, b.x, d.x}) - 0.5f)));
        const int y0 = std::max(1, static_cast<int>(std::floor(std::min({a.y, b.y, d.y}) - 0.5f)));
        const int y1 = std::min(height - 2, static_cast<int>(std::ceil(std::max({a.y, b.y, d.y}) - 0.5f)));
        for (int y = y0; y <= y1; ++y) {
          const float py = y + 0.5f;
          std::uint16_t* row = depth.data() + static_cast<std::size_t>(y) * width;
          for (int x = x0; x <= x1; ++x) {
            const float px = x + 0.5f;
            // Edge functions, positive inside; a pixel on an edge is covered (depth only: a pixel
            // covered twice is harmless).
            const float e0 = (d.x - b.x) * (py - b.y) - (d.y - b.y) * (px - b.x);
            const float e1 = (a.x - d.x) * (py - d.y) - (a.y - d.y) * (px - d.x);
            const float e2 = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
            if (e0 < 0 || e1 < 0 || e2 < 0) continue;
            const float z = std::clamp((e0 * a.z + e1 * b.z + e2 * d.z) / area + offset, 0.f, 1.f);
            const auto q = static_cast<std::uint16_t>(std::lround(z * 65535.0f));
            if (q <= row[x]) row[x] = q;
          }
        }
      }
    }
  }
  return sent;
}

DrawItem Caster(const Mesh* mesh, const Matrix4x4& model, const Bounds& world) {
  return {mesh, 0, nullptr, &BuiltinShader("Hidden/Depth"), model, -world.max().y, 0, 0, Determinant3(model) < 0, 0, world,
          {}, false, 0u, {}};
}

std::size_t Mix(std::size_t h, std::size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }

std::size_t MixBits(std::size_t h, float f) { return Mix(h, std::bit_cast<std::uint32_t>(f)); }

// Draws the baked map again when the static casters or the sun changed since it was drawn. The
// test runs every frame over the whole city, so it only hashes; the casters are gathered on a change.
void BakeIfChanged(const std::vector<Placed>& placed, Vector2 slope, const Quaternion& sunRotation) {
  std::size_t key = 1;
  for (float f : {sunRotation.x, sunRotation.y, sunRotation.z, sunRotation.w, RenderSettings::bakedShadowTexel})
    key = MixBits(key, f);
  unsigned mask = 0;
  bool any = false;
  auto statics = [&](auto&& visit) {
    for (const Placed& p : placed)
      if (p.isStatic && p.casts) visit(p);
  };
  statics([&](const Placed& p) {
    key = Mix(Mix(Mix(key, std::hash<const void*>{}(p.renderer)), std::hash<const void*>{}(p.caster)), p.caster->vertexCount());
    for (float f : p.model.m) key = MixBits(key, f);
    mask |= 1u << p.layer;
    any = true;
  });
  if (!any) key = 0;
  if (key == g_shadow.bakedKey) return;
  g_shadow.bakedKey = key;
  g_shadow.bakedMask = mask;
  if (!key) {
    FreeMap(g_shadow.baked);
    return;
  }
  glFinish();
  const auto start = std::chrono::steady_clock::now();
  std::vector<DrawItem> casters;
  GroundProjection p;
  p.slope = slope;
  Vector4 rect{Mathf::Infinity, Mathf::Infinity, -Mathf::Infinity, -Mathf::Infinity};
  p.y0 = Mathf::Infinity, p.y1 = -Mathf::Infinity;
  statics([&](const Placed& s) {
    rect = Union(rect, GroundRect(s.casterWorld, slope));
    p.y0 = std::min(p.y0, s.casterWorld.min().y), p.y1 = std::max(p.y1, s.casterWorld.max().y);
    casters.push_back(Caster(s.caster, s.model, s.casterWorld));
  });
  // Room below the lowest caster for the ground it stands on, and a clear border round the map.
  p.y0 -= 10, p.y1 += 1;
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  const int cap = std::min(kBakedMaxSize, static_cast<int>(maxSize));
  const float texel = std::max(std::max(kBakedMinTexel, RenderSettings::bakedShadowTexel), std::max(rect.z - rect.x, rect.w - rect.y) / (cap - 4));
  const int width = std::min(cap, static_cast<int>(std::ceil((rect.z - rect.x) / texel)) + 4);
  const int height = std::min(cap, static_cast<int>(std::ceil((rect.w - rect.y) / texel)) + 4);
  p.x0 = rect.x - 2 * texel, p.z0 = rect.y - 2 * texel;
  p.x1 = p.x0 + width * texel, p.z1 = p.z0 + height * texel;
  EnsureMap(g_shadow.baked, width, height);
  DrawCasters(casters, g_shadow.baked, p.ViewProj());
  g_shadow.bakedST = p.ST();
  g_shadow.bakedDepth = p.Depth();
  g_shadow.bakedTexel = texel;
  glFinish();
  ++g_bakes;
  g_bakeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct FrameShadows {
  bool enabled = false;
  std::vector<Vector4> shades;  // the ground (as rays meet it) each group of its casters shades
  float high = 0;               // the top of its highest caster
  Vector4 st;
  Vector2 depth;
  float offset = 0;  // the receivers' push along their normals, in world units
};

// The frame's map: fitted round the ground that the shadows of the moving casters (and, for a
// camera that does not see all the static layers, the static ones) throw into the shaded part of
// the view.
FrameShadows RenderFrameShadows(const std::vector<Placed>& placed, const Camera& cam, Vector2 slope, bool useBaked, bool soft,
                                int mask) {
  FrameShadows f;
  const float nearZ = cam.nearClipPlane;
  const float farZ = std::min(cam.farClipPlane, RenderSettings::shadowDistance);
  if (farZ <= nearZ) return f;
  Vector4 view{Mathf::Infinity, Mathf::Infinity, -Mathf::Infinity, -Mathf::Infinity};
  float lowest = Mathf::Infinity;
  for (float z : {nearZ, farZ})
    for (float x : {0.f, 1.f})
      for (float y : {0.f, 1.f}) {
        const Vector3 c = cam.ViewportToWorldPoint({x, y, z});
        const Vector2 g = Ground(c, slope);
        view = Union(view, {g.x, g.y, g.x, g.y});
        lowest = std::min(lowest, c.y);
      }
  const Vector3 eye = cam.transform()->position();
  std::vector<DrawItem> casters;
  Vector4 rect{Mathf::Infinity, Mathf::Infinity, -Mathf::Infinity, -Mathf::Infinity};
  GroundProjection p;
  p.slope = slope;
  p.y0 = lowest, p.y1 = -Mathf::Infinity;
  for (const Placed& item : placed) {
    MeshRenderer* r = item.renderer;
    if ((useBaked && item.isStatic) || !InMask(mask, item.layer) || !item.casts) continue;
    const Mesh* mesh = item.caster;
    const Matrix4x4& model = item.model;
    const Bounds& world = item.casterWorld;
    // Past the shadow distance the frame's shadows have faded out.
    const Vector3 nearest{std::clamp(eye.x, world.min().x, world.max().x), std::clamp(eye.y, world.min().y, world.max().y),
                          std::clamp(eye.z, world.min().z, world.max().z)};
    if (Vector3::Distance(nearest, eye) > farZ) continue;
    // What the camera does not draw casts no shadow.
    if (r->cullDistance > 0 && world.SqrDistance(eye) > r->cullDistance * r->cullDistance) continue;
    const Vector4 shade = GroundRect(world, slope);
    if (!Overlap(shade, view)) continue;
    rect = Union(rect, shade);
    p.y0 = std::min(p.y0, world.min().y), p.y1 = std::max(p.y1, world.max().y);
    casters.push_back(Caster(mesh, model, world));
  }
  if (casters.empty()) return f;
  rect = {std::max(rect.x, view.x), std::max(rect.y, view.y), std::min(rect.z, view.z), std::min(rect.w, view.w)};
  // Casters whose shadows touch make one group (a car of its parts).
  for (const DrawItem& c : casters) {
    Vector4 shade = GroundRect(c.bounds, slope);
    for (bool merged = true; merged;) {
      merged = false;
      for (std::size_t i = 0; i < f.shades.size(); ++i)
        if (Overlap(f.shades[i], shade)) {
          shade = Union(shade, f.shades[i]);
          f.shades.erase(f.shades.begin() + static_cast<std::ptrdiff_t>(i));
          merged = true;
          break;
        }
    }
    f.shades.push_back(shade);
  }
  f.high = p.y1;
  p.y0 -= 1, p.y1 += 1;
  // Square texels on a grid fixed in the world, so shadow edges hold still as the map follows.
  const int res = std::max(RenderSettings::shadowResolution, 16);
  const float side = std::max(rect.z - rect.x, rect.w - rect.y);
  const float texel = std::max(soft ? kSoftMinTexel : kFrameMinTexel, std::exp2(std::ceil(std::log2(side / (res - 4)))));
  const bool readable = std::all_of(casters.begin(), casters.end(), [](const DrawItem& c) { return c.mesh->isReadable(); });
  if (readable) {
    // Only the texels round the casters' shadows, two clear ones past them: lookups off the map
    // read its clear edge. A new texture every frame: the software renderer would wait for the
    // frames still reading the old one before writing it.
    const float gx0 = std::floor(rect.x / texel) - 2, gz0 = std::floor(rect.y / texel) - 2;
    const int width = static_cast<int>(std::ceil(rect.z / texel) + 2 - gx0);  // at most res + 1
    const int height = static_cast<int>(std::ceil(rect.w / texel) + 2 - gz0);
    p.x0 = gx0 * texel, p.x1 = p.x0 + width * texel;
    p.z0 = gz0 * texel, p.z1 = p.z0 + height * texel;
    static std::vector<std::uint16_t> depth;  // kept from frame to frame
    const long sent = RasterCasters(casters, p.ViewProj(), width, height, depth);
    FreeMap(g_shadow.frame);
    g_shadow.frame.texture = MakeDepthTexture(width, height);
    g_shadow.frame.width = width, g_shadow.frame.height = height;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, depth.data());
    gpu::CountTriangles(Graphics::Pass::Shadow, sent);
  } else {
    const float cx = std::floor((rect.x + rect.z) * 0.5f / texel) * texel;
    const float cz = std::floor((rect.y + rect.w) * 0.5f / texel) * texel;
    p.x0 = cx - res * 0.5f * texel, p.x1 = cx + res * 0.5f * texel;
    p.z0 = cz - res * 0.5f * texel, p.z1 = cz + res * 0.5f * texel;
    if (!g_shadow.frame.fbo) FreeMap(g_shadow.frame);
    EnsureMap(g_shadow.frame, res, res);
    DrawCasters(casters, g_shadow.frame, p.ViewProj());
  }
  f.enabled = true;
  f.st = p.ST();
  f.depth = p.Depth();
  // The normal offset against shadow acne of the sharp map: a coarser map pushed by its own
  // texel lifts the shadows off the car's sides and the kerb.
  f.offset = soft ? texel * (kFrameMinTexel / kSoftMinTexel) : texel;
  return f;
}

// ---- sky and flares --------------------------------------------------------------------------------

struct Scratch {
  GLuint emptyVao = 0, flareVao = 0, flareVbo = 0;
  unsigned generation = 0;
};
Scratch g_scratch;

// The frame's black start is cleared when the first camera binds the frame, after that camera's
// shadow map: the software renderer ends a binning scene at every change of target and holds only
// a few in flight, so a clear on its own before the shadow map cost a whole scene a frame, and
// with two frames in flight the next frame's draws waited for a free one.
GLuint g_unclearedFrame = 0;

void ClearFrameIfFirst(GLuint fbo) {
  if (fbo != g_unclearedFrame) return;
  g_unclearedFrame = 0;
  gpu::BindFramebuffer(fbo);
  gpu::SetScissor(false);
  gpu::SetDepth(true, true);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void EnsureScratch() {
  if (g_scratch.generation == gpu::Generation() && g_scratch.emptyVao) return;
  g_scratch = Scratch{0, 0, 0, gpu::Generation()};
  glGenVertexArrays(1, &g_scratch.emptyVao);
  glGenVertexArrays(1, &g_scratch.flareVao);
  glGenBuffers(1, &g_scratch.flareVbo);
  glBindVertexArray(g_scratch.flareVao);
  glBindBuffer(GL_ARRAY_BUFFER, g_scratch.flareVbo);
  const GLsizei stride = 9 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(5 * sizeof(float)));
  glBindVertexArray(0);
}

void DrawSky(const View& v) {
  const gpu::Program* program = gpu::GetProgram(BuiltinShader("Hidden/Sky"));
  if (!program) return;
  gpu::UseProgram(program->id);
  const Matrix4x4 inv = v.viewProj.inverse();
  glUniformMatrix4fv(program->Location("_InvViewProj"), 1, GL_FALSE, inv.m);
  gpu::SetDepth(true, false);  // at the far plane: only where nothing was drawn
  gpu::SetBlend(BlendMode::Off);
  gpu::SetCull(gpu::Cull::Off);
  glBindVertexArray(g_scratch.emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  gpu::CountDraw();
}

// Where the UI drawn over the frame hides the scene with fully opaque pixels, the scene's depth is
// set to the nearest before anything of the camera draws, so none of it is shaded there (about a
// twentieth of the frame in a level: the pedals, the gear, the buttons). Only whole pixels inside a rectangle are
// hidden; a scene drawn smaller and stretched keeps one pixel more round each, which the
// stretch's filter reads.
void HideUnderOpaqueUI(const gpu::Target& target, bool stretched, const Viewport& vp) {
  const std::vector<Rect>& areas = UIBatch::opaqueAreas();
  const gpu::Target screen = gpu::ScreenTarget();
  if (areas.empty() || screen.width <= 0 || screen.height <= 0) return;
  const gpu::Program* program = gpu::GetProgram(BuiltinShader("Hidden/Occluder"));
  if (!program) return;
  EnsureScratch();
  gpu::UseProgram(program->id);
  gpu::SetDepth(true, true);
  gpu::SetBlend(BlendMode::Off);
  gpu::SetCull(gpu::Cull::Off);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glViewport(0, 0, target.width, target.height);
  const GLint rect = program->Location("_Rect");
  const float sx = static_cast<float>(target.width) / screen.width, sy = static_cast<float>(target.height) / screen.height;
  const float inset = stretched ? 1.f : 0.f;
  glBindVertexArray(g_scratch.emptyVao);
  for (const Rect& r : areas) {
    const float x0 = std::ceil(r.xMin() * sx + inset), x1 = std::floor(r.xMax() * sx - inset);
    const float y0 = std::ceil(r.yMin() * sy + inset), y1 = std::floor(r.yMax() * sy - inset);
    if (x1 <= x0 || y1 <= y0) continue;
    glUniform4f(rect, x0 / target.width * 2 - 1, y0 / target.height * 2 - 1, x1 / target.width * 2 - 1,
                y1 / target.height * 2 - 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gpu::CountDraw();
  }
  glBindVertexArray(0);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glViewport(vp.x, vp.y, vp.width, vp.height);
}

// A soft round glow for flares without an image of their own.
const std::shared_ptr<Texture2D>& GlowTexture() {
  static const std::shared_ptr<Texture2D> glow = [] {
    const int size = 64;
    auto t = std::make_shared<Texture2D>(size, size, TextureFormat::RGBA32, false);
    t->wrapMode = TextureWrapMode::Clamp;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
        const float r = std::min(std::sqrt(dx * dx + dy * dy), 1.0f);
        const float core = std::exp(-r * r * 18.0f), halo = (1 - r) * (1 - r) * 0.35f;
        const float g = std::min(core + halo, 1.0f);
        t->SetPixel(x, y, {g, g, g, g});
      }
    t->Apply();
    return t;
  }();
  return glow;
}

void DrawFlares(const Camera& cam, const View& v, int mask) {
  struct Quad {
    const Texture* texture;
    float vertices[6 * 9];
  };
  std::vector<Quad> quads;
  const float aspect = cam.aspect();
  for (const LensFlare* f : LensFlare::All()) {
    if (f->brightness <= 0 || !InMask(mask, f->gameObject()->layer)) continue;
    const Vector3 eye = v.view.MultiplyPoint3x4(f->transform()->position());
    const float dist = -eye.z;
    if (dist <= cam.nearClipPlane) continue;
    // Pulled a little towards the camera so the lamp's own housing does not hide it.
    const Vector3 pulled = eye * ((dist - std::min(0.5f, dist * 0.5f)) / dist);
    const Vector4 clip = v.proj * Vector4{pulled.x, pulled.y, pulled.z, 1.0f};
    if (clip.w <= 0) continue;
    const float x = clip.x / clip.w, y = clip.y / clip.w, z = clip.z / clip.w;
    if (std::fabs(x) > 1.5f || std::fabs(y) > 1.5f || z > 1.0f) continue;
    const float scale = f->flare ? f->flare->scale : 1.0f;
    const float hy = std::min(0.25f * f->brightness * scale, 1.0f), hx = hy / aspect;
    Quad q{};
    q.texture = f->flare && f->flare->texture ? f->flare->texture.get() : GlowTexture().get();
    const float corners[6][2] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
    for (int i = 0; i < 6; ++i) {
      float* p = &q.vertices[i * 9];
      p[0] = x + corners[i][0] * hx, p[1] = y + corners[i][1] * hy, p[2] = z;
      p[3] = corners[i][0] * 0.5f + 0.5f, p[4] = corners[i][1] * 0.5f + 0.5f;
      p[5] = f->color.r, p[6] = f->color.g, p[7] = f->color.b, p[8] = f->color.a;
    }
    quads.push_back(q);
  }
  if (quads.empty()) return;
  const gpu::Program* program = gpu::GetProgram(BuiltinShader("Hidden/Flare"));
  if (!program) return;
  std::stable_sort(quads.begin(), quads.end(), [](const Quad& a, const Quad& b) { return a.texture < b.texture; });
  std::vector<float> data;
  for (const auto& q : quads) data.insert(data.end(), q.vertices, q.vertices + 6 * 9);
  glBindVertexArray(g_scratch.flareVao);
  glBindBuffer(GL_ARRAY_BUFFER, g_scratch.flareVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
  gpu::UseProgram(program->id);
  gpu::SetDepth(true, false);
  gpu::SetBlend(BlendMode::Additive);
  gpu::SetCull(gpu::Cull::Off);
  for (std::size_t i = 0; i < quads.size();) {
    std::size_t j = i + 1;
    while (j < quads.size() && quads[j].texture == quads[i].texture) ++j;
    gpu::BindTexture(1, quads[i].texture->GetNativeTexturePtr());
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(i * 6), static_cast<GLsizei>((j - i) * 6));
    gpu::CountDraw();
    i = j;
  }
  glBindVertexArray(0);
}

// The point and spot lights that reach the view, nearest first, at most kMaxPointLights: a fixed
// small loop in the lit shader instead of a pass per light.
struct Lamp {
  Vector3 position;
  float range;
  Bounds box;  // what it can light: its sphere's box, a spot's cone's box
  Wedge wedge;  // a spot's: the side planes of its cone
};

// The two planes through a spot's apex that touch its cone left and right of its axis. None for
// a cone as wide as a half space, nor for one looking straight up or down.
Wedge ConeWedge(Vector3 apex, Vector3 dir, float halfAngle) {
  Wedge w;
  Vector3 side = Vector3::Cross(dir, Vector3::up);
  if (halfAngle >= 85.f * Mathf::Deg2Rad || side.magnitude() < 0.1f) return w;
  side = side.normalized();
  const float c = std::cos(halfAngle), s = std::sin(halfAngle);
  for (int k = 0; k < 2; ++k) {
    const Vector3 n = side * (k ? c : -c) + dir * s;
    w.plane[k] = {n.x, n.y, n.z, -Vector3::Dot(n, apex)};
  }
  w.on = true;
  return w;
}

// The box of a spot's cone: along each axis the apex, and the farthest the cone's cap reaches.
Bounds ConeBounds(Vector3 apex, Vector3 dir, float range, float halfAngle) {
  Vector3 lo, hi;
  for (int axis = 0; axis < 3; ++axis) {
    const float c = axis == 0 ? dir.x : axis == 1 ? dir.y : dir.z;
    const float toPlus = std::acos(std::clamp(c, -1.f, 1.f)), toMinus = Mathf::PI - toPlus;
    const float up = toPlus <= halfAngle ? 1.f : std::cos(toPlus - halfAngle);
    const float down = toMinus <= halfAngle ? 1.f : std::cos(toMinus - halfAngle);
    const float a = axis == 0 ? apex.x : axis == 1 ? apex.y : apex.z;
    const float l = a - range * std::max(down, 0.f), h = a + range * std::max(up, 0.f);
    (axis == 0 ? lo.x : axis == 1 ? lo.y : lo.z) = l;
    (axis == 0 ? hi.x : axis == 1 ? hi.y : hi.z) = h;
  }
  Bounds b;
  b.SetMinMax(lo, hi);
  return b;
}

// A light as the shader gets it; lamps side by side that look the same way (a car's pair of
// reverse lamps) become one of their summed colour between them, which lights the street alike
// from a few metres on and costs the shader's loop half as much.
struct PickedLight {
  LightType type;
  Vector3 position, direction;
  Color color;  // times intensity
  float range, spotAngle, weight;
};

bool Merges(const PickedLight& a, const Light& l, Vector3 p, Vector3 d) {
  return a.type == l.type && Vector3::Distance(a.position, p) < 0.25f * l.range &&
         std::fabs(a.range - l.range) < 0.05f * l.range && std::fabs(a.spotAngle - l.spotAngle) < 2.0f &&
         (l.type != LightType::Spot || Vector3::Dot(a.direction, d) > 0.995f);
}

int PickPointLights(const View& v, gpu::FrameUniforms& u, std::vector<Lamp>& lamps) {
  const Frustum frustum = FrustumOf(v.viewProj);
  std::vector<PickedLight> picked;
  for (const Light* l : Light::All()) {
    if (l->type == LightType::Directional || l->cullingMask == 0 || l->intensity <= 0 || l->range <= 0) continue;
    const Vector3 p = l->transform()->position(), d = l->transform()->forward();
    if (!Visible(frustum, Bounds(p, Vector3::one * (2 * l->range)))) continue;
    const Color c = l->color * l->intensity;
    auto same = std::find_if(picked.begin(), picked.end(), [&](const PickedLight& a) { return Merges(a, *l, p, d); });
    if (same == picked.end()) {
      picked.push_back({l->type, p, d, c, l->range, l->spotAngle, l->intensity});
      continue;
    }
    const float w = same->weight + l->intensity;
    same->position = (same->position * same->weight + p * l->intensity) / w;
    same->color = same->color + c;
    same->weight = w;
  }
  std::sort(picked.begin(), picked.end(), [&](const PickedLight& a, const PickedLight& b) {
    return Vector3::Distance(a.position, v.position) - a.range < Vector3::Distance(b.position, v.position) - b.range;
  });
  const int count = std::min(static_cast<int>(picked.size()), kMaxPointLights);
  for (int i = 0; i < count; ++i) {
    const PickedLight& l = picked[i];
    const Vector3 p = l.position, d = l.direction;
    Lamp lamp{p, l.range, Bounds(p, Vector3::one * (2 * l.range)), {}};
    u.pointPos[i][0] = p.x, u.pointPos[i][1] = p.y, u.pointPos[i][2] = p.z;
    u.pointPos[i][3] = 1.0f / (l.range * l.range);
    u.pointColor[i][0] = l.color.r, u.pointColor[i][1] = l.color.g, u.pointColor[i][2] = l.color.b;
    u.pointDir[i][0] = d.x, u.pointDir[i][1] = d.y, u.pointDir[i][2] = d.z;
    if (l.type == LightType::Spot) {
      const float angle = Mathf::Deg2Rad * std::clamp(l.spotAngle, 1.0f, 179.0f);
      const float outer = std::cos(angle * 0.5f), inner = std::cos(angle * 0.4f);
      u.pointColor[i][3] = outer;
      u.pointDir[i][3] = 1.0f / std::max(inner - outer, 1e-4f);
      lamp.box = ConeBounds(p, d, l.range, angle * 0.5f);
      lamp.wedge = ConeWedge(p, d, angle * 0.5f);
    } else {
      u.pointColor[i][3] = -2.0f, u.pointDir[i][3] = 1.0f;
    }
    lamps.push_back(lamp);
  }
  return count;
}

// Marks the lit objects that some lamp reaches with the lamps' variant, with the part of their box
// it reaches: the rest of the screen pays nothing for the lamps.
void ReachLamps(const std::vector<Lamp>& lamps, std::vector<DrawItem>& items) {
  const unsigned variant = PointLightVariant(static_cast<int>(lamps.size()));
  for (DrawItem& d : items) {
    if (!(d.shader->keywords & kPointLights)) continue;
    const Vector3 lo = d.bounds.min(), hi = d.bounds.max();
    Vector3 litLo = Vector3::one * Mathf::Infinity, litHi = Vector3::one * -Mathf::Infinity;
    // The first spot that reaches the item gives the wedge; all the other lamps' reach is held in it.
    std::vector<Bounds> reached;
    d.wedge = {};
    for (const Lamp& l : lamps) {
      const Vector3 c{std::clamp(l.position.x, lo.x, hi.x), std::clamp(l.position.y, lo.y, hi.y),
                      std::clamp(l.position.z, lo.z, hi.z)};
      if ((c - l.position).sqrMagnitude() >= l.range * l.range) continue;
      const Vector3 a = Vector3::Max(lo, l.box.min()), b = Vector3::Min(hi, l.box.max());
      if (a.x > b.x || a.y > b.y || a.z > b.z) continue;
      litLo = Vector3::Min(litLo, a), litHi = Vector3::Max(litHi, b);
      Bounds part;
      part.SetMinMax(a, b);
      if (!d.wedge.on && l.wedge.on) {
        d.wedge = l.wedge;
        continue;
      }
      reached.push_back(part);
    }
    if (litLo.x > litHi.x) continue;
    for (const Bounds& b : reached) d.wedge.Hold(b);
    d.variant |= variant;
    d.lit.SetMinMax(litLo, litHi);
  }
}

void Copy4(float* out, const Color& c, float scale = 1.0f) {
  out[0] = c.r * scale, out[1] = c.g * scale, out[2] = c.b * scale, out[3] = c.a;
}

}  // namespace

namespace pipeline {

// The screen rectangles in which a static receiver takes the frame's shadow map: round each shade
// that reaches it, the box of the receiver's points (between its lowest and highest, and below the
// highest caster) whose rays towards the sun meet the ground in the shade, each point as the
// shader looks it up (pushed off its surface) and the shade widened by the filter's reach, merged where one
// rectangle costs fewer pixels than two (a receiver under two rectangles is drawn once more), at
// most kMaxShadowRects.
constexpr std::size_t kMaxShadowRects = 4;
constexpr long kShadowRectSlack = 16 * 1024;  // pixels a merge may add: what a draw more costs, about
constexpr float kShadeFilterReach = 0.25f;    // metres: two texels of the soft map, which one filtered sample spans

struct ScreenBox {
  int x0, y0, x1, y1;
  long Area() const { return static_cast<long>(x1 - x0) * (y1 - y0); }
  ScreenBox United(const ScreenBox& o) const {
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  bool operator==(const ScreenBox&) const = default;
};

std::vector<ScreenBox> ShadowRectsOf(const FrameShadows& frame, const Bounds& receiver, Vector2 slope,
                                     const Matrix4x4& viewProj, int vw, int vh) {
  const float reach = 2 * frame.offset + kShadeFilterReach;  // the push is at most twice the offset
  const float low = receiver.min().y - reach, high = std::min(frame.high, receiver.max().y + reach);
  const Vector4 ground = GroundRect(receiver, slope);
  const auto pixel = [](float f, int size) { return static_cast<int>(std::clamp(f, 0.f, static_cast<float>(size))); };
  std::vector<ScreenBox> boxes;
  if (low > high) return boxes;
  for (const Vector4& tight : frame.shades) {
    if (!Overlap(ground, tight)) continue;
    const Vector4 shade{tight.x - reach, tight.y - reach, tight.z + reach, tight.w + reach};
    float x0 = Mathf::Infinity, y0 = Mathf::Infinity, x1 = -Mathf::Infinity, y1 = -Mathf::Infinity;
    for (float gx : {shade.x, shade.z})
      for (float gz : {shade.y, shade.w})
        for (float h : {low, high}) {
          const Vector4 c = viewProj * Vector4{gx + slope.x * h, h, gz + slope.y * h, 1};
          if (c.w <= 1e-3f) {  // behind the camera: anywhere on screen
            x0 = y0 = -Mathf::Infinity, x1 = y1 = Mathf::Infinity;
            continue;
          }
          const float sx = (c.x / c.w * 0.5f + 0.5f) * vw, sy = (c.y / c.w * 0.5f + 0.5f) * vh;
          x0 = std::min(x0, sx), x1 = std::max(x1, sx), y0 = std::min(y0, sy), y1 = std::max(y1, sy);
        }
    const ScreenBox b{pixel(std::floor(x0) - 2, vw), pixel(std::floor(y0) - 2, vh), pixel(std::ceil(x1) + 2, vw),
                      pixel(std::ceil(y1) + 2, vh)};
    if (b.x1 > b.x0 && b.y1 > b.y0) boxes.push_back(b);
  }
  // Merge the cheapest pair while it adds little or while there are too many.
  for (;;) {
    long best = 0;
    std::size_t a = 0, b = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const long added = boxes[i].United(boxes[j]).Area() - boxes[i].Area() - boxes[j].Area();
        if (b == 0 || added < best) best = added, a = i, b = j;
      }
    if (b == 0 || (best > kShadowRectSlack && boxes.size() <= kMaxShadowRects)) break;
    boxes[a] = boxes[a].United(boxes[b]);
    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(b));
  }
  return boxes;
}

void RenderCamera(Camera& cam) { RenderCamera(cam, gpu::ScreenTarget()); }

void RenderCamera(Camera& cam, const gpu::Target& screen) {
  if (!gpu::Ready()) return;
  const gpu::Target target = cam.targetTexture ? gpu::TargetOf(cam.targetTexture.get()) : screen;
  if (!target.fbo) return;
  EnsureScratch();
  Rect pr = cam.pixelRect();
  // The camera's rectangle is in screen pixels; a smaller scene frame takes the same share of it.
  const gpu::Target full = gpu::ScreenTarget();
  if (!cam.targetTexture && target.fbo != full.fbo && full.width > 0 && full.height > 0) {
    const float sx = static_cast<float>(target.width) / full.width, sy = static_cast<float>(target.height) / full.height;
    pr = Rect{pr.x * sx, pr.y * sy, pr.width * sx, pr.height * sy};
  }
  const int vx = Mathf::RoundToInt(pr.x), vy = Mathf::RoundToInt(pr.y);
  const int vw = Mathf::RoundToInt(pr.width), vh = Mathf::RoundToInt(pr.height);
  if (vw <= 0 || vh <= 0) return;
  const Viewport viewport{vx, vy, vw, vh};

  View v;
  v.view = cam.worldToCameraMatrix();
  v.proj = cam.projectionMatrix();
  v.viewProj = v.proj * v.view;
  v.position = cam.transform()->position();
  v.orthographic = cam.orthographic;
  v.drawDistance = v.orthographic ? 0 : FogEnd();

  // Kept from camera to camera and frame to frame, so the frame allocates nothing for them.
  static std::vector<DrawItem> opaque, transparent;
  opaque.clear();
  transparent.clear();
  // Nearer occluders hide the most; far ones would cost more than they save.
  occlusion::Buffer occluders;
  if (!v.orthographic)
    occluders.Build(v.view, v.proj, cam.nearClipPlane, cam.cullingMask,
                    std::min(kOccluderRange, v.drawDistance > 0 ? v.drawDistance : cam.farClipPlane));
  const std::vector<Placed>& placed = GatherPlaced();
  Collect(placed, v, cam.cullingMask, occluders, opaque, transparent);
  const bool anyReceiver = std::any_of(opaque.begin(), opaque.end(), [](const DrawItem& d) { return d.variant & kShadows; });

  const Light* sun = Sun();
  const Vector3 toLight = sun ? -(sun->transform()->rotation() * Vector3::forward) : Vector3::up;
  const Vector2 slope{toLight.x / std::max(toLight.y, kMinSunHeight), toLight.z / std::max(toLight.y, kMinSunHeight)};
  // What the sun cannot light is drawn without it: no shadow map is looked up there either.
  if (sun)
    for (auto* list : {&opaque, &transparent})
      for (DrawItem& d : *list)
        if ((d.shader->keywords & kNoSun) && TurnedFrom(d, toLight))
          d.variant = (d.variant | kNoSun) & ~(kShadows | kSpecular);
  EnsureShadowResources();
  FrameShadows frame;
  bool baked = false;
  if (sun && anyReceiver && sun->shadows != LightShadows::None && sun->shadowStrength > 0 && toLight.y >= kMinSunHeight) {
    gpu::PassTimer timer(Graphics::Pass::Shadow);
    BakeIfChanged(placed, slope, sun->transform()->rotation());
    baked = g_shadow.bakedKey && (static_cast<unsigned>(cam.cullingMask) & g_shadow.bakedMask) == g_shadow.bakedMask;
    frame = RenderFrameShadows(placed, cam, slope, baked, sun->shadows == LightShadows::Soft, cam.cullingMask);
  }
  // Receivers take the baked map, and the frame's map only where its casters' shadows can reach
  // them. A static receiver (the street, a block) takes it only inside the screen rectangles round
  // the moving casters' shadows, so the rest of it pays nothing for them.
  static std::vector<char> overlaid;
  overlaid.assign(opaque.size(), 0);
  auto shaded = [&](const DrawItem& d) {
    const Vector4 r = GroundRect(d.bounds, slope);
    return std::any_of(frame.shades.begin(), frame.shades.end(), [&](const Vector4& s) { return Overlap(r, s); });
  };
  for (auto* list : {&opaque, &transparent})
    for (std::size_t i = 0; i < list->size(); ++i) {
      DrawItem& d = (*list)[i];
      if (!(d.variant & kShadows)) continue;
      unsigned variant = (d.variant & ~kShadows) | (baked ? kBakedShadows : 0);
      if (frame.enabled && shaded(d)) {
        if (list == &opaque && d.isStatic)
          overlaid[i] = 1;
        else
          variant |= kShadows;
      }
      d.variant = variant & d.shader->keywords;
    }
  gpu::FrameUniforms u{};
  std::vector<Lamp> lamps;
  if (PickPointLights(v, u, lamps) > 0)
    for (auto* list : {&opaque, &transparent}) ReachLamps(lamps, *list);
  // Each static receiver's rectangles, the same ones shared.
  std::vector<Viewport> scissors;
  std::vector<ScreenBox> boxes;
  for (std::size_t i = 0; i < opaque.size(); ++i) {
    if (!overlaid[i]) continue;
    unsigned bits = 0;
    for (const ScreenBox& b : ShadowRectsOf(frame, opaque[i].bounds, slope, v.viewProj, vw, vh)) {
      auto it = std::find(boxes.begin(), boxes.end(), b);
      if (it == boxes.end() && boxes.size() == 32) {  // bits run out: the last one grows
        boxes.back() = boxes.back().United(b);
        it = boxes.end() - 1;
      }
      if (it == boxes.end()) it = boxes.insert(boxes.end(), b);
      bits |= 1u << (it - boxes.begin());
    }
    if (!bits) continue;
    opaque[i].variant = (opaque[i].variant | kShadows) & opaque[i].shader->keywords;
    opaque[i].scissors = bits;
  }
  for (const ScreenBox& b : boxes) scissors.push_back({vx + b.x0, vy + b.y0, b.x1 - b.x0, b.y1 - b.y0});
  Sort(opaque, transparent);
  OrderBatches(opaque);

  std::copy(v.viewProj.m, v.viewProj.m + 16, u.viewProj);
  const float* frameST = &frame.st.x;
  std::copy(frameST, frameST + 4, u.shadowST);
  const float* bakedST = &g_shadow.bakedST.x;
  std::copy(bakedST, bakedST + 4, u.bakedShadowST);
  u.shadowGround[0] = slope.x, u.shadowGround[1] = slope.y;
  u.shadowGround[2] = g_shadow.bakedTexel * 0.5f;
  u.shadowDepth[0] = frame.depth.x, u.shadowDepth[1] = frame.depth.y;
  u.shadowDepth[2] = g_shadow.bakedDepth.x, u.shadowDepth[3] = g_shadow.bakedDepth.y;
  u.cameraPos[0] = v.position.x, u.cameraPos[1] = v.position.y, u.cameraPos[2] = v.position.z;
  u.cameraPos[3] = v.orthographic ? 1.0f : 0.0f;
  if (sun) {
    u.lightDir[0] = toLight.x, u.lightDir[1] = toLight.y, u.lightDir[2] = toLight.z;
    // Read only by the variants that take a shadow map, drawn only while theirs is in use.
    u.lightDir[3] = Mathf::Clamp01(sun->shadowStrength);
    Copy4(u.lightColor, sun->color, sun->intensity);
  }
  Copy4(u.ambientSky, RenderSettings::ambientSkyColor, RenderSettings::ambientIntensity);
  Copy4(u.ambientEquator, RenderSettings::ambientEquatorColor, RenderSettings::ambientIntensity);
  Copy4(u.ambientGround, RenderSettings::ambientGroundColor, RenderSettings::ambientIntensity);
  Copy4(u.skyTop, RenderSettings::skyColor);
  Copy4(u.skyHorizon, RenderSettings::horizonColor);
  Copy4(u.skyBottom, RenderSettings::groundColor);
  Copy4(u.fog, RenderSettings::fogColor);
  u.fog[3] = RenderSettings::fog ? RenderSettings::fogDensity : 0.0f;
  const float shadowFar = std::min(cam.farClipPlane, RenderSettings::shadowDistance);
  u.shadowParams[1] = frame.offset;
  u.shadowParams[2] = shadowFar * 0.8f;
  u.shadowParams[3] = shadowFar;
  if (RenderSettings::contactShadeHeight > 0) {
    u.contactParams[0] = 1.0f / RenderSettings::contactShadeHeight;
    u.contactParams[1] = RenderSettings::contactShadeStrength;
  }
  gpu::UploadFrameUniforms(u);

  ClearFrameIfFirst(target.fbo);
  gpu::BindFramebuffer(target.fbo);
  glViewport(vx, vy, vw, vh);
  gpu::SetScissor(true, vx, vy, vw, vh);
  gpu::SetDepth(true, true);
  switch (cam.clearFlags) {
    case CameraClearFlags::SolidColor:
      glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, cam.backgroundColor.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Skybox:  // the sky is drawn behind the opaque objects, below
      glClearColor(RenderSettings::horizonColor.r, RenderSettings::horizonColor.g, RenderSettings::horizonColor.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
    case CameraClearFlags::Nothing: break;
  }
  if (!cam.targetTexture) HideUnderOpaqueUI(target, target.fbo != gpu::ScreenTarget().fbo, viewport);
  gpu::BindTexture(gpu::kShadowUnit, frame.enabled ? g_shadow.frame.texture : g_shadow.dummy);
  gpu::BindTexture(gpu::kBakedShadowUnit, baked ? g_shadow.baked.texture : g_shadow.dummy);
  {
    gpu::PassTimer timer(Graphics::Pass::Opaque);
    DrawItems(opaque, false, Graphics::Pass::Opaque, v, viewport, scissors);
    if (cam.clearFlags == CameraClearFlags::Skybox) DrawSky(v);
  }
  {
    gpu::PassTimer timer(Graphics::Pass::Transparent);
    DrawFlares(cam, v, cam.cullingMask);
    DrawItems(transparent, true, Graphics::Pass::Transparent, v, viewport);
  }
  gpu::SetScissor(false);
}

// Stretches the smaller scene frame over the screen: one bilinear full-screen triangle (on
// llvmpipe as cheap as a framebuffer blit with two threads and cheaper with many).
void Upscale(const gpu::Target& screen) {
  gpu::BindFramebuffer(screen.fbo);
  glViewport(0, 0, screen.width, screen.height);
  gpu::SetScissor(false);
  const gpu::Program* program = gpu::GetProgram(BuiltinShader("Hidden/Blit"));
  if (!program) return;
  gpu::UseProgram(program->id);
  gpu::SetDepth(false, false);
  gpu::SetBlend(BlendMode::Off);
  gpu::SetCull(gpu::Cull::Off);
  gpu::BindTexture(1, gpu::SceneTexture());
  glBindVertexArray(g_scratch.emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  gpu::CountDraw();
}

void RenderFrame() {
  gpu::ResetCounters();
  if (!gpu::Ready()) return;
  const gpu::Target screen = gpu::ScreenTarget(), scene = gpu::SceneTarget();
  // A frame starts black, whatever the cameras leave uncovered.
  g_unclearedFrame = scene.fbo;
  std::vector<Camera*> cameras = Camera::allCameras();
  // Cameras that feed textures draw before the ones that draw the screen.
  std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) {
    const bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
    if (ta != tb) return ta;
    return a->depth < b->depth;
  });
  for (Camera* c : cameras) RenderCamera(*c, scene);
  UIBatch::SetOpaqueAreas({});  // they were this frame's
  ClearFrameIfFirst(scene.fbo);
  if (scene.fbo != screen.fbo) {
    EnsureScratch();
    gpu::PassTimer timer(Graphics::Pass::UI);  // compositing, as the UI is
    Upscale(screen);
  }
}

}  // namespace pipeline

int Graphics::shadowBakes() { return g_bakes; }
double Graphics::lastBakeMilliseconds() { return g_bakeMs; }
