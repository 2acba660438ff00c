// Draws the driving controls' art into a folder (content/ui/controls): the pedals, the gear
// selector in both positions, handbrake, horn, reset and camera buttons, the two arrows and the
// steering wheel. Shapes are signed distance fields in pixels, so every edge is anti-aliased.
// Images are drawn at twice the canvas units they are shown at.
//   control-art OUTPUT_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "art/sdf_art.h"

namespace {

using namespace art;

// ---- the palette -----------------------------------------------------------------------------

const Color kTaxi = Rgb(255, 196, 0);
const Color kTaxiDeep = Rgb(214, 140, 0);
const Color kRed = Rgb(232, 52, 44);
const Color kRedDeep = Rgb(150, 22, 20);
const Color kPlateTop = Rgb(58, 64, 74);
const Color kPlateBottom = Rgb(22, 25, 31);
const Color kRubberTop = Rgb(46, 49, 55);
const Color kRubberBottom = Rgb(18, 19, 23);
const Color kRidge = Rgb(8, 8, 10);
const Color kIcon = Rgb(238, 241, 246);
const Color kDim = Rgb(120, 128, 140);
const Color kEdge = Rgb(255, 255, 255, 0.16f);

// A round button plate: shadow, dark disc with a light rim; the icon goes on top.
void Plate(Image& img, float inset) {
  const float c = img.width() * 0.5f, r = c - inset;
  img.Shadow(Circle({c, c}, r), {0, 3}, 6, 0.55f);
  img.Fill(Circle({c, c}, r), Vertical(kPlateTop, kPlateBottom, c - r, c + r));
  img.Fill(Minus(Circle({c, c}, r), Circle({c, c}, r - 3)), Solid(kEdge));
}

// A pedal: a rubber pad with ridges on a metal rim of the accent colour.
void Pedal(Image& img, P half, float corner, Color accent, Color accentDeep, int ridges) {
  const float w = static_cast<float>(img.width()), h = static_cast<float>(img.height());
  const P c{w * 0.5f, h * 0.5f - 4};
  const Sdf body = Box(c, half, corner);
  img.Shadow(body, {0, 6}, 10, 0.6f);
  img.Fill(body, Vertical(accent, accentDeep, c.y - half.y, c.y + half.y));
  const Sdf pad = Box(c, {half.x - 10, half.y - 10}, corner - 6);
  img.Fill(pad, Vertical(kRubberTop, kRubberBottom, c.y - half.y, c.y + half.y));
  // Grooves across the pad, with a faint light edge under each.
  const float top = c.y - half.y + 26, bottom = c.y + half.y - 26;
  for (int i = 0; i < ridges; ++i) {
    const float y = top + (bottom - top) * i / (ridges - 1);
    const Sdf groove = Segment({c.x - half.x + 28, y}, {c.x + half.x - 28, y}, 4.5f);
    img.Fill(Shift(groove, {0, 3}), Solid(Rgb(255, 255, 255, 0.08f)));
    img.Fill(groove, Solid(kRidge));
  }
  // A highlight along the top of the rim.
  img.Fill(Intersect(Minus(body, Grow(body, -4)), Box({c.x, c.y - half.y + 12}, {half.x, 14}, 0)),
           Solid(Rgb(255, 255, 255, 0.35f)));
}

bool Gas(const std::string& dir) {
  Image img(224, 312);
  Pedal(img, {92, 136}, 26, kTaxi, kTaxiDeep, 7);
  return img.Write(dir + "/gas.png");
}

bool Brake(const std::string& dir) {
  Image img(224, 236);
  Pedal(img, {98, 100}, 22, kRed, kRedDeep, 5);
  return img.Write(dir + "/brake.png");
}

// The parking brake sign: (P) in a ring between two brackets, on a rounded plate.
bool Handbrake(const std::string& dir) {
  Image img(192, 144);
  const P c{96, 70};
  const Sdf plate = Box(c, {88, 62}, 26);
  img.Shadow(plate, {0, 4}, 8, 0.55f);
  img.Fill(plate, Vertical(kPlateTop, kPlateBottom, 8, 132));
  img.Fill(Minus(plate, Grow(plate, -3)), Solid(kEdge));
  img.Fill(Circle(c, 36), Solid(kRed));
  img.Fill(Minus(Circle(c, 31), Circle(c, 25)), Solid(kIcon));
  img.Fill(LetterP(c.x - 9, c.y - 15, c.x + 11, c.y + 15, 3.4f), Solid(kIcon));
  img.Fill(Arc(c, 48, 135, 225, 3.5f), Solid(kIcon));
  img.Fill(Arc(c, 48, -45, 45, 3.5f), Solid(kIcon));
  return img.Write(dir + "/handbrake.png");
}

// The gear selector: R above D in a pill, the selected one lit.
bool Gear(const std::string& dir, bool reverse) {
  Image img(168, 232);
  const P c{84, 114};
  const Sdf pill = Box(c, {74, 104}, 34);
  img.Shadow(pill, {0, 5}, 9, 0.55f);
  img.Fill(pill, Vertical(kPlateTop, kPlateBottom, 10, 218));
  img.Fill(Minus(pill, Grow(pill, -3)), Solid(kEdge));
  const P rCell{84, 64}, dCell{84, 164};
  const P lit = reverse ? rCell : dCell;
  img.Fill(Box(lit, {58, 42}, 22), Vertical(reverse ? Rgb(255, 250, 240) : kTaxi,
                                            reverse ? Rgb(205, 210, 220) : kTaxiDeep, lit.y - 42, lit.y + 42));
  const Color onLit = Rgb(28, 24, 18), off = kDim;
  img.Fill(LetterR(rCell.x - 16, rCell.y - 24, rCell.x + 17, rCell.y + 24, 5.f), Solid(reverse ? onLit : off));
  img.Fill(LetterD(dCell.x - 16, dCell.y - 24, dCell.x + 18, dCell.y + 24, 5.f), Solid(reverse ? off : onLit));
  // A small divider between the two.
  img.Fill(Segment({52, 114}, {116, 114}, 1.2f), Solid(Rgb(255, 255, 255, 0.18f)));
  return img.Write(dir + (reverse ? "/gear_r.png" : "/gear_d.png"));
}

// A horn: mouthpiece, tube and a flared bell, with two sound waves.
bool Horn(const std::string& dir) {
  Image img(152, 152);
  Plate(img, 8);
  const Sdf horn = Union({Circle({34, 76}, 8), Box({54, 76}, {18, 5}, 2),
                          Polygon({{68, 70}, {98, 50}, {98, 102}, {68, 82}}), Box({99, 76}, {5, 28}, 4)});
  img.Fill(horn, Solid(kIcon));
  img.Fill(Arc({100, 76}, 16, -40, 40, 3.6f), Solid(kTaxi));
  img.Fill(Arc({100, 76}, 27, -42, 42, 3.6f), Solid(kTaxi));
  return img.Write(dir + "/horn.png");
}

// Reset: a circular arrow.
bool Reset(const std::string& dir) {
  Image img(128, 128);
  Plate(img, 6);
  const P c{64, 64};
  img.Fill(Arc(c, 26, -60, 210, 5.f), Solid(kIcon));
  // The arrow head at the start of the arc, pointing on into the gap.
  const float a = -60 * kPi / 180.f;
  const P tip = c + P{std::cos(a), std::sin(a)} * 26;
  const P t{-std::sin(a), std::cos(a)}, n{std::cos(a), std::sin(a)};
  img.Fill(Grow(Polygon({tip - t * 13, tip + t * 5 + n * 13, tip + t * 5 - n * 13}), 1.f), Solid(kIcon));
  return img.Write(dir + "/reset.png");
}

// Camera: a body with a lens.
bool CameraIcon(const std::string& dir) {
  Image img(128, 128);
  Plate(img, 6);
  const Sdf body = Union({Box({64, 70}, {32, 22}, 7), Box({56, 45}, {12, 6}, 3)});
  img.Fill(Minus(body, Circle({64, 70}, 15)), Solid(kIcon));
  img.Fill(Circle({64, 70}, 9), Solid(kTaxi));
  img.Fill(Circle({86, 56}, 3), Solid(kPlateBottom));
  return img.Write(dir + "/camera.png");
}

// An arrow button: a rounded square with a bold triangle.
bool Arrow(const std::string& dir, bool right) {
  Image img(248, 248);
  const P c{124, 120};
  const Sdf plate = Box(c, {112, 108}, 36);
  img.Shadow(plate, {0, 6}, 10, 0.55f);
  img.Fill(plate, Vertical(kPlateTop, kPlateBottom, 12, 228));
  img.Fill(Minus(plate, Grow(plate, -3)), Solid(kEdge));
  // A bold triangle with round corners, its weight a little ahead of the middle.
  const Sdf head = Grow(Polygon(right ? std::vector<P>{{96, 62}, {174, 120}, {96, 178}}
                                      : std::vector<P>{{152, 178}, {74, 120}, {152, 62}}),
                        10);
  img.Fill(Shift(head, {0, 4}), Solid(Rgb(0, 0, 0, 0.35f)));
  img.Fill(head, Vertical(kIcon, Rgb(196, 204, 216), 52, 188));
  return img.Write(dir + (right ? "/arrow_right.png" : "/arrow_left.png"));
}

// The steering wheel: a leather rim with grips, three spokes, a hub with the taxi checker and a
// yellow band at the top so the turn reads at a glance.
bool Wheel(const std::string& dir) {
  Image img(472, 472);
  const P c{236, 236};
  const float R = 200, T = 26;  // rim centre radius and half thickness
  const Sdf rim = Minus(Circle(c, R + T), Circle(c, R - T));
  const Sdf spokes =
      Union({Polygon({{c.x - 200, c.y - 20}, {c.x - 40, c.y - 34}, {c.x - 40, c.y + 34}, {c.x - 200, c.y + 26}}),
             Polygon({{c.x + 40, c.y - 34}, {c.x + 200, c.y - 20}, {c.x + 200, c.y + 26}, {c.x + 40, c.y + 34}}),
             Polygon({{c.x - 30, c.y + 40}, {c.x + 30, c.y + 40}, {c.x + 22, c.y + 200}, {c.x - 22, c.y + 200}})});
  const Sdf hub = Circle(c, 62);
  const Sdf all = Union({rim, spokes, hub});
  img.Shadow(all, {0, 8}, 12, 0.6f);

  // Spokes in brushed metal, behind the rim.
  img.Fill(Grow(spokes, 2), Solid(Rgb(20, 22, 26)));
  img.Fill(spokes, Vertical(Rgb(150, 156, 166), Rgb(84, 90, 100), c.y - 40, c.y + 200));
  // The rim: a tube, light on its upper inside edge.
  img.Fill(rim, [c, R, T](P p) {
    const float d = (Len(p - c) - R) / T;    // -1 inner edge .. 1 outer edge
    const float up = (c.y - p.y) / (R + T);  // 1 at the top
    const float light = 0.55f - 0.45f * d * d + 0.18f * up;
    const float v = std::clamp(light, 0.f, 1.f);
    return Color{0.05f + 0.22f * v, 0.055f + 0.22f * v, 0.065f + 0.24f * v, 1};
  });
  // Grips at ten and two o'clock: fine grooves across the rim.
  for (float a = 180 + 22; a <= 180 + 68; a += 5)
    img.Fill(Intersect(rim, Segment(c, c + P{std::cos(a * kPi / 180), std::sin(a * kPi / 180)} * 260, 1.1f)),
             Solid(Rgb(0, 0, 0, 0.55f)));
  for (float a = 360 - 68; a <= 360 - 22; a += 5)
    img.Fill(Intersect(rim, Segment(c, c + P{std::cos(a * kPi / 180), std::sin(a * kPi / 180)} * 260, 1.1f)),
             Solid(Rgb(0, 0, 0, 0.55f)));
  // The top band.
  img.Fill(Intersect(Grow(rim, 1), Box({c.x, c.y - R}, {14, 40}, 3)),
           Vertical(kTaxi, kTaxiDeep, c.y - R - T, c.y - R + T));
  // The hub: dark cap, checker ring, yellow centre.
  img.Fill(hub, Radial({c.x - 14, c.y - 18}, 80, Rgb(70, 74, 82), Rgb(24, 26, 30)));
  img.Fill(Minus(Circle(c, 62), Circle(c, 59)), Solid(kEdge));
  const int squares = 16;
  for (int i = 0; i < squares; ++i) {
    const float a0 = 360.f * i / squares, a1 = 360.f * (i + 1) / squares;
    const Sdf cell = Intersect(Minus(Circle(c, 50), Circle(c, 40)), [c, a0, a1](P p) {
      float a = std::atan2(p.y - c.y, p.x - c.x) * 180.f / kPi;
      if (a < 0) a += 360;
      // Inside the angular wedge: negative; distance along the ring, roughly in pixels.
      const float mid = (a0 + a1) * 0.5f, half = (a1 - a0) * 0.5f;
      float off = std::fabs(a - mid);
      if (off > 180) off = 360 - off;
      return (off - half) * kPi / 180.f * 45.f;
    });
    img.Fill(cell, Solid(i % 2 ? Rgb(20, 20, 22) : kTaxi));
  }
  img.Fill(Circle(c, 36), Radial({c.x - 8, c.y - 10}, 44, Rgb(255, 214, 70), kTaxiDeep));
  img.Fill(Minus(Circle(c, 36), Circle(c, 33)), Solid(Rgb(0, 0, 0, 0.25f)));
  return img.Write(dir + "/wheel.png");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: control-art OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  ok &= Gas(dir);
  ok &= Brake(dir);
  ok &= Handbrake(dir);
  ok &= Gear(dir, false);
  ok &= Gear(dir, true);
  ok &= Horn(dir);
  ok &= Reset(dir);
  ok &= CameraIcon(dir);
  ok &= Arrow(dir, false);
  ok &= Arrow(dir, true);
  ok &= Wheel(dir);
  return ok ? 0 : 1;
}
