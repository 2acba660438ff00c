#pragma once
// The rectangle of a UI widget. Anchors place it in the parent's rectangle, the pivot is the point
// it is positioned, rotated and scaled about, and its rotation and scale are the object's
// Transform. Units are canvas units; the world space of an overlay canvas is screen pixels
// (origin bottom-left, y up), so world corners are screen points.
#include <string>

#include "platform/core/core.h"

class RectTransform : public Component {
 public:
  enum class Axis { Horizontal, Vertical };

  // A new object with a RectTransform, under parent (nullptr: at the root of the scene).
  static RectTransform* Create(std::string name, RectTransform* parent = nullptr);
  // The object's RectTransform, added when it has none.
  static RectTransform* Of(GameObject* go);

  // Fractions of the parent's rectangle; equal min and max pin a point, different ones stretch.
  Vector2 anchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 v) { anchorMin_ = v; }
  Vector2 anchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 v) { anchorMax_ = v; }
  // Fraction of this rectangle that sits at the anchored position.
  Vector2 pivot() const { return pivot_; }
  void SetPivot(Vector2 v) { pivot_ = v; }
  // Pivot's offset from the anchor reference point; z is the local z.
  Vector3 anchoredPosition() const;
  void SetAnchoredPosition(Vector3 p);
  // Size minus the anchors' spread of the parent's size.
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 v) { sizeDelta_ = v; }
  // Sets all of anchors and pivot at once (the common "pin to a corner" case).
  void SetAnchorsAndPivot(Vector2 anchor) { anchorMin_ = anchorMax_ = pivot_ = anchor; }
  // Sets the size along one axis keeping the anchors.
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Stretches over the whole parent with the given insets (left, bottom, right, top).
  void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

  // The rectangle in local space: its origin is the pivot.
  Rect rect() const;
  // Local corners: bottom-left, top-left, top-right, bottom-right.
  void GetLocalCorners(Vector3 corners[4]) const;
  // World (for an overlay canvas: screen) corners in the same order.
  void GetWorldCorners(Vector3 corners[4]) const;
  // Local to world including the anchored placement of every ancestor.
  Matrix4x4 localToWorld() const;
  // The screen point in this rectangle's local space; false when the rectangle is edge-on.
  bool ScreenPointToLocal(Vector2 screen, Vector2& local) const;
  // Whether a screen point lies inside the (possibly rotated) rectangle.
  bool ContainsScreenPoint(Vector2 screen) const;
  // A screen point in the local space of a local-to-screen matrix, along the view direction.
  static bool ScreenToLocal(const Matrix4x4& world, Vector2 screen, Vector2& local);

  // The parent's RectTransform, or nullptr.
  RectTransform* parentRect() const;

  // Layout step for one object: place the Transform from the anchors in the parent's rectangle
  // of the given size and pivot. Someone who moved the Transform directly (a scene-object tween)
  // moved the anchored position with it.
  void Place(Vector2 parentSize, Vector2 parentPivot) const;
  // Size from the anchors in a parent of the given size.
  Vector2 SizeIn(Vector2 parentSize) const {
    return {parentSize.x * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
            parentSize.y * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
  }

 protected:
  void Awake() override;

 private:
  friend class Canvas;
  friend class UIOverlay;
  // The size this rectangle has now (a root canvas takes the screen's).
  Vector2 CurrentSize() const;
  // Places every ancestor and this object, top-down.
  void PlaceChain() const { PlaceUp(); }
  // Places the ancestors, then this object; returns this rectangle's size.
  Vector2 PlaceUp() const;

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100.f, 100.f};
  mutable Vector3 anchoredPosition_;
  mutable Vector3 placedLocal_;
  mutable bool placed_ = false;
};
