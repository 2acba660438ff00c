#pragma once
// Between the portable input state (input.cpp) and the platform's event source (input_sdl.cpp on the
// desktop; a phone back end is a sibling file with the same functions). Not part of the interface.
#include <cstdint>
#include <string>

#include "platform/input/input.h"

namespace input_backend {

inline constexpr int kPadButtons = static_cast<int>(GamepadButton::DPadRight) + 1;
inline constexpr int kPadAxes = static_cast<int>(GamepadAxis::RightTrigger) + 1;

// ---- the platform side -----------------------------------------------------------------------
// Delivers the window's pending events through the calls below and reads the gamepad into the
// arrays (true: one is plugged in). Does nothing and returns false while there is no window.
bool Pump(bool (&padButtons)[kPadButtons], float (&padAxes)[kPadAxes]);
// Opens the accelerometer once; false when the device has none.
bool OpenAccelerometer();
// Gravity in g along the screen's axes; false when no reading came.
bool ReadAccelerometer(Vector3& gravity);

// Applies the cursor's lock and visibility to the window (nothing without one).
void ApplyCursor(bool locked, bool visible);

// Starts or stops the platform's text input (the on-screen keyboard of a phone).
void SetTextInput(bool on);

// The clipboard's text; false / empty without a window.
bool SetClipboard(const std::string& text);
std::string GetClipboard();

// ---- the portable side, called by Pump -------------------------------------------------------
void Key(KeyCode key, bool down);
void Text(const std::string& utf8);
void MouseMove(Vector2 screen);
// Wheel notches this event: y up (away from the player) positive, x right positive.
void MouseWheel(Vector2 notches);
void MouseButton(int button, Vector2 screen, bool down, bool fromTouch);
// deviceFinger: the platform's id of a finger, mapped to a free finger id of the game.
void Finger(std::int64_t deviceFinger, TouchPhase phase, Vector2 screen);
void Resized(int pixelWidth, int pixelHeight);
void Minimized(bool minimized);
void Backgrounded(bool background);
// The window lost the keyboard and mouse: what is held is released (a touch is cancelled).
void FocusLost();

}  // namespace input_backend
