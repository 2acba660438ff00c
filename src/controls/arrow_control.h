#pragma once
// Arrow-button steering: ramps the car's steering value toward full lock while an arrow is held
// and back to the centre after it is released. The buttons only set the four flags (ControlUI).
#include "platform/core/core.h"
#include "platform/vehicle/vehicle.h"

class ArrowControl : public Component {
 public:
  static bool right;   // the right arrow is held
  static bool right2;  // released: returning to the centre
  static bool left;
  static bool left2;
  Ref<CarInput> vehicleInput;

  // Full lock after 1/3 s of holding; the return takes as long.
  static constexpr float kRate = 3.f;

 protected:
  void Start() override;
  void Update() override;
};
