// Draws the UI's own sprites into a folder (content/ui): white shapes with anti-aliased edges that
// images tint, sized so that sliced drawing keeps their corners crisp.
//   ui-sprites OUTPUT_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/core/files.h"
#include "platform/render/render.h"

namespace {

// Coverage of a rounded rectangle (inset by `inset`, corner radius r) at a pixel centre.
float RoundedRect(float x, float y, float size, float inset, float r) {
  const float half = size * 0.5f - inset;
  const float qx = std::fabs(x - size * 0.5f) - (half - r);
  const float qy = std::fabs(y - size * 0.5f) - (half - r);
  const float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - r;
  return std::clamp(0.5f - outside, 0.f, 1.f);
}

bool Write(const std::string& path, int w, int h, const std::function<float(float, float)>& alpha) {
  Texture2D t(w, h, TextureFormat::RGBA32);
  std::vector<Color32> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float a = alpha(x + 0.5f, y + 0.5f);
      pixels[static_cast<size_t>(y) * w + x] = {255, 255, 255, static_cast<std::uint8_t>(std::lround(a * 255.f))};
    }
  t.SetPixels32(pixels);
  const auto png = t.EncodeToPNG();
  if (!Files::WriteAtomic(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()))) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s %dx%d\n", path.c_str(), w, h);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ui-sprites OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  // Panel: 64 x 64, corner radius 16; slice borders of 20 px keep the corners whole.
  ok &= Write(dir + "/panel.png", 64, 64, [](float x, float y) { return RoundedRect(x, y, 64, 0, 16); });
  // Shadow: the same corners blurred over 12 px, for a panel's drop shadow (borders 28 px).
  ok &= Write(dir + "/shadow.png", 64, 64, [](float x, float y) {
    const float half = 32.f - 4.f, r = 16.f;
    const float qx = std::fabs(x - 32.f) - (half - r), qy = std::fabs(y - 32.f) - (half - r);
    const float d = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - r;
    const float t = std::clamp((d + 6.f) / 12.f, 0.f, 1.f);
    return 0.55f * (1.f - t * t * (3.f - 2.f * t));
  });
  // Disc: 128 x 128, for round buttons, slider handles and radial timers.
  ok &= Write(dir + "/disc.png", 128, 128, [](float x, float y) {
    return std::clamp(0.5f - (std::hypot(x - 64.f, y - 64.f) - 63.f), 0.f, 1.f);
  });
  return ok ? 0 : 1;
}
