#include "app/desktop_bindings.h"

#include <SDL.h>

#include <cmath>
#include <string>

#include "controls/control_ui.h"
#include "controls/mobile_drag.h"
#include "controls/steering.h"
#include "platform/input/input.h"
#include "platform/render/render.h"

namespace {
const char* const kHeldOps[] = {"Gas", "Brake", "Handbrake", "ArrowLeft", "ArrowRight"};
}  // namespace

DesktopBindings::DesktopBindings() = default;

DesktopBindings::~DesktopBindings() {
  if (pad_) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad_));
  if (padSystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void DesktopBindings::Start() {
  // Offscreen runs (tests, CI) have no hands on a pad.
  if (Display::IsHeadless()) return;
  padSystem_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  OpenPad();
}

void DesktopBindings::OpenPad() {
  if (!padSystem_ || pad_) return;
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i) && (pad_ = SDL_GameControllerOpen(i))) {
      Log::Info(std::string("Gamepad: ") + SDL_GameControllerName(static_cast<SDL_GameController*>(pad_)));
      return;
    }
}

bool DesktopBindings::PadButton(int button) const {
  return pad_ && SDL_GameControllerGetButton(static_cast<SDL_GameController*>(pad_),
                                             static_cast<SDL_GameControllerButton>(button));
}

float DesktopBindings::PadAxis(int axis) const {
  if (!pad_) return 0.f;
  return SDL_GameControllerGetAxis(static_cast<SDL_GameController*>(pad_), static_cast<SDL_GameControllerAxis>(axis)) /
         32767.f;
}

void DesktopBindings::Update() {
  if (padSystem_) {
    SDL_GameControllerUpdate();
    if (pad_ && !SDL_GameControllerGetAttached(static_cast<SDL_GameController*>(pad_))) {
      SDL_GameControllerClose(static_cast<SDL_GameController*>(pad_));
      pad_ = nullptr;
    }
    // Look for a newly plugged pad once a second.
    if (!pad_ && (padRetry_ -= Time::unscaledDeltaTime) <= 0.f) {
      padRetry_ = 1.f;
      OpenPad();
    }
  }

  ControlUI* panel = ControlUI::instance;
  if (!panel || !panel->isActiveAndEnabled()) {
    // Forget what was held: the level clears the inputs when it takes the controls away.
    held_ = {};
    return;
  }

  const std::array<bool, kHeldCount> now = {
      Input::GetKey(KeyCode::W) || Input::GetKey(KeyCode::UpArrow) || PadButton(SDL_CONTROLLER_BUTTON_A) ||
          PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > triggerThreshold,
      Input::GetKey(KeyCode::S) || Input::GetKey(KeyCode::DownArrow) || PadButton(SDL_CONTROLLER_BUTTON_B) ||
          PadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT) > triggerThreshold,
      Input::GetKey(KeyCode::Space) || PadButton(SDL_CONTROLLER_BUTTON_X),
      Input::GetKey(KeyCode::A) || Input::GetKey(KeyCode::LeftArrow),
      Input::GetKey(KeyCode::D) || Input::GetKey(KeyCode::RightArrow),
  };
  // Press and release on the change only, so two keys on one pedal act as one.
  for (int i = 0; i < kHeldCount; ++i)
    if (now[i] != held_[i]) {
      held_[i] = now[i];
      panel->CallAction(std::string(kHeldOps[i]) + (now[i] ? "" : "Off"));
    }

  const std::array<bool, kTapCount> pad = {PadButton(SDL_CONTROLLER_BUTTON_Y), PadButton(SDL_CONTROLLER_BUTTON_BACK),
                                           PadButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER),
                                           PadButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)};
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
  if (!pad_ || !panel || !panel->isActiveAndEnabled() || !panel->vehicleInput) return;
  const float x = PadAxis(SDL_CONTROLLER_AXIS_LEFTX);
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
