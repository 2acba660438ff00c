// The UI demo screen rendered offscreen: decisive pixels of every kind of widget, so that a broken
// renderer, layout, fill or font path fails here. Set UI_DEMO_PNG to keep the picture.
#include <cstdlib>

#include "platform/input/input.h"
#include "support/headless_engine.h"
#include "ui_demo_scene.h"

namespace {

class UIDemoTest : public EngineTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Display::Open(1280, 720, true)) << "no offscreen OpenGL context";
    Input::Install();
  }

  // The last frame, read back.
  void Grab() {
    frame = std::make_unique<Texture2D>(Screen::width, Screen::height, TextureFormat::RGBA32);
    RenderTexture::active = nullptr;
    frame->ReadPixels(Rect{0, 0, float(Screen::width), float(Screen::height)}, 0, 0);
  }
  Color32 At(int x, int y) const { return Color32(frame->GetPixel(x, y)); }
  static bool Near(Color32 a, Color32 b, int tolerance = 6) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
  }
  static Color32 Over(Color top, Color below) { return Color32(Color::Lerp(below, top, top.a)); }
  // Pixels in a screen box brighter than a level, and the box's pixel count.
  std::pair<int, int> Bright(const Rect& box, int level) const {
    int bright = 0, all = 0;
    for (int y = int(box.yMin()); y < int(box.yMax()); ++y)
      for (int x = int(box.xMin()); x < int(box.xMax()); ++x, ++all) {
        const Color32 c = At(x, y);
        bright += (c.r + c.g + c.b) / 3 > level;
      }
    return {bright, all};
  }
  // The screen box of a text's first line.
  static Rect LineBox(Text* text) {
    const auto lines = text->GetLines();
    const TextLine& l = lines.at(0);
    const Matrix4x4 m = text->rectTransform()->localToWorld();
    const Vector3 a = m.MultiplyPoint3x4({l.x, l.baseline - 4, 0});
    const Vector3 b = m.MultiplyPoint3x4({l.x + l.width, l.baseline + 13, 0});
    return Rect::MinMaxRect(a.x, a.y, b.x, b.y);
  }

  std::unique_ptr<Texture2D> frame;
};

TEST_F(UIDemoTest, ScreenSlidesInAndShowsEveryWidget) {
  ui_demo::Scene s = ui_demo::Build();
  ui_demo::Animate(s);
  const Color32 background = Color32(Color::Lerp(ui_demo::kBackgroundBottom, ui_demo::kBackgroundTop, 0.5f));

  Step(30);  // 0.5 s: the bars are in, the cards still wait off screen
  Grab();
  EXPECT_TRUE(Near(At(40, 360), background, 8)) << "the left card has not arrived yet";
  EXPECT_FALSE(Near(At(316, 70), background, 8)) << "the button bar is up";

  Step(70);
  // 1.67 s: both cards have arrived
  Input::InjectTouch(0, TouchPhase::Began, {396, 50});  // hold PLAY down
  Step(20);
  Grab();
  if (const char* keep = std::getenv("UI_DEMO_PNG")) Display::SaveScreenshot(keep);

  // Layout, panels and the held button.
  EXPECT_TRUE(Near(At(768, 360), background, 8)) << "between the cards";
  EXPECT_TRUE(Near(At(40, 130), Color32(ui_demo::kCard))) << "inside the left card";
  EXPECT_TRUE(Near(At(8, 360), background, 8)) << "left of the left card and its shadow";
  EXPECT_LT(At(18, 360).b, background.b - 2) << "the card's shadow";
  const Color32 pressed = Color32(ui_demo::kAccent * s.play->colors.pressedColor);
  EXPECT_TRUE(Near(At(316, 70), pressed)) << "PLAY shows its pressed tint";
  EXPECT_TRUE(Near(At(550, 70), Color32(ui_demo::kButton))) << "GARAGE is not pressed";

  // Fill amounts: the radial timer (35 % clockwise from the top) and the fuel bar (62 %).
  const Color32 accent = Color32(ui_demo::kAccent);
  EXPECT_TRUE(Near(At(937, 498), accent)) << "60 degrees into the timer's ring is filled";
  EXPECT_TRUE(Near(At(856, 402), Over(ui_demo::kTrack, ui_demo::kCard)))
      << "200 degrees is not";
  EXPECT_TRUE(Near(At(932, 321), accent)) << "30 % along the fuel bar";
  EXPECT_TRUE(Near(At(1146, 321), Over(ui_demo::kTrack, ui_demo::kCard))) << "80 % along the fuel bar is empty";
  EXPECT_TRUE(Near(At(1082, 249), Color32(ui_demo::kText))) << "the sound slider's handle at 0.65";
  EXPECT_TRUE(Near(At(1000, 249), accent)) << "the slider's fill before the handle";

  // Text: every language line is drawn as letters (bright strokes on the dark card, not a block).
  for (Text* phrase : s.phrases) {
    const Rect box = LineBox(phrase);
    const auto [bright, all] = Bright(box, 150);
    EXPECT_GT(bright, all / 20) << phrase->text;
    EXPECT_LT(bright, all / 2) << phrase->text;
  }
  const Rect title = LineBox(s.title);
  int yellow = 0;
  for (int y = int(title.yMin()); y < int(title.yMax()); ++y)
    for (int x = int(title.xMin()); x < int(title.xMax()); ++x) yellow += Near(At(x, y), accent, 40);
  EXPECT_GT(yellow, 200) << "the bold yellow title";

  // The whole screen costs a handful of draw calls.
  EXPECT_LE(UIOverlay::drawCallsLastFrame(), 8);
  EXPECT_EQ(UIBatch::drawCallsLastFrame(), UIOverlay::drawCallsLastFrame());

  int clicks = 0;
  s.play->onClick.AddListener([&] { ++clicks; });
  Input::InjectTouch(0, TouchPhase::Ended, {396, 50});
  Step();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
