#pragma once
// The UI pass: lays out every active root canvas and builds all their graphics (and the
// immediate-mode GUI) before the frame's cameras draw (Stage::Render order -500), then draws them
// over the frame at order 100, batched by texture. Graphics that do not overlap may be reordered
// so that those sharing a texture draw in one call; overlapping ones keep the hierarchy's order.
// The screen rectangles the UI covers with fully opaque pixels are handed to the renderer before
// the cameras draw, so the scene skips what the UI hides.
#include <vector>

#include "platform/math/math.h"

class Graphic;

class UIOverlay {
 public:
  // A graphic placed by the layout pass.
  struct Entry {
    Graphic* graphic = nullptr;
    Matrix4x4 world;        // local to screen pixels
    Rect rect;              // the graphic's local rectangle
    float canvasScale = 1;  // screen pixels per canvas unit
    bool clipped = false;   // below a RectMask2D: only `clip` (screen pixels) shows
    Rect clip;
  };

  // Adds the UI pass to the current engine once (the first canvas does it).
  static void Install();
  // Lays out the active root canvases and lists their enabled graphics in drawing order.
  static std::vector<Entry> CollectGraphics();
  // Lays out, builds and draws the whole UI now.
  static void Draw();
  // The two halves of Draw: Build lays out and builds the UI and tells the renderer what it hides;
  // Submit draws what the last Build made (building first when nothing was built since).
  static void Build();
  static void Submit();

  // Figures of the last Draw: draw calls asked of the UI batch (one per run of the same texture),
  // graphics drawn, quads drawn.
  static int drawCallsLastFrame();
  static int graphicsLastFrame();
  static int quadsLastFrame();
};
