// The context: an SDL window with OpenGL when a display exists, else an offscreen EGL context on
// Mesa's surfaceless platform. Either way the frame is drawn into our own frame buffer.
#include <SDL.h>
#include <epoxy/egl.h>

#include <cstdlib>
#include <cstring>

#include "platform/render/gpu.h"

namespace {

struct DisplayState {
  bool open = false;
  SDL_Window* window = nullptr;
  SDL_GLContext glContext = nullptr;
  EGLDisplay eglDisplay = EGL_NO_DISPLAY;
  EGLContext eglContext = EGL_NO_CONTEXT;
  Engine* installedOn = nullptr;
  bool hookAdded = false;
};
DisplayState g;
bool g_drawing = true;

bool HasDisplayServer() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

bool OpenWindow(int width, int height, const std::string& title) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log::Info(std::string("No window (") + SDL_GetError() + "); drawing offscreen");
    return false;
  }
#if defined(__ANDROID__)
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the window only receives the finished frame
  g.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (g.window) g.glContext = SDL_GL_CreateContext(g.window);
  if (!g.glContext) {
    Log::Info(std::string("No OpenGL window (") + SDL_GetError() + "); drawing offscreen");
    if (g.window) SDL_DestroyWindow(g.window);
    g.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_GL_MakeCurrent(g.window, g.glContext);
  SDL_GL_SetSwapInterval(1);  // paced by the display; some servers refuse, which is harmless
  return true;
}

bool OpenOffscreen() {
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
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
  eglBindAPI(EGL_OPENGL_API);
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  g.eglContext = eglCreateContext(g.eglDisplay, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (g.eglContext == EGL_NO_CONTEXT ||
      !eglMakeCurrent(g.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, g.eglContext)) {
    Log::Error("No offscreen OpenGL: an OpenGL 3.3 core context cannot be made");
    if (g.eglContext != EGL_NO_CONTEXT) eglDestroyContext(g.eglDisplay, g.eglContext);
    eglTerminate(g.eglDisplay);
    g.eglDisplay = EGL_NO_DISPLAY;
    g.eglContext = EGL_NO_CONTEXT;
    return false;
  }
  return true;
}

void Present() {
  if (!g.open || !g.window || !g_drawing) return;
  const gpu::Target screen = gpu::ScreenTarget();
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(g.window, &w, &h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, screen.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gpu::SetScissor(false);
  glBlitFramebuffer(0, 0, screen.width, screen.height, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                    w == screen.width && h == screen.height ? GL_NEAREST : GL_LINEAR);
  gpu::ForgetFramebuffer();
  SDL_GL_SwapWindow(g.window);
}

void InstallSystems() {
  if (!Engine::HasCurrent()) return;
  Engine& engine = Engine::Current();
  engine.AddSystem(Engine::Stage::Render, [] {
    if (g_drawing) pipeline::RenderFrame();
  }, 0);
  engine.AddSystem(Engine::Stage::Render, [] { Present(); }, 1000);
  g.installedOn = &engine;
}

}  // namespace

bool Display::Open(int width, int height, bool headless, const std::string& title) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (g.open) {
    if (g.window) SDL_SetWindowSize(g.window, width, height);
    HandleResize(width, height);
    return true;
  }
  const bool windowed = !headless && HasDisplayServer() && OpenWindow(width, height, title);
  if (!windowed && !OpenOffscreen()) return false;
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

void Display::Close() {
  if (!g.open) return;
  gpu::OnContextLost();
  if (g.window) {
    SDL_GL_DeleteContext(g.glContext);
    SDL_DestroyWindow(g.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  if (g.eglDisplay != EGL_NO_DISPLAY) {
    eglMakeCurrent(g.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(g.eglDisplay, g.eglContext);
    eglTerminate(g.eglDisplay);
  }
  const bool hookAdded = g.hookAdded;
  Engine* installedOn = g.installedOn;
  g = DisplayState{};
  g.hookAdded = hookAdded;
  g.installedOn = installedOn;
}

bool Display::IsOpen() { return g.open; }
void Display::SetDrawing(bool on) { g_drawing = on; }
bool Display::IsDrawing() { return g_drawing; }
bool Display::IsHeadless() { return g.window == nullptr; }
void* Display::Window() { return g.window; }

void Display::HandleResize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  Screen::width = width;
  Screen::height = height;
  gpu::ResizeScreen(width, height);
}

bool Display::SaveScreenshot(const std::string& path) {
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
  if (!g.open) return "no OpenGL context";
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return std::string("OpenGL ") + (version ? version : "?") + ", " + (renderer ? renderer : "?");
}
