// The window of a desktop run: frames drawn offscreen reach it read back, upright, in order, each
// once the second frame after it is drawing, and still after the window is resized. SDL's dummy video
// driver stands in for the display server; each case runs in a process of its own (CMakeLists).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/render/render.h"
#include "support/headless_engine.h"

namespace {

const Color kColors[] = {Color::red, Color::green, Color::blue, Color::white, Color::yellow, Color::black};
constexpr int kColorCount = sizeof(kColors) / sizeof(kColors[0]);

class WindowTest : public EngineTest {
 protected:
  // The display stays open to the end of the process (one case per process): closing it unloads
  // the driver, whose kept allocations the leak checker could then no longer trace to it.
  void TearDown() override {
    Display::SetGLES(false);
    Graphics::SetRenderScale(1.f);
  }

  bool OpenWindow(int width, int height) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("DISPLAY", ":0", 1);  // there is a display to open a window on
    if (!Display::Open(width, height, false, "window test")) return false;
    bottom_ = AddCamera({0, 0, 1, 0.5f});
    top_ = AddCamera({0, 0.5f, 1, 0.5f});
    return true;
  }

  static Camera* AddCamera(Rect rect) {
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->rect = rect;
    return cam;
  }

  // Draws frame `i`: its lower half in one colour of the table, its upper half in the next.
  void DrawFrame(int i) {
    bottom_->backgroundColor = kColors[i % kColorCount];
    top_->backgroundColor = kColors[(i + 1) % kColorCount];
    Step();
  }

  // The window's pixel at (x, y), y from the top.
  static Color32 Shown(int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(static_cast<SDL_Window*>(Display::Window()));
    if (!s) return {};
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch;
    Uint32 pixel = 0;
    std::memcpy(&pixel, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
    Color32 c;
    SDL_GetRGB(pixel, s->format, &c.r, &c.g, &c.b);
    return c;
  }

  void ExpectShows(int frame, int width, int height) const {
    SCOPED_TRACE("frame " + std::to_string(frame));
    SDL_Surface* s = SDL_GetWindowSurface(static_cast<SDL_Window*>(Display::Window()));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->w, width);
    ASSERT_EQ(s->h, height);
    const Color32 lower = kColors[frame % kColorCount], upper = kColors[(frame + 1) % kColorCount];
    for (int x : {0, width / 2, width - 1}) {
      for (int y : {0, height / 2 - margin_}) {
        const Color32 c = Shown(x, y);
        EXPECT_TRUE(c.r == upper.r && c.g == upper.g && c.b == upper.b) << x << "," << y;
      }
      for (int y : {height / 2 + margin_, height - 1}) {
        const Color32 c = Shown(x, y);
        EXPECT_TRUE(c.r == lower.r && c.g == lower.g && c.b == lower.b) << x << "," << y;
      }
    }
  }

  // Frames in flight and the one being read: after frame i the window shows frame i - 3, so
  // showing a frame never waits for drawing.
  static constexpr int kLag = 3;
  void RunAndResize() {
    ASSERT_TRUE(OpenWindow(64, 36)) << "no offscreen OpenGL context";
    ASSERT_FALSE(Display::IsHeadless());
    for (int i = 0; i < 8; ++i) {
      DrawFrame(i);
      if (i >= kLag) ExpectShows(i - kLag, 64, 36);
    }
    // The player drags the window larger: what the input module reports, the display follows.
    SDL_SetWindowSize(static_cast<SDL_Window*>(Display::Window()), 96, 54);
    Display::HandleResize(96, 54);
    for (int i = 8; i < 14; ++i) {
      DrawFrame(i);
      ExpectShows(i - kLag, 96, 54);  // the frames drawn before the resize are stretched
    }
    // A screenshot is of the last frame drawn, not of the one the window shows.
    const std::string path = dataDir.path() + "/shot.png";
    ASSERT_TRUE(Display::SaveScreenshot(path));
    const std::optional<std::string> bytes = Files::ReadAll(path);
    ASSERT_TRUE(bytes);
    Texture2D shot(2, 2);
    ASSERT_TRUE(shot.LoadImage(*bytes));
    ASSERT_EQ(shot.width(), 96);
    const Color32 lower = shot.GetPixels32()[0], upper = shot.GetPixels32().back();  // rows bottom first
    const Color32 wantLower = kColors[13 % kColorCount], wantUpper = kColors[14 % kColorCount];
    EXPECT_TRUE(lower.r == wantLower.r && lower.g == wantLower.g && lower.b == wantLower.b);
    EXPECT_TRUE(upper.r == wantUpper.r && upper.g == wantUpper.g && upper.b == wantUpper.b);
  }

  Camera* bottom_ = nullptr;
  Camera* top_ = nullptr;
  int margin_ = 2;  // rows kept clear of the line between the halves
};

TEST_F(WindowTest, FramesReachTheWindowUprightInOrderAndAfterAResize) { RunAndResize(); }

// The scene drawn smaller and stretched into the frame lands in the frame's own buffer too.
TEST_F(WindowTest, FramesDrawnAtALowerRenderScaleReachTheWindowToo) {
  Graphics::SetRenderScale(0.5f);
  margin_ = 4;  // the halves' line is a row of the smaller scene, filtered over two of the window
  RunAndResize();
}

TEST_F(WindowTest, FramesOfAnOpenGLESContextReachTheWindowToo) {
  Display::SetGLES(true);
  RunAndResize();
}

}  // namespace
