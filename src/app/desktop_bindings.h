#pragma once
// Desktop stand-ins for the touch panel: keys and a gamepad press and release the same button
// operations of ControlUI, and the gamepad's left stick steers through the car's steering value.
//
//   W / Up, A button, right trigger     Gas          S / Down, B button, left trigger   Brake
//   A / Left, D / Right                 arrows       Space, X button                   Handbrake
//   G, Y button                         gear D <-> R R, Back button                    ResetCar
//   H, left shoulder                    Horn         C, right shoulder                 NextCam
//
// The mouse already acts as a finger, so the on-screen wheel turns with it. Nothing happens
// while the panel is hidden (the passenger boarding, a pause).
#include <array>

#include "platform/core/core.h"

class DesktopBindings : public Component {
 public:
  float stickDeadZone = 0.15f;
  float triggerThreshold = 0.3f;

 protected:
  void Update() override;
  void LateUpdate() override;

 private:
  enum Held { kGas, kBrake, kHandbrake, kLeft, kRight, kHeldCount };
  enum Tap { kGear, kReset, kHorn, kCamera, kTapCount };

  std::array<bool, kHeldCount> held_{};
  std::array<bool, kTapCount> padTaps_{};  // pad buttons down last frame, for presses
  bool stickSteering_ = false;
};
