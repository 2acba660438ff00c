/*
 * Turns platform events and injected ones into one consistent picture of input per frame. Key,
 * pointer, finger, text and focus changes from either source join one queue; resize, minimize and
 * background reports act at once instead. At the frame start FrameStart clears the last frame's
 * edges, pumps the platform, drains the queue through Apply, then settles finger changes through
 * ApplyTouch, carrying over those that must wait. The getters just read the resulting state, so
 * they give the same answers until the next frame start. Input::Install has to run for an engine
 * before any of this happens, and a reset hook wipes the state between engines.
 */
#include "platform/input/input.h"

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
#include "platform/input/input_backend.h"

namespace {

// Sizes the key arrays from the last enumerator, so a key added after RightAlt would be rejected
// by the range checks until this names it.
constexpr int kKeyCount = static_cast<int>(KeyCode::RightAlt) + 1;
// The mouse's fingers share the id space of real ones; FreeFingerId steps around these two while
// they are down.
constexpr int kMouseFinger = 0;
constexpr int kMirrorFinger = 1;

constexpr int kPadButtonCount = input_backend::kPadButtons;
constexpr int kPadAxisCount = input_backend::kPadAxes;

// One queued change, from the platform or injected; applied at the next frame start.
struct Event {
  // Events are built with positional braces throughout, so a field inserted in the middle shifts
  // the arguments of those initializers.
  enum class Kind { Touch, MouseButton, MouseMove, MouseWheel, Key, PadButton, PadAxis, FocusLost, Text } kind;
  int id = 0;  // finger id, mouse button, pad button or pad axis
  TouchPhase phase = TouchPhase::Began;
  // Screen pixels, except for MouseWheel, where it carries the notches turned.
  Vector2 position;
  bool down = false;
  bool fromTouch = false;  // a mouse event the platform made from a touch: no mouse finger for it
  KeyCode key = KeyCode::None;
  float value = 0.f;  // pad axis
};

struct State {
  std::vector<Event> queue;
  std::string typed;               // this frame's text
  std::vector<std::string> texts;  // typed texts queued (a Text event's id indexes it)
  bool textInput = false;
  std::vector<Event> carried;       // finger changes held back for the next frame
  std::vector<Touch> touches;
  // This and the next vector run parallel to touches: an entry is pushed to or erased from the
  // three together, or the indices stop matching.
  std::vector<Vector2> lastPositions;  // per touch, at the end of the previous frame
  std::vector<bool> changed;           // per touch: went down or up this frame already
  std::array<bool, 3> held{}, pressed{}, released{};
  std::array<bool, kKeyCount> keys{}, keysDown{}, keysUp{};
  Vector2 mouse, mouseDelta, wheel;
  // The real pad as sampled this frame, and the injected one beside it.
  std::array<bool, kPadButtonCount> padButtons{}, injectedButtons{};
  // The injected half is left alone by FrameStart, so an injected button or axis holds its value
  // until another event changes it or the engine resets.
  std::array<float, kPadAxisCount> padAxes{}, injectedAxes{};
  bool padPlugged = false, padInjected = false;
  bool mouseFinger = false, mirrorFinger = false;
  // Platform finger id to game finger id. An entry is made when the down is queued and dropped
  // when the lift is queued, both before Apply sees them.
  std::map<std::int64_t, int> deviceFingers;
  std::optional<Vector3> simulated;
  Vector3 sensorReading;
  std::function<bool(Vector2)> overUI;
  std::function<void(int, int)> onResize;
  std::set<std::string, std::less<>> unknownAxes;
  Engine* engine = nullptr;
  // Set when minimizing caused the pause, so that restoring the window does not resume a game
  // paused for another reason.
  bool pausedByWindow = false;
};

State& S() {
  static State state;
  return state;
}

// Kept outside State so that an engine reset does not forget the open sensor.
bool g_accelerometer = false;  // opened for the whole run

// Relies on the triggers coming after the sticks in GamepadAxis. A value of -0.3 stays -0.3 on a
// stick but becomes 0 on a trigger; 1.4 becomes 1 on both.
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
      // A finger that already changed this frame, or is still being reported as lifted, cannot go
      // down again yet. The new down waits until the old touch has had its frame.
      if (s.changed[i] || Terminal(s.touches[i].phase)) return false;
      s.touches[i].position = pos;  // a repeated down moves the finger
      return true;
    }
    // Asked once, at the down position; the answer stays with the touch however far it moves
    // later.
    const bool overUI = s.overUI && s.overUI(pos);
    s.touches.push_back({id, pos, Vector2::zero, TouchPhase::Began, overUI});
    s.lastPositions.push_back(pos);
    // Marks the down as this frame's change, which is what makes a lift in the same frame wait.
    s.changed.push_back(true);
    return true;
  }
  if (i < 0) return true;  // not down: nothing to move or lift
  Touch& t = s.touches[i];
  // A lifted touch stays in the list until the next frame start. Changes after the lift wait for
  // its removal; then a new down starts a fresh touch and a stray move is dropped.
  if (Terminal(t.phase)) return false;
  if (Terminal(phase)) {
    if (s.changed[i]) return false;
    s.changed[i] = true;
    t.phase = phase;
  }
  // The phase is not touched for a plain move: FrameStart decides between Moved and Stationary
  // from the net distance.
  t.position = pos;
  return true;
}

// Point reflection through the screen centre: on an 800 x 600 screen (100, 200) becomes (700,
// 400).
Vector2 Mirror(Vector2 p) { return Vector2{static_cast<float>(Screen::width), static_cast<float>(Screen::height)} - p; }

// Sees the keys as of the event being applied, so whether Ctrl came before or after the click in
// the queue matters.
bool CtrlHeld() {
  const State& s = S();
  return s.keys[static_cast<int>(KeyCode::LeftControl)] || s.keys[static_cast<int>(KeyCode::RightControl)];
}

// Finger changes made by the mouse join the touches' queue, so a click spans two frames too.
void MouseFinger(int id, TouchPhase phase, Vector2 pos, std::vector<Event>& out) {
  out.push_back({Event::Kind::Touch, id, phase, pos});
}

// Mouse, key, text and pad changes take effect here at once. Finger changes are just collected, in
// order, because ApplyTouch may have to refuse some of them this frame.
void Apply(const Event& e, std::vector<Event>& fingerEvents) {
  State& s = S();
  switch (e.kind) {
    case Event::Kind::Touch:
      fingerEvents.push_back(e);
      break;
    case Event::Kind::MouseMove:
      // Must precede the assignment below. Several moves add up to the net movement: x going 10,
      // 14, 11 adds +4 and -3, giving 1.
      s.mouseDelta += e.position - s.mouse;
      s.mouse = e.position;
      if (s.mouseFinger) MouseFinger(kMouseFinger, TouchPhase::Moved, e.position, fingerEvents);
      if (s.mirrorFinger) MouseFinger(kMirrorFinger, TouchPhase::Moved, Mirror(e.position), fingerEvents);
      break;
    case Event::Kind::MouseWheel:
      s.wheel += e.position;
      break;
    case Event::Kind::Text:
      if (e.id >= 0 && e.id < static_cast<int>(s.texts.size())) s.typed += s.texts[e.id];
      break;
    case Event::Kind::MouseButton: {
      if (e.id < 0 || e.id > 2) break;
      s.mouseDelta += e.position - s.mouse;
      s.mouse = e.position;
      // Edges are taken against the held state, so a repeated down is not a second press. A press
      // and release within one frame sets both edges and leaves held false, so the click can still
      // be seen.
      if (e.down && !s.held[e.id]) s.pressed[e.id] = true;
      if (!e.down && s.held[e.id]) s.released[e.id] = true;
      s.held[e.id] = e.down;
      // A click made from a touch still updates the button state above, but the touch arrives as
      // its own finger event; adding a mouse finger would count it twice.
      if (e.id != 0 || e.fromTouch) break;
      if (e.down && !s.mouseFinger) {
        s.mouseFinger = true;
        MouseFinger(kMouseFinger, TouchPhase::Began, e.position, fingerEvents);
        if (CtrlHeld()) {
          s.mirrorFinger = true;
          MouseFinger(kMirrorFinger, TouchPhase::Began, Mirror(e.position), fingerEvents);
        }
      } else if (!e.down && s.mouseFinger) {
        // The mirrored finger cannot outlive the mouse finger, so both are lifted together even if
        // Ctrl is still down.
        s.mouseFinger = false;
        MouseFinger(kMouseFinger, TouchPhase::Ended, e.position, fingerEvents);
        if (s.mirrorFinger) MouseFinger(kMirrorFinger, TouchPhase::Ended, Mirror(e.position), fingerEvents);
        s.mirrorFinger = false;
      }
      break;
    }
    case Event::Kind::Key: {
      const int k = static_cast<int>(e.key);
      // KeyCode::None is 0 and is dropped with anything out of range.
      if (k <= 0 || k >= kKeyCount) break;
      if (e.down && !s.keys[k]) s.keysDown[k] = true;
      if (!e.down && s.keys[k]) s.keysUp[k] = true;
      s.keys[k] = e.down;
      // With the mouse finger down, Ctrl adds or removes the mirrored finger in mid-drag. Any key
      // event gets here, but something happens just when the Ctrl state and mirrorFinger disagree,
      // so letting go of one Ctrl while the other is held changes nothing.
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
    case Event::Kind::FocusLost:
      // The window no longer hears the releases: everything held is let go now.
      for (int k = 1; k < kKeyCount; ++k)
        if (s.keys[k]) s.keysUp[k] = true;
      // Cleared after the loop above, which needs the old values to find the keys that go up.
      s.keys = {};
      for (int b = 0; b < 3; ++b)
        if (s.held[b]) s.released[b] = true;
      s.held = {};
      // With the flags and the device map cleared, a late mouse release or finger move finds
      // nothing to act on. The fingers in the list end as Canceled instead of Ended.
      s.mouseFinger = s.mirrorFinger = false;
      s.deviceFingers.clear();
      for (const Touch& t : s.touches)
        if (!Terminal(t.phase)) fingerEvents.push_back({Event::Kind::Touch, t.fingerId, TouchPhase::Canceled, t.position});
      break;
    case Event::Kind::PadButton:
      if (e.id < 0 || e.id >= kPadButtonCount) break;
      // The first injected pad event makes HasGamepad true until the engine is reset, even once
      // the button is let go.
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

// The lowest id neither down nor taken by the mouse's fingers.
int FreeFingerId() {
  const State& s = S();
  for (int id = 0;; ++id) {
    bool used = IndexOf(id) >= 0 || (id == kMouseFinger && s.mouseFinger) || (id == kMirrorFinger && s.mirrorFinger);
    // A finger whose down is still queued is not in touches yet. The device map keeps two fingers
    // landing in the same pump from both getting id 0.
    for (const auto& [device, mine] : s.deviceFingers) used = used || mine == id;
    if (!used) return id;
  }
}

// Calls the engine just on a real change, so repeated reports from the platform cause no repeated
// pause notifications from here.
void SetPaused(bool paused) {
  Engine& engine = Engine::Current();
  if (engine.applicationPaused() != paused) engine.SetApplicationPaused(paused);
}

void FrameStart() {
  State& s = S();
  // The edges last one frame and are cleared before new events come in; held and keys carry over.
  s.pressed = s.released = {};
  s.keysDown = s.keysUp = {};
  s.mouseDelta = Vector2::zero;
  s.wheel = Vector2::zero;
  s.typed.clear();
  // Touches that ended last frame have now been seen for a full frame. Walking backwards keeps the
  // indices still to visit valid while erasing, and the others stay in the order they went down.
  for (size_t i = s.touches.size(); i-- > 0;) {
    if (Terminal(s.touches[i].phase)) {
      s.touches.erase(s.touches.begin() + i);
      s.lastPositions.erase(s.lastPositions.begin() + i);
      s.changed.erase(s.changed.begin() + i);
    }
  }
  for (size_t i = 0; i < s.touches.size(); ++i) {
    // The survivors start out as Stationary with the current position as the base for this frame's
    // delta; the event pass and the last loop then correct that.
    s.touches[i].phase = TouchPhase::Stationary;
    s.touches[i].deltaPosition = Vector2::zero;
    s.lastPositions[i] = s.touches[i].position;
    s.changed[i] = false;
  }

  // The real pad is rebuilt from zero, so one pulled out leaves no button stuck down.
  s.padPlugged = false;
  s.padButtons = {};
  s.padAxes = {};
  bool buttons[kPadButtonCount] = {};
  float axes[kPadAxisCount] = {};
  // Pump calls back into Key, MouseMove, Finger and the rest, which append to the queue. It has to
  // run before the queue is drained, or their events would arrive a frame late.
  if (input_backend::Pump(buttons, axes)) {
    s.padPlugged = true;
    for (int i = 0; i < kPadButtonCount; ++i) s.padButtons[i] = buttons[i];
    for (int i = 0; i < kPadAxisCount; ++i) s.padAxes[i] = ClampAxis(i, axes[i]);
  }
  std::vector<Event> fingerEvents = std::exchange(s.carried, {});  // held-back changes go first
  // The queue is swapped out before the walk. The texts are cleared after it because Text events
  // index into them.
  for (const Event& e : std::exchange(s.queue, {})) Apply(e, fingerEvents);
  s.texts.clear();

  std::set<int> waiting;  // once a finger's change waits, its later changes wait behind it
  for (const Event& e : fingerEvents) {
    // For a queue holding down, up, down, up of one finger, the first frame applies the down and
    // carries three changes, the second applies the up, the third the new down and the fourth the
    // last up. No tap is lost, however fast.
    if (waiting.count(e.id) || !ApplyTouch(e.id, e.phase, e.position)) {
      waiting.insert(e.id);
      s.carried.push_back(e);
    }
  }
  for (size_t i = 0; i < s.touches.size(); ++i) {
    Touch& t = s.touches[i];
    // Movement in the same frame as the down has already shifted the position, but the delta stays
    // zero as the header promises.
    if (t.phase == TouchPhase::Began) continue;
    t.deltaPosition = t.position - s.lastPositions[i];
    // Ended and Canceled keep their phase and still get a delta. A finger that moved away and came
    // back within the frame has no net movement and stays Stationary.
    if (t.phase == TouchPhase::Stationary && t.deltaPosition.sqrMagnitude() > 0.f) t.phase = TouchPhase::Moved;
  }
  // A failed read leaves the previous reading in place.
  if (g_accelerometer) input_backend::ReadAccelerometer(s.sensorReading);
}

}  // namespace

// ---- what the platform reports -----------------------------------------------------------------

namespace input_backend {

void Key(KeyCode key, bool down) { S().queue.push_back({Event::Kind::Key, 0, {}, {}, down, false, key}); }

void Text(const std::string& utf8) {
  // Typing goes to a field only while one asked for it (the desktop delivers text all the time).
  if (!S().textInput) return;
  // InjectText does not check textInput, so the test above is what separates real typing from
  // scripted text.
  Input::InjectText(utf8);
}

void MouseMove(Vector2 screen) { S().queue.push_back({Event::Kind::MouseMove, 0, {}, screen}); }

void MouseWheel(Vector2 notches) { S().queue.push_back({Event::Kind::MouseWheel, 0, {}, notches}); }

void MouseButton(int button, Vector2 screen, bool down, bool fromTouch) {
  S().queue.push_back({Event::Kind::MouseButton, button, {}, screen, down, fromTouch});
}

void Finger(std::int64_t deviceFinger, TouchPhase phase, Vector2 screen) {
  State& s = S();
  auto it = s.deviceFingers.find(deviceFinger);
  if (phase == TouchPhase::Began && it == s.deviceFingers.end())
    it = s.deviceFingers.emplace(deviceFinger, FreeFingerId()).first;
  // A move or lift of an unmapped finger is dropped, for instance one that was down when focus was
  // lost. It counts again from its next down.
  if (it == s.deviceFingers.end()) return;
  s.queue.push_back({Event::Kind::Touch, it->second, phase, screen});
  // The game id is not free yet if the touch is in the list: FreeFingerId finds it there until the
  // touch is removed.
  if (Terminal(phase)) s.deviceFingers.erase(it);
}

void Resized(int pixelWidth, int pixelHeight) {
  if (S().onResize) S().onResize(pixelWidth, pixelHeight);
}

void Minimized(bool minimized) {
  State& s = S();
  if (minimized && !Engine::Current().applicationPaused()) {
    s.pausedByWindow = true;
    SetPaused(true);
  } else if (!minimized && s.pausedByWindow) {
    s.pausedByWindow = false;
    SetPaused(false);
  }
}

void Backgrounded(bool background) { SetPaused(background); }

void FocusLost() { S().queue.push_back({Event::Kind::FocusLost, 0, {}, {}, false, false, KeyCode::None, 0.f}); }

}  // namespace input_backend

// ---- Input -------------------------------------------------------------------------------------

void Input::Install() {
  // The hook is added once per process, however many engines are installed. It also clears
  // State::engine, which lets the next Install attach its system.
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    Engine::AddResetHook([] { S() = State(); });
  }
  State& s = S();
  // Without the second test a repeated call would add the system twice, and the second run in a
  // frame would wipe the edges found by the first.
  if (!Engine::HasCurrent() || s.engine == &Engine::Current()) return;
  s.engine = &Engine::Current();
  s.engine->AddSystem(Engine::Stage::FrameStart, FrameStart, 0);
  if (!g_accelerometer) g_accelerometer = input_backend::OpenAccelerometer();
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
  // Compares magnitudes but returns the signed value: injected -0.8 beside real 0.3 reads -0.8. On
  // a tie the real pad wins.
  return std::fabs(s.injectedAxes[i]) > std::fabs(s.padAxes[i]) ? s.injectedAxes[i] : s.padAxes[i];
}

int Input::touchCount() { return static_cast<int>(S().touches.size()); }

Touch Input::GetTouch(int index) {
  const auto& t = S().touches;
  return index >= 0 && index < static_cast<int>(t.size()) ? t[index] : Touch{};
}

// Refers to the live list, which the next frame start rewrites; copy what has to last longer.
const std::vector<Touch>& Input::touches() { return S().touches; }

bool Input::GetMouseButton(int button) { return button >= 0 && button < 3 && S().held[button]; }
bool Input::GetMouseButtonDown(int button) { return button >= 0 && button < 3 && S().pressed[button]; }
bool Input::GetMouseButtonUp(int button) { return button >= 0 && button < 3 && S().released[button]; }
Vector3 Input::mousePosition() { return S().mouse; }
Vector2 Input::mouseScrollDelta() { return S().wheel; }
bool Input::SetClipboardText(const std::string& text) { return input_backend::SetClipboard(text); }
std::string Input::GetClipboardText() { return input_backend::GetClipboard(); }

float Input::GetAxis(std::string_view name) {
  const State& s = S();
  auto key = [&](KeyCode k) { return s.keys[static_cast<int>(k)] ? 1.f : 0.f; };
  if (name == "Mouse X") return s.mouseDelta.x * 0.1f;
  if (name == "Mouse Y") return s.mouseDelta.y * 0.1f;
  // Clamping each side first makes an arrow and its letter together count as one key. Opposite
  // directions held together give 1 - 1 = 0.
  if (name == "Horizontal")
    return Mathf::Clamp(key(KeyCode::RightArrow) + key(KeyCode::D), 0.f, 1.f) -
           Mathf::Clamp(key(KeyCode::LeftArrow) + key(KeyCode::A), 0.f, 1.f);
  if (name == "Vertical")
    return Mathf::Clamp(key(KeyCode::UpArrow) + key(KeyCode::W), 0.f, 1.f) -
           Mathf::Clamp(key(KeyCode::DownArrow) + key(KeyCode::S), 0.f, 1.f);
  // The insertion succeeds just the first time a name is seen, so a call made per frame does not
  // flood the log.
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
  // No key gives z = -1 and one direction gives z = 0. With two, 1 - 1 - 1 = -1 would have no real
  // root, so the max holds it at 0.
  return {x, y, -std::sqrt(std::max(0.f, 1.f - x * x - y * y))};
}

// The id is used as given, without FreeFingerId, so injected fingers 0 and 1 are the same fingers
// as the mouse's.
void Input::InjectTouch(int fingerId, TouchPhase phase, Vector2 position) {
  S().queue.push_back({Event::Kind::Touch, fingerId, phase, position});
}

// fromTouch stays false, so an injected left click produces finger 0 just as a real one does.
void Input::InjectMouseButton(int button, bool down, Vector2 position) {
  S().queue.push_back({Event::Kind::MouseButton, button, {}, position, down});
}

void Input::InjectMouseMove(Vector2 position) { S().queue.push_back({Event::Kind::MouseMove, 0, {}, position}); }
void Input::InjectMouseWheel(Vector2 notches) { S().queue.push_back({Event::Kind::MouseWheel, 0, {}, notches}); }

void Input::InjectKey(KeyCode key, bool down) {
  S().queue.push_back({Event::Kind::Key, 0, {}, {}, down, false, key});
}

void Input::InjectGamepadButton(GamepadButton button, bool down) {
  S().queue.push_back({Event::Kind::PadButton, static_cast<int>(button), {}, {}, down});
}

void Input::InjectGamepadAxis(GamepadAxis axis, float value) {
  S().queue.push_back({Event::Kind::PadAxis, static_cast<int>(axis), {}, {}, false, false, KeyCode::None, value});
}

void Input::InjectText(const std::string& text) {
  State& s = S();
  s.texts.push_back(text);
  // The event carries the index of the text just pushed, which keeps typing in order with the keys
  // and clicks around it.
  s.queue.push_back({Event::Kind::Text, static_cast<int>(s.texts.size()) - 1, {}, {}});
}

const std::string& Input::inputString() { return S().typed; }

void Input::SetTextInput(bool on) {
  if (S().textInput == on) return;
  S().textInput = on;
  input_backend::SetTextInput(on);
}

bool Input::TextInputOn() { return S().textInput; }

void Input::InjectFocusLost() { input_backend::FocusLost(); }

void Input::SimulateAcceleration(Vector3 g) { S().simulated = g; }

void Input::SetPointerOverUIQuery(std::function<bool(Vector2)> query) { S().overUI = std::move(query); }

void Input::SetResizeHandler(std::function<void(int, int)> handler) { S().onResize = std::move(handler); }

// ---- finger lists ------------------------------------------------------------------------------

namespace {
// Needs at least one finger, as it divides by the count; both callers return early below two. The
// previous centre comes from stepping each finger back by its delta.
Vector2 Center(const std::vector<Touch>& f, bool previous) {
  Vector2 sum;
  for (const Touch& t : f) sum += previous ? t.position - t.deltaPosition : t.position;
  return sum / static_cast<float>(f.size());
}
}  // namespace

// Fingers moving in opposite directions cancel out: +10 and -10 give 0, so a pure pinch does not
// pan.
Vector2 FingerList::ScreenDelta() const {
  if (fingers_.empty()) return Vector2::zero;
  Vector2 sum;
  for (const Touch& t : fingers_) sum += t.deltaPosition;
  return sum / static_cast<float>(fingers_.size());
}

// Compares summed distances from the centre, so it works for more than two fingers. Fingers now at
// x = 100 and 300 that were at 150 and 250 give 200 / 100 = 2.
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
    // A finger exactly on the centre has no direction to measure, so it is left out of both the
    // sum and the count.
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

// ---- the cursor ----------------------------------------------------------------------------------

namespace {
struct CursorState {
  bool locked = false, visible = true;
};
CursorState& TheCursor() {
  static CursorState c;
  return c;
}
// Registered during static initialization, so the cursor is reset between engines without
// depending on Input::Install.
const bool g_cursorReset = [] {
  Engine::AddResetHook([] { TheCursor() = CursorState{}; });
  return true;
}();
}  // namespace

bool Cursor::locked() { return TheCursor().locked; }
bool Cursor::visible() { return TheCursor().visible; }
void Cursor::SetLocked(bool locked) {
  (void)g_cursorReset;
  if (TheCursor().locked == locked) return;
  TheCursor().locked = locked;
  // The backend sets both properties in one call, so the unchanged one is passed along.
  input_backend::ApplyCursor(TheCursor().locked, TheCursor().visible);
}
void Cursor::SetVisible(bool visible) {
  (void)g_cursorReset;
  if (TheCursor().visible == visible) return;
  TheCursor().visible = visible;
  input_backend::ApplyCursor(TheCursor().locked, TheCursor().visible);
}
