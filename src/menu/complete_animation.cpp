#include "menu/complete_animation.h"

#include "menu/utils.h"

namespace Tarvello {

void CompleteAnimation::OnEnable() { StartCoroutine(SlideIn()); }

Routine CompleteAnimation::SlideIn() {
  co_await WaitForSeconds(0.8f);
  // By index: the list may be edited while the routine waits.
  for (size_t i = 0; i < slidingObjects.size(); ++i) {
    if (RectTransform* rect = slidingObjects[i]) {
      rect->gameObject()->SetActive(true);
      UITween::MoveX(rect, 0.f, 0.3f).SetEase(Ease::InBack);
    }
    co_await WaitForSeconds(wait);
  }
}

}  // namespace Tarvello
