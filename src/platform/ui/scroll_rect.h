#pragma once
// A scroll view: the content rectangle moves inside the viewport when dragged, kept from leaving
// it (clamped), and glides on after a flick. Put a RectMask2D on the viewport to clip the content.
#include "platform/core/core.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

class ScrollRect : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  enum class MovementType { Unrestricted, Clamped };

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // this object's rectangle when not set
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Clamped;
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity left after one second
  Ref<Scrollbar> horizontalScrollbar;
  Ref<Scrollbar> verticalScrollbar;
  UIEvent<Vector2> onValueChanged;  // the normalized position, when it changes

  // 0 shows the content's left (bottom) end, 1 its right (top) end; per axis.
  Vector2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
  void SetNormalizedPosition(Vector2 p);
  float horizontalNormalizedPosition() const;
  float verticalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float v) { SetNormalized(0, v); }
  void SetVerticalNormalizedPosition(float v) { SetNormalized(1, v); }

  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;

 protected:
  void OnEnable() override;
  void LateUpdate() override;

 private:
  RectTransform* View() const;
  // The content's and the view's extents in the view's local space.
  bool Bounds(Rect& contentBounds, Rect& viewBounds) const;
  // How far the content must move to sit back inside the view (0 when it does).
  Vector2 ClampOffset(Vector2 delta) const;
  void SetContentPosition(Vector2 p);
  void SetNormalized(int axis, float v);
  void SyncScrollbars();

  bool dragging_ = false;
  Vector2 pointerStart_, contentStart_;
  Vector2 velocity_, lastPosition_;
  Vector2 lastNormalized_{-1, -1};
  int scrollbarListeners_[2] = {0, 0};
};
