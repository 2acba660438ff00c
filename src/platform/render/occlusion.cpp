// What the occluders (solid boxes: the city's buildings) hide from a perspective camera, on a
// coarse grid over the screen. Each cell keeps the farthest depth at which an occluder covers it
// whole, so a box whose every cell is covered nearer than the box's nearest point cannot show a
// pixel: the test only ever leaves out what the depth test would have rejected.
#include <algorithm>
#include <cmath>

#include "platform/render/gpu.h"

const std::vector<Occluder*>& Occluder::All() { return occlusion::Registry(); }
void Occluder::OnEnable() { occlusion::Registry().push_back(this); }
void Occluder::OnDisable() { std::erase(occlusion::Registry(), this); }

namespace occlusion {

std::vector<Occluder*>& Registry() {
  static std::vector<Occluder*> list;
  return list;
}

namespace {
constexpr float kUncovered = 3.4e38f;
}

void Buffer::Build(const Matrix4x4& view, const Matrix4x4& proj, float nearPlane, int mask, float range) {
  depth_.clear();
  if (!RenderSettings::occlusionCulling || Registry().empty() || std::fabs(proj(3, 3)) > 1e-6f) return;
  view_ = view, proj_ = proj, near_ = nearPlane;
  // The occluders near enough to hide something, nearest first, so a box that nearer ones hide
  // already is left out cheaply.
  struct Box {
    std::size_t space;  // spaces[space]: its object space to view space, spaces[space + 1] back
    Bounds local;
    float distance;
  };
  // Reused from frame to frame: the city has thousands of boxes.
  static std::vector<Box> boxes;
  static std::vector<Matrix4x4> spaces;  // toView, toLocal of each occluder with a box kept
  boxes.clear();
  spaces.clear();
  const Matrix4x4 viewProj = proj * view;
  const auto row = [&](int r) { return Vector4{viewProj(r, 0), viewProj(r, 1), viewProj(r, 2), viewProj(r, 3)}; };
  const Vector4 r0 = row(0), r1 = row(1), r3 = row(3);
  // The side planes of the view: a box wholly outside one covers no cell.
  const Vector4 sides[4] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1};
  const auto inView = [&](const Bounds& b) {
    for (const Vector4& p : sides)
      if (p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w +
              std::fabs(p.x) * b.extents.x + std::fabs(p.y) * b.extents.y + std::fabs(p.z) * b.extents.z < 0)
        return false;
    return true;
  };
  const Vector3 eye = view.inverse().MultiplyPoint3x4(Vector3::zero);
  for (const Occluder* o : Registry()) {
    const int layer = o->gameObject()->layer;
    if (layer < 0 || layer >= 32 || !((static_cast<unsigned>(mask) >> layer) & 1u)) continue;
    // Only what is drawn hides anything.
    const MeshRenderer* drawn = o->GetComponent<MeshRenderer>();
    if (!drawn || !drawn->isActiveAndEnabled()) continue;
    const float cull = drawn->cullDistance > 0 ? std::min(drawn->cullDistance, range) : range;
    const Matrix4x4 model = o->transform()->localToWorldMatrix();
    const std::size_t first = boxes.size();
    for (const Bounds& b : o->boxes) {
      const Bounds world = b.Transformed(model);
      const float d = std::sqrt(world.SqrDistance(eye));
      if (d <= 0 || d > cull || !inView(world)) continue;
      boxes.push_back({spaces.size(), b, d});
    }
    if (boxes.size() == first) continue;
    const Matrix4x4 toView = view * model;
    spaces.push_back(toView);
    spaces.push_back(toView.inverse());
  }
  if (boxes.empty()) return;
  std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.distance < b.distance; });
  depth_.assign(static_cast<std::size_t>(kWidth) * kHeight, kUncovered);
  // Rays through the corners of the cells, in view space with a view depth of 1.
  float rx[kWidth + 1], ry[kHeight + 1];
  for (int i = 0; i <= kWidth; ++i) rx[i] = (-1.f + 2.f * i / kWidth + proj(0, 2)) / proj(0, 0);
  for (int j = 0; j <= kHeight; ++j) ry[j] = (-1.f + 2.f * j / kHeight + proj(1, 2)) / proj(1, 1);
  static std::vector<float> corner;
  corner.resize(static_cast<std::size_t>(kWidth + 1) * (kHeight + 1));
  for (const Box& box : boxes) {
    int i0, j0, i1, j1;
    if (!CellsOf(box.local, spaces[box.space], i0, j0, i1, j1) || HiddenCells(i0, j0, i1, j1, box.distance)) continue;
    const Matrix4x4& m = spaces[box.space + 1];
    const Vector3 o = m.MultiplyPoint3x4(Vector3::zero);
    const Vector3 ax = m.MultiplyVector(Vector3::right), ay = m.MultiplyVector(Vector3::up),
                  az = m.MultiplyVector(Vector3::forward);
    const Vector3 lo = box.local.min(), hi = box.local.max();
    // Where the ray through each cell corner enters the box (slabs), or uncovered.
    for (int j = j0; j <= j1 + 1; ++j)
      for (int i = i0; i <= i1 + 1; ++i) {
        const Vector3 d = ax * rx[i] + ay * ry[j] - az;
        float enter = 0, leave = kUncovered;
        for (int a = 0; a < 3 && enter <= leave; ++a) {
          const float oa = a == 0 ? o.x : a == 1 ? o.y : o.z, da = a == 0 ? d.x : a == 1 ? d.y : d.z;
          const float la = a == 0 ? lo.x : a == 1 ? lo.y : lo.z, ha = a == 0 ? hi.x : a == 1 ? hi.y : hi.z;
          if (std::fabs(da) < 1e-12f) {
            if (oa < la || oa > ha) enter = kUncovered;
            continue;
          }
          const float t1 = (la - oa) / da, t2 = (ha - oa) / da;
          enter = std::max(enter, std::min(t1, t2));
          leave = std::min(leave, std::max(t1, t2));
        }
        corner[static_cast<std::size_t>(j) * (kWidth + 1) + i] = enter <= leave ? enter : kUncovered;
      }
    // A cell is covered whole when the rays of its four corners meet the box (what the box covers
    // on screen is convex); its farthest point is at one of them.
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        const std::size_t c = static_cast<std::size_t>(j) * (kWidth + 1) + i;
        const float far = std::max({corner[c], corner[c + 1], corner[c + kWidth + 1], corner[c + kWidth + 2]});
        float& cell = depth_[static_cast<std::size_t>(j) * kWidth + i];
        cell = std::min(cell, far);
      }
  }
}

// The cells a box (in the space of `toView`) touches on screen; false when part of it is nearer
// than the near plane (or behind the camera), which no test here can judge.
bool Buffer::CellsOf(const Bounds& b, const Matrix4x4& toView, int& i0, int& j0, int& i1, int& j1) const {
  float x0 = 1, y0 = 1, x1 = -1, y1 = -1;
  for (int k = 0; k < 8; ++k) {
    const Vector3 e{k & 1 ? b.extents.x : -b.extents.x, k & 2 ? b.extents.y : -b.extents.y, k & 4 ? b.extents.z : -b.extents.z};
    const Vector3 p = toView.MultiplyPoint3x4(b.center + e);
    if (-p.z < near_) return false;
    const Vector4 c = proj_ * Vector4{p.x, p.y, p.z, 1.f};
    x0 = std::min(x0, c.x / c.w), x1 = std::max(x1, c.x / c.w);
    y0 = std::min(y0, c.y / c.w), y1 = std::max(y1, c.y / c.w);
  }
  auto cell = [](float ndc, int cells) { return static_cast<int>(std::floor((ndc + 1.f) * 0.5f * cells)); };
  i0 = std::max(cell(x0, kWidth), 0), i1 = std::min(cell(x1, kWidth), kWidth - 1);
  j0 = std::max(cell(y0, kHeight), 0), j1 = std::min(cell(y1, kHeight), kHeight - 1);
  return i0 <= i1 && j0 <= j1;
}

bool Buffer::HiddenCells(int i0, int j0, int i1, int j1, float nearest) const {
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i)
      if (depth_[static_cast<std::size_t>(j) * kWidth + i] >= nearest) return false;
  return true;
}

bool Buffer::Hidden(const Bounds& world) const {
  if (depth_.empty()) return false;
  int i0, j0, i1, j1;
  if (!CellsOf(world, view_, i0, j0, i1, j1)) return false;
  // The box's nearest depth is at one of its corners.
  float nearest = kUncovered;
  for (int k = 0; k < 8; ++k) {
    const Vector3 e{k & 1 ? world.extents.x : -world.extents.x, k & 2 ? world.extents.y : -world.extents.y,
                    k & 4 ? world.extents.z : -world.extents.z};
    nearest = std::min(nearest, -view_.MultiplyPoint3x4(world.center + e).z);
  }
  return HiddenCells(i0, j0, i1, j1, nearest);
}

}  // namespace occlusion
