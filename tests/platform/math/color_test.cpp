/*
 * Checks Color arithmetic, interpolation, grayscale, and the conversions to and from HSV and 8-bit
 * Color32. Float results are compared with Near or a small tolerance, while bytes must match
 * exactly. Both conversions are also run backwards, so the two directions must agree with each
 * other as well as with the listed values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/math/math.h"
#include "platform/math/math_expect.h"

namespace {

TEST(ColorTest, DefaultsAndArithmetic) {
  EXPECT_EQ(Color(0.1f, 0.2f, 0.3f).a, 1.0f);
  EXPECT_EQ(Color{}.a, 1.0f);
  EXPECT_EQ(Color::clear.a, 0.0f);
  // The operators work on alpha as on the other channels and do not clamp: doubling gray gives an
  // alpha of 2, and red + green - black gives 1 + 1 - 1 = 1.
  EXPECT_TRUE(Near(Color(0.5f, 1, 0.2f, 1) * Color(0.5f, 0.5f, 0.5f, 0.5f), {0.25f, 0.5f, 0.1f, 0.5f}));
  EXPECT_TRUE(Near(Color(0.2f, 0.4f, 0.6f, 0.8f) * 0.5f, {0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_TRUE(Near(2.0f * Color::gray, {1, 1, 1, 2}));
  EXPECT_TRUE(Near(Color::red + Color::green - Color::black, {1, 1, 0, 1}));
  EXPECT_TRUE(Near(Color::magenta / 2.0f, {0.5f, 0, 0.5f, 0.5f}));
  EXPECT_TRUE(Color::grey == Color::gray);
  EXPECT_TRUE(Color::yellow != Color(1, 1, 0));  // the engine's yellow is a warm one
}

TEST(ColorTest, LerpClamps) {
  EXPECT_TRUE(Near(Color::Lerp(Color::black, Color::white, 0.5f), Color::gray));
  EXPECT_TRUE(Near(Color::Lerp(Color::black, Color::white, 2), Color::white));
  EXPECT_TRUE(Near(Color::Lerp(Color::clear, Color::white, -1), Color::clear));
  // Without the clamp, t = 2 goes past white to 2 in each colour channel. Alpha stays 1 because
  // both ends have 1.
  EXPECT_TRUE(Near(Color::LerpUnclamped(Color::black, Color::white, 2), {2, 2, 2, 1}));
}

TEST(ColorTest, Grayscale) {
  // The weights must add up to 1 for white, which leaves 0.114 for blue.
  EXPECT_NEAR(Color::white.grayscale(), 1.0f, 1e-6f);
  EXPECT_NEAR(Color::red.grayscale(), 0.299f, 1e-6f);
  EXPECT_NEAR(Color::green.grayscale(), 0.587f, 1e-6f);
  EXPECT_EQ(Color::black.grayscale(), 0.0f);
}

TEST(ColorTest, RGBToHSVAndBack) {
  struct Case {
    Color rgb;
    float h, s, v;
  };
  // Hue is a fraction of a full turn. For (0.2, 0.4, 0.6) the range is 0.4, so saturation is 0.4 /
  // 0.6 = 2/3, and with blue largest the hue is (4 - 0.2 / 0.4) / 6 = 7/12. Greys have no hue and
  // must give 0, and black must not divide by its zero maximum.
  const std::vector<Case> cases = {
      {Color::red, 0, 1, 1},
      {{1, 1, 0}, 1.0f / 6, 1, 1},
      {Color::green, 1.0f / 3, 1, 1},
      {Color::cyan, 0.5f, 1, 1},
      {Color::blue, 2.0f / 3, 1, 1},
      {Color::magenta, 5.0f / 6, 1, 1},
      {{1, 0, 0.5f}, 11.0f / 12, 1, 1},
      {{1, 0.5f, 0}, 1.0f / 12, 1, 1},
      {{0.2f, 0.4f, 0.6f}, 7.0f / 12, 2.0f / 3, 0.6f},
      {{0.3f, 0.15f, 0.15f}, 0, 0.5f, 0.3f},
      {Color::gray, 0, 0, 0.5f},
      {Color::white, 0, 0, 1},
      {Color::black, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.rgb));
    // The starting values lie outside the valid range, so an output that is never written fails
    // the checks.
    float h = -1, s = -1, v = -1;
    Color::RGBToHSV(c.rgb, h, s, v);
    EXPECT_NEAR(h, c.h, 1e-5f);
    EXPECT_NEAR(s, c.s, 1e-5f);
    EXPECT_NEAR(v, c.v, 1e-5f);
    EXPECT_TRUE(Near(Color::HSVToRGB(h, s, v), c.rgb));
  }
}

TEST(ColorTest, HSVToRGBWrapsHueAndClampsWithoutHdr) {
  EXPECT_TRUE(Near(Color::HSVToRGB(1, 1, 1), Color::red));
  // Whole turns are dropped: 1.5 is the same hue as 0.5, and -1/3 the same as 2/3.
  EXPECT_TRUE(Near(Color::HSVToRGB(1.5f, 1, 1), Color::cyan));
  EXPECT_TRUE(Near(Color::HSVToRGB(-1.0f / 3, 1, 1), Color::blue));
  EXPECT_TRUE(Near(Color::HSVToRGB(0.5f, 0.5f, 0.8f), {0.4f, 0.8f, 0.8f, 1}));
  EXPECT_TRUE(Near(Color::HSVToRGB(0, 1, 2), {2, 0, 0, 1}));
  EXPECT_TRUE(Near(Color::HSVToRGB(0, 1, 2, false), Color::red));
  // At zero saturation the hue has no effect, and the value 2 is limited to 1.
  EXPECT_TRUE(Near(Color::HSVToRGB(0.3f, 0, 2, false), Color::white));
}

TEST(ColorTest, Color32RoundsAndClamps) {
  struct Case {
    Color color;
    Color32 bytes;
  };
  // Channels are limited to 0 to 1, scaled by 255 and rounded: 0.5 gives 127.5 and so 128, and
  // 0.25 gives 63.75 and so 64.
  const std::vector<Case> cases = {
      {{1, 0.5f, 0, 0.25f}, {255, 128, 0, 64}},
      {{2, -1, 0.999f, 0.001f}, {255, 0, 255, 0}},
      {{0.2f, 0.4f, 0.6f, 0.8f}, {51, 102, 153, 204}},
      {{0.7f / 255, 1.4f / 255, 254.6f / 255, 1}, {1, 1, 255, 255}},  // rounds, not truncates
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.color));
    const Color32 bytes = c.color;
    EXPECT_EQ(bytes, c.bytes);
  }
  const Color back = Color32{255, 0, 51, 128};
  EXPECT_TRUE(Near(back, {1, 0, 0.2f, 128.0f / 255}));
  // Every byte value survives the round trip through floats.
  for (int i = 0; i < 256; ++i) {
    // The loop counts in an int because a byte counter would wrap from 255 to 0 and never end.
    const auto b = static_cast<std::uint8_t>(i);
    const Color c = Color32{b, b, b, b};
    const Color32 again = c;
    ASSERT_EQ(again, (Color32{b, b, b, b})) << i;
  }
}

}  // namespace
