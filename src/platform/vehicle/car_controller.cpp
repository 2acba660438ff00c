#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/physics/physics_world.h"
#include "platform/vehicle/vehicle.h"

using physics_detail::FromBt;
using physics_detail::NativeBody;
using physics_detail::ToBt;

namespace vehicle_detail {

namespace {

// The wheel rays see what the car's physics sees, minus the car itself and every trigger.
struct WheelRays : btVehicleRaycaster {
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    const Vector3 a = FromBt(from), b = FromBt(to);
    const float length = (b - a).magnitude();
    RaycastHit hit;
    Collider* ground = nullptr;
    if (length > 0 && Physics::Raycast(a, b - a, length, &hit, layerMask, ignore)) {
      result.m_hitPointInWorld = ToBt(hit.point);
      result.m_hitNormalInWorld = ToBt(hit.normal);
      result.m_distFraction = hit.distance / length;
      ground = hit.collider;
    }
    hits.push_back(ground);
    // Bullet only tests the answer for null; the ground itself is kept in `hits`.
    return ground ? static_cast<void*>(ground) : nullptr;
  }
  Physics::IgnoreList ignore;
  int layerMask = Physics::DefaultRaycastLayers;
  std::vector<Collider*> hits;  // per wheel, in wheel order, for the current step
};

// Pose of `t` in the axes of `root` (an ancestor), scale of the root left out.
void PoseIn(const Transform* root, const Transform* t, Vector3& pos, Quaternion& rot) {
  pos = Vector3::zero;
  rot = Quaternion::identity;
  for (const Transform* x = t; x && x != root; x = x->parent()) {
    pos = x->localRotation() * Vector3::Scale(x->localScale(), pos) + x->localPosition();
    rot = x->localRotation() * rot;
  }
}

}  // namespace

class Chassis : public btRaycastVehicle {
 public:
  Chassis(CarController* car, btRigidBody* body, std::unique_ptr<WheelRays> rays)
      : btRaycastVehicle(btVehicleTuning(), body, rays.get()), car_(car), rays_(std::move(rays)) {
    setCoordinateSystem(0, 1, 2);  // x right, y up, z forward
  }
  void updateAction(btCollisionWorld* world, btScalar dt) override {
    rays_->hits.clear();
    car_->BeforeStep(dt);
    btRaycastVehicle::updateAction(world, dt);
    car_->AfterStep(dt);
  }
  WheelRays& rays() { return *rays_; }
  btDynamicsWorld* world = nullptr;
  physics_detail::World* physics = nullptr;
  Vector3 com;                        // centre of mass the connection points were measured from
  std::vector<WheelCollider*> built;  // wheel colliders in Bullet's wheel order

 private:
  CarController* car_;
  std::unique_ptr<WheelRays> rays_;
};

}  // namespace vehicle_detail

using vehicle_detail::Chassis;

CarController::CarController() = default;
CarController::~CarController() = default;

Rigidbody* CarController::rigidbody() const { return GetComponent<Rigidbody>(); }

float CarController::speed() const {
  const Rigidbody* rb = rigidbody();
  return rb ? Vector3::Dot(rb->velocity(), rb->rotation() * Vector3::forward) : 0.f;
}

void CarController::OnDisable() {
  if (chassis_) chassis_->physics->RemovePreStepAction(chassis_.get());
  chassis_.reset();
}

void CarController::FixedUpdate() {
  // The chassis is (re)built here, before the step, whenever what it stands on changed.
  Rigidbody* rb = rigidbody();
  btRigidBody* body = rb && rb->isActiveAndEnabled() && rb->state()->registered ? NativeBody(rb) : nullptr;
  std::vector<WheelCollider*> colliders;
  for (const CarWheel& w : wheels) colliders.push_back(w.collider);
  const bool valid = body && std::none_of(colliders.begin(), colliders.end(), [](WheelCollider* c) { return !c; });
  if (chassis_ && (!valid || chassis_->getRigidBody() != body || chassis_->built != colliders ||
                   !(chassis_->com == rb->centerOfMass)))
    OnDisable();
  if (chassis_ || !valid) return;

  auto rays = std::make_unique<vehicle_detail::WheelRays>();
  rays->ignore = {rb};
  chassis_ = std::make_unique<Chassis>(this, body, std::move(rays));
  chassis_->com = rb->centerOfMass;
  chassis_->built = colliders;
  btRaycastVehicle::btVehicleTuning tuning;
  for (const CarWheel& w : wheels) {
    Vector3 pos;
    Quaternion rot;
    vehicle_detail::PoseIn(transform(), w.collider->transform(), pos, rot);
    chassis_->addWheel(ToBt(pos - rb->centerOfMass), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                       w.collider->suspensionDistance, w.collider->radius, tuning, w.steer);
  }
  spin_.assign(wheels.size(), 0.f);
  // Bullet's vehicle never wakes its chassis.
  rb->state()->neverSleep = true;
  body->forceActivationState(DISABLE_DEACTIVATION);
  chassis_->physics = rb->state()->world;
  chassis_->world = chassis_->physics->dynamics();
  chassis_->physics->AddPreStepAction(chassis_.get());
}

void CarController::BeforeStep(float dt) {
  btRigidBody* body = chassis_->getRigidBody();
  const float mass = body->getInvMass() > 0 ? 1.f / body->getInvMass() : 1.f;
  const Vector3 forward = FromBt(body->getWorldTransform().getBasis().getColumn(2));
  const Vector3 velocity = FromBt(body->getLinearVelocity());
  const float v = Vector3::Dot(velocity, forward);
  const float g = Physics::gravity.magnitude();

  // Steering: the lock shrinks with speed so a full turn stays within the tyres' grip.
  float wheelbase = 0.f;
  if (wheels.size() >= 4)
    wheelbase = std::fabs(chassis_->getWheelInfo(0).m_chassisConnectionPointCS.z() -
                          chassis_->getWheelInfo(2).m_chassisConnectionPointCS.z());
  float lock = maxSteerAngle;
  if (wheelbase > 0 && g > 0 && std::fabs(v) > 1.f)
    lock = std::min(lock, std::atan(wheelbase * steerGrip * g / (v * v)) * Mathf::Rad2Deg);
  // With the handbrake pulled the rear lets go, so the full lock swings the tail round.
  lock = Mathf::Lerp(lock, maxSteerAngle, Mathf::Clamp01(handbrakeInput));
  const float target = Mathf::Clamp(steerInput, -1.f, 1.f) * lock;
  steer_ = Mathf::MoveTowards(steer_, target, steerSpeed * dt);

  // Motor: full force up to 80% of the top speed, fading to none at it.
  const float throttle = Mathf::Clamp(throttleInput, -1.f, 1.f);
  const float limit = (throttle >= 0 ? topSpeed : reverseTopSpeed) / 3.6f;
  const float along = throttle >= 0 ? v : -v;
  const float motor = throttle * maxMotorForce * Mathf::Clamp01((limit - along) / (0.2f * limit));
  int driven = 0, handbraked = 0, fronts = 0;
  for (const CarWheel& w : wheels) {
    driven += w.drive;
    handbraked += w.handbrake;
    fronts += w.steer;
  }
  const int rears = static_cast<int>(wheels.size()) - fronts;
  const float brake = Mathf::Clamp01(brakeInput);
  const float handbrake = Mathf::Clamp01(handbrakeInput);

  for (size_t i = 0; i < wheels.size(); ++i) {
    const CarWheel& w = wheels[i];
    const WheelCollider& c = *w.collider;
    btWheelInfo& info = chassis_->getWheelInfo(static_cast<int>(i));
    info.m_wheelsRadius = c.radius;
    info.m_suspensionRestLength1 = c.suspensionDistance;
    info.m_maxSuspensionTravelCm = c.suspensionDistance * 100.f;
    // Bullet's spring and damper are per unit of the car's mass.
    info.m_suspensionStiffness = c.suspensionSpring / mass;
    info.m_wheelsDampingRelaxation = c.suspensionDamper / mass;
    info.m_wheelsDampingCompression = 0.8f * c.suspensionDamper / mass;
    info.m_maxSuspensionForce = 4.f * mass * g;
    info.m_rollInfluence = rollInfluence;
    info.m_frictionSlip = c.friction * (w.handbrake ? Mathf::Lerp(1.f, handbrakeGrip, handbrake) : 1.f);
    info.m_steering = w.steer ? steer_ * Mathf::Deg2Rad : 0.f;
    info.m_engineForce = w.drive && driven ? motor / driven : 0.f;
    // Bullet's brake is the largest impulse per step the wheel may use to stop rolling.
    const float share = w.steer ? brakeBalance / std::max(fronts, 1) : (1.f - brakeBalance) / std::max(rears, 1);
    float impulse = brake * maxBrakeForce * share * dt;
    if (w.handbrake && handbraked) impulse = std::max(impulse, handbrake * handbrakeForce / handbraked * dt);
    info.m_brake = impulse;
  }

  // Air and rolling resistance. Bullet clears forces before actions run, so push with impulses.
  btVector3 resist = -ToBt(velocity) * (airDrag * velocity.magnitude() / mass);
  // Off the gas and the brake the engine holds the car back, as a driver expects.
  const float coast = std::fabs(throttle) < 0.05f && brake < 0.05f ? engineBraking : 0.f;
  if (std::fabs(v) > 0.05f) resist -= ToBt(forward) * (Mathf::Sign(v) * (rollingResistance * g + coast));
  body->applyCentralImpulse(resist * mass * dt);
}

void CarController::AfterStep(float dt) {
  const btRigidBody* body = chassis_->getRigidBody();
  const Transform* root = transform();
  const float handbrake = Mathf::Clamp01(handbrakeInput);
  for (size_t i = 0; i < wheels.size(); ++i) {
    CarWheel& w = wheels[i];
    WheelCollider& c = *w.collider;
    const btWheelInfo& info = chassis_->getWheelInfo(static_cast<int>(i));
    const btWheelInfo::RaycastInfo& ray = info.m_raycastInfo;
    c.isGrounded = ray.m_isInContact;
    c.suspensionLength = ray.m_isInContact ? ray.m_suspensionLength : c.suspensionDistance;
    c.steerAngle = info.m_steering * Mathf::Rad2Deg;

    // The tyre's right and forward: the car's, turned by the steering about its up axis.
    const btMatrix3x3& basis = body->getWorldTransform().getBasis();
    const float s = std::sin(info.m_steering), k = std::cos(info.m_steering);
    const btVector3 axle = basis * btVector3(k, 0, -s);
    const btVector3 along = basis * btVector3(s, 0, k);
    const btVector3 contact = ray.m_isInContact ? ray.m_contactPointWS : ray.m_hardPointWS;
    const btVector3 pointVelocity = body->getVelocityInLocalPoint(contact - body->getCenterOfMassPosition());
    const bool locked = w.handbrake && handbrake > 0.5f && c.isGrounded;
    const float rolling = static_cast<float>(pointVelocity.dot(along));
    c.hit = {};
    if (c.isGrounded) {
      c.hit.point = FromBt(ray.m_contactPointWS);
      c.hit.normal = FromBt(ray.m_contactNormalWS);
      c.hit.collider = i < chassis_->rays().hits.size() ? chassis_->rays().hits[i] : nullptr;
      c.hit.force = info.m_wheelsSuspensionForce;
      c.hit.sidewaysSlip = static_cast<float>(pointVelocity.dot(axle));
      c.hit.forwardSlip = locked ? rolling : 0.f;
    }
    // Spin: rolling on the ground, locked by the handbrake, slowly stopping in the air.
    const float turnRate =
        c.isGrounded && !locked ? rolling / std::max(c.radius, 0.01f) : c.rpm * Mathf::PI / 30.f * 0.99f;
    c.rpm = locked ? 0.f : turnRate * 30.f / Mathf::PI;
    spin_[i] = std::fmod(spin_[i] + turnRate * Mathf::Rad2Deg * dt, 360.f);

    if (!w.visual) continue;
    // The visual wheel in the car's axes, then in its parent's.
    Vector3 hub;
    Quaternion unused;
    vehicle_detail::PoseIn(root, c.transform(), hub, unused);
    hub += Vector3::down * c.suspensionLength;
    const Quaternion turn = Quaternion::Euler(0, c.steerAngle, 0) * Quaternion::Euler(spin_[i], 0, 0);
    Vector3 parentPos;
    Quaternion parentRot;
    vehicle_detail::PoseIn(root, w.visual->parent(), parentPos, parentRot);
    const Quaternion inverse = Quaternion::Inverse(parentRot);
    w.visual->SetLocalPosition(inverse * (hub - parentPos));
    w.visual->SetLocalRotation(inverse * turn);
  }
}

void CarController::ResetCar() {
  Rigidbody* rb = rigidbody();
  if (!rb) return;
  const Quaternion rot = rb->rotation();
  Vector3 ahead = rot * Vector3::forward;
  ahead.y = 0.f;
  if (ahead.sqrMagnitude() < 1e-4f) ahead = Vector3::ProjectOnPlane(rot * Vector3::up, Vector3::up);  // on its nose
  const float heading = std::atan2(ahead.x, ahead.z) * Mathf::Rad2Deg;
  rb->SetPositionAndRotation(rb->position() + Vector3::up * resetLift, Quaternion::Euler(0, heading, 0));
  rb->SetVelocity(Vector3::zero);
  rb->SetAngularVelocity(Vector3::zero);
  steer_ = 0.f;
  if (chassis_) chassis_->resetSuspension();
}

Vector3 CarController::RaycastIgnoringCar(const Vector3& from, const Vector3& to, int layerMask) const {
  const Vector3 d = to - from;
  RaycastHit hit;
  if (Physics::Raycast(from, d, d.magnitude(), &hit, layerMask, {rigidbody()})) return hit.point;
  return to;
}

float CarController::SphereCastIgnoringCar(const Vector3& origin, const Vector3& direction, float radius,
                                           float maxDistance, int layerMask) const {
  RaycastHit hit;
  if (Physics::SphereCast(origin, radius, direction, maxDistance, &hit, layerMask, {rigidbody()})) return hit.distance;
  return maxDistance;
}
