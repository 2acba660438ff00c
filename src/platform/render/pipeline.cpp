// Drawing a camera: culling by layer and frustum, instanced batches in state order, the shadow
// map of the directional light, the sky, lens flares and transparent objects far to near.
#include <algorithm>
#include <array>
#include <cstddef>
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

void FillInstance(const DrawItem& item, InstanceData& out) {
  std::copy(item.model.m, item.model.m + 16, out.model);
  // The cofactor matrix is the inverse transpose up to scale; the shader normalises.
  const Matrix4x4& m = item.model;
  const Vector3 c0{m.m[0], m.m[1], m.m[2]}, c1{m.m[4], m.m[5], m.m[6]}, c2{m.m[8], m.m[9], m.m[10]};
  const float sign = item.mirrored ? -1.0f : 1.0f;
  const Vector3 n[3] = {Vector3::Cross(c1, c2) * sign, Vector3::Cross(c2, c0) * sign, Vector3::Cross(c0, c1) * sign};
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
  std::vector<InstanceData> data(items.size());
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

void ReportOnce(const std::string& message) {
  static std::set<std::string> reported;
  if (reported.insert(message).second) Log::Error(message);
}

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

// The visible objects of a view, split into opaque and transparent.
void Collect(const View& v, int mask, std::vector<DrawItem>& opaque, std::vector<DrawItem>& transparent) {
  static const int mainTex = Shader::PropertyToID("_MainTex"), decalTex = Shader::PropertyToID("_DecalTex");
  const Frustum frustum = FrustumOf(v.viewProj);
  for (MeshRenderer* r : MeshRenderer::All()) {
    if (!InMask(mask, r->gameObject()->layer)) continue;
    const Mesh* mesh = MeshOf(r);
    if (!mesh) continue;
    const Matrix4x4 model = r->transform()->localToWorldMatrix();
    const Bounds world = mesh->bounds().Transformed(model);
    if (!Visible(frustum, world)) continue;
    float limit = v.drawDistance;
    if (r->cullDistance > 0 && (limit <= 0 || r->cullDistance < limit)) limit = r->cullDistance;
    if (limit > 0 && world.SqrDistance(v.position) > limit * limit) continue;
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
      const DrawItem item{mesh, i, m, def, model, depth, m->BatchHash(), m->renderQueue, mirrored,
                          variant & def->keywords, world, {}};
      (m->transparent() ? transparent : opaque).push_back(item);
    }
  }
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
  return a.shader == b.shader && a.mesh == b.mesh && a.submesh == b.submesh && a.mirrored == b.mirrored &&
         a.queue == b.queue && a.variant == b.variant && a.material->doubleSided == b.material->doubleSided &&
         (a.material == b.material || (a.hash == b.hash && a.material->BatchSignature() == b.material->BatchSignature()));
}

// Batches drawn nearest first, so what they cover is rejected by depth before shading.
void OrderBatches(std::vector<DrawItem>& items) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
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
  std::vector<DrawItem> ordered;
  ordered.reserve(items.size());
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
               Graphics::Pass pass, const Bounds* clip = nullptr) {
  const gpu::Program* program = gpu::GetProgram(*first.shader, clip ? variant | kLampClip : variant);
  if (!program || !first.mesh->Bind()) return;
  gpu::UseProgram(program->id);
  gpu::ApplyMaterial(*program, first.material);
  if (clip) {
    const Vector3 lo = clip->min(), hi = clip->max();
    glUniform4f(program->Location("_LampBoxMin"), lo.x, lo.y, lo.z, 0);
    glUniform4f(program->Location("_LampBoxMax"), hi.x, hi.y, hi.z, 0);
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

bool Inside(const Bounds& inner, const Bounds& outer) {
  const Vector3 a = inner.min(), b = inner.max(), c = outer.min(), d = outer.max();
  return a.x >= c.x && a.y >= c.y && a.z >= c.z && b.x <= d.x && b.y <= d.y && b.z <= d.z;
}

// An opaque batch that the lamps reach only in part (the city's big meshes around a car) takes
// the lamps' loop only there: drawn with it inside the box the lamps reach first (clip distances;
// on GLSL ES, which lacks them, the screen rectangle of that box), then without it where the
// depth test leaves room. The second draw is pushed back a little, so what the first one drew
// keeps winning whatever the clipping did to its depths.
void DrawLampSplit(const std::vector<DrawItem>& items, std::size_t i, std::size_t j, Graphics::Pass pass,
                   const View& v, const Viewport& vp) {
  const unsigned variant = items[i].variant, dark = variant & ~(kPointLights | kPointLightCount);
  ScreenRect lit, whole;
  Bounds box = items[i].lit;
  bool inside = true;
  for (std::size_t k = i; k < j; ++k) {
    lit.Add(RectOf(v.viewProj, items[k].lit));
    whole.Add(RectOf(v.viewProj, items[k].bounds));
    box.SetMinMax(Vector3::Min(box.min(), items[k].lit.min()), Vector3::Max(box.max(), items[k].lit.max()));
    inside = inside && Inside(items[k].bounds, items[k].lit);
  }
  const bool clip = !gpu::IsES();
  // Splitting costs a second pass of the geometry: not for what the lamps reach whole, nor, with
  // a rectangle only, when it covers most of the batch.
  if (inside || (!clip && lit.Area() > 0.75f * whole.Area())) {
    DrawBatch(items[i], variant, i, j - i, false, pass);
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
      gpu::SetScissor(true, cx0, cy0, cx1 - cx0, cy1 - cy0);
      if (clip)
        for (GLenum c = 0; c < 6; ++c) glEnable(GL_CLIP_DISTANCE0 + c);
      DrawBatch(items[i], variant, i, j - i, false, pass, clip ? &box : nullptr);
      if (clip)
        for (GLenum c = 0; c < 6; ++c) glDisable(GL_CLIP_DISTANCE0 + c);
      gpu::SetScissor(true, vp.x, vp.y, vp.width, vp.height);
    }
  }
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.0f, 2.0f);
  DrawBatch(items[i], dark, i, j - i, false, pass);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void DrawItems(const std::vector<DrawItem>& items, bool blend, Graphics::Pass pass, const View& v, const Viewport& vp) {
  if (items.empty()) return;
  UploadInstances(items);
  gpu::SetDepth(true, !blend);
  for (std::size_t i = 0; i < items.size();) {
    std::size_t j = i + 1;
    while (j < items.size() && SameBatch(items[i], items[j])) ++j;
    if (!blend && (items[i].variant & kPointLights))
      DrawLampSplit(items, i, j, pass, v, vp);
    else
      DrawBatch(items[i], items[i].variant, i, j - i, blend, pass);
    i = j;
  }
  glBindVertexArray(0);
}

// ---- shadows ---------------------------------------------------------------------------------------

struct ShadowMap {
  GLuint fbo = 0, texture = 0, dummy = 0;
  int resolution = 0;
  unsigned generation = 0;
};
ShadowMap g_shadow;

GLuint MakeDepthTexture(int size) {
  GLuint t = 0;
  glGenTextures(1, &t);
  gpu::BindTexture(gpu::kScratchUnit, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  return t;
}

void EnsureShadowResources(int resolution) {
  if (g_shadow.generation != gpu::Generation()) g_shadow = ShadowMap{0, 0, 0, 0, gpu::Generation()};
  if (!g_shadow.dummy) {
    g_shadow.dummy = MakeDepthTexture(1);
    const GLuint one = 0xffffffffu;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &one);
  }
  if (resolution <= 0 || g_shadow.resolution == resolution) return;
  if (g_shadow.texture) {
    gpu::ForgetTexture(g_shadow.texture);
    glDeleteTextures(1, &g_shadow.texture);
  }
  if (!g_shadow.fbo) glGenFramebuffers(1, &g_shadow.fbo);
  g_shadow.texture = MakeDepthTexture(resolution);
  g_shadow.resolution = resolution;
  gpu::BindFramebuffer(g_shadow.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g_shadow.texture, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
}

const Light* Sun() {
  const Light* best = nullptr;
  for (const Light* l : Light::All())
    if (l->type == LightType::Directional && l->cullingMask != 0 && l->intensity > 0 &&
        (!best || l->intensity > best->intensity))
      best = l;
  return best;
}

struct ShadowSetup {
  Matrix4x4 lightViewProj;
  float worldTexel = 0;
  bool enabled = false;
};

// Fits the light's ortho box around the slice of the view that gets shadows, snapped to texels so
// shadows do not swim as the camera moves.
ShadowSetup PlanShadows(const Camera& cam, const Light& sun) {
  ShadowSetup s;
  const float nearZ = cam.nearClipPlane;
  const float farZ = std::min(cam.farClipPlane, RenderSettings::shadowDistance);
  if (farZ <= nearZ) return s;
  Vector3 corners[8];
  int k = 0;
  for (float z : {nearZ, farZ})
    for (float x : {0.f, 1.f})
      for (float y : {0.f, 1.f}) corners[k++] = cam.ViewportToWorldPoint({x, y, z});
  Vector3 center = Vector3::zero;
  for (const auto& c : corners) center += c / 8.0f;
  float radius = 0;
  for (const auto& c : corners) radius = std::max(radius, Vector3::Distance(c, center));
  radius = std::ceil(radius);
  const int res = std::max(RenderSettings::shadowResolution, 16);
  const float texel = 2 * radius / res;
  const Quaternion rot = sun.transform()->rotation();
  const Vector3 right = rot * Vector3::right, up = rot * Vector3::up, forward = rot * Vector3::forward;
  const float cx = Vector3::Dot(center, right), cy = Vector3::Dot(center, up);
  center += right * (std::floor(cx / texel) * texel - cx) + up * (std::floor(cy / texel) * texel - cy);
  // Casters up to this far towards the light still land in the map.
  const float reach = radius + 150.0f;
  const Vector3 eye = center - forward * reach;
  const Matrix4x4 view = Matrix4x4::Scale({1, 1, -1}) * Matrix4x4::TRS(eye, rot, Vector3::one).inverse();
  s.lightViewProj = Matrix4x4::Ortho(-radius, radius, -radius, radius, 0.0f, reach + radius) * view;
  s.worldTexel = texel;
  s.enabled = true;
  return s;
}

void RenderShadowMap(const ShadowSetup& s, int mask, const View& v) {
  const Frustum frustum = FrustumOf(s.lightViewProj);
  std::vector<DrawItem> casters;
  for (MeshRenderer* r : MeshRenderer::All()) {
    if (!r->castShadows || !InMask(mask, r->gameObject()->layer)) continue;
    const Mesh* mesh = MeshOf(r);
    if (!mesh) continue;
    bool opaque = false;
    for (const auto& m : r->sharedMaterials()) opaque = opaque || (m && !m->transparent());
    if (!opaque) continue;
    const Matrix4x4 model = r->transform()->localToWorldMatrix();
    const Bounds world = mesh->bounds().Transformed(model);
    if (!Visible(frustum, world)) continue;
    // What the camera does not draw casts no shadow.
    if (r->cullDistance > 0 && world.SqrDistance(v.position) > r->cullDistance * r->cullDistance) continue;
    const float depth = s.lightViewProj.MultiplyPoint(world.center).z;
    casters.push_back({mesh, 0, nullptr, &BuiltinShader("Hidden/Depth"), model, depth, 0, 0, Determinant3(model) < 0, 0, world, {}});
  }
  const int res = g_shadow.resolution;
  gpu::BindFramebuffer(g_shadow.fbo);
  glViewport(0, 0, res, res);
  gpu::SetScissor(false);
  gpu::SetDepth(true, true);
  glClear(GL_DEPTH_BUFFER_BIT);
  const gpu::Program* program = gpu::GetProgram(BuiltinShader("Hidden/Depth"));
  if (!program || casters.empty()) return;
  // Nearest to the light first, so the depth test rejects what lies behind.
  std::sort(casters.begin(), casters.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
    return a.depth < b.depth;
  });
  UploadInstances(casters);
  gpu::UseProgram(program->id);
  glUniformMatrix4fv(program->Location("_LightViewProj"), 1, GL_FALSE, s.lightViewProj.m);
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
}

// ---- sky and flares --------------------------------------------------------------------------------

struct Scratch {
  GLuint emptyVao = 0, flareVao = 0, flareVbo = 0;
  unsigned generation = 0;
};
Scratch g_scratch;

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
};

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
    Lamp lamp{p, l.range, Bounds(p, Vector3::one * (2 * l.range))};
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
    for (const Lamp& l : lamps) {
      const Vector3 c{std::clamp(l.position.x, lo.x, hi.x), std::clamp(l.position.y, lo.y, hi.y),
                      std::clamp(l.position.z, lo.z, hi.z)};
      if ((c - l.position).sqrMagnitude() >= l.range * l.range) continue;
      const Vector3 a = Vector3::Max(lo, l.box.min()), b = Vector3::Min(hi, l.box.max());
      if (a.x > b.x || a.y > b.y || a.z > b.z) continue;
      litLo = Vector3::Min(litLo, a), litHi = Vector3::Max(litHi, b);
    }
    if (litLo.x > litHi.x) continue;
    d.variant |= variant;
    d.lit.SetMinMax(litLo, litHi);
  }
}

void Copy4(float* out, const Color& c, float scale = 1.0f) {
  out[0] = c.r * scale, out[1] = c.g * scale, out[2] = c.b * scale, out[3] = c.a;
}

}  // namespace

namespace pipeline {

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

  std::vector<DrawItem> opaque, transparent;
  Collect(v, cam.cullingMask, opaque, transparent);
  const bool anyReceiver = std::any_of(opaque.begin(), opaque.end(), [](const DrawItem& d) { return d.variant & kShadows; });

  const Light* sun = Sun();
  ShadowSetup shadows;
  if (sun && anyReceiver && sun->shadows != LightShadows::None && sun->shadowStrength > 0) {
    shadows = PlanShadows(cam, *sun);
    if (shadows.enabled) {
      EnsureShadowResources(std::max(RenderSettings::shadowResolution, 16));
      gpu::PassTimer timer(Graphics::Pass::Shadow);
      RenderShadowMap(shadows, cam.cullingMask, v);
    }
  } else {
    EnsureShadowResources(0);
  }
  // Receivers sample the map only when there is one; soft shadows take four samples.
  const unsigned soft = shadows.enabled && sun->shadows == LightShadows::Soft ? kSoftShadows : 0;
  for (auto* list : {&opaque, &transparent})
    for (DrawItem& d : *list)
      d.variant = shadows.enabled && (d.variant & kShadows) ? (d.variant | soft) & d.shader->keywords : d.variant & ~kShadows;
  gpu::FrameUniforms u{};
  std::vector<Lamp> lamps;
  if (PickPointLights(v, u, lamps) > 0)
    for (auto* list : {&opaque, &transparent}) ReachLamps(lamps, *list);
  Sort(opaque, transparent);
  OrderBatches(opaque);

  std::copy(v.viewProj.m, v.viewProj.m + 16, u.viewProj);
  const Matrix4x4 bias = Matrix4x4::Translate({0.5f, 0.5f, 0.5f}) * Matrix4x4::Scale({0.5f, 0.5f, 0.5f});
  const Matrix4x4 shadowMatrix = bias * shadows.lightViewProj;
  std::copy(shadowMatrix.m, shadowMatrix.m + 16, u.shadowMatrix);
  u.cameraPos[0] = v.position.x, u.cameraPos[1] = v.position.y, u.cameraPos[2] = v.position.z;
  u.cameraPos[3] = v.orthographic ? 1.0f : 0.0f;
  if (sun) {
    const Vector3 toLight = -(sun->transform()->rotation() * Vector3::forward);
    u.lightDir[0] = toLight.x, u.lightDir[1] = toLight.y, u.lightDir[2] = toLight.z;
    u.lightDir[3] = shadows.enabled ? Mathf::Clamp01(sun->shadowStrength) : 0.0f;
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
  u.shadowParams[0] = 1.0f / std::max(g_shadow.resolution, 1);
  u.shadowParams[1] = shadows.worldTexel;
  u.shadowParams[2] = shadowFar * 0.8f;
  u.shadowParams[3] = shadowFar;
  if (RenderSettings::contactShadeHeight > 0) {
    u.contactParams[0] = 1.0f / RenderSettings::contactShadeHeight;
    u.contactParams[1] = RenderSettings::contactShadeStrength;
  }
  gpu::UploadFrameUniforms(u);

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
  gpu::BindTexture(gpu::kShadowUnit, shadows.enabled ? g_shadow.texture : g_shadow.dummy);
  {
    gpu::PassTimer timer(Graphics::Pass::Opaque);
    DrawItems(opaque, false, Graphics::Pass::Opaque, v, viewport);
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
  gpu::BindFramebuffer(scene.fbo);
  gpu::SetScissor(false);
  gpu::SetDepth(true, true);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  std::vector<Camera*> cameras = Camera::allCameras();
  // Cameras that feed textures draw before the ones that draw the screen.
  std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) {
    const bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
    if (ta != tb) return ta;
    return a->depth < b->depth;
  });
  for (Camera* c : cameras) RenderCamera(*c, scene);
  if (scene.fbo != screen.fbo) {
    EnsureScratch();
    gpu::PassTimer timer(Graphics::Pass::UI);  // compositing, as the UI is
    Upscale(screen);
  }
}

}  // namespace pipeline
