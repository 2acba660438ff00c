// The desktop's input: SDL's events, game controller and accelerometer, handed to the portable
// state through input_backend.h.
#include <SDL.h>

#include <iterator>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/input/input_backend.h"

namespace {

// Indexed by GamepadButton and GamepadAxis.
constexpr SDL_GameControllerButton kSdlButtons[] = {
    SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,          SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,  SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_DPAD_UP,    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,  SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
};
// Must follow the enumerator order of GamepadAxis, because SamplePad uses one index for both.
constexpr SDL_GameControllerAxis kSdlAxes[] = {
    SDL_CONTROLLER_AXIS_LEFTX,       SDL_CONTROLLER_AXIS_LEFTY,
    SDL_CONTROLLER_AXIS_RIGHTX,      SDL_CONTROLLER_AXIS_RIGHTY,
    SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};
// These catch a missing or extra entry, but not two entries in the wrong order.
static_assert(std::size(kSdlButtons) == input_backend::kPadButtons);
static_assert(std::size(kSdlAxes) == input_backend::kPadAxes);

SDL_Sensor* g_accelerometer = nullptr;  // kept for the whole run once opened
SDL_GameController* g_pad = nullptr;     // kept across engines while it stays plugged in
// Starting at 0 makes the first sample look for a pad at once.
Uint64 g_nextPadLook = 0;                // SDL ticks

// The three ranges need consecutive values both in SDL and in KeyCode: SDLK_c is SDLK_a + 2 and so
// gives A + 2, which is C. Reordering the letters, digits or function keys in KeyCode would break
// this silently.
KeyCode FromSdl(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return KeyCode::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    default: return KeyCode::None;
  }
}

// Window coordinates (y down, maybe not in pixels on high-density screens) to screen pixels.
Vector2 FromWindow(Uint32 windowId, float x, float y) {
  // A scale of 1 remains when the window is unknown or has no size, which also avoids dividing by
  // zero.
  float sx = 1.f, sy = 1.f;
  if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    if (ww > 0 && wh > 0) {
      sx = static_cast<float>(Screen::width) / static_cast<float>(ww);
      sy = static_cast<float>(Screen::height) / static_cast<float>(wh);
    }
  }
  // Rows count from 0, hence the 1: on a screen 1200 high, row 0 becomes 1199. With an 800 x 600
  // window on a 1600 x 1200 screen, (10, 20) becomes (20, 1199 - 40) = (20, 1159).
  return {x * sx, static_cast<float>(Screen::height) - 1.f - y * sy};
}

void OnWindowEvent(const SDL_WindowEvent& w) {
  switch (w.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      // The event's own size is in window units and serves as the fallback; the resize handler
      // expects pixels.
      int pw = w.data1, ph = w.data2;
      if (SDL_Window* window = SDL_GetWindowFromID(w.windowID)) SDL_GetWindowSizeInPixels(window, &pw, &ph);
      input_backend::Resized(pw, ph);
      break;
    }
    case SDL_WINDOWEVENT_MINIMIZED: input_backend::Minimized(true); break;
    case SDL_WINDOWEVENT_RESTORED: input_backend::Minimized(false); break;
    // This is queued among the key and button events, so a press that came before it is released
    // and not left held.
    case SDL_WINDOWEVENT_FOCUS_LOST: input_backend::FocusLost(); break;
    default: break;
  }
}

// Empties SDL's queue in one go. It runs inside Pump, so what it queues is applied in the same
// frame start.
void Poll() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: Engine::Current().Quit(); break;
      case SDL_APP_WILLENTERBACKGROUND: input_backend::Backgrounded(true); break;
      case SDL_APP_DIDENTERFOREGROUND: input_backend::Backgrounded(false); break;
      case SDL_WINDOWEVENT: OnWindowEvent(e.window); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Auto-repeat is no new press. Repeated characters for a text field come through
        // SDL_TEXTINPUT instead.
        if (e.key.repeat) break;
        if (KeyCode k = FromSdl(e.key.keysym.sym); k != KeyCode::None) input_backend::Key(k, e.type == SDL_KEYDOWN);
        break;
      case SDL_TEXTINPUT:
        input_backend::Text(e.text.text);
        break;
      case SDL_MOUSEMOTION:
        input_backend::MouseMove(FromWindow(e.motion.windowID, e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEWHEEL: {
        // SDL inverts the sign when the system uses flipped scrolling; turning it back keeps the
        // direction the header promises. The precise values keep fractions of a notch.
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
        input_backend::MouseWheel({e.wheel.preciseX * flip, e.wheel.preciseY * flip});
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const int b = e.button.button == SDL_BUTTON_LEFT    ? 0
                      : e.button.button == SDL_BUTTON_RIGHT ? 1
                      : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                              : -1;
        // Extra buttons, such as the side ones, have no index in the portable state.
        if (b < 0) break;
        // SDL can also report a touch as a mouse click. The last argument marks that, so the
        // portable side does not create a second finger.
        input_backend::MouseButton(b, FromWindow(e.button.windowID, e.button.x, e.button.y),
                                   e.type == SDL_MOUSEBUTTONDOWN, e.button.which == SDL_TOUCH_MOUSEID);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // SDL gives finger positions as 0..1 of the window with y down, so no window size is
        // needed: y = 0.25 on a screen 1000 high is 750.
        const Vector2 pos{e.tfinger.x * Screen::width, (1.f - e.tfinger.y) * Screen::height};
        const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                 : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                          : TouchPhase::Moved;
        input_backend::Finger(e.tfinger.fingerId, phase, pos);
        break;
      }
      default: break;
    }
  }
}

void OpenPad() {
  // The subsystem starts on the first look for a pad. If that fails, the next look tries again.
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
  // Stops at the first controller that opens; one that fails to open does not keep a later one
  // from being tried.
  for (int i = 0; i < SDL_NumJoysticks() && !g_pad; ++i)
    if (SDL_IsGameController(i) && (g_pad = SDL_GameControllerOpen(i))) {
      const char* name = SDL_GameControllerName(g_pad);
      Log::Info(std::string("Gamepad: ") + (name ? name : "unnamed"));
    }
}

bool SamplePad(bool (&buttons)[input_backend::kPadButtons], float (&axes)[input_backend::kPadAxes]) {
  // Has to come first: the calls below would otherwise use a pointer that SDL has already freed.
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) g_pad = nullptr;  // shutting SDL down closed it
  // Refreshes the pad's state before the attached test and the reads below.
  if (g_pad) SDL_GameControllerUpdate();
  if (g_pad && !SDL_GameControllerGetAttached(g_pad)) {
    Log::Info("Gamepad unplugged");
    SDL_GameControllerClose(g_pad);
    g_pad = nullptr;
  }
  // Looking for a pad walks the devices: once a second is enough to notice one plugged in.
  if (!g_pad && SDL_GetTicks64() >= g_nextPadLook) {
    // Set before trying, so a failed look also waits its 1000 ms.
    g_nextPadLook = SDL_GetTicks64() + 1000;
    OpenPad();
  }
  // The arrays are left as they came; FrameStart passes them in zeroed.
  if (!g_pad) return false;
  for (int i = 0; i < input_backend::kPadButtons; ++i) buttons[i] = SDL_GameControllerGetButton(g_pad, kSdlButtons[i]);
  // The raw range is -32768..32767, so full left gives slightly less than -1; ClampAxis trims that
  // on the portable side.
  for (int i = 0; i < input_backend::kPadAxes; ++i) axes[i] = SDL_GameControllerGetAxis(g_pad, kSdlAxes[i]) / 32767.f;
  return true;
}

}  // namespace

namespace input_backend {

// Only with SDL video up: offscreen runs (tests, CI) have no hands on a pad.
bool Pump(bool (&padButtons)[kPadButtons], float (&padAxes)[kPadAxes]) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  // Events are delivered even when no pad is found: the return value speaks for the pad alone.
  Poll();
  return SamplePad(padButtons, padAxes);
}

void ApplyCursor(bool locked, bool visible) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  // Relative mode hides the cursor by itself, so the visibility set below shows once the lock is
  // off.
  SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool OpenAccelerometer() {
  // Install asks again for a new engine after a failure; remembering the attempt avoids probing
  // the sensors each time.
  static bool tried = false;
  if (tried) return g_accelerometer != nullptr;
  tried = true;
  if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return false;
  for (int i = 0; i < SDL_NumSensors(); ++i)
    if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
      g_accelerometer = SDL_SensorOpen(i);
      if (g_accelerometer) Log::Info(std::string("Accelerometer: ") + SDL_SensorGetName(g_accelerometer));
      break;
    }
  // Gives back the subsystem started above when there is no sensor to keep it for.
  if (!g_accelerometer) SDL_QuitSubSystem(SDL_INIT_SENSOR);
  return g_accelerometer != nullptr;
}

// The sensor's axes follow the device; the game wants the screen's, which turn with it.
bool ReadAccelerometer(Vector3& gravity) {
  float d[3] = {0, 0, 0};
  SDL_SensorUpdate();
  // Returns before gravity is written, so the caller keeps its last reading.
  if (!g_accelerometer || SDL_SensorGetData(g_accelerometer, d, 3) != 0) return false;
  // SDL reports the push against gravity in m/s^2; the game reads gravity in g.
  Vector3 g{-d[0] / SDL_STANDARD_GRAVITY, -d[1] / SDL_STANDARD_GRAVITY, -d[2] / SDL_STANDARD_GRAVITY};
  // Without video there is no display orientation to ask for, and the device's own axes stand. In
  // landscape, a device reading of (-1, 0, 0) becomes (0, -1, 0): upright as seen on the screen.
  // The flipped case turns (1, 0, 0) into the same.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    switch (SDL_GetDisplayOrientation(0)) {
      case SDL_ORIENTATION_LANDSCAPE: g = {-g.y, g.x, g.z}; break;
      case SDL_ORIENTATION_LANDSCAPE_FLIPPED: g = {g.y, -g.x, g.z}; break;
      case SDL_ORIENTATION_PORTRAIT_FLIPPED: g = {-g.x, -g.y, g.z}; break;
      default: break;
    }
  }
  gravity = g;
  return true;
}

void SetTextInput(bool on) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

bool SetClipboard(const std::string& text) {
  // Passed as a C string, so the text ends at the first zero byte.
  return SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(text.c_str()) == 0;
}

std::string GetClipboard() {
  if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText()) return {};
  // SDL allocates this string for the caller: it is copied first, then released with SDL_free,
  // which accepts null.
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  SDL_free(text);
  return out;
}

}  // namespace input_backend
