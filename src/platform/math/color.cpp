#include "platform/math/math.h"

void Color::RGBToHSV(Color rgb, float& h, float& s, float& v) {
  const float max = Mathf::Max(rgb.r, Mathf::Max(rgb.g, rgb.b));
  const float min = Mathf::Min(rgb.r, Mathf::Min(rgb.g, rgb.b));
  v = max;
  if (max == 0.0f) {
    h = s = 0.0f;
    return;
  }
  const float range = max - min;
  s = range / max;
  if (range == 0.0f) {
    h = 0.0f;
    return;
  }
  // Hue in sixths: red at 0, green at 2, blue at 4, each dominant channel's neighbours pulling
  // it either way. Blue wins only when strictly largest, then green over red.
  float sixths;
  if (rgb.b > rgb.g && rgb.b > rgb.r) {
    sixths = 4.0f + (rgb.r - rgb.g) / range;
  } else if (rgb.g > rgb.r) {
    sixths = 2.0f + (rgb.b - rgb.r) / range;
  } else {
    sixths = (rgb.g - rgb.b) / range;
  }
  h = sixths / 6.0f;
  if (h < 0.0f) h += 1.0f;
}

Color Color::HSVToRGB(float h, float s, float v, bool hdr) {
  Color c{v, v, v, 1.0f};
  if (s != 0.0f && v != 0.0f) {
    const float h6 = (h - std::floor(h)) * 6.0f;
    const float sector = std::floor(h6);
    const float f = h6 - sector;
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    // h - floor(h) may round up to 1, which is sector 6: red again.
    switch (static_cast<int>(sector) % 6) {
      case 0:
        c = {v, t, p, 1.0f};
        break;
      case 1:
        c = {q, v, p, 1.0f};
        break;
      case 2:
        c = {p, v, t, 1.0f};
        break;
      case 3:
        c = {p, q, v, 1.0f};
        break;
      case 4:
        c = {t, p, v, 1.0f};
        break;
      default:
        c = {v, p, q, 1.0f};
        break;
    }
  }
  if (!hdr) {
    c.r = Mathf::Clamp01(c.r);
    c.g = Mathf::Clamp01(c.g);
    c.b = Mathf::Clamp01(c.b);
  }
  return c;
}
