/*
 * Starts the turn on enable and cancels the object's tweens on disable, so enabling again does not
 * add a second turn.
 */
#include "menu/shine_anim.h"

#include "platform/tween/tween.h"

namespace Tarvello {

void ShineAnim::OnEnable() {
  if (!rect) rect = GetComponent<RectTransform>();
  if (RectTransform* r = rect) Tween::RotateAround(r->transform(), Vector3::forward, 360.f, 10.f).SetLoopClamp();
}

void ShineAnim::OnDisable() { Tween::Cancel(gameObject()); }

}  // namespace Tarvello
