#pragma once
// The root of a UI tree, drawn as an overlay over the 3D frame, and the two helpers that sit
// beside it: CanvasScaler (canvas units to pixels) and RectMask2D (clips what is below it).
#include <vector>

#include "platform/core/core.h"
#include "platform/ui/rect_transform.h"

// A screen-space overlay. A root canvas covers the screen; its children are drawn depth-first in
// sibling order (children over their parent, later siblings over earlier ones). Canvases are
// drawn by sortingOrder, lowest first; the same order with the creation order breaking ties.
class Canvas : public Component {
 public:
  int sortingOrder = 0;

  RectTransform* rectTransform() const { return RectTransform::Of(gameObject()); }
  // Screen pixels per canvas unit: the CanvasScaler's on this object, else 1.
  float scaleFactor() const;
  // The screen in canvas units.
  Vector2 ScreenSize() const;
  // True when no ancestor carries a canvas.
  bool isRootCanvas() const;

  // Active root canvases in drawing order.
  static std::vector<Canvas*> RootCanvases();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RectTransform;
  // Puts the root canvas over the screen (centre, scale factor).
  void PlaceRoot() const;
  long serial_ = 0;
};

// Scales the canvas on its object to the window: a constant factor, or the reference resolution
// matched to the screen's width, height or a blend of both.
class CanvasScaler : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  float scaleFactor = 1.f;                // ConstantPixelSize
  Vector2 referenceResolution{800, 600};  // ScaleWithScreenSize
  float matchWidthOrHeight = 0.f;         // 0 follows the width, 1 the height, between blends them

  // Pixels per canvas unit on a screen of this size.
  float ScaleFor(int screenWidth, int screenHeight) const;
};

// Clips the graphics below its object to its rectangle (the viewport of a scroll view). Clipping
// is by the rectangle's screen bounds; nested masks intersect.
class RectMask2D : public Component {};
