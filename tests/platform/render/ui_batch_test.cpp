// The UI backend: quads merge into few draw calls, clip rectangles cut, font atlases tint.
#include <functional>

#include "render_fixture.h"

namespace {

class UIBatchTest : public RenderTest {
 protected:
  // Draws `pass` as an overlay of the next frame.
  void DrawFrame(std::function<void()> pass) {
    // The system holds `pass` by reference. That works because Step runs it before this method
    // returns, and it must be removed again here, or the next Step would call a function that no
    // longer exists.
    const int id = engine.AddSystem(Engine::Stage::Render, [&] {
      UIBatch::Begin(kWidth, kHeight);
      pass();
      UIBatch::End();
    }, 500);
    Step();
    engine.RemoveSystem(id);
  }

  // Corners go round the rectangle from (x, y), with texture coordinates running from 0 to 1 along
  // the same sides.
  static std::vector<UIVertex> Quad(float x, float y, float w, float h, Color32 c = {255, 255, 255, 255}) {
    return {{{x, y}, {0, 0}, c}, {{x, y + h}, {0, 1}, c}, {{x + w, y + h}, {1, 1}, c}, {{x + w, y}, {1, 0}, c}};
  }
};

TEST_F(UIBatchTest, ConsecutiveQuadsWithTheSameTextureAndClipShareADrawCall) {
  auto icon = std::make_shared<Texture2D>(1, 1);
  const Rect clip{0, 0, 80, 60}, other{0, 0, 40, 60};
  DrawFrame([&] {
    // The temporary vector lives until the end of the statement, so Draw must have taken the
    // vertices by the time it returns.
    for (int i = 0; i < 20; ++i) UIBatch::Draw(nullptr, Quad(i * 4.f, 0, 4, 4).data(), 4);
    for (int i = 0; i < 5; ++i) UIBatch::Draw(icon.get(), Quad(i * 4.f, 10, 4, 4).data(), 4);
    for (int i = 0; i < 5; ++i) UIBatch::Draw(icon.get(), Quad(i * 4.f, 20, 4, 4).data(), 4, &clip);
    UIBatch::Draw(icon.get(), Quad(0, 30, 4, 4).data(), 4, &other);
    UIBatch::Draw(nullptr, Quad(0, 40, 4, 4).data(), 4);
  });
  // One call each for the 20 plain quads, the icon, the icon under `clip`, the icon under `other`,
  // and the last plain quad, which can't join the first run because others lie between.
  EXPECT_EQ(UIBatch::drawCallsLastFrame(), 5);
}

TEST_F(UIBatchTest, ClipRectanglesCutAndFontAtlasesColourByCoverage) {
  // An atlas whose left texel is covered and right one is not.
  const std::uint8_t coverage[2] = {255, 0};
  auto atlas = std::make_shared<Texture2D>(2, 1, TextureFormat::R8, coverage);
  // Point filtering keeps the edge between the two texels sharp, at x = 50 of the 100-wide quad.
  atlas->filterMode = FilterMode::Point;
  atlas->Apply();
  const Rect clip{0, 0, 50, 120};
  DrawFrame([&] {
    UIBatch::Draw(nullptr, Quad(0, 0, 100, 40, {0, 0, 255, 255}).data(), 4, &clip);
    UIBatch::Draw(atlas.get(), Quad(0, 60, 100, 40, {255, 255, 0, 255}).data(), 4, nullptr, true);
  });
  const Color32 blue{0, 0, 255, 255}, yellow{255, 255, 0, 255}, black{0, 0, 0, 255};
  EXPECT_TRUE(Near(ReadPixel(10, 20), blue));
  EXPECT_TRUE(Near(ReadPixel(49, 20), blue));
  EXPECT_TRUE(Near(ReadPixel(50, 20), black)) << "outside the clip rectangle";
  EXPECT_TRUE(Near(ReadPixel(20, 80), yellow));
  EXPECT_TRUE(Near(ReadPixel(80, 80), black)) << "no coverage, nothing drawn";
}

TEST_F(UIBatchTest, DrawsIntoARenderTextureOfAnotherSize) {
  auto target = std::make_shared<RenderTexture>(32, 32, 0);
  // 320 pass pixels map onto 32, so the red quad's edge at 160 falls at 16: column 15 is red and
  // column 16 untouched.
  UIBatch::Begin(320, 320, target.get());  // the pass's pixels scale onto the texture
  UIBatch::Draw(nullptr, Quad(0, 0, 160, 320, {255, 0, 0, 255}).data(), 4);
  UIBatch::End();
  EXPECT_TRUE(Near(ReadPixel(15, 16, target.get()), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(ReadPixel(16, 16, target.get()), {0, 0, 0, 0}));
}

}  // namespace
