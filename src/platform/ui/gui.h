#pragma once
// The immediate-mode GUI: call GUI::Button during a frame's updates; it answers at once whether
// the button was clicked and is drawn over every canvas in that frame's UI pass. Rectangles are
// screen pixels with the origin at the top-left corner and y down, as GUI layouts are written
// (a stack of buttons at y = 0, 30, 60, ... runs down from the top).
#include <memory>
#include <string_view>

#include "platform/math/math.h"
#include "platform/render/render.h"
#include "platform/ui/text.h"

struct GUISkin {
  int fontSize = 14;
  bool bold = false;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  Color textColor = Color::white;
  Color normalColor{0.22f, 0.24f, 0.28f, 0.92f};
  Color pressedColor{0.12f, 0.13f, 0.16f, 0.96f};
  std::shared_ptr<Sprite> background;  // nullptr: a plain rectangle; sliced when it has a border
};

class GUI {
 public:
  // The skin of Button calls without one; nullptr: the built-in skin.
  static inline const GUISkin* skin = nullptr;

  // A button; true in the frame in which a finger (or the mouse) that went down on it comes up on it.
  static bool Button(const Rect& position, std::string_view text);
  static bool Button(const Rect& position, std::string_view text, const GUISkin& skin);

  // Used by the UI pass: shows this frame's GUI calls and starts the next frame's list.
  static void SyncOverlay();
};
