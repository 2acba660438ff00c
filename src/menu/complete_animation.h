#pragma once
// Slides a panel's children in one after another each time the panel is shown: after 0.8 s each
// rectangle of slidingObjects, in order, is shown and moved to anchored X 0 (0.3 s, ease in back),
// 0.3 s apart. The rectangles rest off screen on X in the scene.
#include <vector>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace Tarvello {

class CompleteAnimation : public Component {
 public:
  std::vector<Ref<RectTransform>> slidingObjects;
  float wait = 0.3f;  // the pause between two slides, the same for every step

 protected:
  void OnEnable() override;

 private:
  Routine SlideIn();
};

}  // namespace Tarvello
