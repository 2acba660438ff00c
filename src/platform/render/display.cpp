// The context: an offscreen EGL context on Mesa's surfaceless platform, whose frames a window shows
// when a display exists (display_sdl.cpp); without that platform, a window with its own OpenGL
// context. Either way the frame is drawn into our own frame buffer.
#include <epoxy/egl.h>

#include <cstdlib>
#include <cstring>

#include "platform/render/gpu.h"

namespace {

struct DisplayState {
  bool open = false;
  EGLDisplay eglDisplay = EGL_NO_DISPLAY;
  EGLContext eglContext = EGL_NO_CONTEXT;
  Engine* installedOn = nullptr;
  bool hookAdded = false;
  // The fences of the frames in flight, oldest first: without a present nothing else stops the
  // driver from queueing frames without limit (memory grows, and timings taken in the game lie).
  GLsync fences[2] = {nullptr, nullptr};
  bool unshown = false;  // a frame waits in the window's back buffer
  // A window without a context is shown each frame copied (upside down, so rows come top first)
  // into a frame buffer of its own, one per frame in flight, and read once that frame's fence has
  // passed: nothing waits for the frame after it. (Read into a pixel buffer object the driver
  // waits for the frame at once.)
  struct Copy {
    GLuint fbo = 0, color = 0;
    int width = 0, height = 0;
    bool pending = false;
  } copies[2];
  int slot = 0;  // the copy of the next frame; it held the one before the last
  int readsBgra = -1;  // whether the context reads B G R A (looked up once; -1 not yet)
};
DisplayState g;
bool g_drawing = true;
bool g_es = false;  // an OpenGL ES 3.0 context at the next Open

bool OpenOffscreen(bool quiet = false) {
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    if (!quiet)
      Log::Error("No offscreen OpenGL: EGL has no surfaceless platform (install libegl-mesa0 and libgl1-mesa-dri)");
    return false;
  }
  // The EGL 1.5 entry point aborts through epoxy before a display exists; the EXT one works.
  g.eglDisplay = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (g.eglDisplay == EGL_NO_DISPLAY || !eglInitialize(g.eglDisplay, &major, &minor)) {
    Log::Error("No offscreen OpenGL: the surfaceless EGL display does not initialise");
    g.eglDisplay = EGL_NO_DISPLAY;
    return false;
  }
  eglBindAPI(g_es ? EGL_OPENGL_ES_API : EGL_OPENGL_API);
  const EGLint desktop[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  const EGLint es[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  g.eglContext = eglCreateContext(g.eglDisplay, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, g_es ? es : desktop);
  if (g.eglContext == EGL_NO_CONTEXT ||
      !eglMakeCurrent(g.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, g.eglContext)) {
    Log::Error(std::string("No offscreen OpenGL: an ") + (g_es ? "OpenGL ES 3.0" : "OpenGL 3.3 core") +
               " context cannot be made");
    if (g.eglContext != EGL_NO_CONTEXT) eglDestroyContext(g.eglDisplay, g.eglContext);
    eglTerminate(g.eglDisplay);
    g.eglDisplay = EGL_NO_DISPLAY;
    g.eglContext = EGL_NO_CONTEXT;
    return false;
  }
  return true;
}

bool FramesShown() { return window::IsOpen() && !window::HasContext(); }

// Queues the frame's copy: the driver makes it after the frame's drawing.
void CopyFrame() {
  const gpu::Target screen = gpu::ScreenTarget();
  DisplayState::Copy& c = g.copies[g.slot];
  g.slot ^= 1;
  if (!c.fbo) {
    glGenFramebuffers(1, &c.fbo);
    glGenRenderbuffers(1, &c.color);
  }
  if (c.width != screen.width || c.height != screen.height) {
    glBindRenderbuffer(GL_RENDERBUFFER, c.color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, screen.width, screen.height);
    gpu::BindFramebuffer(c.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c.color);
    c.width = screen.width;
    c.height = screen.height;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, screen.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c.fbo);
  gpu::SetScissor(false);
  glBlitFramebuffer(0, 0, c.width, c.height, 0, c.height, c.width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gpu::ForgetFramebuffer();
  c.pending = true;
}

// Shows the frame before the last: its fence has passed, so reading it waits for nothing.
void ShowCopy() {
  DisplayState::Copy& c = g.copies[g.slot];
  if (!c.pending) return;
  c.pending = false;
  // Read straight into the window's memory, in its order where the context can read that.
  if (g.readsBgra < 0) g.readsBgra = !gpu::IsES() || epoxy_has_gl_extension("GL_EXT_read_format_bgra");
  bool bgra = g.readsBgra == 1;
  int pitch = 0;
  std::uint8_t* pixels = window::FrameBuffer(c.width, c.height, pitch, bgra);
  if (!pixels || pitch % 4) return;
  glPixelStorei(GL_PACK_ROW_LENGTH, pitch / 4);
  const bool read = gpu::ReadRGBA8({c.fbo, c.width, c.height}, 0, 0, c.width, c.height, pixels, bgra);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  if (read) window::ShowFrame();
}

void CloseOffscreen() {
  if (g.eglDisplay == EGL_NO_DISPLAY) return;
  eglMakeCurrent(g.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(g.eglDisplay, g.eglContext);
  eglTerminate(g.eglDisplay);
  g.eglDisplay = EGL_NO_DISPLAY;
  g.eglContext = EGL_NO_CONTEXT;
}

void Present() {
  if (!g.open || !g_drawing || !window::IsOpen()) return;
  if (FramesShown()) return CopyFrame();
  window::Present();
  g.unshown = true;
}

// Two frames in flight: before a frame draws, the one before the last has finished. The driver
// bins this frame's commands (vertex work and setup on this thread) while its threads still draw
// the last one, at the price of a second frame's binned commands (about 4 MB at 1280x720); with
// one frame in flight the binning waited for the drawing and the software renderer's threads
// idled meanwhile. The window shows a frame at the start of the next frame's drawing: the swap
// waits for the drawing, so swapping right after it would leave the next frame's game work to run
// after the drawing instead of beside it.
void WaitForLastFrame() {
  if (!g.open) return;
  if (GLsync oldest = g.fences[0]) {
    glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);  // 1 s at most
    glDeleteSync(oldest);
    g.fences[0] = nullptr;
  }
  if (g.unshown) window::Swap();
  g.unshown = false;
  if (FramesShown()) ShowCopy();
}

// Fences the frame and sends it off, so it is drawn while the next one is simulated and binned.
void FenceFrame() {
  if (!g.open || !g_drawing) return;
  if (g.fences[0]) glDeleteSync(g.fences[0]);
  g.fences[0] = g.fences[1];
  g.fences[1] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();
}

void DropFences() {
  for (GLsync& fence : g.fences) {
    if (fence) glDeleteSync(fence);
    fence = nullptr;
  }
  for (DisplayState::Copy& c : g.copies) {
    if (c.fbo) glDeleteFramebuffers(1, &c.fbo);
    if (c.color) glDeleteRenderbuffers(1, &c.color);
    c = {};
  }
}

void InstallSystems() {
  if (!Engine::HasCurrent()) return;
  Engine& engine = Engine::Current();
  engine.AddSystem(Engine::Stage::Render, [] { WaitForLastFrame(); }, -1000);
  engine.AddSystem(Engine::Stage::Render, [] {
    if (g_drawing) pipeline::RenderFrame();
  }, 0);
  engine.AddSystem(Engine::Stage::Render, [] { Present(); }, 1000);
  engine.AddSystem(Engine::Stage::Render, [] { FenceFrame(); }, 2000);
  g.installedOn = &engine;
}

}  // namespace

bool Display::Open(int width, int height, bool headless, const std::string& title) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (gpu::NoDevice()) {
    Log::Error("No OpenGL context while the display draws nothing");
    return false;
  }
  if (g.open) {
    window::SetSize(width, height);
    HandleResize(width, height);
    return true;
  }
  bool windowed = false;
  if (!headless && window::Available()) {
    if (OpenOffscreen(true)) {
      windowed = window::OpenForFrames(width, height, title);
      if (!windowed) CloseOffscreen();  // the platform's window brings a context of its own (a phone's)
    }
    if (!windowed) windowed = window::Open(width, height, title, g_es);
  }
  if (!windowed && g.eglContext == EGL_NO_CONTEXT && !OpenOffscreen()) return false;
  g.open = true;
  gpu::OnContextCreated();
  gpu::ResizeScreen(width, height);
  Screen::width = width;
  Screen::height = height;
  Log::Info(Description() + (windowed ? ", window " : ", offscreen ") + std::to_string(width) + "x" +
            std::to_string(height));
  // Every engine made from now on draws; so does the current one.
  if (!g.hookAdded) {
    g.hookAdded = true;
    Engine::AddResetHook([] { InstallSystems(); });
  }
  if (Engine::HasCurrent() && g.installedOn != &Engine::Current()) InstallSystems();
  return true;
}

void Display::OpenWithoutDrawing(int width, int height) {
  if (g.open) Close();
  gpu::SetNoDevice(true);
  Screen::width = std::max(width, 1);
  Screen::height = std::max(height, 1);
  Log::Info("Drawing nothing: no OpenGL context, frame " + std::to_string(Screen::width) + "x" +
            std::to_string(Screen::height));
}

void Display::Close() {
  gpu::SetNoDevice(false);
  if (!g.open) return;
  DropFences();
  gpu::OnContextLost();
  window::Close();
  CloseOffscreen();
  const bool hookAdded = g.hookAdded;
  Engine* installedOn = g.installedOn;
  g = DisplayState{};
  g.hookAdded = hookAdded;
  g.installedOn = installedOn;
}

bool Display::IsOpen() { return g.open; }
void Display::SetDrawing(bool on) { g_drawing = on; }
bool Display::DrawsNothing() { return gpu::NoDevice(); }
void Display::SetGLES(bool on) { g_es = on; }
bool Display::IsGLES() { return g.open && gpu::IsES(); }
bool Display::IsDrawing() { return g_drawing && !gpu::NoDevice(); }
bool Display::IsHeadless() { return !window::IsOpen(); }
int Display::FrameRateCap() { return g.open && g_drawing && window::IsOpen() ? window::RefreshRate() : 0; }
void* Display::Window() { return window::Handle(); }

void Display::HandleResize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  Screen::width = width;
  Screen::height = height;
  gpu::ResizeScreen(width, height);
}

bool Display::SaveScreenshot(const std::string& path) {
  if (gpu::NoDevice()) {
    Log::Error("No screenshot " + path + ": this run draws nothing");
    return false;
  }
  const gpu::Target screen = gpu::ScreenTarget();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(screen.width) * screen.height * 4);
  if (!g.open || !gpu::ReadRGBA8(screen, 0, 0, screen.width, screen.height, pixels.data())) {
    Log::Error("No frame to write to " + path);
    return false;
  }
  // GL rows start at the bottom, image files at the top; a screen has no transparency.
  const std::size_t row = static_cast<std::size_t>(screen.width) * 4;
  std::vector<std::uint8_t> flipped(pixels.size());
  for (int y = 0; y < screen.height; ++y)
    std::memcpy(&flipped[y * row], &pixels[(screen.height - 1 - y) * row], row);
  for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  const auto png = image::EncodePng(flipped.data(), screen.width, screen.height, 4);
  return !png.empty() &&
         Files::WriteAtomic(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

std::string Display::Description() {
  if (gpu::NoDevice()) return "no OpenGL context (drawing nothing)";
  if (!g.open) return "no OpenGL context";
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return std::string("OpenGL ") + (version ? version : "?") + ", " + (renderer ? renderer : "?");
}
