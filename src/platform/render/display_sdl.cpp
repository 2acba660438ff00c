// The desktop window: frames drawn offscreen are shown through SDL's window surface; where no
// offscreen context exists, SDL makes the window with its own OpenGL context instead. A phone back
// end is a sibling of this file with the same few functions (gpu.h, namespace window).
#include <SDL.h>

#include <cstdlib>

#include "platform/render/gpu.h"

namespace {
SDL_Window* g_window = nullptr;
SDL_GLContext g_context = nullptr;
SDL_Surface* g_frame = nullptr;  // a frame of another size or layout than the window, blitted onto it
bool g_blit = false;              // the frame being written is g_frame

// The layout of 4-byte pixels in memory (the fourth byte not looked at): B G R A, R G B A or other.
enum class Layout { Bgra, Rgba, Other };
Layout LayoutOf(const SDL_PixelFormat& f) {
  if (f.BytesPerPixel != 4) return Layout::Other;
  for (Uint32 format : {SDL_PIXELFORMAT_BGRA32, SDL_PIXELFORMAT_RGBA32}) {
    int bpp = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    SDL_PixelFormatEnumToMasks(format, &bpp, &r, &g, &b, &a);
    if (f.Rmask == r && f.Gmask == g && f.Bmask == b) return format == SDL_PIXELFORMAT_BGRA32 ? Layout::Bgra : Layout::Rgba;
  }
  return Layout::Other;
}

bool InitVideo() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  Log::Info(std::string("No window (") + SDL_GetError() + "); drawing offscreen");
  return false;
}
}  // namespace

namespace window {

bool Available() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

bool OpenForFrames(int width, int height, const std::string& title) {
#if defined(__ANDROID__)
  return false;  // a phone's window is an EGL surface: Open
#endif
  // The system's own frame buffer (shared memory under X): SDL's faster-looking default draws it
  // through an OpenGL renderer of its own, which clashes with our context and costs a second copy.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!InitVideo()) return false;
  g_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_RESIZABLE);
  if (!g_window || !SDL_GetWindowSurface(g_window)) {
    Log::Info(std::string("No window to show frames in (") + SDL_GetError() + ")");
    if (g_window) SDL_DestroyWindow(g_window);
    g_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  return true;
}

bool Open(int width, int height, const std::string& title, bool es) {
  if (!InitVideo()) return false;
#if defined(__ANDROID__)
  es = true;
#endif
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the window only receives the finished frame
  g_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (g_window) g_context = SDL_GL_CreateContext(g_window);
  if (!g_context) {
    Log::Info(std::string("No OpenGL window (") + SDL_GetError() + "); drawing offscreen");
    if (g_window) SDL_DestroyWindow(g_window);
    g_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_GL_MakeCurrent(g_window, g_context);
  SDL_GL_SetSwapInterval(1);  // paced by the display; some servers refuse, which is harmless
  return true;
}

void Close() {
  if (!g_window) return;
  if (g_frame) SDL_FreeSurface(g_frame);
  g_frame = nullptr;
  g_blit = false;
  if (g_context) SDL_GL_DeleteContext(g_context);
  SDL_DestroyWindow(g_window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  g_window = nullptr;
  g_context = nullptr;
}

bool IsOpen() { return g_window != nullptr; }
void* Handle() { return g_window; }

void SetSize(int width, int height) {
  if (g_window) SDL_SetWindowSize(g_window, width, height);
}

bool HasContext() { return g_context != nullptr; }

int RefreshRate() {
  if (!g_window || g_context) return 0;
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(g_window, &mode) != 0) return 0;
  return mode.refresh_rate;  // 0 where the display does not say (a virtual X server)
}

std::uint8_t* FrameBuffer(int width, int height, int& pitch, bool& bgra) {
  SDL_Surface* surface = g_window ? SDL_GetWindowSurface(g_window) : nullptr;  // made anew after a resize
  if (!surface || width <= 0 || height <= 0) return nullptr;
  const Layout layout = LayoutOf(*surface->format);
  if (surface->w == width && surface->h == height && (layout == Layout::Rgba || (layout == Layout::Bgra && bgra)) &&
      !SDL_MUSTLOCK(surface)) {
    if (g_frame) SDL_FreeSurface(g_frame);
    g_frame = nullptr;
    g_blit = false;
    bgra = layout == Layout::Bgra;
    pitch = surface->pitch;
    return static_cast<std::uint8_t*>(surface->pixels);
  }
  // A frame from before a resize, a surface in other units than the drawing (high density) or of
  // another layout: the frame goes into a surface of its own, stretched and converted onto the window.
  const Uint32 format = bgra ? SDL_PIXELFORMAT_BGRA32 : SDL_PIXELFORMAT_RGBA32;
  if (!g_frame || g_frame->w != width || g_frame->h != height || g_frame->format->format != format) {
    if (g_frame) SDL_FreeSurface(g_frame);
    g_frame = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format);
    if (!g_frame) return nullptr;
  }
  g_blit = true;
  pitch = g_frame->pitch;
  return static_cast<std::uint8_t*>(g_frame->pixels);
}

void ShowFrame() {
  SDL_Surface* surface = g_window ? SDL_GetWindowSurface(g_window) : nullptr;
  if (!surface) return;
  if (g_blit) SDL_BlitScaled(g_frame, nullptr, surface, nullptr);
  SDL_UpdateWindowSurface(g_window);
}

void Present() {
  if (!g_context) return;
  const gpu::Target screen = gpu::ScreenTarget();
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(g_window, &w, &h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, screen.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gpu::SetScissor(false);
  glBlitFramebuffer(0, 0, screen.width, screen.height, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                    w == screen.width && h == screen.height ? GL_NEAREST : GL_LINEAR);
  gpu::ForgetFramebuffer();
}

void Swap() {
  if (g_context) SDL_GL_SwapWindow(g_window);
}

}  // namespace window
