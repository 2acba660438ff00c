#include "platform/input/input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"

namespace {

constexpr int kKeyCount = static_cast<int>(KeyCode::RightAlt) + 1;
constexpr int kMouseFinger = 0;
constexpr int kMirrorFinger = 1;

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
constexpr SDL_GameControllerAxis kSdlAxes[] = {
    SDL_CONTROLLER_AXIS_LEFTX,       SDL_CONTROLLER_AXIS_LEFTY,
    SDL_CONTROLLER_AXIS_RIGHTX,      SDL_CONTROLLER_AXIS_RIGHTY,
    SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};
constexpr int kPadButtonCount = static_cast<int>(std::size(kSdlButtons));
constexpr int kPadAxisCount = static_cast<int>(std::size(kSdlAxes));
static_assert(kPadButtonCount == static_cast<int>(GamepadButton::DPadRight) + 1);
static_assert(kPadAxisCount == static_cast<int>(GamepadAxis::RightTrigger) + 1);

// One queued change, from SDL or injected; applied at the next frame start.
struct Event {
  enum class Kind { Touch, MouseButton, MouseMove, Key, PadButton, PadAxis } kind;
  int id = 0;  // finger id, mouse button, pad button or pad axis
  TouchPhase phase = TouchPhase::Began;
  Vector2 position;
  bool down = false;
  bool fromTouch = false;  // a mouse event SDL made from a touch: no mouse finger for it
  KeyCode key = KeyCode::None;
  float value = 0.f;  // pad axis
};

struct State {
  std::vector<Event> queue;
  std::vector<Event> carried;       // finger changes held back for the next frame
  std::vector<Touch> touches;
  std::vector<Vector2> lastPositions;  // per touch, at the end of the previous frame
  std::vector<bool> changed;           // per touch: went down or up this frame already
  std::array<bool, 3> held{}, pressed{}, released{};
  std::array<bool, kKeyCount> keys{}, keysDown{}, keysUp{};
  Vector2 mouse, mouseDelta;
  // The real pad as sampled this frame, and the injected one beside it.
  std::array<bool, kPadButtonCount> padButtons{}, injectedButtons{};
  std::array<float, kPadAxisCount> padAxes{}, injectedAxes{};
  bool padPlugged = false, padInjected = false;
  bool mouseFinger = false, mirrorFinger = false;
  std::map<SDL_FingerID, int> sdlFingers;
  std::optional<Vector3> simulated;
  Vector3 sensorReading;
  std::function<bool(Vector2)> overUI;
  std::function<void(int, int)> onResize;
  std::set<std::string, std::less<>> unknownAxes;
  Engine* engine = nullptr;
  bool pausedByWindow = false;
};

State& S() {
  static State state;
  return state;
}

SDL_Sensor* g_accelerometer = nullptr;  // kept for the whole run once opened
SDL_GameController* g_pad = nullptr;     // kept across engines while it stays plugged in
Uint64 g_nextPadLook = 0;                // SDL ticks

float ClampAxis(int axis, float v) {
  const bool trigger = axis >= static_cast<int>(GamepadAxis::LeftTrigger);
  return Mathf::Clamp(v, trigger ? 0.f : -1.f, 1.f);
}

int IndexOf(int fingerId) {
  const auto& t = S().touches;
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i].fingerId == fingerId) return static_cast<int>(i);
  return -1;
}

bool Terminal(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }

// Applies one finger change; returns false when it must wait for the next frame (a finger that
// went down this frame is reported as Began for a whole frame before it can end).
bool ApplyTouch(int id, TouchPhase phase, Vector2 pos) {
  State& s = S();
  const int i = IndexOf(id);
  if (phase == TouchPhase::Began) {
    if (i >= 0) {
      if (s.changed[i] || Terminal(s.touches[i].phase)) return false;
      s.touches[i].position = pos;  // a repeated down moves the finger
      return true;
    }
    const bool overUI = s.overUI && s.overUI(pos);
    s.touches.push_back({id, pos, Vector2::zero, TouchPhase::Began, overUI});
    s.lastPositions.push_back(pos);
    s.changed.push_back(true);
    return true;
  }
  if (i < 0) return true;  // not down: nothing to move or lift
  Touch& t = s.touches[i];
  if (Terminal(t.phase)) return false;
  if (Terminal(phase)) {
    if (s.changed[i]) return false;
    s.changed[i] = true;
    t.phase = phase;
  }
  t.position = pos;
  return true;
}

Vector2 Mirror(Vector2 p) { return Vector2{static_cast<float>(Screen::width), static_cast<float>(Screen::height)} - p; }

bool CtrlHeld() {
  const State& s = S();
  return s.keys[static_cast<int>(KeyCode::LeftControl)] || s.keys[static_cast<int>(KeyCode::RightControl)];
}

// Finger changes made by the mouse join the touches' queue, so a click spans two frames too.
void MouseFinger(int id, TouchPhase phase, Vector2 pos, std::vector<Event>& out) {
  out.push_back({Event::Kind::Touch, id, phase, pos});
}

void Apply(const Event& e, std::vector<Event>& fingerEvents) {
  State& s = S();
  switch (e.kind) {
    case Event::Kind::Touch:
      fingerEvents.push_back(e);
      break;
    case Event::Kind::MouseMove:
      s.mouseDelta += e.position - s.mouse;
      s.mouse = e.position;
      if (s.mouseFinger) MouseFinger(kMouseFinger, TouchPhase::Moved, e.position, fingerEvents);
      if (s.mirrorFinger) MouseFinger(kMirrorFinger, TouchPhase::Moved, Mirror(e.position), fingerEvents);
      break;
    case Event::Kind::MouseButton: {
      if (e.id < 0 || e.id > 2) break;
      s.mouseDelta += e.position - s.mouse;
      s.mouse = e.position;
      if (e.down && !s.held[e.id]) s.pressed[e.id] = true;
      if (!e.down && s.held[e.id]) s.released[e.id] = true;
      s.held[e.id] = e.down;
      if (e.id != 0 || e.fromTouch) break;
      if (e.down && !s.mouseFinger) {
        s.mouseFinger = true;
        MouseFinger(kMouseFinger, TouchPhase::Began, e.position, fingerEvents);
        if (CtrlHeld()) {
          s.mirrorFinger = true;
          MouseFinger(kMirrorFinger, TouchPhase::Began, Mirror(e.position), fingerEvents);
        }
      } else if (!e.down && s.mouseFinger) {
        s.mouseFinger = false;
        MouseFinger(kMouseFinger, TouchPhase::Ended, e.position, fingerEvents);
        if (s.mirrorFinger) MouseFinger(kMirrorFinger, TouchPhase::Ended, Mirror(e.position), fingerEvents);
        s.mirrorFinger = false;
      }
      break;
    }
    case Event::Kind::Key: {
      const int k = static_cast<int>(e.key);
      if (k <= 0 || k >= kKeyCount) break;
      if (e.down && !s.keys[k]) s.keysDown[k] = true;
      if (!e.down && s.keys[k]) s.keysUp[k] = true;
      s.keys[k] = e.down;
      if (!s.mouseFinger) break;
      if (CtrlHeld() && !s.mirrorFinger) {
        s.mirrorFinger = true;
        MouseFinger(kMirrorFinger, TouchPhase::Began, Mirror(s.mouse), fingerEvents);
      } else if (!CtrlHeld() && s.mirrorFinger) {
        s.mirrorFinger = false;
        MouseFinger(kMirrorFinger, TouchPhase::Ended, Mirror(s.mouse), fingerEvents);
      }
      break;
    }
    case Event::Kind::PadButton:
      if (e.id < 0 || e.id >= kPadButtonCount) break;
      s.injectedButtons[e.id] = e.down;
      s.padInjected = true;
      break;
    case Event::Kind::PadAxis:
      if (e.id < 0 || e.id >= kPadAxisCount) break;
      s.injectedAxes[e.id] = ClampAxis(e.id, e.value);
      s.padInjected = true;
      break;
  }
}

// ---- SDL ---------------------------------------------------------------------------------------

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
  float sx = 1.f, sy = 1.f;
  if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    if (ww > 0 && wh > 0) {
      sx = static_cast<float>(Screen::width) / static_cast<float>(ww);
      sy = static_cast<float>(Screen::height) / static_cast<float>(wh);
    }
  }
  return {x * sx, static_cast<float>(Screen::height) - 1.f - y * sy};
}

// The lowest id neither down nor taken by the mouse's fingers.
int FreeFingerId() {
  const State& s = S();
  for (int id = 0;; ++id) {
    bool used = IndexOf(id) >= 0 || (id == kMouseFinger && s.mouseFinger) || (id == kMirrorFinger && s.mirrorFinger);
    for (const auto& [sdl, mine] : s.sdlFingers) used = used || mine == id;
    if (!used) return id;
  }
}

void SetPaused(bool paused) {
  Engine& engine = Engine::Current();
  if (engine.applicationPaused() != paused) engine.SetApplicationPaused(paused);
}

void OnWindowEvent(const SDL_WindowEvent& w) {
  State& s = S();
  switch (w.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      int pw = w.data1, ph = w.data2;
      if (SDL_Window* window = SDL_GetWindowFromID(w.windowID)) SDL_GetWindowSizeInPixels(window, &pw, &ph);
      if (s.onResize) s.onResize(pw, ph);
      break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
      if (!Engine::Current().applicationPaused()) {
        s.pausedByWindow = true;
        SetPaused(true);
      }
      break;
    case SDL_WINDOWEVENT_RESTORED:
      if (s.pausedByWindow) {
        s.pausedByWindow = false;
        SetPaused(false);
      }
      break;
    default: break;
  }
}

void Poll() {
  State& s = S();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: Engine::Current().Quit(); break;
      case SDL_APP_WILLENTERBACKGROUND: SetPaused(true); break;
      case SDL_APP_DIDENTERFOREGROUND: SetPaused(false); break;
      case SDL_WINDOWEVENT: OnWindowEvent(e.window); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (e.key.repeat) break;
        if (KeyCode k = FromSdl(e.key.keysym.sym); k != KeyCode::None)
          s.queue.push_back({Event::Kind::Key, 0, {}, {}, e.type == SDL_KEYDOWN, false, k});
        break;
      case SDL_MOUSEMOTION:
        s.queue.push_back({Event::Kind::MouseMove, 0, {}, FromWindow(e.motion.windowID, e.motion.x, e.motion.y)});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const int b = e.button.button == SDL_BUTTON_LEFT    ? 0
                      : e.button.button == SDL_BUTTON_RIGHT ? 1
                      : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                              : -1;
        if (b < 0) break;
        s.queue.push_back({Event::Kind::MouseButton, b, {}, FromWindow(e.button.windowID, e.button.x, e.button.y),
                           e.type == SDL_MOUSEBUTTONDOWN, e.button.which == SDL_TOUCH_MOUSEID});
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const Vector2 pos{e.tfinger.x * Screen::width, (1.f - e.tfinger.y) * Screen::height};
        auto it = s.sdlFingers.find(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN && it == s.sdlFingers.end())
          it = s.sdlFingers.emplace(e.tfinger.fingerId, FreeFingerId()).first;
        if (it == s.sdlFingers.end()) break;
        const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                 : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                          : TouchPhase::Moved;
        s.queue.push_back({Event::Kind::Touch, it->second, phase, pos});
        if (e.type == SDL_FINGERUP) s.sdlFingers.erase(it);
        break;
      }
      default: break;
    }
  }
}

// The sensor's axes follow the device; the game wants the screen's, which turn with it.
Vector3 ReadAccelerometer() {
  float d[3] = {0, 0, 0};
  SDL_SensorUpdate();
  if (SDL_SensorGetData(g_accelerometer, d, 3) != 0) return S().sensorReading;
  // SDL reports the push against gravity in m/s^2; the game reads gravity in g.
  Vector3 g{-d[0] / SDL_STANDARD_GRAVITY, -d[1] / SDL_STANDARD_GRAVITY, -d[2] / SDL_STANDARD_GRAVITY};
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    switch (SDL_GetDisplayOrientation(0)) {
      case SDL_ORIENTATION_LANDSCAPE: g = {-g.y, g.x, g.z}; break;
      case SDL_ORIENTATION_LANDSCAPE_FLIPPED: g = {g.y, -g.x, g.z}; break;
      case SDL_ORIENTATION_PORTRAIT_FLIPPED: g = {-g.x, -g.y, g.z}; break;
      default: break;
    }
  }
  return g;
}

void OpenAccelerometer() {
  static bool tried = false;
  if (tried) return;
  tried = true;
  if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return;
  for (int i = 0; i < SDL_NumSensors(); ++i)
    if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
      g_accelerometer = SDL_SensorOpen(i);
      if (g_accelerometer) Log::Info(std::string("Accelerometer: ") + SDL_SensorGetName(g_accelerometer));
      break;
    }
  if (!g_accelerometer) SDL_QuitSubSystem(SDL_INIT_SENSOR);
}

void OpenPad() {
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
  for (int i = 0; i < SDL_NumJoysticks() && !g_pad; ++i)
    if (SDL_IsGameController(i) && (g_pad = SDL_GameControllerOpen(i))) {
      const char* name = SDL_GameControllerName(g_pad);
      Log::Info(std::string("Gamepad: ") + (name ? name : "unnamed"));
    }
}

// Only with SDL video up: offscreen runs (tests, CI) have no hands on a pad.
void SamplePad() {
  State& s = S();
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) g_pad = nullptr;  // shutting SDL down closed it
  if (g_pad) SDL_GameControllerUpdate();
  if (g_pad && !SDL_GameControllerGetAttached(g_pad)) {
    Log::Info("Gamepad unplugged");
    SDL_GameControllerClose(g_pad);
    g_pad = nullptr;
  }
  // Looking for a pad walks the devices: once a second is enough to notice one plugged in.
  if (!g_pad && SDL_GetTicks64() >= g_nextPadLook) {
    g_nextPadLook = SDL_GetTicks64() + 1000;
    OpenPad();
  }
  if (!g_pad) return;
  s.padPlugged = true;
  for (int i = 0; i < kPadButtonCount; ++i) s.padButtons[i] = SDL_GameControllerGetButton(g_pad, kSdlButtons[i]);
  for (int i = 0; i < kPadAxisCount; ++i)
    s.padAxes[i] = ClampAxis(i, SDL_GameControllerGetAxis(g_pad, kSdlAxes[i]) / 32767.f);
}

void FrameStart() {
  State& s = S();
  s.pressed = s.released = {};
  s.keysDown = s.keysUp = {};
  s.mouseDelta = Vector2::zero;
  for (size_t i = s.touches.size(); i-- > 0;) {
    if (Terminal(s.touches[i].phase)) {
      s.touches.erase(s.touches.begin() + i);
      s.lastPositions.erase(s.lastPositions.begin() + i);
      s.changed.erase(s.changed.begin() + i);
    }
  }
  for (size_t i = 0; i < s.touches.size(); ++i) {
    s.touches[i].phase = TouchPhase::Stationary;
    s.touches[i].deltaPosition = Vector2::zero;
    s.lastPositions[i] = s.touches[i].position;
    s.changed[i] = false;
  }

  s.padPlugged = false;
  s.padButtons = {};
  s.padAxes = {};
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    Poll();
    SamplePad();
  }
  std::vector<Event> fingerEvents = std::exchange(s.carried, {});  // held-back changes go first
  for (const Event& e : std::exchange(s.queue, {})) Apply(e, fingerEvents);

  std::set<int> waiting;  // once a finger's change waits, its later changes wait behind it
  for (const Event& e : fingerEvents) {
    if (waiting.count(e.id) || !ApplyTouch(e.id, e.phase, e.position)) {
      waiting.insert(e.id);
      s.carried.push_back(e);
    }
  }
  for (size_t i = 0; i < s.touches.size(); ++i) {
    Touch& t = s.touches[i];
    if (t.phase == TouchPhase::Began) continue;
    t.deltaPosition = t.position - s.lastPositions[i];
    if (t.phase == TouchPhase::Stationary && t.deltaPosition.sqrMagnitude() > 0.f) t.phase = TouchPhase::Moved;
  }
  if (g_accelerometer) s.sensorReading = ReadAccelerometer();
}

}  // namespace

// ---- Input -------------------------------------------------------------------------------------

void Input::Install() {
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    Engine::AddResetHook([] { S() = State(); });
  }
  State& s = S();
  if (!Engine::HasCurrent() || s.engine == &Engine::Current()) return;
  s.engine = &Engine::Current();
  s.engine->AddSystem(Engine::Stage::FrameStart, FrameStart, 0);
  OpenAccelerometer();
}

bool Input::HasGamepad() { return S().padPlugged || S().padInjected; }

bool Input::GetGamepadButton(GamepadButton button) {
  const int i = static_cast<int>(button);
  const State& s = S();
  return i >= 0 && i < kPadButtonCount && (s.padButtons[i] || s.injectedButtons[i]);
}

float Input::GetGamepadAxis(GamepadAxis axis) {
  const int i = static_cast<int>(axis);
  if (i < 0 || i >= kPadAxisCount) return 0.f;
  const State& s = S();
  return std::fabs(s.injectedAxes[i]) > std::fabs(s.padAxes[i]) ? s.injectedAxes[i] : s.padAxes[i];
}

int Input::touchCount() { return static_cast<int>(S().touches.size()); }

Touch Input::GetTouch(int index) {
  const auto& t = S().touches;
  return index >= 0 && index < static_cast<int>(t.size()) ? t[index] : Touch{};
}

const std::vector<Touch>& Input::touches() { return S().touches; }

bool Input::GetMouseButton(int button) { return button >= 0 && button < 3 && S().held[button]; }
bool Input::GetMouseButtonDown(int button) { return button >= 0 && button < 3 && S().pressed[button]; }
bool Input::GetMouseButtonUp(int button) { return button >= 0 && button < 3 && S().released[button]; }
Vector3 Input::mousePosition() { return S().mouse; }

float Input::GetAxis(std::string_view name) {
  const State& s = S();
  auto key = [&](KeyCode k) { return s.keys[static_cast<int>(k)] ? 1.f : 0.f; };
  if (name == "Mouse X") return s.mouseDelta.x * 0.1f;
  if (name == "Mouse Y") return s.mouseDelta.y * 0.1f;
  if (name == "Horizontal")
    return Mathf::Clamp(key(KeyCode::RightArrow) + key(KeyCode::D), 0.f, 1.f) -
           Mathf::Clamp(key(KeyCode::LeftArrow) + key(KeyCode::A), 0.f, 1.f);
  if (name == "Vertical")
    return Mathf::Clamp(key(KeyCode::UpArrow) + key(KeyCode::W), 0.f, 1.f) -
           Mathf::Clamp(key(KeyCode::DownArrow) + key(KeyCode::S), 0.f, 1.f);
  if (S().unknownAxes.emplace(name).second) Log::Error("Input axis " + std::string(name) + " is not set up");
  return 0.f;
}

bool Input::GetKey(KeyCode key) {
  const int k = static_cast<int>(key);
  return k > 0 && k < kKeyCount && S().keys[k];
}
bool Input::GetKeyDown(KeyCode key) {
  const int k = static_cast<int>(key);
  return k > 0 && k < kKeyCount && S().keysDown[k];
}
bool Input::GetKeyUp(KeyCode key) {
  const int k = static_cast<int>(key);
  return k > 0 && k < kKeyCount && S().keysUp[k];
}

Vector3 Input::acceleration() {
  const State& s = S();
  if (s.simulated) return *s.simulated;
  if (g_accelerometer) return s.sensorReading;
  const float x = GetAxis("Horizontal"), y = GetAxis("Vertical");
  return {x, y, -std::sqrt(std::max(0.f, 1.f - x * x - y * y))};
}

void Input::InjectTouch(int fingerId, TouchPhase phase, Vector2 position) {
  S().queue.push_back({Event::Kind::Touch, fingerId, phase, position});
}

void Input::InjectMouseButton(int button, bool down, Vector2 position) {
  S().queue.push_back({Event::Kind::MouseButton, button, {}, position, down});
}

void Input::InjectMouseMove(Vector2 position) { S().queue.push_back({Event::Kind::MouseMove, 0, {}, position}); }

void Input::InjectKey(KeyCode key, bool down) {
  S().queue.push_back({Event::Kind::Key, 0, {}, {}, down, false, key});
}

void Input::InjectGamepadButton(GamepadButton button, bool down) {
  S().queue.push_back({Event::Kind::PadButton, static_cast<int>(button), {}, {}, down});
}

void Input::InjectGamepadAxis(GamepadAxis axis, float value) {
  S().queue.push_back({Event::Kind::PadAxis, static_cast<int>(axis), {}, {}, false, false, KeyCode::None, value});
}

void Input::SimulateAcceleration(Vector3 g) { S().simulated = g; }

void Input::SetPointerOverUIQuery(std::function<bool(Vector2)> query) { S().overUI = std::move(query); }

void Input::SetResizeHandler(std::function<void(int, int)> handler) { S().onResize = std::move(handler); }

// ---- finger lists ------------------------------------------------------------------------------

namespace {
Vector2 Center(const std::vector<Touch>& f, bool previous) {
  Vector2 sum;
  for (const Touch& t : f) sum += previous ? t.position - t.deltaPosition : t.position;
  return sum / static_cast<float>(f.size());
}
}  // namespace

Vector2 FingerList::ScreenDelta() const {
  if (fingers_.empty()) return Vector2::zero;
  Vector2 sum;
  for (const Touch& t : fingers_) sum += t.deltaPosition;
  return sum / static_cast<float>(fingers_.size());
}

float FingerList::PinchScale() const {
  if (fingers_.size() < 2) return 1.f;
  const Vector2 now = Center(fingers_, false), before = Center(fingers_, true);
  float spreadNow = 0.f, spreadBefore = 0.f;
  for (const Touch& t : fingers_) {
    spreadNow += Vector2::Distance(t.position, now);
    spreadBefore += Vector2::Distance(t.position - t.deltaPosition, before);
  }
  return spreadNow > 0.f && spreadBefore > 0.f ? spreadNow / spreadBefore : 1.f;
}

float FingerList::TwistDegrees() const {
  if (fingers_.size() < 2) return 0.f;
  const Vector2 now = Center(fingers_, false), before = Center(fingers_, true);
  float sum = 0.f;
  int counted = 0;
  for (const Touch& t : fingers_) {
    const Vector2 a = t.position - t.deltaPosition - before, b = t.position - now;
    if (a.sqrMagnitude() <= 0.f || b.sqrMagnitude() <= 0.f) continue;
    sum += Vector2::SignedAngle(a, b);
    ++counted;
  }
  return counted ? sum / static_cast<float>(counted) : 0.f;
}

FingerList FingerFilter::GetFingers(bool ignoreUpFingers) const {
  std::vector<Touch> out;
  for (const Touch& t : Input::touches()) {
    if (ignoreStartedOverGui && t.beganOverUI) continue;
    if (ignoreUpFingers && Terminal(t.phase)) continue;
    out.push_back(t);
  }
  return FingerList(std::move(out));
}
