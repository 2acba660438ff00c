// The game's --screenshot with --no-render: the picture shows the game however the run ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/render/render.h"
#include "support/headless_engine.h"

namespace {

// Share of the picture's pixels that are not close to black.
float Lit(const std::string& path) {
  const std::optional<std::string> bytes = Files::ReadAll(path);
  if (!bytes) return -1.f;
  Texture2D picture(2, 2);
  if (!picture.LoadImage(*bytes)) return -1.f;
  int lit = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const Color c = picture.GetPixel(x, y);
      lit += c.r + c.g + c.b > 0.1f;
    }
  return static_cast<float>(lit) / static_cast<float>(picture.width() * picture.height());
}

#ifdef CITYTAXI_BINARY
class ScreenshotTest : public EngineTest {};

TEST_F(ScreenshotTest, ARunTheAutopilotEndsEarlyStillShowsItsLastFrame) {
  // The level is won and the autopilot quits long before the frame count runs out.
  const std::string shot = dataDir.path() + "/shot.png";
  // The game's own leak check stays off: the GL driver is unloaded at exit and what it allocated
  // can no longer be matched by a suppression (the unit tests check our code for leaks).
  const std::string command = std::string("SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \"") +
                              CITYTAXI_BINARY +
                              "\" --headless --no-render --level 1 --autoplay --frames 30000 --size 320x180 "
                              "--data-dir \"" + dataDir.path() + "/data\" --screenshot \"" + shot + "\" > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_GT(Lit(shot), 0.5f) << "an all-black picture";
}

// The phones' API: each scene drawn through an OpenGL ES 3.0 context matches the desktop picture.
TEST_F(ScreenshotTest, TheSameFrameThroughDesktopGLAndGLESLooksTheSame) {
  for (const std::string scene : {"--level 1", "", "--drive"}) {
    SCOPED_TRACE(scene.empty() ? "menu" : scene);
    Texture2D pictures[2] = {Texture2D(2, 2), Texture2D(2, 2)};
    for (int es = 0; es < 2; ++es) {
      const std::string shot = dataDir.path() + "/shot" + std::to_string(es) + ".png";
      // No leak check of the game's own run: see above.
      const std::string command = std::string("SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \"") +
                                  CITYTAXI_BINARY + "\" --headless " +
                                  scene + (es ? " --gles" : "") + " --seed 7 --frames 40 --size 480x270 --data-dir \"" +
                                  dataDir.path() + "/data" + std::to_string(es) + "\" --screenshot \"" + shot +
                                  "\" > \"" + shot + ".log\" 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      const std::optional<std::string> log = Files::ReadAll(shot + ".log");
      ASSERT_TRUE(log);
      EXPECT_EQ(log->find("OpenGL ES") != std::string::npos, es == 1) << *log;
      const std::optional<std::string> bytes = Files::ReadAll(shot);
      ASSERT_TRUE(bytes && pictures[es].LoadImage(*bytes));
    }
    ASSERT_EQ(pictures[0].width(), pictures[1].width());
    double sum = 0;
    int far = 0;
    for (int y = 0; y < pictures[0].height(); ++y)
      for (int x = 0; x < pictures[0].width(); ++x) {
        const Color a = pictures[0].GetPixel(x, y), b = pictures[1].GetPixel(x, y);
        const float d = std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
        sum += d;
        far += d > 8.f / 255.f;
      }
    const int pixels = pictures[0].width() * pictures[0].height();
    EXPECT_LT(sum / pixels, 1.f / 255.f) << "mean difference";
    EXPECT_LT(far, pixels / 200) << "pixels off by more than 8 levels";
    EXPECT_GT(Lit(dataDir.path() + "/shot1.png"), 0.5f) << "the ES picture is black";
  }
}
#endif

}  // namespace
