// The context: an offscreen EGL context on Mesa's surfaceless platform, whose frames a window shows
// when a display exists (display_sdl.cpp); without that platform, a window with its own OpenGL
// context. Either way the frame is drawn into our own frame buffer.
#include <epoxy/egl.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/render/gpu.h"

namespace {

// GL rows start at the bottom, the window's at the top: turns `height` rows of `row` bytes, `pitch` apart.
void FlipRows(std::uint8_t* pixels, std::size_t row, std::size_t pitch, int height) {
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::uint8_t* a = pixels + top * pitch;
    std::swap_ranges(a, a + row, pixels + bottom * pitch);
  }
}

// The frames a window's frames go round: the one drawn, the one in flight, and the one being read.
// The software renderer makes a read of a buffer it drew into lately wait for every scene sent off
// before the read began, whichever context reads: the read of a frame, started once it is done,
// also waits for the frame sent off after it. Shown at the start of the frame after next (two
// buffers), the main thread waited for that frame too and the renderer's threads idled while it
// simulated and bound the next one (a quarter of the frame rate with two threads); shown a frame
// later, the read is over by the time the main thread has waited for that frame anyway.
constexpr int kShownFrames = 3;

// Reads the window's frames on a thread of its own, in a context sharing the drawing one's buffers.
// Here the read of a frame starts as soon as it is sent off and waits for it beside the next
// frames' work; the main thread only copies the rows into the window.
class FrameReader {
 public:
  bool Start(EGLDisplay display, EGLContext share, bool es) {
    const EGLint desktop[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    const EGLint esAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    context_ = eglCreateContext(display, EGL_NO_CONFIG_KHR, share, es ? esAttribs : desktop);
    if (context_ == EGL_NO_CONTEXT) return false;
    display_ = display;
    quit_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
  }

  void Stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
    eglDestroyContext(display_, context_);
    context_ = EGL_NO_CONTEXT;
    for (Job& job : jobs_) job = {};
  }

  bool Running() const { return thread_.joinable(); }

  // Waits until no read is under way; what was read stays to be collected. The driver does not
  // take a read of a buffer in this context beside one in the drawing context (it crashed).
  void WaitIdle() {
    if (!Running()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return Pending() == nullptr; });
  }

  // Reads `color` (rows bottom first) once `fence` has passed; the reader deletes the fence.
  void Read(int slot, GLuint color, int width, int height, bool bgra, GLsync fence) {
    Job& job = jobs_[slot];
    Collect(slot);
    job.color = color;
    job.width = width;
    job.height = height;
    job.bgra = bgra;
    job.fence = fence;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job.state = Job::Posted;
    }
    wake_.notify_all();
  }

  // Waits for the read of `slot`: its rows bottom first, width * 4 bytes each, or nullptr.
  const std::uint8_t* Collect(int slot, bool* bgra = nullptr) {
    Job& job = jobs_[slot];
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return job.state != Job::Posted; });
    const bool read = job.state == Job::Read;
    job.state = Job::Idle;
    if (bgra) *bgra = job.bgra;
    return read ? job.pixels.data() : nullptr;
  }

 private:
  struct Job {
    enum State { Idle, Posted, Read, Failed } state = Idle;
    GLuint color = 0;
    int width = 0, height = 0;
    bool bgra = false;
    GLsync fence = nullptr;
    std::vector<std::uint8_t> pixels;
    GLuint fbo = 0;  // the reading context's frame buffer of the colour
    GLuint attached = 0;
    int attachedWidth = 0, attachedHeight = 0;
  };

  void Run() {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    for (;;) {
      Job* job = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return quit_ || Pending() != nullptr; });
        if (quit_) break;
        job = Pending();
      }
      const bool read = ReadJob(*job);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        job->state = read ? Job::Read : Job::Failed;
      }
      done_.notify_all();
    }
    for (Job& job : jobs_) {
      if (job.fbo) glDeleteFramebuffers(1, &job.fbo);
      if (job.fence) glDeleteSync(job.fence);
      job.fbo = 0;
      job.fence = nullptr;
    }
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }

  Job* Pending() {
    for (Job& job : jobs_)
      if (job.state == Job::Posted) return &job;
    return nullptr;
  }

  static bool ReadJob(Job& job) {
    glClientWaitSync(job.fence, 0, 1'000'000'000);  // 1 s at most; the frame was sent off already
    glDeleteSync(job.fence);
    job.fence = nullptr;
    if (!job.fbo) glGenFramebuffers(1, &job.fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, job.fbo);
    // The colour's storage is made anew after a resize: attached afresh, the frame buffer sees it.
    if (job.attached != job.color || job.attachedWidth != job.width || job.attachedHeight != job.height) {
      glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
      glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, job.color);
      job.attached = job.color;
      job.attachedWidth = job.width;
      job.attachedHeight = job.height;
    }
    const std::size_t row = static_cast<std::size_t>(job.width) * 4;
    job.pixels.resize(row * job.height);
    glReadPixels(0, 0, job.width, job.height, job.bgra ? GL_BGRA : GL_RGBA, GL_UNSIGNED_BYTE, job.pixels.data());
    if (glGetError() != GL_NO_ERROR) return false;
    return true;
  }

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  bool quit_ = false;
  Job jobs_[kShownFrames];
};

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
  // A window without a context of its own: each frame draws into a colour buffer of a ring of
  // kShownFrames (attached to the screen target as the frame starts; nothing copies the frame in a
  // pass of its own, which would wait for it). The reader reads it as soon as it is sent off; the
  // frame that draws into the buffer next copies the rows into the window first.
  struct Shown {
    GLuint fbo = 0, color = 0;  // the fbo holds the colour alone, bound only for reading
    int width = 0, height = 0;
    bool pending = false;  // a frame was drawn into it and not yet shown
  } frames[kShownFrames];
  int slot = 0;  // the buffer of the frame being drawn; it held the oldest frame not yet shown
  int readsBgra = -1;  // whether the context reads B G R A (looked up once; -1 not yet)
  bool presented = false;  // the frame being drawn goes to the window
  bool readerFailed = false;
};
DisplayState g;
// Never destroyed: a process that ends with its display open ends the reader's thread with it.
FrameReader& g_reader = *new FrameReader;

bool StartReader() {
  if (g.readerFailed || g.eglContext == EGL_NO_CONTEXT) return false;
  g.readerFailed = !g_reader.Start(g.eglDisplay, g.eglContext, gpu::IsES());
  if (g.readerFailed) Log::Info("The window's frames are read on the main thread: no second context");
  return !g.readerFailed;
}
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

// The frame about to be drawn draws into its own colour buffer, of the screen's size.
void AttachFrame() {
  const gpu::Target screen = gpu::ScreenTarget();
  DisplayState::Shown& f = g.frames[g.slot];
  if (!f.fbo) {
    glGenFramebuffers(1, &f.fbo);
    glGenRenderbuffers(1, &f.color);
  }
  if (f.width != screen.width || f.height != screen.height) {
    // New storage frees the old one: the reader must not be reading it meanwhile.
    g_reader.WaitIdle();
    glBindRenderbuffer(GL_RENDERBUFFER, f.color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, screen.width, screen.height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, f.fbo);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, f.color);
    gpu::ForgetFramebuffer();
    f.width = screen.width;
    f.height = screen.height;
  }
  gpu::AttachScreenColor(f.color);
}

// The window's layout of the frame's pixels: B G R A where both the window and the context have it.
bool ReadsBgra(int width, int height) {
  if (g.readsBgra < 0) g.readsBgra = !gpu::IsES() || epoxy_has_gl_extension("GL_EXT_read_format_bgra");
  bool bgra = g.readsBgra == 1;
  int pitch = 0;
  window::FrameBuffer(width, height, pitch, bgra);
  return bgra;
}

// Sends the frame just drawn to the reader, to be read once `fence` has passed.
void ReadFrame(GLsync fence) {
  const int drawn = (g.slot + kShownFrames - 1) % kShownFrames;
  const DisplayState::Shown& f = g.frames[drawn];
  g_reader.Read(drawn, f.color, f.width, f.height, ReadsBgra(f.width, f.height), fence);
}

// Shows the oldest frame not yet shown, before the frame about to be drawn takes its buffer: its
// fence and that of the frame after it have passed.
void ShowOldFrame() {
  DisplayState::Shown& f = g.frames[g.slot];
  if (!f.pending) return;
  f.pending = false;
  int pitch = 0;
  if (g_reader.Running()) {
    bool bgra = false;
    const std::uint8_t* rows = g_reader.Collect(g.slot, &bgra);
    const bool asRead = bgra;
    std::uint8_t* pixels = rows ? window::FrameBuffer(f.width, f.height, pitch, bgra) : nullptr;
    if (!pixels || bgra != asRead) return;  // the window changed its layout meanwhile: a frame not shown
    const std::size_t row = static_cast<std::size_t>(f.width) * 4;
    // Turned upright as they are copied: the window's rows start at the top.
    for (int y = 0; y < f.height; ++y)
      std::memcpy(pixels + static_cast<std::size_t>(y) * pitch, rows + static_cast<std::size_t>(f.height - 1 - y) * row, row);
    window::ShowFrame();
    return;
  }
  // Without a reader (no second context), the read here waits for the frame in flight.
  bool bgra = ReadsBgra(f.width, f.height);
  std::uint8_t* pixels = window::FrameBuffer(f.width, f.height, pitch, bgra);
  if (!pixels || pitch % 4) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, f.fbo);
  glPixelStorei(GL_PACK_ROW_LENGTH, pitch / 4);
  glReadPixels(0, 0, f.width, f.height, bgra ? GL_BGRA : GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  gpu::ForgetFramebuffer();
  if (glGetError() != GL_NO_ERROR) return;
  FlipRows(pixels, static_cast<std::size_t>(f.width) * 4, pitch, f.height);
  window::ShowFrame();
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
  if (FramesShown()) {
    // After a resize within the frame it was drawn into the screen's own buffer: nothing to show.
    DisplayState::Shown& f = g.frames[g.slot];
    const gpu::Target screen = gpu::ScreenTarget();
    f.pending = f.width == screen.width && f.height == screen.height;
    g.presented = f.pending;
    g.slot = (g.slot + 1) % kShownFrames;
    return;
  }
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
  if (FramesShown()) {
    ShowOldFrame();
    AttachFrame();
  }
}

// Fences the frame and sends it off, so it is drawn while the next one is simulated and binned.
void FenceFrame() {
  if (!g.open || !g_drawing) return;
  if (g.fences[0]) glDeleteSync(g.fences[0]);
  g.fences[0] = g.fences[1];
  g.fences[1] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  const bool read = g.presented && (g_reader.Running() || StartReader());
  GLsync readFence = read ? glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0) : nullptr;
  g.presented = false;
  glFlush();
  if (readFence) ReadFrame(readFence);
}

void DropFences() {
  for (GLsync& fence : g.fences) {
    if (fence) glDeleteSync(fence);
    fence = nullptr;
  }
  g_reader.Stop();
  if (g.frames[0].color) gpu::AttachScreenColor(0);
  for (DisplayState::Shown& f : g.frames) {
    if (f.fbo) glDeleteFramebuffers(1, &f.fbo);
    if (f.color) glDeleteRenderbuffers(1, &f.color);
    f = {};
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
  g_reader.WaitIdle();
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
