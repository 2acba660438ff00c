#pragma once
// The art tools' drawing kit: shapes as signed distance fields in pixels (negative inside, y grows
// downwards), paints, and an image that blends them anti-aliased and writes a PNG.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/files.h"
#include "platform/render/render.h"

namespace art {

constexpr float kPi = 3.14159265f;

struct P {
  float x, y;
};
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P operator*(P a, float s) { return {a.x * s, a.y * s}; }
float Dot(P a, P b) { return a.x * b.x + a.y * b.y; }
float Len(P a) { return std::hypot(a.x, a.y); }

using Sdf = std::function<float(P)>;    // negative inside, in pixels
using Paint = std::function<Color(P)>;  // straight-alpha colour at a point

// ---- shapes (y grows downwards, as the images are thought of) --------------------------------

Sdf Circle(P c, float r) {
  return [=](P p) { return Len(p - c) - r; };
}
Sdf Box(P c, P half, float r) {
  return [=](P p) {
    const float qx = std::fabs(p.x - c.x) - (half.x - r), qy = std::fabs(p.y - c.y) - (half.y - r);
    return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - r;
  };
}
// A stroke of half-width w from a to b with round ends.
Sdf Segment(P a, P b, float w) {
  return [=](P p) {
    const P pa = p - a, ba = b - a;
    const float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.f, 1.f);
    return Len(pa - ba * h) - w;
  };
}
// A stroke of half-width w along the circle (c, r) from angle a0 to a1 (degrees, clockwise on
// screen from the right), with round ends.
Sdf Arc(P c, float r, float a0, float a1, float w) {
  const float r0 = a0 * kPi / 180.f, r1 = a1 * kPi / 180.f;
  const P e0 = c + P{std::cos(r0), std::sin(r0)} * r, e1 = c + P{std::cos(r1), std::sin(r1)} * r;
  return [=](P p) {
    const P d = p - c;
    float a = std::atan2(d.y, d.x);
    while (a < r0) a += 2 * kPi;
    if (a <= r1) return std::fabs(Len(d) - r) - w;
    return std::min(Len(p - e0), Len(p - e1)) - w;
  };
}
// A convex polygon with its corners in clockwise order on screen.
Sdf Polygon(std::vector<P> v) {
  return [v](P p) {
    float d = Dot(p - v[0], p - v[0]);
    float s = 1.f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
      const P e = v[j] - v[i], w = p - v[i];
      const P b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.f, 1.f);
      d = std::min(d, Dot(b, b));
      const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
  };
}
Sdf Union(std::vector<Sdf> parts) {
  return [parts](P p) {
    float d = 1e9f;
    for (const Sdf& s : parts) d = std::min(d, s(p));
    return d;
  };
}
Sdf Minus(Sdf a, Sdf b) {
  return [=](P p) { return std::max(a(p), -b(p)); };
}
Sdf Intersect(Sdf a, Sdf b) {
  return [=](P p) { return std::max(a(p), b(p)); };
}
Sdf Ring(P c, float r, float w) {
  return [=](P p) { return std::fabs(Len(p - c) - r) - w; };
}
Sdf Grow(Sdf a, float by) {
  return [=](P p) { return a(p) - by; };
}
Sdf Shift(Sdf a, P by) {
  return [=](P p) { return a(p - by); };
}

// A five-pointed star around c with outer radius r, one point up.
Sdf Star(P c, float r, float turn = 0) {
  std::vector<P> v;
  for (int i = 0; i < 10; ++i) {
    const float a = (-90.f + turn + 36.f * i) * kPi / 180.f, rr = i % 2 ? r * 0.4f : r;
    v.push_back(c + P{std::cos(a), std::sin(a)} * rr);
  }
  return Polygon(v);
}

// ---- paints --------------------------------------------------------------------------------

Paint Solid(Color c) {
  return [=](P) { return c; };
}
// From `top` at y0 to `bottom` at y1.
Paint Vertical(Color top, Color bottom, float y0, float y1) {
  return [=](P p) { return Color::Lerp(top, bottom, (p.y - y0) / (y1 - y0)); };
}
Paint Radial(P c, float r, Color inner, Color outer) {
  return [=](P p) { return Color::Lerp(inner, outer, Len(p - c) / r); };
}

Color Rgb(int r, int g, int b, float a = 1.f) { return {r / 255.f, g / 255.f, b / 255.f, a}; }

// ---- letters, as strokes in a box (x0, y0)-(x1, y1) ----------------------------------------

Sdf LetterD(float x0, float y0, float x1, float y1, float w) {
  const float r = (y1 - y0) * 0.5f, xm = x1 - r;
  return Union({Segment({x0, y0}, {x0, y1}, w), Segment({x0, y0}, {xm, y0}, w), Segment({x0, y1}, {xm, y1}, w),
                Arc({xm, y0 + r}, r, -90, 90, w)});
}
Sdf LetterP(float x0, float y0, float x1, float y1, float w) {
  const float ym = y0 + (y1 - y0) * 0.55f, r = (ym - y0) * 0.5f, xm = x1 - r;
  return Union({Segment({x0, y0}, {x0, y1}, w), Segment({x0, y0}, {xm, y0}, w), Segment({x0, ym}, {xm, ym}, w),
                Arc({xm, y0 + r}, r, -90, 90, w)});
}
Sdf LetterR(float x0, float y0, float x1, float y1, float w) {
  const float ym = y0 + (y1 - y0) * 0.52f;
  return Union({LetterP(x0, y0, x1, ym + (ym - y0) * 0.82f, w), Segment({x0 + (x1 - x0) * 0.45f, ym}, {x1, y1}, w)});
}

// ---- the canvas ------------------------------------------------------------------------------

class Image {
 public:
  Image(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, Color{0, 0, 0, 0}) {}

  int width() const { return w_; }
  int height() const { return h_; }
  float w() const { return static_cast<float>(w_); }
  float h() const { return static_cast<float>(h_); }
  // The pixels, premultiplied, top row first.
  const std::vector<Color>& Pixels() const { return px_; }

  // Paints the inside of the shape over what is there, with an opacity.
  void Fill(const Sdf& shape, const Paint& paint, float opacity = 1.f) {
    Each([&](P p) { return std::clamp(0.5f - shape(p), 0.f, 1.f) * opacity; }, paint);
  }
  void Fill(const Sdf& shape, Color c, float opacity = 1.f) { Fill(shape, Solid(c), opacity); }
  // A soft shadow: the shape offset and blurred over `blur` pixels.
  void Shadow(const Sdf& shape, P offset, float blur, float opacity) {
    Each(
        [&](P p) {
          const float t = std::clamp((shape(p - offset) + blur) / (2 * blur), 0.f, 1.f);
          return (1.f - t * t * (3.f - 2.f * t)) * opacity;
        },
        Solid(Color{0, 0, 0, 1}));
  }

  // Keeps only what lies inside `shape` (flags get rounded corners this way).
  void Clip(const Sdf& shape) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const float k = std::clamp(0.5f - shape({x + 0.5f, y + 0.5f}), 0.f, 1.f);
        Color& d = px_[static_cast<size_t>(y) * w_ + x];
        d = Color{d.r * k, d.g * k, d.b * k, d.a * k};
      }
  }

  // The straight-alpha colour of a pixel, top row first.
  Color At(int x, int y) const {
    const Color c = px_[static_cast<size_t>(std::clamp(y, 0, h_ - 1)) * w_ + std::clamp(x, 0, w_ - 1)];
    return c.a > 0 ? Color{c.r / c.a, c.g / c.a, c.b / c.a, c.a} : c;
  }

  bool Write(const std::string& path) const {
    Texture2D t(w_, h_, TextureFormat::RGBA32);
    std::vector<Color32> out(px_.size());
    // Rows bottom first in the texture; the image was drawn top row first.
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        Color c = px_[static_cast<size_t>(y) * w_ + x];
        if (c.a > 0) c = Color{c.r / c.a, c.g / c.a, c.b / c.a, c.a};
        out[static_cast<size_t>(h_ - 1 - y) * w_ + x] = c;
      }
    t.SetPixels32(out);
    const auto png = t.EncodeToPNG();
    if (!Files::WriteAtomic(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()))) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return false;
    }
    std::printf("%s %dx%d\n", path.c_str(), w_, h_);
    return true;
  }

 private:
  template <class Coverage>
  void Each(Coverage&& coverage, const Paint& paint) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const P p{x + 0.5f, y + 0.5f};
        const float k = coverage(p);
        if (k <= 0.f) continue;
        const Color c = paint(p);
        const float a = c.a * k;
        Color& d = px_[static_cast<size_t>(y) * w_ + x];  // premultiplied
        d = Color{c.r * a + d.r * (1 - a), c.g * a + d.g * (1 - a), c.b * a + d.b * (1 - a), a + d.a * (1 - a)};
      }
  }

  int w_, h_;
  std::vector<Color> px_;
};

}  // namespace art
