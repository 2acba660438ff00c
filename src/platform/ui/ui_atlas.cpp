#include "platform/ui/ui_atlas.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/core/log.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kPad = 2;  // each image is extruded by this much, so bilinear sampling never bleeds

struct Atlas {
  // Rows of images ("shelves") stacked from the bottom; the atlas grows a step of rows at a time,
  // so it is never much taller than what it holds.
  struct Shelf {
    int y = 0, height = 0, penX = 0;
  };
  static constexpr int kGrowth = 128;
  int height = kGrowth;
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(size_t(kWidth) * kGrowth * 4, 0);  // bottom row first
  std::vector<Shelf> shelves;
  int top = 0;  // the first row above every shelf
  std::shared_ptr<Texture2D> texture;
  bool dirty = true;
  std::map<std::string, std::shared_ptr<Sprite>, std::less<>> loaded;

  Atlas() {
    // A white block at the origin for plain graphics.
    int x = 0, y = 0;
    std::vector<std::uint8_t> white(4 * 4 * 4, 255);
    Put(white.data(), 4, 4, x, y);
  }

  bool Allocate(int w, int h, int& x, int& y) {
    const int pw = w + 2 * kPad, ph = h + 2 * kPad;
    if (pw > kWidth) return false;
    // The first shelf with room that is tall enough and not more than twice as tall.
    Shelf* shelf = nullptr;
    for (Shelf& s : shelves)
      if (ph <= s.height && 2 * ph >= s.height && s.penX + pw <= kWidth) {
        shelf = &s;
        break;
      }
    if (!shelf) {
      if (top + ph > height) {
        const int needed = (top + ph + kGrowth - 1) / kGrowth * kGrowth;
        if (needed > 4096) return false;
        height = needed;
        // Exactly what is needed: a plain resize may double the capacity, megabytes never used.
        std::vector<std::uint8_t> grown(size_t(kWidth) * height * 4, 0);
        std::copy(pixels.begin(), pixels.end(), grown.begin());
        pixels.swap(grown);
      }
      shelves.push_back({top, ph, 0});
      top += ph;
      shelf = &shelves.back();
    }
    x = shelf->penX + kPad;
    y = shelf->y + kPad;
    shelf->penX += pw;
    return true;
  }

  // Copies w x h RGBA pixels (bottom row first) with their edges extruded into the padding.
  bool Put(const std::uint8_t* src, int w, int h, int& x, int& y) {
    if (!Allocate(w, h, x, y)) return false;
    for (int row = -kPad; row < h + kPad; ++row) {
      const int sy = std::clamp(row, 0, h - 1);
      for (int col = -kPad; col < w + kPad; ++col) {
        const int sx = std::clamp(col, 0, w - 1);
        std::memcpy(&pixels[(size_t(y + row) * kWidth + (x + col)) * 4], src + (size_t(sy) * w + sx) * 4, 4);
      }
    }
    dirty = true;
    return true;
  }
};

// Never destroyed: its texture must not outlive the render context at exit.
Atlas& Get() {
  static Atlas* atlas = new Atlas;
  return *atlas;
}

std::shared_ptr<Texture2D>& TextureObject() {
  Atlas& a = Get();
  if (!a.texture) {
    a.texture = std::make_shared<Texture2D>(kWidth, a.height, TextureFormat::RGBA32, false);
    a.texture->name = "UI atlas";
    a.texture->wrapMode = TextureWrapMode::Clamp;
  }
  return a.texture;
}

}  // namespace

std::shared_ptr<Texture2D> UIAtlas::texture() {
  Atlas& a = Get();
  TextureObject();
  // The atlas keeps the pixels and uploads straight from them: its texture keeps no copy, not
  // even for the moment of the upload. A new context gets them again.
  if (a.dirty || (Display::IsOpen() && !a.texture->GetNativeTexturePtr())) {
    a.texture->UploadPixels(kWidth, a.height, a.pixels.data());
    a.dirty = false;
  }
  return a.texture;
}

Vector2 UIAtlas::whiteUV() {
  const Atlas& a = Get();
  return {(kPad + 2.f) / kWidth, (kPad + 2.f) / float(a.height)};
}

std::shared_ptr<Sprite> UIAtlas::Add(const Texture2D& image, Vector4 border, std::string_view name) {
  if (image.format() != TextureFormat::RGBA32 || image.width() <= 0 || image.height() <= 0) {
    Log::Error("Only RGBA images go into the UI atlas: " + std::string(name));
    return nullptr;
  }
  Atlas& a = Get();
  int x = 0, y = 0;
  if (!a.Put(image.GetRawTextureData().data(), image.width(), image.height(), x, y)) {
    Log::Error("UI atlas full: " + std::string(name));
    return nullptr;
  }
  auto sprite = Sprite::Create(TextureObject(), Rect{float(x), float(y), float(image.width()), float(image.height())},
                               {0.5f, 0.5f}, 100.f, border);
  sprite->name = std::string(name);
  return sprite;
}

std::shared_ptr<Sprite> UIAtlas::Load(std::string_view contentPath, Vector4 border) {
  Atlas& a = Get();
  if (auto it = a.loaded.find(contentPath); it != a.loaded.end()) return it->second;
  auto image = Texture2D::Load(contentPath);
  if (!image) {
    Log::Error("UI sprite not found: " + std::string(contentPath));
    return nullptr;
  }
  auto sprite = Add(*image, border, contentPath);
  if (sprite) a.loaded.emplace(std::string(contentPath), sprite);
  return sprite;
}
