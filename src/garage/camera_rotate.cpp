/*
 * Keeps a camera in orbit round a target, moving it a part of the remaining way each frame.
 * LateUpdate turns input into a wanted distance or wanted angles, blends the rotation and the
 * distance towards them, and then computes the position afresh from both. The view changes do not
 * move the camera themselves: they tween xDeg and yDeg and set easing_, which makes LateUpdate
 * follow through EaseStep. Init must run first, since it supplies the target and the starting
 * rotation.
 */
#include "garage/camera_rotate.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace {
constexpr float kStep = 0.02f;  // the damping runs per frame at this fixed step
constexpr float kEaseSeconds = 0.8f;
}  // namespace

// Takes off or adds one turn at most and then clamps. With limits 0 and 50, 400 becomes 40, while
// -370 becomes -10 and ends at 0.
float CameraRotate::ClampAngle(float angle, float min, float max) {
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return std::clamp(angle, min, max);
}

// With a finger down the question is asked for that finger, otherwise for the mouse. Without an
// event system nothing counts as UI, so drags go through.
bool CameraRotate::IsPointerOverUI() {
  EventSystem* events = EventSystem::current();
  if (!events) return false;
  if (Input::touchCount() > 0) return events->IsPointerOverGameObject(Input::GetTouch(0).fingerId);
  return events->IsPointerOverGameObject();
}

// The camera keeps its own rotation at first; 45 and 5 are the angles from which the next drag or
// tween starts.
void CameraRotate::Init() {
  Transform* cam = transform();
  if (!targetObject) {
    GameObject* target = GameObject::Create("Cam Target");
    // Placed straight ahead at the starting distance, so with a zero targetOffset the position
    // computed below is where the camera already stands.
    target->transform()->SetPosition(cam->position() + cam->forward() * averageDistance);
    targetObject = target;
  }
  currentDistance = desiredDistance = averageDistance;
  position = cam->position();
  rotation = currentRotation = desiredRotation = cam->rotation();
  xDeg = 45;
  yDeg = 5;
  position = targetObject->transform()->position() - (rotation * Vector3::forward * currentDistance + targetOffset);
}

void CameraRotate::LateUpdate() {
  Transform* cam = transform();
  const FingerList fingers = FingerFilter{}.GetFingers();
  // The desktop's wheel zooms too: a notch away comes a tenth closer.
  if (const float wheel = Input::mouseScrollDelta().y; wheel != 0 && rotateEnabled && !IsPointerOverUI())
    desiredDistance *= std::max(0.1f, 1.f - 0.1f * wheel);
  // Tested before rotateEnabled, so this zoom also works in the decal editor's view.
  if (Input::GetMouseButton(2) && Input::GetKey(KeyCode::LeftAlt) && Input::GetKey(KeyCode::LeftControl)) {
    // Scaled by the distance, so the zoom feels alike near and far: at distance 8 one unit of
    // mouse travel changes it by 0.02.
    desiredDistance += Input::GetAxis("Mouse Y") * -kStep * 0.125f * std::abs(desiredDistance);
  } else if (!rotateEnabled) {
    // The decal editor's view: fingers, the mouse and the wheel place the decal; the camera only
    // finishes turning to the view.
    if (easing_) EaseStep();
  } else if (fingers.Count() >= 2) {
    // A pinch: spreading the fingers comes closer.
    const float scale = fingers.PinchScale();
    // A scale of 1.25 brings a distance of 10 to 8; the test keeps a zero scale from dividing.
    if (scale > 0) desiredDistance /= scale;
  } else if (Input::GetMouseButton(0)) {
    if (!IsPointerOverUI()) {
      // At the default speed of 100 one axis unit turns the view by 2 degrees. Yaw runs on freely,
      // only pitch is limited.
      xDeg += Input::GetAxis("Mouse X") * xSpeed * kStep;
      yDeg -= Input::GetAxis("Mouse Y") * ySpeed * kStep;
      yDeg = ClampAngle(yDeg, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
      desiredRotation = Quaternion::Euler(yDeg, xDeg, 0);
      currentRotation = cam->rotation();
      rotation = Quaternion::Lerp(currentRotation, desiredRotation, zoomDampening * kStep);
      cam->SetRotation(rotation);
      idleTimer = 0;
      idleSmooth = 0;
      easing_ = false;
    }
  } else if (Input::GetMouseButtonUp(1)) {
    idleTimer += kStep;
    if (rotateOnOff > 0 && idleTimer > rotateOnOff) {
      idleSmooth = std::clamp(idleSmooth + (idleSmooth + kStep) * 0.005f, 0.f, 1.f);
      xDeg += idleSmooth * xSpeed * 0.001f;
    }
    yDeg = ClampAngle(yDeg, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
    desiredRotation = Quaternion::Euler(yDeg, xDeg, 0);
    currentRotation = cam->rotation();
    rotation = Quaternion::Lerp(currentRotation, desiredRotation, zoomDampening * kStep * 2);
    cam->SetRotation(rotation);
  } else if (easing_) {
    EaseStep();
  }
  // Comes after every kind of zoom, so the wheel, the pinch and the drag all obey the same range.
  desiredDistance = std::clamp(desiredDistance, minDistance, maxDistance);
  // With the default zoomDampening of 5 this covers a tenth of the gap per frame: from 10 towards
  // 5 it gives 9.5, then 9.05. The clamp stops a large damping value from overshooting.
  currentDistance = currentDistance + (desiredDistance - currentDistance) * std::clamp(zoomDampening * kStep, 0.f, 1.f);
  const Vector3 target = targetObject ? targetObject->transform()->position() : Vector3::zero;
  // The offset is not turned by the rotation, so it shifts the camera along the world's axes.
  position = target - (rotation * Vector3::forward * currentDistance + targetOffset);
  cam->SetPosition(position);
}

// Goes on until the tween has ended and the camera is within 0.05 degrees. The angle alone would
// not do: the camera can be level with a tween that is still moving.
void CameraRotate::EaseStep() {
  // A view change shows at once, not only with the next drag.
  Transform* cam = transform();
  desiredRotation = Quaternion::Euler(yDeg, xDeg, 0);
  rotation = Quaternion::Lerp(cam->rotation(), desiredRotation, zoomDampening * kStep * 2);
  cam->SetRotation(rotation);
  if (!Tween::IsTweening(gameObject()) && Quaternion::Angle(rotation, desiredRotation) < 0.05f) easing_ = false;
}

// Here x is yaw and y is pitch, the other way round from the rot vectors of the callers. The tween
// holds a Ref because the camera may be destroyed before it ends.
void CameraRotate::EaseTo(float x, float y) {
  easing_ = true;
  Ref<CameraRotate> self = this;
  Tween::Value(gameObject(), Vector2{xDeg, yDeg}, Vector2{x, y}, kEaseSeconds, [self](Vector2 v) {
    if (CameraRotate* c = self) {
      c->xDeg = v.x;
      c->yDeg = v.y;
    }
  }).SetEase(Ease::OutExpo);
}

// The offset switches at once while the angles take kEaseSeconds to arrive.
void CameraRotate::EnableRotation() {
  rotateEnabled = true;
  EaseTo(45, 5);
  targetOffset = targetOffsetNormal;
}

// Leaves targetOffset as the previous view set it.
void CameraRotate::SetPosition(Vector3 rot) {
  rotateEnabled = true;
  EaseTo(rot.y, rot.x);
}

void CameraRotate::SetPosition(Vector3 rot, Vector3 offset) {
  xDeg = rot.y;
  yDeg = rot.x;
  targetOffset = offset;
  rotateEnabled = true;
}

// Clearing rotateEnabled makes LateUpdate pass over drags and pinches and run only EaseStep, until
// EnableRotation or a SetPosition sets it again.
void CameraRotate::SetDecalPosition(Vector3 rot, bool isTop) {
  rotateEnabled = false;
  EaseTo(rot.y, rot.x);
  targetOffset = isTop ? Vector3{1.2f, 0, 0} : targetOffsetNormal;
}
