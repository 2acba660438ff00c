#include "platform/ui/ui_atlas.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kPad = 2;  // each image is extruded by this much, so bilinear sampling never bleeds

struct Atlas {
  // The top edge of what is packed, left to right, in spans of one height; the atlas grows a step
  // of rows at a time, so it is never much taller than what it holds.
  struct Span {
    int x = 0, y = 0, w = 0;
  };
  // An image's place with its padding. Only the texture holds the whole atlas: a loaded image is
  // read again from its file when a new context (or a taller texture) needs it, so its pixels are
  // kept only until uploaded; an image added from pixels cannot be read again and keeps them.
  // An entry whose sprites are all gone is dropped when a scene loads (the menu's flags do not
  // stay through a level); until then a Load of its path finds it in place.
  struct Entry {
    int x = 0, y = 0, w = 0, h = 0;
    std::string path;
    std::vector<std::uint8_t> pixels;  // w x h, bottom row first
    std::weak_ptr<Sprite> sprite;      // empty for the white block, which always stays
    Vector4 border;
    // The largest rectangle of fully opaque pixels, within the image (not the padding), shrunk
    // by a pixel on each side so that no bilinear sample inside it reaches a translucent one.
    int coreX = 0, coreY = 0, coreW = 0, coreH = 0;
  };
  static constexpr int kGrowth = 128;
  int height = kGrowth;
  std::vector<Span> skyline{{0, 0, kWidth}};
  std::vector<Entry> entries;
  std::size_t uploaded = 0;  // the entries before this one are in the texture
  int textureHeight = 0;     // the height they were uploaded at; 0: none
  int sceneLoads = 0;        // Engine::SceneLoads() when unused entries were last dropped
  std::shared_ptr<Texture2D> texture;

  Atlas() {
    // A white block at the origin for plain graphics.
    int x = 0, y = 0;
    std::vector<std::uint8_t> white(4 * 4 * 4, 255);
    Put(white.data(), 4, 4, x, y, "");
  }

  bool Allocate(int w, int h, int& x, int& y) {
    const int pw = w + 2 * kPad, ph = h + 2 * kPad;
    if (pw > kWidth) return false;
    // Where the image's bottom edge sits lowest on the skyline (the leftmost of equals), so small
    // images fill the room beside tall ones instead of starting rows of their own.
    std::size_t best = skyline.size();
    int bestY = 0;
    for (std::size_t i = 0; i < skyline.size() && skyline[i].x + pw <= kWidth; ++i) {
      int bottom = 0;
      for (std::size_t j = i; j < skyline.size() && skyline[j].x < skyline[i].x + pw; ++j)
        bottom = std::max(bottom, skyline[j].y);
      if (best == skyline.size() || bottom < bestY) best = i, bestY = bottom;
    }
    if (best == skyline.size()) return false;
    const int left = skyline[best].x, right = left + pw;
    if (bestY + ph > height) {
      const int needed = (bestY + ph + kGrowth - 1) / kGrowth * kGrowth;
      if (needed > 4096) return false;
      height = needed;
    }
    // The new span replaces what it covers; a span it covers in part keeps its right end.
    std::vector<Span> next;
    for (const Span& s : skyline) {
      const int end = s.x + s.w;
      if (s.x < left) next.push_back({s.x, s.y, std::min(end, left) - s.x});
      if (s.x == left) next.push_back({left, bestY + ph, pw});
      if (end > right) {
        const int from = std::max(s.x, right);
        next.push_back({from, s.y, end - from});
      }
    }
    // Neighbours of one height become one.
    skyline.clear();
    for (const Span& s : next)
      if (!skyline.empty() && skyline.back().y == s.y)
        skyline.back().w += s.w;
      else
        skyline.push_back(s);
    x = left + kPad;
    y = bestY + kPad;
    return true;
  }

  // Places w x h RGBA pixels (bottom row first); `path` is the content file they come from, empty
  // when they can only be kept.
  bool Put(const std::uint8_t* src, int w, int h, int& x, int& y, std::string_view path) {
    if (!Allocate(w, h, x, y)) return false;
    Entry e{x - kPad, y - kPad, w + 2 * kPad, h + 2 * kPad, std::string(path), {}, {}, {}};
    OpaqueCore(src, w, h, e);
    // When nothing is ever drawn, what can be read again is not kept.
    if (path.empty() || !Display::DrawsNothing()) e.pixels = Padded(src, w, h);
    entries.push_back(std::move(e));
    return true;
  }

  // The largest all-opaque rectangle of w x h RGBA pixels (the largest rectangle under a
  // histogram of opaque run lengths, row by row), shrunk by a pixel.
  static void OpaqueCore(const std::uint8_t* src, int w, int h, Entry& e) {
    std::vector<int> run(static_cast<std::size_t>(w), 0), stack;
    long best = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) run[x] = src[(static_cast<std::size_t>(y) * w + x) * 4 + 3] == 255 ? run[x] + 1 : 0;
      stack.clear();
      for (int x = 0; x <= w; ++x) {
        const int height = x < w ? run[x] : 0;
        while (!stack.empty() && run[stack.back()] >= height) {
          const int top = run[stack.back()];
          stack.pop_back();
          const int left = stack.empty() ? 0 : stack.back() + 1;
          const long area = static_cast<long>(top) * (x - left);
          if (area > best) {
            best = area;
            e.coreX = left, e.coreY = y - top + 1, e.coreW = x - left, e.coreH = top;
          }
        }
        stack.push_back(x);
      }
    }
    e.coreX += 1, e.coreY += 1, e.coreW -= 2, e.coreH -= 2;
    if (e.coreW <= 0 || e.coreH <= 0) e.coreW = e.coreH = 0;
  }

  // The pixels with their edges extruded into the padding.
  static std::vector<std::uint8_t> Padded(const std::uint8_t* src, int w, int h) {
    const int pw = w + 2 * kPad, ph = h + 2 * kPad;
    std::vector<std::uint8_t> out(size_t(pw) * ph * 4);
    for (int row = 0; row < ph; ++row) {
      const int sy = std::clamp(row - kPad, 0, h - 1);
      for (int col = 0; col < pw; ++col) {
        const int sx = std::clamp(col - kPad, 0, w - 1);
        std::memcpy(&out[(size_t(row) * pw + col) * 4], src + (size_t(sy) * w + sx) * 4, 4);
      }
    }
    return out;
  }

  // Drops the entries no sprite uses and packs the rest again from the bottom, so the texture
  // shrinks to what the scene shows; every image is uploaded again. The white block (entry 0)
  // always stays. Nothing moves when nothing was dropped, or when the rest would not fit again.
  void DropUnused() {
    auto unused = [&](std::size_t i) { return i > 0 && entries[i].sprite.expired(); };
    std::size_t dropped = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) dropped += unused(i);
    if (dropped == 0) return;
    const int oldHeight = height;
    std::vector<Span> oldSkyline = skyline;
    height = kGrowth;
    skyline = {{0, 0, kWidth}};
    std::vector<Entry> kept;
    std::vector<std::pair<int, int>> places;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (unused(i)) continue;
      int x = 0, y = 0;
      if (!Allocate(entries[i].w - 2 * kPad, entries[i].h - 2 * kPad, x, y)) {
        Log::Error("UI atlas: the images in use do not fit again; the unused ones stay");
        height = oldHeight;
        skyline = std::move(oldSkyline);
        return;
      }
      places.emplace_back(x - kPad, y - kPad);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (unused(i)) continue;
      Entry& e = entries[i];
      std::tie(e.x, e.y) = places[kept.size()];
      if (auto sprite = e.sprite.lock())
        sprite->rect = {float(e.x + kPad), float(e.y + kPad), float(e.w - 2 * kPad), float(e.h - 2 * kPad)};
      kept.push_back(std::move(e));
    }
    entries = std::move(kept);
    textureHeight = 0;  // a texture of the new height, every image uploaded again
    uploaded = 0;
  }

  // An entry's padded pixels: its own, or its file read again (empty, logged, when that fails).
  static std::vector<std::uint8_t> PixelsOf(const Entry& e) {
    if (!e.pixels.empty() || e.path.empty()) return e.pixels;
    auto image = Texture2D::Load(e.path);
    if (!image || image->format() != TextureFormat::RGBA32 || image->width() != e.w - 2 * kPad ||
        image->height() != e.h - 2 * kPad) {
      Log::Error("UI sprite cannot be read again: " + e.path);
      return {};
    }
    return Padded(image->GetRawTextureData().data(), image->width(), image->height());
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
    a.texture = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA32, false);
    a.texture->name = "UI atlas";
    a.texture->wrapMode = TextureWrapMode::Clamp;
  }
  return a.texture;
}

// Packs an RGBA32 image; `path` is its content file, empty when it comes from pixels only.
std::shared_ptr<Sprite> AddFrom(const Texture2D& image, Vector4 border, std::string_view name, std::string_view path) {
  if (image.format() != TextureFormat::RGBA32 || image.width() <= 0 || image.height() <= 0) {
    Log::Error("Only RGBA images go into the UI atlas: " + std::string(name));
    return nullptr;
  }
  Atlas& a = Get();
  int x = 0, y = 0;
  if (!a.Put(image.GetRawTextureData().data(), image.width(), image.height(), x, y, path)) {
    Log::Error("UI atlas full: " + std::string(name));
    return nullptr;
  }
  auto sprite = Sprite::Create(TextureObject(), Rect{float(x), float(y), float(image.width()), float(image.height())},
                               {0.5f, 0.5f}, 100.f, border);
  sprite->name = std::string(name);
  a.entries.back().sprite = sprite;
  a.entries.back().border = border;
  return sprite;
}

}  // namespace

std::shared_ptr<Texture2D> UIAtlas::texture() {
  Atlas& a = Get();
  std::shared_ptr<Texture2D>& t = TextureObject();
  // The first frame of a scene: the last scene's images that this one does not show are dropped.
  if (a.sceneLoads != Engine::SceneLoads()) {
    a.sceneLoads = Engine::SceneLoads();
    a.DropUnused();
  }
  if (!Display::IsOpen() || Display::DrawsNothing()) return t;
  // A new context or a taller atlas: a texture of the new size and every image uploaded again.
  if (a.textureHeight != a.height || !t->GetNativeTexturePtr()) {
    t->UploadPixels(kWidth, a.height, nullptr);
    if (!t->GetNativeTexturePtr()) return t;
    a.textureHeight = a.height;
    a.uploaded = 0;
  }
  for (; a.uploaded < a.entries.size(); ++a.uploaded) {
    Atlas::Entry& e = a.entries[a.uploaded];
    const std::vector<std::uint8_t> pixels = Atlas::PixelsOf(e);
    if (!pixels.empty()) t->UploadRegion(e.x, e.y, e.w, e.h, pixels.data());
    if (!e.path.empty()) std::vector<std::uint8_t>().swap(e.pixels);
  }
  return t;
}

std::size_t UIAtlas::keptBytes() {
  std::size_t bytes = 0;
  for (const Atlas::Entry& e : Get().entries) bytes += e.pixels.size();
  return bytes;
}

std::optional<Rect> UIAtlas::OpaqueWithin(const Rect& uv) {
  const Atlas& a = Get();
  const float u0 = uv.xMin() * kWidth, u1 = uv.xMax() * kWidth;
  const float v0 = uv.yMin() * a.height, v1 = uv.yMax() * a.height;
  for (const Atlas::Entry& e : a.entries) {
    const float x = float(e.x + kPad), y = float(e.y + kPad);
    if (u0 < x - 0.5f || v0 < y - 0.5f || u1 > x + e.w - 2 * kPad + 0.5f || v1 > y + e.h - 2 * kPad + 0.5f) continue;
    const float cx0 = std::max(u0, x + e.coreX), cy0 = std::max(v0, y + e.coreY);
    const float cx1 = std::min(u1, x + e.coreX + e.coreW), cy1 = std::min(v1, y + e.coreY + e.coreH);
    if (e.coreW == 0 || cx1 < cx0 || cy1 < cy0) return std::nullopt;
    return Rect::MinMaxRect(cx0 / kWidth, cy0 / a.height, cx1 / kWidth, cy1 / a.height);
  }
  return std::nullopt;
}

Vector2 UIAtlas::whiteUV() {
  const Atlas& a = Get();
  return {(kPad + 2.f) / kWidth, (kPad + 2.f) / float(a.height)};
}

std::shared_ptr<Sprite> UIAtlas::Add(const Texture2D& image, Vector4 border, std::string_view name) {
  return AddFrom(image, border, name, "");
}

std::shared_ptr<Sprite> UIAtlas::Load(std::string_view contentPath, Vector4 border) {
  Atlas& a = Get();
  for (Atlas::Entry& e : a.entries) {
    if (e.path != contentPath) continue;
    if (auto sprite = e.sprite.lock()) return sprite;
    // Unused since the scene began but still in place: a sprite of it again.
    auto sprite = Sprite::Create(TextureObject(), Rect{float(e.x + kPad), float(e.y + kPad), float(e.w - 2 * kPad), float(e.h - 2 * kPad)},
                                 {0.5f, 0.5f}, 100.f, e.border);
    sprite->name = e.path;
    e.sprite = sprite;
    return sprite;
  }
  auto image = Texture2D::Load(contentPath);
  if (!image) {
    Log::Error("UI sprite not found: " + std::string(contentPath));
    return nullptr;
  }
  return AddFrom(*image, border, contentPath, contentPath);
}
