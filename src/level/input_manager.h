#pragma once
// An empty component: the free-drive test rig keeps a reference to one.
#include "platform/core/core.h"

namespace Tarvello {

class InputManager : public Component {
 public:
  ~InputManager() override;
};

}  // namespace Tarvello
