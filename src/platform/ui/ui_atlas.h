#pragma once
// The shared UI atlas: the white that plain images draw with and the UI's own sprites, packed
// into one texture so that panels, icons and plain rectangles draw in one call. The texture is the
// only copy of the whole atlas.
#include <cstddef>
#include <memory>
#include <optional>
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
  // when it is missing. Its pixels are kept only until uploaded: a new context reads it again.
  // An image (loaded or added) that no sprite holds when a scene starts drawing leaves the
  // atlas, and the images left are packed again: their sprites' rects change then.
  static std::shared_ptr<Sprite> Load(std::string_view contentPath, Vector4 border = {});
  // The part of `uv` (texture coordinates of one image in the atlas) whose bilinear samples are
  // all fully opaque: the largest opaque rectangle of that image, cut to `uv` (a point stays a
  // point); nothing when they do not meet or `uv` is not within one image.
  static std::optional<Rect> OpaqueWithin(const Rect& uv);
  // Bytes of image pixels the atlas holds in memory besides its texture: the images added from
  // pixels (they cannot be read again) and loaded ones not yet uploaded.
  static std::size_t keptBytes();
};
