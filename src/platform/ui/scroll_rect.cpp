/*
 * Scrolls a content rectangle against a view from three sources: drags, the glide after them and
 * scrollbars. A drag start records pointer and content positions, and later drag events place the
 * content relative to those. LateUpdate samples velocity while dragging, otherwise applies the
 * glide and the clamp, then passes the result to the scrollbars and listeners. Extents are
 * measured in the view's local space and the differences go straight into the anchored position,
 * so the content's parent space must match the view's in scale and rotation.
 */
#include "platform/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

RectTransform* ScrollRect::View() const {
  if (RectTransform* v = viewport) return v;
  return RectTransform::Of(gameObject());
}

bool ScrollRect::Bounds(Rect& contentBounds, Rect& viewBounds) const {
  RectTransform* view = View();
  RectTransform* c = content;
  if (!view || !c) return false;
  viewBounds = view->rect();
  Vector3 corners[4];
  c->GetWorldCorners(corners);
  // Going through world space lets content and view sit at different places in the hierarchy.
  // Taking the extremes of the four corners gives an upright box even for rotated content.
  const Matrix4x4 toView = view->localToWorld().inverse();
  float x0 = Mathf::Infinity, y0 = Mathf::Infinity, x1 = -Mathf::Infinity, y1 = -Mathf::Infinity;
  for (const Vector3& w : corners) {
    const Vector3 p = toView.MultiplyPoint3x4(w);
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  contentBounds = Rect::MinMaxRect(x0, y0, x1, y1);
  return true;
}

Vector2 ScrollRect::ClampOffset(Vector2 delta) const {
  Rect cb, vb;
  // A zero offset also stands for "cannot measure". Once Bounds succeeds, content is known to be
  // set, so it can be used below without a check.
  if (movementType != MovementType::Clamped || !Bounds(cb, vb)) return Vector2::zero;
  const Vector2 pivot = content->pivot();
  Vector2 offset;
  for (int axis = 0; axis < 2; ++axis) {
    if ((axis == 0 && !horizontal) || (axis == 1 && !vertical)) continue;
    float cMin = (axis == 0 ? cb.xMin() : cb.yMin()) + delta[axis];
    float cMax = (axis == 0 ? cb.xMax() : cb.yMax()) + delta[axis];
    const float vMin = axis == 0 ? vb.xMin() : vb.yMin();
    const float vMax = axis == 0 ? vb.xMax() : vb.yMax();
    // Content smaller than the view is held as if it filled the view around its pivot.
    const float spare = (vMax - vMin) - (cMax - cMin);
    // Content 60 wide in a view of 100 has 40 spare. With pivot 0.25 it is widened by 10 at the
    // start and 30 at the end, so it comes to rest at 10 to 70 of the view.
    if (spare > 0.f) {
      cMin -= spare * pivot[axis];
      cMax += spare * (1.f - pivot[axis]);
    }
    if (cMin > vMin)
      offset[axis] = vMin - cMin;
    else if (cMax < vMax)
      offset[axis] = vMax - cMax;
  }
  return offset;
}

void ScrollRect::SetContentPosition(Vector2 p) {
  RectTransform* c = content;
  if (!c) return;
  const Vector3 current = c->anchoredPosition();
  if (!horizontal) p.x = current.x;
  if (!vertical) p.y = current.y;
  c->SetAnchoredPosition({p.x, p.y, current.z});
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (!isActiveAndEnabled() || !content) return;
  // From where the finger went down, so that the content stays under it past the drag threshold.
  Vector2 local;
  if (!View()->ScreenPointToLocal(e.pressPosition, local)) return;
  dragging_ = true;
  pointerStart_ = local;
  contentStart_ = content->anchoredPosition();
  // Touching the content stops a running glide.
  velocity_ = Vector2::zero;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || !content) return;
  Vector2 local;
  if (!View()->ScreenPointToLocal(e.position, local)) return;
  Vector2 target = contentStart_ + (local - pointerStart_);
  const Vector2 current = content->anchoredPosition();
  if (!horizontal) target.x = current.x;
  if (!vertical) target.y = current.y;
  // Bounds sees the content where it is now, so the clamp needs the step from there, not the
  // distance from the drag's start.
  SetContentPosition(target + ClampOffset(target - current));
}

// velocity_ is kept, and the next LateUpdate carries on with it as the glide.
void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnEnable() {
  if (content) lastPosition_ = content->anchoredPosition();
  Scrollbar* bars[2] = {horizontalScrollbar, verticalScrollbar};
  // A stored listener id keeps a second enable from subscribing to the same bar again.
  for (int axis = 0; axis < 2; ++axis)
    if (bars[axis] && !scrollbarListeners_[axis])
      scrollbarListeners_[axis] = bars[axis]->onValueChanged.AddListener([this, axis](float v) { SetNormalized(axis, v); });
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content;
  if (!c) return;
  const float dt = Time::unscaledDeltaTime;
  Vector2 position = c->anchoredPosition();
  if (dragging_) {
    // Blends towards the latest speed to even out jitter. Moving 8 units in 0.02 s is 400 per
    // second; at weight 0.2 a velocity of 0 rises to 80. Holding still before release lets it fall
    // again.
    if (inertia && dt > 0.f) velocity_ = Vector2::Lerp(velocity_, (position - lastPosition_) / dt, dt * 10.f);
  } else {
    Vector2 move;
    if (inertia && velocity_.sqrMagnitude() > 0.f && dt > 0.f) {
      move = velocity_ * dt;
      // The power makes the slowdown independent of frame rate: two frames of 0.5 s multiply to
      // the same factor as one of 1 s. The cutoff below ends a decay that would otherwise only
      // creep towards zero.
      velocity_ *= std::pow(decelerationRate, dt);
      if (velocity_.magnitude() < 1.f) velocity_ = Vector2::zero;
    }
    // Runs even when move is zero, so content left outside by a resize is pulled back.
    const Vector2 offset = ClampOffset(move);
    // Against an edge the glide stops.
    if (offset.x != 0.f) velocity_.x = 0.f;
    if (offset.y != 0.f) velocity_.y = 0.f;
    if (move.sqrMagnitude() > 0.f || offset.sqrMagnitude() > 0.f) SetContentPosition(position + move + offset);
  }
  lastPosition_ = c->anchoredPosition();
  SyncScrollbars();
}

void ScrollRect::SyncScrollbars() {
  Rect cb, vb;
  if (!Bounds(cb, vb)) return;
  const Vector2 n = normalizedPosition();
  if (Scrollbar* h = horizontalScrollbar) {
    // The size must be set before the value, because setting the value places the handle using the
    // size. The silent setter keeps the bar's listener from calling SetNormalized, which would
    // stop the glide.
    h->size = cb.width > 0.f ? Mathf::Clamp01(vb.width / cb.width) : 1.f;
    h->SetValueWithoutNotify(n.x);
  }
  if (Scrollbar* v = verticalScrollbar) {
    v->size = cb.height > 0.f ? Mathf::Clamp01(vb.height / cb.height) : 1.f;
    v->SetValueWithoutNotify(n.y);
  }
  if (!(n == lastNormalized_)) {
    // lastNormalized_ starts at -1, so the first sync records the position without raising an
    // event.
    const bool first = lastNormalized_.x < 0.f;
    lastNormalized_ = n;
    if (!first) onValueChanged.Invoke(n);
  }
}

float ScrollRect::horizontalNormalizedPosition() const {
  Rect cb, vb;
  if (!Bounds(cb, vb)) return 0.f;
  const float hidden = cb.width - vb.width;
  if (hidden <= 0.f) return vb.xMin() > cb.xMin() ? 1.f : 0.f;
  // Content from -50 to 250 in a view from 0 to 100 hides 200, so the result is 50 / 200 = 0.25.
  return (vb.xMin() - cb.xMin()) / hidden;
}

float ScrollRect::verticalNormalizedPosition() const {
  Rect cb, vb;
  if (!Bounds(cb, vb)) return 0.f;
  const float hidden = cb.height - vb.height;
  if (hidden <= 0.f) return vb.yMin() > cb.yMin() ? 1.f : 0.f;
  return (vb.yMin() - cb.yMin()) / hidden;
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
  SetNormalized(0, p.x);
  SetNormalized(1, p.y);
}

void ScrollRect::SetNormalized(int axis, float v) {
  Rect cb, vb;
  RectTransform* c = content;
  if (!c || !Bounds(cb, vb)) return;
  const float hidden = axis == 0 ? cb.width - vb.width : cb.height - vb.height;
  const float cMin = axis == 0 ? cb.xMin() : cb.yMin();
  const float vMin = axis == 0 ? vb.xMin() : vb.yMin();
  // Inverse of the getters: at v = 0.5 with 200 hidden, the content's start belongs 100 before the
  // view's. If it is 50 before, delta is -50. This writes the position directly, so it also moves
  // an axis whose drag flag is off.
  const float delta = (vMin - v * hidden) - cMin;
  Vector3 p = c->anchoredPosition();
  (axis == 0 ? p.x : p.y) += delta;
  c->SetAnchoredPosition(p);
  velocity_ = Vector2::zero;
}
