/*
 * Turns anchors, pivot and size into a local position on the Transform, and derives corners and
 * screen hits from it. Sizes are worked out on demand by walking up the parents, while PlaceUp
 * writes positions from the root down. Plain setters just store fields, so position and matrix
 * queries run PlaceChain first to catch up. That is why the placement fields are mutable: const
 * queries refresh them.
 */
#include "platform/ui/rect_transform.h"

#include "platform/ui/canvas.h"

RectTransform* RectTransform::Create(std::string name, RectTransform* parent) {
  GameObject* go = GameObject::Create(std::move(name), parent ? parent->transform() : nullptr);
  return go->AddComponent<RectTransform>();
}

RectTransform* RectTransform::Of(GameObject* go) {
  if (!go) return nullptr;
  if (auto* rt = go->GetComponent<RectTransform>()) return rt;
  return go->AddComponent<RectTransform>();
}

void RectTransform::Awake() {
  // A new rectangle sits at its anchors (anchored position 0).
  PlaceChain();
}

RectTransform* RectTransform::parentRect() const {
  Transform* p = transform()->parent();
  return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

Vector2 RectTransform::CurrentSize() const {
  // A parent rectangle wins over a Canvas on the same object, so a nested canvas is sized by its
  // anchors, not by the screen.
  if (RectTransform* parent = parentRect()) return SizeIn(parent->CurrentSize());
  if (auto* canvas = GetComponent<Canvas>()) return canvas->ScreenSize();
  return SizeIn(Vector2::zero);
}

Rect RectTransform::rect() const {
  const Vector2 s = CurrentSize();
  return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

void RectTransform::Place(Vector2 parentSize, Vector2 parentPivot) const {
  const Vector2 anchorRef{anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x,
                          anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y};
  // With anchors 0 to 0.5 and pivot 0.5 the reference is 0.25; in a parent 200 wide with pivot 0.5
  // the origin is 200 * (0.25 - 0.5) = -50.
  const Vector3 origin{parentSize.x * (anchorRef.x - parentPivot.x), parentSize.y * (anchorRef.y - parentPivot.y), 0.f};
  Transform* t = transform();
  const Vector3 current = t->localPosition();
  // A Transform that differs from the last placement was moved from outside. With origin 50 and
  // offset 10 it was placed at 60; if a tween put it at 80, the offset becomes 30. placed_ skips
  // this on the first pass, when there is no earlier placement to compare with.
  if (placed_ && !(current == placedLocal_)) anchoredPosition_ = current - origin;
  placedLocal_ = origin + anchoredPosition_;
  placed_ = true;
  t->SetLocalPosition(placedLocal_);
}

Vector2 RectTransform::PlaceUp() const {
  if (const RectTransform* parent = parentRect()) {
    const Vector2 parentSize = parent->PlaceUp();
    Place(parentSize, parent->pivot_);
    return SizeIn(parentSize);
  }
  if (auto* canvas = GetComponent<Canvas>()) {
    canvas->PlaceRoot();
    return canvas->ScreenSize();
  }
  Place(Vector2::zero, Vector2::zero);
  return SizeIn(Vector2::zero);
}

Vector3 RectTransform::anchoredPosition() const {
  PlaceChain();
  return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(Vector3 p) {
  // Records the current placement first. Otherwise the second pass could take an earlier outside
  // move for a new one and overwrite p with it.
  PlaceChain();
  anchoredPosition_ = p;
  PlaceChain();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const RectTransform* parent = parentRect();
  const Vector2 parentSize = parent ? parent->CurrentSize() : Vector2::zero;
  if (axis == Axis::Horizontal)
    sizeDelta_.x = size - parentSize.x * (anchorMax_.x - anchorMin_.x);
  else
    sizeDelta_.y = size - parentSize.y * (anchorMax_.y - anchorMin_.y);
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
  anchorMin_ = {0.f, 0.f};
  anchorMax_ = {1.f, 1.f};
  // Insets 10 and 30 in a parent 200 wide give a delta of -40, so a width of 160. With pivot 0.5
  // the x offset is 10 - 40 * 0.5 = -10.
  sizeDelta_ = {-(left + right), -(bottom + top)};
  // With stretched anchors the pivot sits at its fraction of the inset rectangle.
  SetAnchoredPosition({left - (left + right) * pivot_.x, bottom - (bottom + top) * pivot_.y, 0.f});
}

void RectTransform::GetLocalCorners(Vector3 corners[4]) const {
  const Rect r = rect();
  corners[0] = {r.xMin(), r.yMin(), 0.f};
  corners[1] = {r.xMin(), r.yMax(), 0.f};
  corners[2] = {r.xMax(), r.yMax(), 0.f};
  corners[3] = {r.xMax(), r.yMin(), 0.f};
}

Matrix4x4 RectTransform::localToWorld() const {
  PlaceChain();
  return transform()->localToWorldMatrix();
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
  GetLocalCorners(corners);
  const Matrix4x4 m = localToWorld();
  for (int i = 0; i < 4; ++i) corners[i] = m.MultiplyPoint3x4(corners[i]);
}

bool RectTransform::ScreenPointToLocal(Vector2 screen, Vector2& local) const {
  return ScreenToLocal(localToWorld(), screen, local);
}

bool RectTransform::ScreenToLocal(const Matrix4x4& m, Vector2 screen, Vector2& local) {
  // Intersect the view ray (straight into the screen) with the rectangle's plane.
  const Vector3 o = m.MultiplyPoint3x4(Vector3::zero);
  const Vector3 ax = m.MultiplyVector(Vector3::right);
  const Vector3 ay = m.MultiplyVector(Vector3::up);
  const float det = ax.x * ay.y - ax.y * ay.x;
  // The projected axes are parallel or have collapsed, so no unique local point exists and the
  // division below would blow up.
  if (Mathf::Abs(det) < 1e-9f) return false;
  const float dx = screen.x - o.x, dy = screen.y - o.y;
  // Solves d = local.x * ax + local.y * ay by Cramer's rule. At scale 2 without rotation, dx = 10
  // gives 10 * 2 / 4 = 5.
  local = {(dx * ay.y - dy * ay.x) / det, (ax.x * dy - ax.y * dx) / det};
  return true;
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
  Vector2 p;
  if (!ScreenPointToLocal(screen, p)) return false;
  const Rect r = rect();
  return p.x >= r.xMin() && p.x <= r.xMax() && p.y >= r.yMin() && p.y <= r.yMax();
}
