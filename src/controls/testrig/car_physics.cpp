/*
 * Eases a car's steering back to the centre in physics steps, and holds up and turns a floating
 * car frame by frame. CarPhysics works out its full lift once in Awake and starts with the engine
 * off, so floating waits until engineOn is set. A separate countdown component destroys its own
 * object.
 */
#include "controls/testrig/car_physics.h"

#include <cmath>

#include "platform/input/input.h"

void CarUserControlCustom::Awake() { carRigidbody = GetComponent<Rigidbody>(); }

void CarUserControlCustom::FixedUpdate() {
  if (!engineOn) return;
  const Vector3 f = transform()->forward();
  const Vector3 v = carRigidbody ? carRigidbody->velocity() : Vector3::zero;
  const float m = v.magnitude();
  // The signed drift between the direction of travel and the heading, in radians.
  const float s = m > 0.f ? std::asin(Mathf::Clamp(Vector3::Cross(v / m, f).y, -1.f, 1.f)) : 0.f;
  // Scales the drift to a steering fraction with the sign flipped: 0.175 radians at a 20 degree
  // maximum gives about -0.5. Below speed 1 the target is zero, and a zero maximum would divide by
  // zero.
  const float target = m < 1.f || maximumSteerAngle == 0.f ? 0.f : s / (maximumSteerAngle * -0.017453292f);
  const float dt = Time::fixedDeltaTime;
  // Higher speed lengthens the return when veloSteerReleaseTime is positive. A time of 0.5 gives a
  // rate of 2 per second; zero or less centres at once.
  const float release = steerReleaseTime + m * veloSteerReleaseTime;
  float rate = release > 0.f ? 1.f / release : Mathf::Infinity;
  if (steering > 0.f) {
    // Steering past the target returns faster: 0.8 against 0.3 with factor 4 triples the rate. The
    // limit at zero below stops it crossing the centre.
    if (steering > target) rate *= (steering - target) * steerCorrectionFactor + 1.f;
    steering = std::max(steering - rate * dt, 0.f);
  } else if (steering < 0.f) {
    if (steering < target) rate *= (target - steering) * steerCorrectionFactor + 1.f;
    steering = std::min(steering + rate * dt, 0.f);
  }
  handbrake = Input::GetMouseButton(2) ? 1.f : 0.f;
}

void CarPhysics::Awake() {
  const Rigidbody* body = GetComponent<Rigidbody>();
  const float mass = body ? body->mass : 1.f;
  // Mass over density is the volume, so this is the weight of the displaced water. Mass 1000,
  // density 500, water 1000 and gravity 9.81 give 19620.
  const float lift = density > 0.f ? mass / density * std::fabs(Physics::gravity.y) * waterDensity : 0.f;
  localArchimedesForce = {0.f, lift, 0.f};
  engineOn = false;
  isMove = false;
  horizontalForward = Vector3::zero;
  control = GetComponent<CarUserControlCustom>();
}

Vector3 CarPhysics::LiftAt(float distance) const {
  if (levitationHeight <= 0.f || distance >= levitationHeight) return Vector3::zero;
  const float a = Mathf::Clamp01((levitationHeight - distance) / levitationHeight);
  // The root keeps lift strong near the limit: at three quarters of the height, a is 0.25 and lift
  // is still half.
  return localArchimedesForce * std::sqrt(a);
}

void CarPhysics::Update() {
  if (visual) {
    visual->transform()->SetPositionAndRotation(transform()->position(), transform()->rotation());
    if (!floatingCar && controlStandart) controlStandart->engineOn = engineOn;
  }
  if (!engineOn || !floatingCar) return;
  Rigidbody* body = GetComponent<Rigidbody>();
  RaycastHit hit;
  if (body && Physics::Raycast(transform()->position(), Vector3::down, Mathf::Infinity, &hit, mask, {body}) &&
      hit.distance < levitationHeight)
    body->AddForce(LiftAt(hit.distance) - body->velocity() * body->mass);
  if (isMove) horizontalForward.y = 0.f;
  const Vector3 forward = transform()->forward();
  // Runs from 0.2 when facing away to 1 when aligned, so the division below never meets zero and
  // larger turns go faster.
  rotateSmoothness = (Vector3::Dot(forward.normalized(), horizontalForward.normalized()) + 1.5f) / 2.5f;
  const Vector3 turned = Vector3::Lerp(forward, horizontalForward, Mathf::Clamp01(3.f * Time::deltaTime / rotateSmoothness));
  // With nothing to turn toward (the default zero direction) the lerp only shortens the
  // heading; a zero heading would have no rotation, so the car keeps its own.
  if (turned.sqrMagnitude() <= 1e-8f || Vector3::Angle(forward, turned) < 1e-3f) return;
  const Quaternion heading = Quaternion::LookRotation(turned);
  // A body is turned through the physics so the two stay in step.
  if (body)
    body->SetPositionAndRotation(transform()->position(), heading);
  else
    transform()->SetRotation(heading);
}

void Projectile::Update() {
  // The object goes on the update after the timer runs out, or on the first one if it starts at
  // zero.
  if (timer > 0.f) {
    timer -= Time::deltaTime;
    return;
  }
  Object::Destroy(gameObject());
}
