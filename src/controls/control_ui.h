#pragma once
// The on-screen driving panel of a level: pedals, gear, handbrake, horn, reset and one of three
// steering widgets (wheel, arrows, tilt). Its button operations write the input values of the
// player's car; the control canvas binds each to a press, and the "Off" names to the release.
// Hiding the panel (pause, boarding, a result) releases everything held.
#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"

class ControlUI : public Component {
 public:
  ControlUI();

  // The live panel of the current level scene.
  static inline Ref<ControlUI> instance;

  Ref<GameObject> steering;  // the steering-wheel widget
  Ref<GameObject> arrow;     // the group with the two arrow buttons
  Ref<GameObject> tilt;      // the object with the tilt steering
  Ref<RectTransform> gas;
  Ref<RectTransform> brake;
  Ref<RectTransform> handbrake;
  bool gear = false;  // false: forward; true: reverse
  Ref<CarController> targetCar;
  Ref<CarAudio> vehicleAudio;
  Ref<CarEffects> vehicleVisuals;
  Ref<CarInput> vehicleInput;
  bool resetLimiter = true;  // true while a reset is allowed

  // Show one steering widget and move the pedals to its layout.
  void SetSteering();
  void SetArrow();
  void SetTilt();

  // Button operations.
  void Gas();
  void GasOff();
  void Brake();
  void BrakeOff();
  void GearD();  // reverse
  void GearR();  // forward
  void Handbrake();
  void HandbrakeOff();
  void ArrowRight();
  void ArrowRightOff();
  void ArrowLeft();
  void ArrowLeftOff();
  void Horn();
  void ResetCar();
  // Clears every input value but the steering.
  void ResetCarInput();
  // Lets go of everything held: the pedals, the handbrake and the arrows (which return to the
  // centre). Hiding the panel does this.
  void ReleaseAll();

  // Lets the next reset through after one second of game time.
  Routine Wait();

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  // Shows the widget of the scheme and pins the pedals; brakeCorner is the brake's corner.
  void Layout(bool showSteering, bool showArrow, bool showTilt, Vector2 brakeCorner, Vector3 brakePosition);
};
