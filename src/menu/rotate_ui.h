#pragma once
// Spins a decoration for ever around its forward axis, one turn every `time` seconds, while it is
// enabled. A non-zero `y` also puts the rectangle at anchored Y `y` (keeping its X) 0.1 s after
// each enable.
#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace Tarvello {

class RotateUI : public Component {
 public:
  float time = 10.f;
  float y = 0.f;
  Ref<RectTransform> rect;  // this object's rectangle, found on first use

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Routine PlaceAfterTurnStarts(float x);
};

}  // namespace Tarvello
