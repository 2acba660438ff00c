// Draws the level's pictures into a folder (content/ui/level):
//   level-art OUTPUT_FOLDER
// mood_0.png, mood_1.png and mood_2.png are the passenger's faces on the success panel: happy,
// neutral and sad, in full colour (the panel shows them untinted).
#include <cstdio>
#include <string>

#include "art/sdf_art.h"

using namespace art;

namespace {

constexpr int kSize = 128;

// A round face with a rim, two eyes, brows and a mouth of the given mood.
Image Face(Color light, Color dark, int mood) {
  Image img(kSize, kSize);
  const P c{64, 64};
  img.Shadow(Circle(c, 56), {0, 4}, 5, 0.35f);
  img.Fill(Circle(c, 58), dark);
  img.Fill(Circle(c, 53), Radial({52, 46}, 80, light, Color::Lerp(light, dark, 0.55f)));
  // A soft highlight up on the left.
  img.Fill(Circle({46, 38}, 14), Color{1, 1, 1, 1}, 0.22f);
  const Color ink = Rgb(45, 32, 24);
  // Eyes: round when pleased, plain when not, drooping when sad.
  for (float side : {-1.f, 1.f}) {
    const P eye{64 + side * 19, 54};
    if (mood == 0) {
      img.Fill(Arc(eye + P{0, 5}, 9, 200, 340, 3.2f), ink);  // smiling eyes
    } else {
      img.Fill(Circle(eye, 6.5f), ink);
      img.Fill(Circle(eye + P{-2, -2}, 2), Color{1, 1, 1, 1}, 0.9f);
    }
    if (mood == 2) img.Fill(Segment(eye + P{-side * 8, -16}, eye + P{side * 9, -10}, 2.6f), ink);  // brows raised in the middle
  }
  switch (mood) {
    case 0:  // a wide smile, open
      img.Fill(Intersect(Circle({64, 72}, 26), Box({64, 88}, {30, 16}, 0)), ink);
      img.Fill(Intersect(Circle({64, 92}, 12), Circle({64, 72}, 23)), Rgb(226, 92, 92));
      break;
    case 1:  // a straight mouth
      img.Fill(Segment({48, 86}, {80, 86}, 3.5f), ink);
      break;
    default:  // a frown
      img.Fill(Arc({64, 104}, 20, 220, 320, 3.5f), ink);
      break;
  }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: level-art OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/";
  bool ok = true;
  ok = Face(Rgb(120, 214, 112), Rgb(46, 130, 58), 0).Write(out + "mood_0.png") && ok;
  ok = Face(Rgb(255, 214, 92), Rgb(196, 136, 30), 1).Write(out + "mood_1.png") && ok;
  ok = Face(Rgb(244, 128, 108), Rgb(170, 52, 48), 2).Write(out + "mood_2.png") && ok;
  return ok ? 0 : 1;
}
