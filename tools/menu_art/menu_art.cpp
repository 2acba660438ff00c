// Draws the menu's art into a folder (content/ui/menu): the top bar and bottom bar icons, the
// task arrow and tick, the control-scheme icons, the two control button sprites and the six
// language flags. Shapes are signed distance fields in pixels, so every edge is anti-aliased.
//   menu-art OUTPUT_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "art/sdf_art.h"

namespace {

using namespace art;


// Each drawing function creates an image, paints shapes onto it from back to front and returns it,
// so the order of its calls decides what covers what. Coordinates are pixels from the top left
// corner with y growing downwards. The program pairs each icon's file name with the function that
// draws it, writes the results as PNG files, then does the same for the numbered flags. One
// success flag runs through both loops and becomes the exit code.
const Color kWhite = Rgb(240, 243, 248);
const Color kTaxi = Rgb(255, 196, 0);
const Color kTaxiDeep = Rgb(200, 128, 0);
const Color kGreen = Rgb(70, 196, 110);

// ---- icons, 128 x 128, light shapes for dark buttons -------------------------------------------

Image Coin() {
  Image i(128, 128);
  i.Shadow(Circle({64, 64}, 54), {0, 4}, 6, 0.4f);
  i.Fill(Circle({64, 64}, 56), kTaxiDeep);
  // The face is 4 px smaller than the rim and sits 4 px higher, so both tops meet at y = 8 while
  // the rim shows 8 px at the bottom (112 against 120). That gives the coin its thickness.
  i.Fill(Circle({64, 60}, 52), kTaxi);
  i.Fill(Ring({64, 60}, 40, 3.5f), kTaxiDeep);
  i.Fill(Star({64, 62}, 26), Rgb(255, 240, 170));
  return i;
}

Image Gear() {
  Image i(128, 128);
  std::vector<Sdf> teeth{Circle({64, 64}, 38)};
  for (int k = 0; k < 8; ++k) {
    const float a = k * kPi / 4;
    teeth.push_back(Segment({64, 64}, P{64 + std::cos(a) * 50, 64 + std::sin(a) * 50}, 10));
  }
  // The hole is cut after the union because every tooth starts at the centre and would otherwise
  // fill it.
  i.Fill(Minus(Union(teeth), Circle({64, 64}, 17)), kWhite);
  return i;
}

Image InfoIcon() {
  Image i(128, 128);
  i.Fill(Minus(Circle({64, 64}, 54), Circle({64, 64}, 44)), kWhite);
  i.Fill(Circle({64, 38}, 8), kWhite);
  i.Fill(Segment({64, 58}, {64, 92}, 7), kWhite);
  return i;
}

Image Tasks() {
  Image i(128, 128);
  const Sdf board = Box({64, 68}, {40, 52}, 8);
  i.Fill(Minus(board, Box({64, 72}, {31, 40}, 4)), kWhite);
  i.Fill(Box({64, 18}, {18, 9}, 4), kWhite);
  for (int k = 0; k < 3; ++k) {
    // The rows fall at y = 50, 72 and 94, inside the board's opening, which runs from 32 to 112.
    const float y = 50 + 22.f * k;
    i.Fill(Segment({44, y}, {50, y + 6}, 3.5f), kTaxi);
    i.Fill(Segment({50, y + 6}, {58, y - 5}, 3.5f), kTaxi);
    i.Fill(Segment({66, y}, {86, y}, 3.5f), kWhite);
  }
  return i;
}

Image Garage() {
  Image i(128, 128);
  const Sdf body = Union({Box({64, 74}, {54, 17}, 9), Polygon({{30, 60}, {44, 34}, {86, 34}, {100, 60}})});
  const Sdf windows = Union({Polygon({{40, 58}, {49, 40}, {62, 40}, {62, 58}}), Polygon({{68, 58}, {68, 40}, {81, 40}, {90, 58}})});
  // The windows are subtracted rather than painted, so they get no colour of their own. The hubs
  // below are painted over the wheels instead.
  i.Fill(Minus(body, windows), kWhite);
  i.Fill(Circle({36, 92}, 13), kWhite);
  i.Fill(Circle({92, 92}, 13), kWhite);
  i.Fill(Circle({36, 92}, 6), Rgb(44, 58, 92));
  i.Fill(Circle({92, 92}, 6), Rgb(44, 58, 92));
  return i;
}

Image PaintIcon() {
  Image i(128, 128);
  // A paint roller.
  i.Fill(Box({60, 30}, {42, 16}, 7), kTaxi);
  i.Fill(Union({Segment({104, 30}, {112, 30}, 5), Segment({112, 30}, {112, 58}, 5), Segment({112, 58}, {64, 68}, 5),
                Segment({64, 68}, {64, 84}, 5)}),
         kWhite);
  i.Fill(Box({64, 104}, {10, 20}, 5), kWhite);
  return i;
}

Image Play() {
  Image i(128, 128);
  const Sdf tri = Polygon({{40, 22}, {106, 64}, {40, 106}});
  i.Fill([tri](P p) { return tri(p) + 6; }, Rgb(30, 24, 10));  // shrink, then round the corners
  i.Fill([tri](P p) { return tri(p) + 2; }, Rgb(30, 24, 10), 0.f);
  return i;
}

Image Arrow() {
  Image i(128, 84);
  const Sdf shape = Polygon({{8, 28}, {70, 28}, {70, 6}, {122, 42}, {70, 78}, {70, 56}, {8, 56}});
  i.Shadow(shape, {0, 3}, 5, 0.5f);
  i.Fill(shape, kTaxi);
  return i;
}

Image Chevron(bool right) {
  Image i(128, 128);
  // The left version mirrors the right one about x = 64: 48 becomes 80 and 84 becomes 44. Change
  // both pairs together to keep the two icons matched.
  const float a = right ? 48 : 80, b = right ? 84 : 44;
  i.Fill(Union({Segment({a, 28}, {b, 64}, 10), Segment({b, 64}, {a, 100}, 10)}), kWhite);
  return i;
}

Image Tick() {
  Image i(128, 128);
  i.Fill(Circle({64, 64}, 58), kGreen);
  i.Fill(Union({Segment({36, 66}, {56, 86}, 8), Segment({56, 86}, {94, 44}, 8)}), kWhite);
  return i;
}

Image Close() {
  Image i(128, 128);
  i.Fill(Union({Segment({34, 34}, {94, 94}, 9), Segment({94, 34}, {34, 94}, 9)}), kWhite);
  return i;
}

// Control-scheme icons, dark on the light button sprites.
const Color kInk = Rgb(28, 34, 48);

Image WheelIcon() {
  Image i(128, 128);
  i.Fill(Ring({64, 64}, 46, 9), kInk);
  i.Fill(Circle({64, 64}, 14), kInk);
  i.Fill(Union({Segment({22, 58}, {106, 58}, 7), Segment({64, 64}, {64, 108}, 7)}), kInk);
  return i;
}

Image ArrowsIcon() {
  Image i(128, 128);
  i.Fill(Polygon({{8, 64}, {52, 30}, {52, 98}}), kInk);
  i.Fill(Polygon({{120, 64}, {76, 30}, {76, 98}}), kInk);
  return i;
}

Image TiltIcon() {
  Image i(128, 128);
  // A phone turned 25 degrees, with a curved arrow over it.
  const float a = 25 * kPi / 180, ca = std::cos(a), sa = std::sin(a);
  // Maps an image pixel back into the upright phone's frame, which is the inverse of the turn seen
  // on screen. The middle of the top edge, 42 px above the centre, therefore shows up near (82,
  // 34), so the phone leans to the right.
  auto turn = [&](P p) { return P{64 + (p.x - 64) * ca + (p.y - 72) * sa, 72 - (p.x - 64) * sa + (p.y - 72) * ca}; };
  const Sdf phone = Box({64, 72}, {24, 42}, 7), screen = Box({64, 70}, {17, 32}, 3);
  i.Fill([&](P p) { return Minus(phone, screen)(turn(p)); }, kInk);
  std::vector<Sdf> arc;
  // Twelve chords of 12 degrees run from 200 to 344 degrees, passing over the top at 270 because y
  // points down. Each chord starts where the last one ended, and strays only about 0.3 px from the
  // true circle.
  for (int k = 0; k < 12; ++k) {
    const float t0 = (200 + 12.f * k) * kPi / 180, t1 = (200 + 12.f * (k + 1)) * kPi / 180;
    arc.push_back(Segment({64 + std::cos(t0) * 54, 76 + std::sin(t0) * 54}, {64 + std::cos(t1) * 54, 76 + std::sin(t1) * 54}, 4.5f));
  }
  i.Fill(Union(arc), kTaxiDeep);
  i.Fill(Polygon({{104, 12}, {118, 40}, {92, 38}}), kTaxiDeep);
  return i;
}

// A rounded button face, 9-sliced by 18 px.
Image ButtonFace(Color top, Color bottom) {
  Image i(96, 96);
  i.Shadow(Box({48, 48}, {42, 42}, 16), {0, 3}, 4, 0.45f);
  // The two bands meet at y = 48, a pixel boundary, and reach past the face at top and bottom.
  // Intersecting them with the face keeps its rounded outline.
  for (int band = 0; band < 2; ++band)
    i.Fill(Intersect(Box({48, 46}, {42, 42}, 16), Box({48, band ? 74.f : 22.f}, {48, band ? 26.f : 26.f}, 0)),
           band ? bottom : top);
  // A translucent white rim 2 px wide. The inner radius is also 2 px smaller, which keeps the rim
  // even around the corners.
  i.Fill(Minus(Box({48, 46}, {42, 42}, 16), Box({48, 46}, {40, 40}, 14)), Rgb(255, 255, 255, 0.35f));
  return i;
}

// ---- flags, 160 x 104, rounded --------------------------------------------------------------

Sdf Rect01(float x0, float y0, float x1, float y1) {
  return Box({(x0 + x1) / 2, (y0 + y1) / 2}, {(x1 - x0) / 2, (y1 - y0) / 2}, 0);
}

// The index also ends up in the file name, so reordering the cases changes which flag each file
// holds. Any index without a case of its own gives the French flag.
Image Flag(int index) {
  Image i(160, 104);
  // Kept as floats so that thirds stay exact: W / 3 is 53.33, not 53.
  const float W = i.w(), H = i.h();
  const Sdf all = Rect01(0, 0, W, H);
  switch (index) {
    case 0: {  // English: the crosses on blue
      const Color blue = Rgb(1, 33, 105), red = Rgb(200, 16, 46);
      i.Fill(all, blue);
      i.Fill(Union({Segment({0, 0}, {W, H}, 13), Segment({W, 0}, {0, H}, 13)}), kWhite);
      i.Fill(Union({Segment({0, 0}, {W, H}, 5), Segment({W, 0}, {0, H}, 5)}), red);
      // The upright cross goes on after both diagonals to cover their meeting point. Its white is
      // 34 px wide and its red 20, leaving 7 px of white on each side.
      i.Fill(Union({Rect01(W / 2 - 17, 0, W / 2 + 17, H), Rect01(0, H / 2 - 17, W, H / 2 + 17)}), kWhite);
      i.Fill(Union({Rect01(W / 2 - 10, 0, W / 2 + 10, H), Rect01(0, H / 2 - 10, W, H / 2 + 10)}), red);
      break;
    }
    case 1: {  // Turkish: crescent and star on red
      i.Fill(all, Rgb(227, 10, 23));
      // The cutting circle reaches x = 91, past the outer circle's edge at 89, which opens the
      // crescent to the right. At its thickest, on the left, it measures 12 px.
      i.Fill(Minus(Circle({62, 52}, 27), Circle({69, 52}, 22)), kWhite);
      i.Fill(Star({98, 52}, 14, -18), kWhite);
      break;
    }
    case 2: {  // Spanish: red, gold (twice as wide), red
      i.Fill(all, Rgb(198, 11, 30));
      // H / 4 to H * 3 / 4 is 26 to 78, so gold gets 52 px and each red stripe 26.
      i.Fill(Rect01(0, H / 4, W, H * 3 / 4), Rgb(255, 196, 0));
      break;
    }
    case 3: {  // Portuguese: green and red with the gold sphere on the border
      i.Fill(all, Rgb(218, 41, 28));
      i.Fill(Rect01(0, 0, W * 0.4f, H), Rgb(4, 106, 56));
      i.Fill(Ring({W * 0.4f, H / 2}, 20, 5), Rgb(255, 214, 0));
      i.Fill(Box({W * 0.4f, H / 2 + 2}, {11, 13}, 5), kWhite);
      i.Fill(Box({W * 0.4f, H / 2 + 2}, {8, 10}, 4), Rgb(218, 41, 28));
      break;
    }
    case 4: {  // German: black, red, gold
      i.Fill(all, Rgb(20, 20, 20));
      i.Fill(Rect01(0, H / 3, W, H * 2 / 3), Rgb(221, 0, 0));
      i.Fill(Rect01(0, H * 2 / 3, W, H), Rgb(255, 206, 0));
      break;
    }
    default: {  // French: blue, white, red
      i.Fill(all, kWhite);
      i.Fill(Rect01(0, 0, W / 3, H), Rgb(0, 35, 149));
      i.Fill(Rect01(W * 2 / 3, 0, W, H), Rgb(237, 41, 57));
      break;
    }
  }
  // Clipping comes last so that one outline applies to whichever flag was drawn.
  i.Clip(Box({W / 2, H / 2}, {W / 2 - 1, H / 2 - 1}, 10));
  return i;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: menu-art OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/";
  bool ok = true;
  // Chevron and ButtonFace take arguments, so lambdas bind them to fit the common signature.
  // Nothing is drawn until the loop below calls each entry.
  const std::pair<const char*, std::function<Image()>> art[] = {
      {"coin", Coin},
      {"gear", Gear},
      {"info", InfoIcon},
      {"tasks", Tasks},
      {"garage", Garage},
      {"paint", PaintIcon},
      {"play", Play},
      {"arrow", Arrow},
      {"prev", [] { return Chevron(false); }},
      {"next", [] { return Chevron(true); }},
      {"tick", Tick},
      {"close", Close},
      {"wheel", WheelIcon},
      {"arrows", ArrowsIcon},
      {"tilt", TiltIcon},
      {"btn_orange", [] { return ButtonFace(Rgb(255, 206, 40), Rgb(240, 160, 0)); }},
      {"btn_gray", [] { return ButtonFace(Rgb(196, 204, 218), Rgb(150, 160, 178)); }},
  };
  // Write stands before && so that it runs even after an earlier failure. One bad file doesn't
  // stop the rest, but the exit code is still 1.
  for (const auto& [name, draw] : art) ok = draw().Write(out + name + ".png") && ok;
  for (int k = 0; k < 6; ++k) ok = Flag(k).Write(out + "flag_" + std::to_string(k) + ".png") && ok;
  return ok ? 0 : 1;
}
