#pragma once
// Touches, mouse, keys, axes and the accelerometer, sampled once per frame at the frame start.
// Screen positions are pixels with the origin at the bottom-left corner, y up (see Screen).
//
// Desktop stand-ins: the left mouse button held down is finger 0; holding Ctrl (either) while it
// is down adds finger 1 mirrored through the centre of the screen, so dragging pinches and
// twists about the centre. Without an accelerometer, acceleration() follows the arrow keys and
// WASD: x = "Horizontal", y = "Vertical", z makes up the rest of 1 g (a phone lying face up reads
// (0, 0, -1)); SimulateAcceleration replaces both. Android's back key arrives as Escape.
//
// Gamepad: the first game controller plugged in, sampled at the frame start while SDL video is up
// (never in offscreen runs); another one is looked for once a second after it is pulled out.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/math/math.h"

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;       // screen pixels
  Vector2 deltaPosition;  // since the previous frame; zero in the Began frame
  TouchPhase phase = TouchPhase::Began;
  bool beganOverUI = false;  // the pointer-over-UI query said so when the finger went down
};

enum class KeyCode {
  None,
  Escape, Return, Space, Backspace, Tab, Delete,
  LeftArrow, RightArrow, UpArrow, DownArrow,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
};

enum class GamepadButton {
  A, B, X, Y, Back, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DPadUp, DPadDown, DPadLeft, DPadRight,
};

// Sticks read -1..1 (x right, y down, as the pad reports them); triggers 0..1.
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };

class Input {
 public:
  // Adds the frame-start system (order 0) to the current engine: it pumps SDL's events when SDL
  // video is up (and samples the gamepad), applies injected events, and opens the accelerometer
  // when SDL has one. Call once per engine; a second call does nothing.
  static void Install();

  // Fingers on the screen this frame, in the order they went down.
  static int touchCount();
  // The touch at `index` (0..touchCount()-1); a default Touch outside that range.
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();

  // Mouse buttons: 0 left, 1 right, 2 middle. Held; went down this frame; went up this frame.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  // Pointer position in screen pixels (z is 0).
  static Vector3 mousePosition();
  // Wheel notches turned this frame: y away from the player positive, x right positive.
  static Vector2 mouseScrollDelta();
  // "Mouse X", "Mouse Y": this frame's pointer movement in pixels x 0.1 (y up);
  // "Horizontal", "Vertical": -1, 0 or 1 from the arrow keys and A/D, W/S.
  // An unknown name reads 0 and is logged once.
  static float GetAxis(std::string_view name);

  // Keys: held; went down this frame; went up this frame.
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);

  // Gravity and motion in g on the screen's axes (x right, y up, z out of the screen towards the
  // viewer): a phone held upright reads about (0, -1, 0), lying face up (0, 0, -1). See the top of
  // this file for the desktop.
  static Vector3 acceleration();

  // A gamepad is plugged in, or one was injected since the engine started.
  static bool HasGamepad();
  // Held this frame; false without a gamepad.
  static bool GetGamepadButton(GamepadButton button);
  // This frame's position (see GamepadAxis for the ranges); 0 without a gamepad.
  static float GetGamepadAxis(GamepadAxis axis);

  // Text typed this frame (UTF-8, as the keyboard or an input method composed it); empty while
  // text input is off. SetTextInput turns it on (a phone shows its keyboard) and off.
  static const std::string& inputString();
  static void SetTextInput(bool on);
  static bool TextInputOn();

  // The system clipboard's text (a window's platform); false / empty where there is none, as in
  // an offscreen run.
  static bool SetClipboardText(const std::string& text);
  static std::string GetClipboardText();

  // Injected events join the queue and are applied at the next frame start, in order, like
  // real ones; tests and the autopilot use them.
  static void InjectTouch(int fingerId, TouchPhase phase, Vector2 position);
  static void InjectMouseButton(int button, bool down, Vector2 position);
  static void InjectMouseMove(Vector2 position);
  static void InjectMouseWheel(Vector2 notches);
  static void InjectKey(KeyCode key, bool down);
  // Typed text, delivered whether or not text input is on (a script types into a focused field).
  static void InjectText(const std::string& text);
  // An injected pad sits beside the real one: a button reads held if either holds it, an axis
  // reads whichever of the two is further from rest. Values beyond the axis's range are clamped.
  static void InjectGamepadButton(GamepadButton button, bool down);
  static void InjectGamepadAxis(GamepadAxis axis, float value);
  // The window loses focus: held keys and mouse buttons are released and fingers cancelled at
  // the next frame start, as when the platform reports it (the releases would never come).
  static void InjectFocusLost();
  // Replaces the sensor (or the desktop's keys) with a fixed reading until the engine is reset.
  static void SimulateAcceleration(Vector3 g);

  // The UI answers whether a screen point is over a widget; asked when a finger goes down.
  static void SetPointerOverUIQuery(std::function<bool(Vector2)> query);
  // Called with the new size in pixels when the window is resized (the renderer registers it).
  static void SetResizeHandler(std::function<void(int, int)> handler);
  // Both registrations are cleared when a new engine starts.
};

// The mouse cursor over the window: locked (held in the window; only its movement reports) and
// shown. Without a window these are just the values last set; a new engine starts unlocked and shown.
class Cursor {
 public:
  static bool locked();
  static void SetLocked(bool locked);
  static bool visible();
  static void SetVisible(bool visible);
};

// The fingers this frame, as taken from a FingerFilter, with the two-finger gesture measures.
class FingerList {
 public:
  FingerList() = default;
  explicit FingerList(std::vector<Touch> fingers) : fingers_(std::move(fingers)) {}

  const std::vector<Touch>& fingers() const { return fingers_; }
  int Count() const { return static_cast<int>(fingers_.size()); }
  // Average movement of the fingers since the last frame in pixels; zero for none.
  Vector2 ScreenDelta() const;
  // Spread about the fingers' centre now / a frame ago; 1 for fewer than two fingers or no spread.
  float PinchScale() const;
  // Degrees the fingers turned about their centre since the last frame, counter-clockwise
  // positive; 0 for fewer than two fingers.
  float TwistDegrees() const;

 private:
  std::vector<Touch> fingers_;
};

// Which fingers a gesture listens to.
struct FingerFilter {
  bool ignoreStartedOverGui = true;  // drop fingers that went down over a UI widget

  // This frame's fingers; ignoreUpFingers also drops the ones lifted this frame.
  FingerList GetFingers(bool ignoreUpFingers = false) const;
};
