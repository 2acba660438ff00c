#pragma once
// Turns a shine decoration a full circle about the screen's normal every 10 s, for ever, while
// it is enabled.
#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace Tarvello {

class ShineAnim : public Component {
 public:
  Ref<RectTransform> rect;  // this object's rectangle, found on first use

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Tarvello
