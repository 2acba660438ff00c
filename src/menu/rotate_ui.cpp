/*
 * Turns the rectangle from enable to disable; with a non-zero `y`, a coroutine also places it
 * shortly after the turn starts.
 */
#include "menu/rotate_ui.h"

#include "platform/tween/tween.h"

namespace Tarvello {

void RotateUI::OnEnable() {
  if (!rect) rect = GetComponent<RectTransform>();
  if (!rect) return;
  if (y == 0.f) {
    Tween::RotateAroundLocal(rect->transform(), Vector3::forward, 360.f, time).SetLoopClamp();
    return;
  }
  // X is read before the turn starts, so the later placement puts back the X from enable time.
  const float x = rect->anchoredPosition().x;
  Tween::RotateAroundLocal(transform(), Vector3::forward, 360.f, time).SetLoopClamp();
  StartCoroutine(PlaceAfterTurnStarts(x));
}

void RotateUI::OnDisable() { Tween::Cancel(gameObject()); }

Routine RotateUI::PlaceAfterTurnStarts(float x) {
  co_await WaitForSeconds(0.1f);
  if (RectTransform* r = rect) r->SetAnchoredPosition({x, y, r->anchoredPosition().z});
}

}  // namespace Tarvello
