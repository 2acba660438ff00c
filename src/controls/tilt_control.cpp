#include "controls/tilt_control.h"

#include "platform/input/input.h"

void TiltControl::Start() {
  AccelerometerUpdateInterval = 0.025f;
  LowPassFilterFactor = AccelerometerUpdateInterval / LowPassKernelSeconds;
  // Steering starts from the attitude the device has now.
  LowPassValue = Input::acceleration().x;
  vehicleInput = FindObjectOfType<CarInput>();
}

float TiltControl::LowPassFilterAccelerometer() {
  LowPassValue = Mathf::Lerp(LowPassValue, Input::acceleration().x, LowPassFilterFactor);
  return LowPassValue;
}

void TiltControl::LateUpdate() {
  if (!vehicleInput) return;
  // Not clamped: a hard shake may steer past full lock, the car clamps it.
  vehicleInput->steering = LowPassFilterAccelerometer();
}
