#pragma once
// Two camera offsets a car carries as data; the chase camera does not read them.
#include "platform/core/core.h"

class CameraOrbitCenterInfo : public Component {
 public:
  Vector3 closeOffset{0.5f, 0.f, 0.f};
  Vector3 normalOffset{0.f, 0.f, -2.4f};
};
