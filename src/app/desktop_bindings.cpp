#include "app/desktop_bindings.h"

#include <cmath>
#include <string>

#include "controls/control_ui.h"
#include "controls/mobile_drag.h"
#include "controls/steering.h"
#include "platform/input/input.h"

namespace {
const char* const kHeldOps[] = {"Gas", "Brake", "Handbrake", "ArrowLeft", "ArrowRight"};
}  // namespace

void DesktopBindings::Update() {
  ControlUI* panel = ControlUI::instance;
  if (!panel || !panel->isActiveAndEnabled()) {
    // Forget what was held: the level clears the inputs when it takes the controls away.
    held_ = {};
    return;
  }

  const std::array<bool, kHeldCount> now = {
      Input::GetKey(KeyCode::W) || Input::GetKey(KeyCode::UpArrow) || Input::GetGamepadButton(GamepadButton::A) ||
          Input::GetGamepadAxis(GamepadAxis::RightTrigger) > triggerThreshold,
      Input::GetKey(KeyCode::S) || Input::GetKey(KeyCode::DownArrow) || Input::GetGamepadButton(GamepadButton::B) ||
          Input::GetGamepadAxis(GamepadAxis::LeftTrigger) > triggerThreshold,
      Input::GetKey(KeyCode::Space) || Input::GetGamepadButton(GamepadButton::X),
      Input::GetKey(KeyCode::A) || Input::GetKey(KeyCode::LeftArrow),
      Input::GetKey(KeyCode::D) || Input::GetKey(KeyCode::RightArrow),
  };
  // Press and release on the change only, so two keys on one pedal act as one.
  for (int i = 0; i < kHeldCount; ++i)
    if (now[i] != held_[i]) {
      held_[i] = now[i];
      panel->CallAction(std::string(kHeldOps[i]) + (now[i] ? "" : "Off"));
    }

  const std::array<bool, kTapCount> pad = {
      Input::GetGamepadButton(GamepadButton::Y), Input::GetGamepadButton(GamepadButton::Back),
      Input::GetGamepadButton(GamepadButton::LeftShoulder), Input::GetGamepadButton(GamepadButton::RightShoulder)};
  auto tapped = [&](Tap t, KeyCode key) { return Input::GetKeyDown(key) || (pad[t] && !padTaps_[t]); };
  if (tapped(kGear, KeyCode::G)) panel->CallAction(panel->gear ? "GearR" : "GearD");
  if (tapped(kReset, KeyCode::R)) panel->ResetCar();
  if (tapped(kHorn, KeyCode::H)) panel->Horn();
  if (tapped(kCamera, KeyCode::C))
    if (auto* drag = FindObjectOfType<MobileDrag>()) drag->NextCam();
  padTaps_ = pad;
}

// After the steering widgets' own writes, so the stick wins while it is out of its dead zone.
void DesktopBindings::LateUpdate() {
  ControlUI* panel = ControlUI::instance;
  if (!Input::HasGamepad() || !panel || !panel->isActiveAndEnabled() || !panel->vehicleInput) return;
  const float x = Input::GetGamepadAxis(GamepadAxis::LeftX);
  if (std::fabs(x) > stickDeadZone) {
    const float value = Mathf::Clamp((x - std::copysign(stickDeadZone, x)) / (1.f - stickDeadZone), -1.f, 1.f);
    panel->vehicleInput->steering = value;
    // The on-screen wheel shows the stick and springs back from where it was left.
    if (panel->steering && panel->steering->activeInHierarchy())
      Steering::SetClampedValue(value * Steering::maximumSteeringAngle);
    stickSteering_ = true;
  } else if (stickSteering_) {
    panel->vehicleInput->steering = 0.f;
    stickSteering_ = false;
  }
}
