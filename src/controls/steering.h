#pragma once
// The on-screen steering wheel: a finger turns the wheel image about its centre up to 200 degrees
// either way; released, it springs back at a fixed angular speed. Every frame its angle, scaled to
// -1..1, is the car's steering value. The angle is static so the level can centre it.
#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"

class Steering : public Component {
 public:
  Ref<Graphic> UI_Element;            // the wheel image: takes the touches and is rotated
  Ref<RectTransform> rectT;           // taken from UI_Element at the first frame
  Vector2 centerPoint;                // the wheel's centre in screen pixels, kept up with its rectangle
  static float maximumSteeringAngle;  // degrees either way
  float wheelReleasedSpeed = 200.f;   // degrees per second back to the centre
  static float wheelAngle;            // degrees, positive = clockwise = right
  float wheelPrevAngle = 0.f;         // finger angle at the previous pointer event
  bool wheelBeingHeld = false;
  Ref<CarInput> vehicleInput;

  // Within 20 screen pixels of the centre a finger does not turn the wheel.
  static constexpr float kDeadZone = 20.f;

  // wheelAngle / maximumSteeringAngle, in -1..1.
  static float GetClampedValue() { return wheelAngle / maximumSteeringAngle; }
  // wheelAngle in degrees.
  static float GetAngle() { return wheelAngle; }
  // The wheel angle in degrees; writing stores it unchanged (the level writes 0 to centre it).
  static float ClampedValue() { return wheelAngle; }
  static void SetClampedValue(float degrees) { wheelAngle = degrees; }

  // Pointer handlers on the wheel image.
  void PressEvent(PointerEventData& e);
  void DragEvent(PointerEventData& e);
  void ReleaseEvent(PointerEventData& e);

  // Unsigned angle in degrees (0..180) between straight up and the finger, seen from the centre.
  float FingerAngle(Vector2 position) const;

 protected:
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  void InitEventsSystem();
  void UpdateRect();
};
