#pragma once
// Size of the frame being drawn, in pixels. Screen positions (mouse, touches, UI corners) are in
// pixels with the origin at the bottom-left corner and y up.
class Screen {
 public:
  static inline int width = 1280;
  static inline int height = 720;
  static inline float dpi = 96.f;
};
