#pragma once
// The shared UI atlas: the white that plain images draw with and the UI's own sprites, packed
// into one texture so that panels, icons and plain rectangles draw in one call.
#include <memory>
#include <string_view>

#include "platform/render/render.h"

class UIAtlas {
 public:
  // The atlas texture (rows bottom first, RGBA32).
  static std::shared_ptr<Texture2D> texture();
  // The texture coordinates of a white area, for untextured graphics.
  static Vector2 whiteUV();
  // Copies an RGBA32 image into the atlas and returns a sprite of it; nullptr when the image is
  // not RGBA32 or does not fit. border (left, bottom, right, top) in pixels is for sliced images.
  static std::shared_ptr<Sprite> Add(const Texture2D& image, Vector4 border = {}, std::string_view name = "");
  // A PNG of the content folder packed into the atlas, loaded once per path; nullptr (logged)
  // when it is missing.
  static std::shared_ptr<Sprite> Load(std::string_view contentPath, Vector4 border = {});
};
