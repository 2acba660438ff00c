/*
 * Drives one Bullet rigid body held in state_, converting vectors with ToBt and FromBt on the way
 * in and out. Enabling puts the body into the current physics world and disabling takes it out;
 * position and rotation come from the body while it is registered and from the Transform
 * otherwise. Velocities, forces and torques go straight to the body and wake it, while
 * MovePosition and MoveRotation only leave a target in the state.
 */
#include "platform/core/game_object.h"
#include "platform/physics/physics_world.h"

using physics_detail::FromBt;
using physics_detail::ToBt;
using physics_detail::World;

Rigidbody::Rigidbody() : state_(std::make_unique<physics_detail::BodyState>(this)) {}
Rigidbody::~Rigidbody() = default;

void Rigidbody::OnEnable() { World::Current().AddBody(state_.get()); }
void Rigidbody::OnDisable() {
  // Leaves the world stored in the state, not World::Current(), which may be another one by now.
  if (state_->registered) state_->world->RemoveBody(state_.get());
}

Vector3 Rigidbody::velocity() const { return FromBt(state_->body->getLinearVelocity()); }

void Rigidbody::SetVelocity(const Vector3& v) {
  state_->body->setLinearVelocity(ToBt(v));
  // Bullet does not move a sleeping body, so without this the new velocity would have no effect
  // until something woke it.
  state_->body->activate(true);
}

Vector3 Rigidbody::angularVelocity() const { return FromBt(state_->body->getAngularVelocity()); }

void Rigidbody::SetAngularVelocity(const Vector3& w) {
  state_->body->setAngularVelocity(ToBt(w));
  state_->body->activate(true);
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
  const btRigidBody& b = *state_->body;
  // Bullet wants the offset from the centre of mass in world axes; it adds angular velocity cross
  // offset to the linear velocity.
  return FromBt(b.getVelocityInLocalPoint(ToBt(worldPoint) - b.getCenterOfMassPosition()));
}

// A body that is not in the world yet is where its Transform is.
Vector3 Rigidbody::position() const { return state_->registered ? state_->ObjectPosition() : transform()->position(); }
Quaternion Rigidbody::rotation() const {
  return state_->registered ? state_->ObjectRotation() : transform()->rotation();
}
Vector3 Rigidbody::worldCenterOfMass() const { return FromBt(state_->body->getCenterOfMassPosition()); }

void Rigidbody::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
  state_->SetObjectPose(position, rotation, true);
  Transform* t = transform();
  t->SetPositionAndRotation(position, rotation);
  state_->shownPos = t->position();
  state_->shownRot = t->rotation();
  // A target left by an earlier MovePosition or MoveRotation would otherwise still be pending
  // after this jump.
  state_->hasMovePos = state_->hasMoveRot = false;
}

void Rigidbody::MovePosition(const Vector3& position) {
  state_->hasMovePos = true;
  state_->movePos = position;
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
  state_->hasMoveRot = true;
  state_->moveRot = rotation;
}

namespace {
float MassOf(const btRigidBody& b) { return b.getInvMass() > 0 ? 1.f / b.getInvMass() : 0.f; }
// A body added this frame gets its mass and inertia before the first push.
void Ready(const physics_detail::BodyState& b) {
  if (b.registered) b.world->SyncIfDirty();
}
}  // namespace

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  if (isKinematic) return;
  // Must come before MassOf below, which would otherwise read a mass not yet synced.
  Ready(*state_);
  btRigidBody& b = *state_->body;
  b.activate(true);
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: b.applyCentralForce(f); break;
    // Scaling by mass cancels Bullet's division by it: acceleration 3 on mass 2 applies force 6.
    case ForceMode::Acceleration: b.applyCentralForce(f * MassOf(b)); break;
    case ForceMode::Impulse: b.applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: b.setLinearVelocity(b.getLinearVelocity() + f); break;
  }
}

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) { AddForce(rotation() * force, mode); }

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode) {
  if (isKinematic) return;
  Ready(*state_);
  btRigidBody& b = *state_->body;
  b.activate(true);
  const btVector3 rel = ToBt(worldPoint) - b.getCenterOfMassPosition();
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: b.applyForce(f, rel); break;
    case ForceMode::Acceleration: b.applyForce(f * MassOf(b), rel); break;
    case ForceMode::Impulse: b.applyImpulse(f, rel); break;
    // An impulse of f times mass changes the linear velocity by f whatever the mass; the offset
    // still adds spin.
    case ForceMode::VelocityChange: b.applyImpulse(f * MassOf(b), rel); break;
  }
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
  if (isKinematic) return;
  Ready(*state_);
  btRigidBody& b = *state_->body;
  b.activate(true);
  const btVector3 t = ToBt(torque);
  // Torque that gives angular acceleration t: the inertia tensor applied in the body's axes.
  auto inertiaTimes = [&](const btVector3& v) {
    const btMatrix3x3& basis = b.getWorldTransform().getBasis();
    btVector3 local = basis.transpose() * v;
    const btVector3 inv = b.getInvInertiaDiagLocal();
    // Dividing by the inverse inertia multiplies by the inertia: inverse 0.5 turns 3 into 6. An
    // axis with inverse 0 cannot be turned and gets 0, not a division by zero.
    for (int i = 0; i < 3; ++i) local[i] = inv[i] > 0 ? local[i] / inv[i] : 0.f;
    return basis * local;
  };
  switch (mode) {
    case ForceMode::Force: b.applyTorque(t); break;
    case ForceMode::Acceleration: b.applyTorque(inertiaTimes(t)); break;
    case ForceMode::Impulse: b.applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: b.setAngularVelocity(b.getAngularVelocity() + t); break;
  }
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) { AddTorque(rotation() * torque, mode); }

bool Rigidbody::IsSleeping() const { return state_->body->getActivationState() == ISLAND_SLEEPING; }
void Rigidbody::WakeUp() { state_->body->activate(true); }

GameObject* Collision::gameObject() const {
  // The body's object wins over the collider's, so a hit on a child collider reports the object
  // that carries the Rigidbody.
  if (rigidbody) return rigidbody->gameObject();
  return collider ? collider->gameObject() : nullptr;
}

Transform* Collision::transform() const {
  GameObject* go = gameObject();
  return go ? go->transform() : nullptr;
}
