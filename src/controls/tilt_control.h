#pragma once
// Tilt steering: the device's sideways tilt, smoothed by a low-pass filter, is the car's steering
// value. The filter steps once per rendered frame, after the frame's updates.
#include "platform/core/core.h"
#include "platform/vehicle/vehicle.h"

class TiltControl : public Component {
 public:
  float AccelerometerUpdateInterval = 0.025f;  // nominal sampling interval the factor is based on
  float LowPassKernelSeconds = 0.4f;           // filter time constant
  float LowPassFilterFactor = 0.0625f;         // weight of each new sample
  float LowPassValue = 0.f;                    // filtered sideways tilt, in g
  Ref<CarInput> vehicleInput;

  // One filter step toward the accelerometer's x; returns the filtered value.
  float LowPassFilterAccelerometer();

 protected:
  void Start() override;
  void LateUpdate() override;
};
