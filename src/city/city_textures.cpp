#include "city/city_textures.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/render/render.h"

namespace CityTextures {
namespace {

constexpr int kBandSize = 64;

float Hash(int x, int y, int salt) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093U ^ static_cast<std::uint32_t>(y) * 19349663U ^
                    static_cast<std::uint32_t>(salt) * 83492791U;
  h ^= h >> 13;
  h *= 0x5bd1e995U;
  h ^= h >> 15;
  return static_cast<float>(h & 0xffffff) / 16777215.f;
}

// Smooth value noise over cells of `cell` pixels, wrapping at `period` cells.
float ValueNoise(int x, int y, int cell, int period, int salt) {
  const int cx = x / cell, cy = y / cell;
  const float fx = static_cast<float>(x % cell) / cell, fy = static_cast<float>(y % cell) / cell;
  auto at = [&](int i, int j) { return Hash((cx + i) % period, (cy + j) % period, salt); };
  const float sx = fx * fx * (3.f - 2.f * fx), sy = fy * fy * (3.f - 2.f * fy);
  return Mathf::Lerp(Mathf::Lerp(at(0, 0), at(1, 0), sx), Mathf::Lerp(at(0, 1), at(1, 1), sx), sy);
}

bool In(int x, int y, int x0, int y0, int x1, int y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; }

Color Grey(float v) { return {v, v, v, 1.f}; }

// Window glass: dark, lighter towards the top where it mirrors the sky, with one soft streak.
Color Glass(int x, int y, int y0, int y1, float base) {
  const float t = static_cast<float>(y - y0) / static_cast<float>(std::max(y1 - y0, 1));
  const float streak = Mathf::Abs(static_cast<float>((x + y) % 40) - 20.f) < 3.f ? 0.05f : 0.f;
  // Grey like the rest: the city textures keep one byte a pixel.
  return Grey(0.94f * (base + 0.14f * t + streak));
}

// A framed window from (x0, y0) to (x1, y1), frame `frame` pixels wide, optional vertical bar.
bool Window(int x, int y, int x0, int y0, int x1, int y1, int frame, bool bar, float glass, Color& out) {
  if (!In(x, y, x0, y0, x1, y1)) return false;
  const bool edge = x < x0 + frame || x >= x1 - frame || y < y0 + frame || y >= y1 - frame;
  const bool mullion = bar && Mathf::Abs(x - (x0 + x1) / 2) < 1;
  out = edge || mullion ? Grey(1.f) : Glass(x, y, y0, y1, glass);
  return true;
}

Color PaintBand(int band, int x, int y) {
  Color c;
  const float n = Hash(x, y, band) - 0.5f;
  switch (band) {
    case kBrick: {
      if (Window(x, y, 19, 16, 45, 52, 2, true, 0.16f, c)) return c;
      if (In(x, y, 17, 12, 47, 16)) return Grey(1.f);      // sill
      if (In(x, y, 18, 52, 46, 56)) return Grey(0.92f);    // lintel
      const int row = y / 5;
      const bool mortar = y % 5 == 0 || (x + (row % 2) * 6) % 12 == 0;
      return Grey(mortar ? 0.8f : 0.94f + 0.08f * Hash(x / 12 + row * 7, row, 3) - 0.04f + 0.03f * n);
    }
    case kStone: {
      if (Window(x, y, 21, 12, 43, 56, 2, false, 0.17f, c)) return In(x, y, 23, 43, 41, 45) ? Grey(1.f) : c;
      if (In(x, y, 18, 8, 46, 12)) return Grey(1.f);
      if (y >= 60) return Grey(0.86f);
      return Grey((y % 16 == 0 ? 0.84f : 0.95f) + 0.04f * n);
    }
    case kGlass: {
      if (x < 2) return Grey(0.88f);
      if (y < 12) return Grey(0.42f + 0.03f * n);
      if (y < 14) return Grey(0.88f);
      const float t = static_cast<float>(y - 14) / 50.f;
      const float v = 0.42f + 0.3f * t + (Mathf::Abs(static_cast<float>((x * 2 + y) % 64) - 32.f) < 5.f ? 0.08f : 0.f);
      return Grey(v);
    }
    case kPainted: {
      if (Window(x, y, 22, 14, 42, 48, 2, true, 0.15f, c)) return c;
      if (In(x, y, 14, 14, 22, 48) || In(x, y, 42, 14, 50, 48)) return Grey(y % 3 == 0 ? 0.5f : 0.6f);  // shutters
      if (In(x, y, 19, 10, 45, 14)) return Grey(1.f);
      return Grey(0.96f + 0.03f * n);
    }
    case kRibbon: {
      if (In(x, y, 0, 26, 64, 60)) return x < 2 || x == 32 ? Grey(0.8f) : Glass(x, y, 26, 60, 0.18f);
      return Grey(0.9f + 0.05f * n);
    }
    case kShop: {
      if (y < 4) return Grey(0.5f);
      if (In(x, y, 0, 4, 64, 43)) return x < 3 || y < 6 || y > 40 ? Grey(0.45f) : Glass(x, y, 4, 43, 0.2f);
      if (In(x, y, 0, 44, 64, 57)) return Grey(0.5f + 0.03f * n);  // fascia
      return Grey(0.95f);
    }
    case kOffice: {
      if (Window(x, y, 6, 14, 28, 52, 2, false, 0.17f, c) || Window(x, y, 36, 14, 58, 52, 2, false, 0.17f, c)) return c;
      return Grey(0.92f + 0.04f * n);
    }
    default: return Grey(1.f);
  }
}

std::shared_ptr<Texture2D> Paint(const char* name, int width, int height, const std::function<Color(int, int)>& paint) {
  // Every city picture is grey (the material's colour tints it): one byte a pixel, a quarter of the
  // memory and of the software renderer's texel unpacking of RGBA.
  auto t = std::make_shared<Texture2D>(width, height, TextureFormat::R8, true);
  t->name = name;
  t->wrapMode = TextureWrapMode::Repeat;
  t->filterMode = FilterMode::Trilinear;
  std::vector<Color32> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y) * width + x] = paint(x, y);
  t->SetPixels32(pixels);
  t->Apply(true);  // only drawn: no CPU copy once uploaded
  return t;
}

}  // namespace

std::shared_ptr<Texture2D> Facades() {
  static const auto t = Paint("City facades", kBandSize * kBandBays * kBands, kBandSize, [](int x, int y) {
    return PaintBand(x / (kBandSize * kBandBays), x % kBandSize, y);
  });
  return t;
}

std::shared_ptr<Texture2D> Paving() {
  static const auto t = Paint("City paving", 128, 128, [](int x, int y) {
    if (x % 32 < 2 || y % 32 < 2) return Grey(0.7f);
    const float slab = Hash(x / 32, y / 32, 11);
    return Grey(0.9f + 0.08f * slab + 0.03f * (Hash(x, y, 12) - 0.5f));
  });
  return t;
}

std::shared_ptr<Texture2D> Grain() {
  static const auto t = Paint("City grain", 128, 128, [](int x, int y) {
    const float blotch = ValueNoise(x, y, 16, 8, 21);
    return Grey(0.86f + 0.08f * blotch + 0.08f * (Hash(x, y, 22) - 0.5f));
  });
  return t;
}

Vector2 BandUV(Band band, float u, float v) {
  // Half a texel in from the band's ends, so bilinear filtering does not reach the next band.
  constexpr float kWidth = static_cast<float>(kBandSize * kBandBays * kBands);
  constexpr float kStrip = static_cast<float>(kBandSize * kBandBays);
  const float along = std::clamp(u / kBandBays, 0.f, 1.f);
  return {(static_cast<float>(band) * kStrip + 0.5f + along * (kStrip - 1.f)) / kWidth, v};
}

}  // namespace CityTextures
