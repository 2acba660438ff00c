/*
 * Turns named button operations into input values and lights on the player's car, and arranges the
 * panel for the stored control scheme. Names are registered on construction, the scheme is applied
 * whenever the panel is shown, and the car is looked up once in Start. Presses set a value that
 * stays until the matching release clears it, so hiding the panel has to do the releasing itself.
 * Arrow presses go through static flags in ArrowControl rather than through the car's input.
 */
#include "controls/control_ui.h"

#include "controls/arrow_control.h"

namespace {
// The stored control scheme: 0 wheel, 1 arrows (also when nothing is stored), 2 tilt.
constexpr const char* kControlKey = "control";

// The position goes in last because it is measured from the anchors and pivot set before it. The
// size is left alone.
void Pin(RectTransform* rect, Vector2 corner, Vector3 position) {
  if (!rect) return;
  rect->SetAnchorMin(corner);
  rect->SetAnchorMax(corner);
  rect->SetPivot(corner);
  rect->SetAnchoredPosition(position);
}
}  // namespace

// These strings are the contract with the canvas: a pedal or arrow needs both its plain name and
// the same name with "Off".
ControlUI::ControlUI() {
  // What the control canvas binds its buttons to.
  RegisterAction("Gas", [this] { Gas(); });
  RegisterAction("GasOff", [this] { GasOff(); });
  RegisterAction("Brake", [this] { Brake(); });
  RegisterAction("BrakeOff", [this] { BrakeOff(); });
  RegisterAction("GearD", [this] { GearD(); });
  RegisterAction("GearR", [this] { GearR(); });
  RegisterAction("Handbrake", [this] { Handbrake(); });
  RegisterAction("HandbrakeOff", [this] { HandbrakeOff(); });
  RegisterAction("ArrowRight", [this] { ArrowRight(); });
  RegisterAction("ArrowRightOff", [this] { ArrowRightOff(); });
  RegisterAction("ArrowLeft", [this] { ArrowLeft(); });
  RegisterAction("ArrowLeftOff", [this] { ArrowLeftOff(); });
  RegisterAction("Horn", [this] { Horn(); });
  RegisterAction("ResetCar", [this] { ResetCar(); });
  RegisterAction("ResetCarInput", [this] { ResetCarInput(); });
}

// Claimed this early because OnEnable and OnDisable both compare themselves with the instance.
void ControlUI::Awake() { ClaimSceneSingleton(instance, this); }

void ControlUI::OnEnable() {
  if (instance.get() != this) return;  // a second panel on its way out
  // Anything other than 1 or 2, such as 0 or an unknown number, shows the wheel.
  switch (Prefs::GetInt(kControlKey, 1)) {
    case 1:
      SetArrow();
      break;
    case 2:
      SetTilt();
      break;
    default:
      SetSteering();
      break;
  }
  // Hiding the panel stops its routines; a reset that was waiting gets its second again.
  if (!resetLimiter) StartCoroutine(Wait());
}

// Without a car the references stay null, and the operations that use them skip the missing part.
void ControlUI::Start() {
  targetCar = FindObjectOfType<CarController>();
  if (!targetCar) return;
  vehicleAudio = targetCar->GetComponent<CarAudio>();
  vehicleVisuals = targetCar->GetComponent<CarEffects>();
  vehicleInput = targetCar->GetComponent<CarInput>();
}

void ControlUI::OnDisable() {
  // ReleaseAll zeroes the brake value but does not touch the light, so the light is put out here.
  if (vehicleVisuals && vehicleVisuals->brakeLightObject && vehicleVisuals->brakeLightObject->activeInHierarchy())
    vehicleVisuals->SetBrakeLight(false);
  // The arrow flags are static and shared, so a second panel going away must not release what the
  // live one holds.
  if (instance.get() != this) return;
  // A hidden button hears no release: whatever is held lets go now, or the car would drive on
  // by itself once the panel is back. The arrows return to the centre as after a release.
  ReleaseAll();
}

void ControlUI::ReleaseAll() {
  if (vehicleInput) {
    vehicleInput->forwardGas = 0;
    vehicleInput->reverseGas = 0;
    vehicleInput->brake = 0;
    vehicleInput->handbrake = 0;
  }
  // Called only for an arrow that is down, because the "Off" operation also raises the second
  // flag, which should follow a real press.
  if (ArrowControl::right) ArrowRightOff();
  if (ArrowControl::left) ArrowLeftOff();
}

// Gas and handbrake have the same place in each scheme; just the brake's corner and position vary.
void ControlUI::Layout(bool showSteering, bool showArrow, bool showTilt, Vector2 brakeCorner, Vector3 brakePosition) {
  if (steering) steering->SetActive(showSteering);
  if (arrow) arrow->SetActive(showArrow);
  if (tilt) tilt->SetActive(showTilt);
  Pin(gas, {1, 0}, {0, 0, 0});
  Pin(brake, brakeCorner, brakePosition);
  Pin(handbrake, {1, 0}, {-122, 145, 0});
}

void ControlUI::SetSteering() { Layout(true, false, false, {1, 0}, {-116, 0, 0}); }
void ControlUI::SetArrow() { Layout(false, true, false, {1, 0}, {-116, 0, 0}); }
// Tilt leaves the left side free, so the brake moves there.
void ControlUI::SetTilt() { Layout(false, false, true, {0, 0}, {10, 0, 0}); }

// The gear is read at the press. Switching gear with the pedal held leaves the value already set,
// and the new direction starts with the next press.
void ControlUI::Gas() {
  if (!vehicleInput) return;
  if (gear)
    vehicleInput->reverseGas = 1;
  else
    vehicleInput->forwardGas = 1;
}

// Both directions are cleared because the gear may have changed during the press; clearing just
// the current one could leave the other at 1.
void ControlUI::GasOff() {
  if (!vehicleInput) return;
  vehicleInput->forwardGas = 0;
  vehicleInput->reverseGas = 0;
}

void ControlUI::Brake() {
  if (vehicleInput) vehicleInput->brake = 1;
  if (vehicleVisuals) vehicleVisuals->SetBrakeLight(true);
}

void ControlUI::BrakeOff() {
  if (vehicleInput) vehicleInput->brake = 0;
  if (vehicleVisuals) vehicleVisuals->SetBrakeLight(false);
}

void ControlUI::GearD() {
  gear = true;
  if (vehicleVisuals) vehicleVisuals->SetReverseLight(true);
}

void ControlUI::GearR() {
  gear = false;
  if (vehicleVisuals) vehicleVisuals->SetReverseLight(false);
}

void ControlUI::Handbrake() {
  if (vehicleInput) vehicleInput->handbrake = 1;
}

void ControlUI::HandbrakeOff() {
  if (vehicleInput) vehicleInput->handbrake = 0;
}

void ControlUI::ArrowRight() { ArrowControl::right = true; }

void ControlUI::ArrowRightOff() {
  ArrowControl::right = false;
  ArrowControl::right2 = true;
}

void ControlUI::ArrowLeft() { ArrowControl::left = true; }

void ControlUI::ArrowLeftOff() {
  ArrowControl::left = false;
  ArrowControl::left2 = true;
}

void ControlUI::Horn() {
  if (!vehicleAudio) return;
  // A press while the horn still sounds stops it first, so the sound starts over.
  if (vehicleAudio->IsHornPlaying()) vehicleAudio->StopHorn();
  vehicleAudio->PlayHorn();
}

void ControlUI::ResetCar() {
  // With taps at 0, 0.4 and 1.2 seconds, the first and third reset the car and the second is
  // dropped.
  if (!resetLimiter) return;
  if (targetCar) targetCar->ResetCar();
  resetLimiter = false;
  StartCoroutine(Wait());
}

// Unlike ReleaseAll, this leaves the arrow flags as they are.
void ControlUI::ResetCarInput() {
  if (!vehicleInput) return;
  vehicleInput->forwardGas = 0;
  vehicleInput->reverseGas = 0;
  vehicleInput->brake = 0;
  vehicleInput->handbrake = 0;
}

Routine ControlUI::Wait() {
  co_await WaitForSeconds(1.f);
  // Nothing else sets this back to true, so a wait that is cut short must be started again.
  resetLimiter = true;
}
