/*
 * Applies one step of finger movement to the decal quad: pinch becomes scale, twist becomes
 * rotation and drag becomes position, in that order. Update feeds Gesture the filtered fingers and
 * the wheel; Gesture does nothing until a quad is set and input is allowed.
 */
#include "decals/decal_touch.h"

#include <cmath>

#include "platform/render/render.h"

namespace DecalSystem {

void DecalTouch::Start() {
  if (GameObject* cam = GameObject::Find("CameraDiffuse"))
    if (auto* c = cam->GetComponent<::Camera>()) Camera = c;
}

void DecalTouch::Update() { Gesture(Use.GetFingers(false), Input::mouseScrollDelta().y); }

void DecalTouch::Gesture(const FingerList& fingers, float wheelNotches) {
  GameObject* quad = decal;
  if (!quad || !canGetInput) return;
  const Vector2 d = fingers.ScreenDelta();
  const float t = fingers.TwistDegrees();
  float p = fingers.PinchScale();
  // The wheel joins the pinch as a power, so a notch up and a notch down cancel; at 1.1, two
  // notches give a factor of 1.21.
  if (wheelNotches != 0 && wheelPinch > 0) p *= std::pow(wheelPinch, wheelNotches);

  if (p != 1.f) {
    const float q = std::pow(p, Sensitivity);
    Transform* tr = quad->transform();
    const Vector3 s = tr->localScale();
    if (isOnlyX) {
      clampedScaleX = Mathf::Clamp(q * s.x, minScale, maxScale);
      tr->SetLocalScale({clampedScaleX, s.y, s.z});
    } else if (isOnlyY) {
      clampedScaleY = Mathf::Clamp(q * s.y, minScale, maxScale);
      tr->SetLocalScale({s.x, clampedScaleY, s.z});
    } else {
      clampedScaleX = Mathf::Clamp(q * s.x, minScale, maxScale);
      clampedScaleY = Mathf::Clamp(q * s.y, minScale, maxScale);
      tr->SetLocalScale({clampedScaleX, clampedScaleY, s.z});
    }
  }
  if (t != 0.f) Rotate(t);
  if (d.sqrMagnitude() >= 1e-10f && fingers.Count() <= 1) {
    const float turn = viewDragTurns[viewType < 3 ? viewType : 0] * Mathf::Deg2Rad;
    // Rounding makes right angles exact: at 90 degrees c is 0 and s is 1, so a drag of (10, 0)
    // becomes (0, 10).
    const float c = std::round(std::cos(turn) * 1e6f) / 1e6f, s = std::round(std::sin(turn) * 1e6f) / 1e6f;
    Translate({c * d.x - s * d.y, s * d.x + c * d.y});
  }
}

void DecalTouch::Rotate(float twistDegrees) {
  if (GameObject* quad = decal) quad->transform()->Rotate(Vector3::forward, twistDegrees, Space::Self);
}

void DecalTouch::Translate(Vector2 screenDelta) {
  ::Camera* cam = Camera;
  if (!cam) {
    Log::Error("Failed to find camera. Either tag your camera as MainCamera, or set one in this component.");
    return;
  }
  Transform* tr = decal->transform();
  // The depth in screen.z is left alone, so the quad keeps its distance from the camera.
  Vector3 screen = cam->WorldToScreenPoint(tr->position());
  screen.x += screenDelta.x * Sensitivity;
  screen.y += screenDelta.y * Sensitivity;
  tr->SetPosition(cam->ScreenToWorldPoint(screen));
}

}  // namespace DecalSystem
