#pragma once
// The showroom model's record: its car index, its paint and window materials and the four
// visual wheels the garage hangs the rims from.
#include <array>
#include <memory>
#include <string_view>

#include "platform/core/core.h"
#include "platform/render/render.h"

class WheelCollider;

class MenuCar : public Component {
 public:
  int index = 0;  // the car index, from the model's name
  std::shared_ptr<Material> carPaintMat;
  std::shared_ptr<Material> windowMat;
  std::shared_ptr<Texture> emptyTex;
  Transform* FR = nullptr;  // the model's own wheels: they live as long as this record
  Transform* FL = nullptr;
  Transform* RR = nullptr;
  Transform* RL = nullptr;
  std::array<Ref<WheelCollider>, 4> wc;  // FR, FL, RR, RL
  int wheelIndex = 0, carColorIndex = 0, windowIndex = 0;

  // The decimal number a model's name starts with, up to the copy suffix "(...)"; 0 when none.
  static int IndexFromName(std::string_view name);

 protected:
  void Awake() override;
};
