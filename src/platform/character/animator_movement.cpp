#include "platform/character/character.h"

namespace {
// The heading of a rotation, upright: the rotation about world up that faces its ground forward.
Quaternion Upright(const Quaternion& q) {
  Vector3 f = q * Vector3::forward;
  f.y = 0.f;
  if (f.sqrMagnitude() < 1e-8f) {
    // Lying along up or down: the heading is where its top points.
    f = q * Vector3::up;
    f.y = 0.f;
  }
  return f.sqrMagnitude() < 1e-8f ? Quaternion::identity : Quaternion::LookRotation(f);
}
}  // namespace

void AnimatorMovement::Awake() {
  RegisterAction(std::string(kGetInEndEvent), [this] {
    if (character_) character_->OnGetInFinished();
  });
  RegisterAction(std::string(kGetOutEndEvent), [this] {
    if (character_) character_->OnGetOutFinished();
  });
}

void AnimatorMovement::SetCharacter(AnimatedCharacter* character, Rigidbody* body, Transform* root) {
  character_ = character;
  body_ = body;
  root_ = root ? root->gameObject() : nullptr;
}

Transform* AnimatorMovement::root() const {
  GameObject* go = root_;
  return go ? go->transform() : nullptr;
}

void AnimatorMovement::SetPositionAndRotation() {
  Transform* r = root();
  if (!character_ || !r || !character_->FollowsPhysics()) return;

  // Turn on the ground plane only: the body never tips, whatever pushed it.
  const Quaternion current = r->rotation();
  const Quaternion upright = Upright(current);
  Vector3 wanted = character_->WantedDirection();
  wanted.y = 0.f;
  const Quaternion target = wanted.sqrMagnitude() > 1e-8f ? Quaternion::LookRotation(wanted) : upright;
  const Quaternion turned = Quaternion::RotateTowards(upright, target, turnSpeed * Time::deltaTime);
  if (!(turned == current)) {
    if (body_) {
      body_->SetPositionAndRotation(r->position(), turned);
      body_->SetAngularVelocity(Vector3::zero);
    } else {
      r->SetRotation(turned);
    }
  }
  transform()->SetPositionAndRotation(r->position(), r->rotation());
}

void AnimatorMovement::OnAnimatorMove(const Animator& animator) {
  if (!character_) return;
  const Vector3 delta = animator.deltaPosition();
  const Quaternion turn = animator.deltaRotation();
  Transform* r = root();
  if (character_->FollowsPhysics() && r) {
    if (delta == Vector3::zero && turn == Quaternion::identity) return;
    // Stepped by the clip's own distance, exactly: ground friction would eat a velocity, and the
    // body's own velocity stays free for gravity and whatever pushes it.
    if (body_) body_->SetPositionAndRotation(r->position() + delta, turn * r->rotation());
    else r->SetPositionAndRotation(r->position() + delta, turn * r->rotation());
    transform()->SetPositionAndRotation(r->position(), r->rotation());
    return;
  }
  // Riding: the clip carries the model itself.
  transform()->SetPosition(transform()->position() + delta);
  transform()->SetRotation(turn * transform()->rotation());
}
