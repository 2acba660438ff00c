// The game's --screenshot with --no-render: the picture shows the game however the run ends.
#include <gtest/gtest.h>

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
#endif

}  // namespace
