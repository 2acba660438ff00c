// The desktop window: SDL makes it with its OpenGL context and presents the finished frame.
// A phone back end is a sibling of this file with the same few functions (gpu.h, namespace window).
#include <SDL.h>

#include <cstdlib>

#include "platform/render/gpu.h"

namespace {
SDL_Window* g_window = nullptr;
SDL_GLContext g_context = nullptr;
}  // namespace

namespace window {

bool Available() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

bool Open(int width, int height, const std::string& title, bool es) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log::Info(std::string("No window (") + SDL_GetError() + "); drawing offscreen");
    return false;
  }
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
  SDL_GL_DeleteContext(g_context);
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

void Present() {
  if (!g_window) return;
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
  if (g_window) SDL_GL_SwapWindow(g_window);
}

}  // namespace window
