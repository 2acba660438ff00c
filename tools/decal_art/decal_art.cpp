// Draws the decal editor's images into a folder (content/decals): per category a folder of images
// <Category>/<i>.png and their thumbnails thumbs/<Category>/<i>.png. Tintable categories are drawn
// white with dark edges, so the colour picker's tint shows; the flames keep their own colours.
// Letters and numbers are the UI font's bold glyphs turned into distance fields.
//   decal-art OUTPUT_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "art/sdf_art.h"
#include "platform/core/core.h"
#include "platform/ui/font.h"

namespace {

using namespace art;

const Color kWhite = Rgb(255, 255, 255);
const Color kEdge = Rgb(30, 30, 36);
constexpr int kSide = 256;

// A tintable mark: a dark rim under a white body.
Image Mark(const Sdf& shape, int w = kSide, int h = kSide, float rim = 5) {
  Image i(w, h);
  i.Fill(Grow(shape, rim), kEdge);
  i.Fill(shape, kWhite);
  return i;
}

// ---- glyphs as distance fields -----------------------------------------------------------------

// The glyph's coverage scaled into a square of `box` pixels centred at c, as a signed distance
// (pixels, negative inside) found by a search over a small neighbourhood.
Sdf Glyph(char32_t ch, P c, float box) {
  static std::shared_ptr<Font> font = Font::Default(true);
  const int size = 160;
  const Font::Glyph& g = font->GetGlyph(ch, size);
  const int gw = g.width, gh = g.height;
  std::vector<float> cov(static_cast<size_t>(gw) * gh);
  for (int y = 0; y < gh; ++y)
    for (int x = 0; x < gw; ++x)  // atlas rows run bottom up; ours top down
      cov[static_cast<size_t>(y) * gw + x] = Font::AtlasCoverage(g.x + x, g.y + gh - 1 - y) / 255.f;
  constexpr int R = 12;
  std::vector<float> dist(cov.size());
  for (int y = 0; y < gh; ++y)
    for (int x = 0; x < gw; ++x) {
      const bool in = cov[static_cast<size_t>(y) * gw + x] >= 0.5f;
      float best = static_cast<float>(R);
      for (int dy = -R; dy <= R; ++dy)
        for (int dx = -R; dx <= R; ++dx) {
          const int sx = x + dx, sy = y + dy;
          const bool other = (sx < 0 || sy < 0 || sx >= gw || sy >= gh) ? false : cov[static_cast<size_t>(sy) * gw + sx] >= 0.5f;
          if (other != in) best = std::min(best, std::hypot(static_cast<float>(dx), static_cast<float>(dy)));
        }
      dist[static_cast<size_t>(y) * gw + x] = in ? -best + 0.5f : best - 0.5f;
    }
  const float scale = box / static_cast<float>(std::max(gw, gh));
  const float ox = c.x - gw * scale * 0.5f, oy = c.y - gh * scale * 0.5f;
  return [dist, gw, gh, scale, ox, oy](P p) {
    const float fx = (p.x - ox) / scale - 0.5f, fy = (p.y - oy) / scale - 0.5f;
    if (fx < -1 || fy < -1 || fx > gw || fy > gh) return static_cast<float>(R) * scale;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - x0, ty = fy - y0;
    auto at = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= gw || y >= gh) return static_cast<float>(R);
      return dist[static_cast<size_t>(y) * gw + x];
    };
    const float d = (at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx) * (1 - ty) +
                    (at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx) * ty;
    return d * scale;
  };
}

// ---- categories --------------------------------------------------------------------------------

std::vector<Image> Basic() {
  const P c{128, 128};
  std::vector<Image> out;
  out.push_back(Mark(Circle(c, 100)));
  out.push_back(Mark(Box(c, {96, 96}, 14)));
  out.push_back(Mark(Polygon({{128, 22}, {234, 214}, {22, 214}})));
  out.push_back(Mark(Ring(c, 86, 18)));
  out.push_back(Mark(Polygon({{128, 16}, {240, 128}, {128, 240}, {16, 128}})));
  // A heart: two circles over a point.
  out.push_back(Mark(Union({Circle({86, 98}, 58), Circle({170, 98}, 58), Polygon({{34, 126}, {222, 126}, {128, 232}})})));
  // Lightning bolt and twin chevrons, each one outline so no seams show inside.
  out.push_back(Mark(Polygon({{150, 14}, {180, 14}, {138, 104}, {186, 110}, {100, 244}, {122, 140}, {72, 134}})));
  out.push_back(Mark(Union({Polygon({{40, 40}, {92, 40}, {180, 128}, {92, 216}, {40, 216}, {128, 128}}),
                            Polygon({{110, 40}, {162, 40}, {250, 128}, {162, 216}, {110, 216}, {198, 128}})})));
  return out;
}

std::vector<Image> Glyphs(const std::string& chars) {
  std::vector<Image> out;
  for (char ch : chars) out.push_back(Mark(Glyph(static_cast<unsigned char>(ch), {128, 128}, 210), kSide, kSide, 6));
  return out;
}

std::vector<Image> Flames() {
  std::vector<Image> out;
  const Color hot = Rgb(255, 236, 120), mid = Rgb(255, 140, 20), deep = Rgb(200, 30, 10);
  // Tongues of fire lying along the car, tips to the right: wide images.
  for (int v = 0; v < 3; ++v) {
    Image i(512, 192);
    const int tongues = 3 + v;
    std::vector<Sdf> outer, inner;
    for (int k = 0; k < tongues; ++k) {
      const float y = 96 + (k - (tongues - 1) * 0.5f) * (120.f / tongues);
      const float len = 300 + 140 * std::sin(k * 1.7f + v);
      outer.push_back(Union({Circle({70, y}, 44.f - 4 * v), Polygon({{70, y - 40.f + 4 * v}, {70 + len, y + 6}, {70, y + 40.f - 4 * v}})}));
      inner.push_back(Union({Circle({74, y}, 24.f - 2 * v), Polygon({{74, y - 20.f}, {40 + len * 0.7f, y + 4}, {74, y + 20.f}})}));
    }
    i.Fill(Grow(Union(outer), 4), Rgb(60, 10, 0));
    i.Fill(Union(outer), Vertical(mid, deep, 20, 180));
    i.Fill(Union(inner), Vertical(hot, mid, 40, 160));
    out.push_back(std::move(i));
  }
  // A single round flame.
  Image i(kSide, kSide);
  const Sdf outerFlame = Union({Circle({128, 170}, 70), Polygon({{62, 150}, {128, 10}, {194, 150}})});
  const Sdf innerFlame = Union({Circle({128, 186}, 40), Polygon({{92, 176}, {128, 80}, {164, 176}})});
  i.Fill(Grow(outerFlame, 5), Rgb(60, 10, 0));
  i.Fill(outerFlame, Vertical(mid, deep, 10, 240));
  i.Fill(innerFlame, Vertical(hot, mid, 80, 226));
  out.push_back(std::move(i));
  return out;
}

std::vector<Image> Stars() {
  std::vector<Image> out;
  out.push_back(Mark(Star({128, 136}, 118)));
  out.push_back(Mark(Minus(Star({128, 136}, 118), Star({128, 136}, 70))));
  out.push_back(Mark(Union({Star({64, 150}, 58), Star({128, 96}, 70), Star({192, 150}, 58)})));
  // A shooting star with its trail.
  out.push_back(Mark(Union({Star({188, 84}, 62, 12), Segment({24, 220}, {150, 112}, 10), Segment({16, 176}, {132, 96}, 7),
                            Segment({70, 236}, {166, 130}, 7)})));
  return out;
}

std::vector<Image> Stripes() {
  std::vector<Image> out;
  // Twin racing stripes, a single band, a checkered band, speed lines, chevron band: wide images.
  out.push_back(Mark(Union({Box({256, 36}, {250, 22}, 2), Box({256, 92}, {250, 22}, 2)}), 512, 128, 4));
  out.push_back(Mark(Box({256, 64}, {250, 40}, 2), 512, 128, 4));
  {
    Image i(512, 128);
    i.Fill(Box({256, 64}, {252, 60}, 2), kEdge);
    for (int x = 0; x < 16; ++x)
      for (int y = 0; y < 4; ++y)
        if ((x + y) % 2 == 0) i.Fill(Box({16.f + 32 * x, 16.f + 32 * y}, {16, 16}, 0), kWhite);
    out.push_back(std::move(i));
  }
  {
    std::vector<Sdf> lines;
    for (int k = 0; k < 5; ++k) {
      const float y = 18.f + 23 * k, x0 = 20.f + 60 * (k % 3);
      lines.push_back(Segment({x0, y}, {492, y}, 7));
    }
    out.push_back(Mark(Union(lines), 512, 128, 4));
  }
  {
    std::vector<Sdf> chev;
    for (int k = 0; k < 6; ++k) {
      const float x = 40.f + 80 * k;
      chev.push_back(Polygon({{x, 12}, {x + 36, 12}, {x + 76, 64}, {x + 36, 116}, {x, 116}, {x + 40, 64}}));
    }
    out.push_back(Mark(Union(chev), 512, 128, 4));
  }
  return out;
}

// A thumbnail: the image scaled into a 96 x 96 square on its own, keeping its shape.
Image Thumbnail(const std::vector<Color>& px, int w, int h) {
  constexpr int kThumb = 96;
  Image t(kThumb, kThumb);
  const float scale = std::min(kThumb / static_cast<float>(w), kThumb / static_cast<float>(h));
  const float ox = (kThumb - w * scale) * 0.5f, oy = (kThumb - h * scale) * 0.5f;
  // Box filter: every source pixel lands in one thumbnail pixel.
  std::vector<Color> sum(kThumb * kThumb, Color{0, 0, 0, 0});
  std::vector<int> count(kThumb * kThumb, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int tx = static_cast<int>(ox + (x + 0.5f) * scale), ty = static_cast<int>(oy + (y + 0.5f) * scale);
      if (tx < 0 || ty < 0 || tx >= kThumb || ty >= kThumb) continue;
      Color& s = sum[ty * kThumb + tx];
      const Color c = px[static_cast<size_t>(y) * w + x];
      s = Color{s.r + c.r, s.g + c.g, s.b + c.b, s.a + c.a};
      ++count[ty * kThumb + tx];
    }
  for (int y = 0; y < kThumb; ++y)
    for (int x = 0; x < kThumb; ++x) {
      const int n = count[y * kThumb + x];
      if (!n) continue;
      const Color s = sum[y * kThumb + x];
      const Color avg{s.r / n, s.g / n, s.b / n, s.a / n};  // premultiplied
      if (avg.a <= 0) continue;
      t.Fill(Box({x + 0.5f, y + 0.5f}, {0.5f, 0.5f}, 0), Color{avg.r / avg.a, avg.g / avg.a, avg.b / avg.a, 1}, avg.a);
    }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: decal-art OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string out = argv[1];
  Log::SetEcho(false);
  struct Category {
    const char* name;
    std::vector<Image> images;
  };
  std::vector<Category> categories;
  categories.push_back({"Basic", Basic()});
  categories.push_back({"Numbers", Glyphs("0123456789")});
  categories.push_back({"Letters", Glyphs("ABCDEFGHIJKLMNOPQRSTUVWXYZ")});
  categories.push_back({"Flames", Flames()});
  categories.push_back({"Stars", Stars()});
  categories.push_back({"Stripes", Stripes()});
  bool ok = true;
  for (const Category& c : categories) {
    Files::MakeDirs(out + "/" + c.name);
    Files::MakeDirs(out + "/thumbs/" + c.name);
    for (size_t i = 0; i < c.images.size(); ++i) {
      const Image& img = c.images[i];
      ok = img.Write(out + "/" + c.name + "/" + std::to_string(i) + ".png") && ok;
      ok = Thumbnail(img.Pixels(), img.width(), img.height()).Write(out + "/thumbs/" + c.name + "/" + std::to_string(i) + ".png") && ok;
    }
  }
  return ok ? 0 : 1;
}
