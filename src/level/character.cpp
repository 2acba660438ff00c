/*
 * Steers the passenger and feeds its animator, while the boarding sequence itself is left to
 * CharacterInteraction. Each frame the movement inputs are settled first, then passed to the
 * animator, and last the model's movement component is updated. Pick-up and drop-off commands are
 * forwarded only when the interaction accepts them, and the two finish callbacks hand control back
 * to it.
 */
#include "level/character.h"

#include "level/character_interaction.h"
#include "platform/physics/physics.h"

namespace Tarvello {

namespace {
// Every engine starts with no passenger at a car, whether or not its level has one.
[[maybe_unused]] const bool kResetHook = (Engine::AddResetHook([] {
  Character::isInsideCar = false;
  CharacterInteraction::isInsideTrigger = false;
}), true);
}  // namespace

void Character::Awake() {
  if (animator) {
    animatorMovement = animator->GetComponent<AnimatorMovement>();
    if (animatorMovement) animatorMovement->SetCharacter(this, GetComponent<Rigidbody>(), transform());
  } else {
    Log::Error("Character on " + name() + " has no animator");
  }
  interaction = GetComponent<CharacterInteraction>();
  // The interaction works through this back link; without it, its steps on the passenger do
  // nothing.
  if (interaction) interaction->character = this;
  moveTarget = GameObject::Create("Move Target");
  isInsideCar = false;
}

void Character::OnDestroy() {
  // The target is an object of its own, not a child, so it has to be destroyed separately.
  if (moveTarget) Object::Destroy(moveTarget.get());
}

void Character::Update() {
  // Walking to the door on its own.
  if (!canControl && followPhysics) {
    isMove = true;
    vertical = 1.f;
    horizontal = 0.f;
    // Target minus own position, not normalised: from (1, 0, 1) to (3, 0, 4) gives (2, 0, 3).
    if (moveTarget) horizontalForward = moveTarget->transform()->position() - transform()->position();
  }
  if (animator) {
    animator->SetFloat(kVertical, vertical, moveDampTime, Time::deltaTime);
    animator->SetFloat(kHorizontal, horizontal, moveDampTime, Time::deltaTime);
    animator->SetBool(kIsMove, isMove);
  }
  if (animatorMovement) animatorMovement->SetPositionAndRotation();
}

void Character::StartGoToInteraction(DoorInteraction* interactiveObject) {
  if (interactiveObject && interaction && interaction->canGiveCommandStart)
    interaction->StartGoToInteraction(interactiveObject);
}

void Character::InterruptInteraction() {
  if (interaction && interaction->canGiveCommandInterrupt && interaction->isInteracting)
    interaction->InterruptInteraction();
}

void Character::StopCharacter() {
  isMove = false;
  vertical = 0.f;
  horizontal = 0.f;
  horizontalForward = Vector3::zero;
  isInsideCar = true;
}

void Character::OnGetInFinished() {
  if (interaction) interaction->StartInteraction();
}

void Character::OnGetOutFinished() {
  if (interaction) interaction->RetrieveControlToCharacter();
}

}  // namespace Tarvello
