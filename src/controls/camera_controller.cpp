#include "controls/camera_controller.h"

#include <cmath>

namespace Tarvello {

void CameraController::Initialize() {
  startTime_ = Time::time;
  obstacleDistance_ = -1.f;
  m_camera = GetComponentInChildren<Camera>();
  cam = m_camera;
  playerCar = FindObjectOfType<CarController>();
  if (playerCar) {
    playerRigid = playerCar->GetComponent<Rigidbody>();
    vehicleView = playerCar->GetComponent<CarView>();
  }
  if (vehicleView) {
    if (vehicleView->driverViewPoint) interiorTarget = vehicleView->driverViewPoint->gameObject();
    if (vehicleView->frontViewPoint) frontViewTarget = vehicleView->frontViewPoint->gameObject();
    TPSDistance = vehicleView->viewDistance;
    TPSHeight = vehicleView->viewHeight;
    TPSPitchAngle = vehicleView->viewMinHeight;
  }
  if (m_camera) pivot = m_camera->gameObject();
}

void CameraController::Reset() {
  TPSTiltAngle = 0;
  collisionPos = Vector3::zero;
  collisionRot = Quaternion::identity;
  if (cam) {
    cam->transform()->SetLocalPosition(Vector3::zero);
    cam->transform()->SetLocalRotation(Quaternion::identity);
  }
  if (pivot) {
    pivot->transform()->SetLocalPosition(collisionPos);
    pivot->transform()->SetLocalRotation(collisionRot);
  }
  orbitX = 0;
  orbitY = 0;
  obstacleDistance_ = -1.f;
  // Out of the car again, the scene's near plane.
  if (cam && sceneNearPlane_ > 0.f) cam->nearClipPlane = sceneNearPlane_;
  sceneNearPlane_ = 0.f;
  if (cam) cam->orthographic = false;
  transform()->SetParent(nullptr);
  targetFieldOfView = TPSMaximumFOV;
}

void CameraController::LateUpdate() {
  if (!m_drag) return;
  playerSpeed = playerRigid ? playerRigid->velocity().magnitude() * 3.6f : 0.f;
  switch (m_drag->nextCamIndex) {
    case 2:
      HoodCam(frontViewTarget);
      break;
    case 0:
      Tps(transform());
      break;
    default:
      InteriorCam(interiorTarget);
      break;
  }
}

void CameraController::Tps(Transform* self) {
  if (!playerCar || !self) return;
  const float dt = Time::deltaTime;
  Transform* car = playerCar->transform();

  wantedRotation =
      car->rotation() * Quaternion::AngleAxis(orbitX, Vector3::up) * Quaternion::AngleAxis(orbitY, Vector3::right);
  wantedHeight = car->position().y + TPSHeight;
  currentHeight = Mathf::Lerp(currentHeight, wantedHeight, TPSHeightDamping * Time::fixedDeltaTime);
  // The rig's first second snaps, so a level does not open with the camera swinging in.
  if (Time::time - startTime_ > 1.f)
    currentRotation = Quaternion::Lerp(currentRotation, wantedRotation, TPSRotationDamping * dt);
  else
    currentRotation = wantedRotation;

  // Lean with the car's sideways slide: full lean at 50 units per second.
  const Vector3 velocity = playerRigid ? playerRigid->velocity() : Vector3::zero;
  const Vector3 local = car->InverseTransformDirection(velocity);
  TPSTiltAngle = Mathf::Lerp(0.f, TPSTiltMaximum * Mathf::Clamp(-local.x, -1.f, 1.f), std::fabs(local.x) / 50.f) *
                 TPSTiltMultiplier;

  const Quaternion r = TPSFreeRotation ? self->rotation() : currentRotation;
  const Vector3 lookAt =
      vehicleView && vehicleView->lookAtPoint ? vehicleView->lookAtPoint->position() : car->position();
  targetPosition = lookAt - (r * Vector3::forward) * TPSDistance + Vector3::up * TPSHeight;
  self->SetPosition(targetPosition);

  if (cam) {
    Transform* c = cam->transform();
    c->SetLocalPosition(Vector3::Lerp(c->localPosition(), {TPSTiltAngle / 10.f, 0, 0}, Mathf::Clamp01(3 * dt)));
  }

  self->LookAt(car->position());
  // Pitch: the full extra pitch at standstill, three quarters from 100 km/h on.
  const float kmh = velocity.magnitude() * 3.6f;
  const Vector3 looked = self->eulerAngles();
  self->SetEulerAngles({currentRotation.eulerAngles().x + TPSPitchAngle * Mathf::Lerp(1.f, 0.75f, kmh / 100.f),
                        looked.y, TPSYawAngle - Mathf::Clamp(TPSTiltAngle, -TPSTiltMaximum, TPSTiltMaximum)});

  collisionPos = Vector3::Lerp(collisionPos, Vector3::zero, Mathf::Clamp01(Time::unscaledDeltaTime * 5));
  if (dt != 0) collisionRot = Quaternion::Lerp(collisionRot, Quaternion::identity, 5 * dt);
  if (pivot) {
    Transform* p = pivot->transform();
    p->SetLocalPosition(Vector3::Lerp(p->localPosition(), collisionPos, Mathf::Clamp01(10 * dt)));
    p->SetLocalRotation(Quaternion::Lerp(p->localRotation(), collisionRot, 10 * dt));
  }

  // Keep out of walls: sweep a sphere the size of the near plane from just above the car.
  const Vector3 c = car->position(), p = self->position();
  if (m_camera) {
    const Vector3 d = p - c, dir = d.normalized();
    const Vector3 origin = c + upVector;
    const float nearPlane = m_camera->nearClipPlane;
    const float radius = nearPlane * std::tan(m_camera->fieldOfView * Mathf::Deg2Rad * 0.5f) + 0.1f;
    const float maximum = d.magnitude() - nearPlane;
    const float h = playerCar->SphereCastIgnoringCar(origin, dir, radius, maximum, collisionMask);
    // Eased: in fast when something comes between, out slowly once it has gone, so a car
    // passing behind does not pop the camera in and out.
    if (obstacleDistance_ < 0.f || dt <= 0.f)
      obstacleDistance_ = h;
    else
      obstacleDistance_ = Mathf::Lerp(obstacleDistance_, h, Mathf::Clamp01((h < obstacleDistance_ ? kEaseIn : kEaseOut) * dt));
    obstacleDistance_ = std::min(obstacleDistance_, maximum);
    self->SetPosition(origin + dir * obstacleDistance_);
  } else {
    self->SetPosition(playerCar->RaycastIgnoringCar(c, p, collisionMask));
  }

  Orbit();
}

void CameraController::Orbit() {
  if (!m_drag) return;
  const float dt = Time::deltaTime;
  orbitY = Mathf::Clamp(orbitY, minOrbitY, maxOrbitY);
  // Swing back behind the car once it has driven on for a while without a drag; slowing down
  // starts the wait again.
  const Vector2 drag = m_drag->Movement();
  const bool dragging = drag != Vector2::zero;
  const bool fast = playerSpeed > orbitReturnSpeed;
  if (!fast || dragging) orbitResetTimer = 0;
  else if (std::fabs(orbitX) > 1 || std::fabs(orbitY) > 1) orbitResetTimer += dt;
  if (fast && orbitResetTimer >= orbitReturnDelay) {
    orbitX = 0;
    orbitY = 0;
    orbitResetTimer = 0;
  }
  // Degrees per pixel the finger moved, so the frame rate does not change the turn.
  orbitX += drag.x * orbitXSpeed * 0.02f;
  orbitY -= drag.y * orbitYSpeed * 0.02f;
}

void CameraController::InteriorCam(GameObject* target) {
  if (!target || !playerCar) return;
  // Close to the eye sit the pillars, the roof and the dashboard: a near plane a few
  // centimetres out keeps them from being cut open onto the street.
  if (cam && cam->nearClipPlane > kInteriorNearPlane) {
    sceneNearPlane_ = cam->nearClipPlane;
    cam->nearClipPlane = kInteriorNearPlane;
  }
  Transform* self = transform();
  self->SetPosition(target->transform()->position());
  self->SetRotation(
      Quaternion::Lerp(self->rotation(), playerCar->transform()->rotation() * orbitRotation, 50 * Time::deltaTime));
  Orbit2();
}

void CameraController::Orbit2() {
  if (!m_drag) return;
  orbitX = Mathf::Clamp(orbitX, -50.f, 60.f);
  orbitY = Mathf::Clamp(orbitY, 0.f, 50.f);
  orbitRotation = Quaternion::Lerp(orbitRotation, Quaternion::Euler(orbitY, orbitX, 0), orbitSmooth * Time::deltaTime);
  const Vector2 drag = m_drag->Movement();
  orbitX += drag.x * orbitXSpeed * 0.02f;
  orbitY -= drag.y * orbitYSpeed * 0.02f;
}

void CameraController::HoodCam(GameObject* target) {
  if (!target || !playerCar) return;
  Transform* self = transform();
  self->SetPosition(target->transform()->position());
  self->SetRotation(Quaternion::Lerp(self->rotation(), playerCar->transform()->rotation(), 50 * Time::deltaTime));
}

}  // namespace Tarvello
