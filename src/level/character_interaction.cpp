/*
 * Runs the passenger's boarding and leaving as a sequence shared between commands, door triggers
 * and animation callbacks. A start command either boards at once or sends the passenger walking
 * until the door's start trigger is touched. Boarding freezes the body, attaches passenger and
 * model to the door spot and plays the animations; a flag then makes the next Update slide the
 * model into place. The finish callbacks open the opposite command each time, so getting in and
 * getting out alternate.
 */
#include "level/character_interaction.h"

#include <algorithm>

#include "level/character.h"
#include "level/game_manager.h"
#include "platform/physics/physics.h"

namespace Tarvello {

void CharacterInteraction::Awake() {
  startLerpCharacterLocationTrigger = false;
  canGiveCommandStart = true;
  canGiveCommandInterrupt = false;
  isInteracting = false;
  calculateClosest = true;
  isInsideTrigger = false;
  playOnce = true;
  // A check supplied before Awake is kept; the level's own is only the default.
  if (!levelReportsHit)
    levelReportsHit = [] {
      GameManager* level = GameManager::instance;
      return level && level->hitCharacter;
    };
}

Transform* CharacterInteraction::Model() const {
  Character* c = character;
  Animator* a = c ? c->animator.get() : nullptr;
  return a ? a->transform() : nullptr;
}

bool CharacterInteraction::IsCurrentStartTrigger(const Collider* other) const {
  DoorInteraction* door = currentInteractiveObject;
  return door && door->startTrigger && door->startTrigger.get() == other;
}

void CharacterInteraction::Update() {
  // Switched off from the start command until control returns. Otherwise an empty zone list would
  // clear the current door in the middle of an interaction.
  if (calculateClosest) {
    std::erase_if(availableInteractiveObjects, [](const Ref<DoorInteraction>& d) { return d == nullptr; });
    if (availableInteractiveObjects.empty()) {
      closestInteractiveObject = nullptr;
      currentInteractiveObject = nullptr;
    } else {
      // A later zone wins only when strictly nearer.
      const Vector3 here = transform()->position();
      DoorInteraction* best = nullptr;
      float bestDistance = 0.f;
      for (const auto& door : availableInteractiveObjects) {
        const float d = Vector3::Distance(door->transform()->position(), here);
        // With distances 3, 2 and 2 the second door wins, as the third is not strictly nearer.
        if (!best || d < bestDistance) {
          best = door;
          bestDistance = d;
        }
      }
      closestInteractiveObject = best;
    }
  }

  if (startLerpCharacterLocationTrigger) {
    // Lowered before the checks, so a request with no door or model is dropped, not retried every
    // frame.
    startLerpCharacterLocationTrigger = false;
    DoorInteraction* door = currentInteractiveObject;
    Transform* model = Model();
    if (door && door->startTrigger && model)
      StartCoroutine(LerpCharacterLocation(model->gameObject(), door->startTrigger->gameObject(), characterLerpTime));
  }

  // playOnce is tested first and cleared after the first report, so the hit animation is triggered
  // a single time even while the report stays true.
  if (playOnce && levelReportsHit && levelReportsHit()) {
    if (character && character->animator) character->animator->SetTrigger(Character::kHit);
    playOnce = false;
  }
}

void CharacterInteraction::InTrigger(Collider* other) {
  if (!other) return;
  // A door already in the list is not added again, so repeated contact with its zone leaves one
  // entry.
  if (auto* door = other->gameObject()->GetComponent<DoorInteraction>()) {
    // find_if on get(): a Ref beside a raw pointer makes std::find ambiguous for clang.
    if (std::find_if(availableInteractiveObjects.begin(), availableInteractiveObjects.end(),
                     [door](const auto& known) { return known.get() == door; }) == availableInteractiveObjects.end()) {
      availableInteractiveObjects.emplace_back(door);
      isInsideTrigger = true;
    }
  }
  if (IsCurrentStartTrigger(other)) {
    // The two flags record that boarding has already begun, by command or by touch, so further
    // contact cannot start it twice.
    if (isGoingToInteraction && !lerpCharacterLocationSetFromButton && !lerpCharacterLocationSetFromTrigger) {
      lerpCharacterLocationSetFromTrigger = true;
      StartPrepareToInteraction();
    }
    isSmallTriggerReached = true;
  }
}

void CharacterInteraction::OnTriggerExit(Collider* other) {
  if (!other) return;
  if (auto* door = other->gameObject()->GetComponent<DoorInteraction>()) {
    std::erase_if(availableInteractiveObjects, [door](const Ref<DoorInteraction>& d) { return d.get() == door; });
    // Cleared even when another zone still holds the passenger.
    isInsideTrigger = false;
  }
  if (IsCurrentStartTrigger(other)) isSmallTriggerReached = false;
}

void CharacterInteraction::StartGoToInteraction(DoorInteraction* interactiveObject) {
  if (!interactiveObject) return;
  // Already at the spot, the passenger boards without walking. Otherwise canControl goes false,
  // which makes Character::Update walk towards the move target placed here.
  if (isSmallTriggerReached) {
    StartPrepareToInteraction();
    lerpCharacterLocationSetFromButton = true;
  } else if (character) {
    character->canControl = false;
    if (character->moveTarget && interactiveObject->startTrigger)
      character->moveTarget->transform()->SetPosition(interactiveObject->startTrigger->transform()->position());
  }
  isGoingToInteraction = true;
  // Both commands stay closed during the approach: StartInteraction later opens the interrupt, and
  // RetrieveControlToCharacter reopens the start.
  canGiveCommandStart = false;
  canGiveCommandInterrupt = false;
  isInteracting = true;
  calculateClosest = false;
  currentInteractiveObject = interactiveObject;
  interactiveObject->SetCharacterInteraction(this);
}

void CharacterInteraction::StartPrepareToInteraction() {
  Character* c = character;
  DoorInteraction* door = currentInteractiveObject;
  if (!c || !door || !door->startTrigger) return;
  Transform* spot = door->startTrigger->transform();
  Transform* root = c->transform();

  if (auto* body = c->GetComponent<Rigidbody>()) {
    // Velocity is cleared while the body is still dynamic; once kinematic, it no longer responds
    // to forces and follows the transform.
    body->SetVelocity(Vector3::zero);
    body->isKinematic = true;
  }
  if (auto* collider = c->GetComponent<Collider>()) collider->isTrigger = true;
  c->followPhysics = false;

  root->SetPositionAndRotation(spot->position(), spot->rotation());

  if (c->animator) c->animator->SetTrigger(door->getInTrigger);
  if (door->frontLeftDoor) door->frontLeftDoor->Play(DoorInteraction::kDoorIn);

  startLerpCharacterLocationTrigger = true;

  // Both ride with the car from here on.
  home_ = root->parent() ? root->parent()->gameObject() : nullptr;
  if (Transform* model = Model()) model->SetParent(spot, true);
  root->SetParent(spot, true);

  c->StopCharacter();
}

void CharacterInteraction::InterruptInteraction() {
  DoorInteraction* door = currentInteractiveObject;
  // Refused until getting in has finished, since StartInteraction is what clears
  // isGoingToInteraction.
  if (isGoingToInteraction || !door) return;
  if (character && character->animator) character->animator->SetTrigger(door->getOutTrigger);
  if (door->frontLeftDoor) door->frontLeftDoor->Play(DoorInteraction::kDoorOut);
  startLerpCharacterLocationTrigger = true;
  if (door->startTrigger) {
    Transform* spot = door->startTrigger->transform();
    Vector3 p = spot->localPosition();
    // The shift is in the spot's local space and carries along whatever is attached to it: an x of
    // 1 becomes 1.5.
    p.x += 0.5f;
    spot->SetLocalPosition(p);
  }
}

// Runs when the getting-in animation ends. Clearing both boarding flags lets a later pick-up be
// started by touch again.
void CharacterInteraction::StartInteraction() {
  isGoingToInteraction = false;
  lerpCharacterLocationSetFromButton = false;
  lerpCharacterLocationSetFromTrigger = false;
  canGiveCommandInterrupt = true;
}

// Undoes the boarding: control, physics and the solid collider come back, and model and root
// return to the remembered parent. The root then moves to where the model ended up, so the body
// stands under the visible figure.
void CharacterInteraction::RetrieveControlToCharacter() {
  canGiveCommandStart = true;
  isInteracting = false;
  calculateClosest = true;
  Character* c = character;
  if (!c) return;
  c->canControl = true;
  c->followPhysics = true;

  Transform* root = c->transform();
  auto* body = c->GetComponent<Rigidbody>();
  if (body) body->isKinematic = false;
  GameObject* home = home_;
  Transform* homeTransform = home ? home->transform() : nullptr;
  Transform* model = Model();
  if (model) model->SetParent(homeTransform, true);
  if (auto* collider = c->GetComponent<Collider>()) collider->isTrigger = false;
  // The body leaves the car too, or it would be dragged along once the car drives off.
  root->SetParent(homeTransform, true);
  if (!model) return;

  root->SetPositionAndRotation(model->position(), model->rotation());
  Vector3 forward = model->forward();
  // Flattening keeps the passenger upright: (0.6, 0.5, 0.8) becomes (0.6, 0, 0.8). A nearly
  // vertical forward leaves almost nothing to look along, so the check below then keeps the
  // model's rotation.
  forward.y = 0.f;
  c->horizontalForward = forward;
  if (forward.sqrMagnitude() > 1e-8f) root->SetRotation(Quaternion::LookRotation(forward));
  if (body) body->SetVelocity(Vector3::zero);
}

Routine CharacterInteraction::LerpCharacterLocation(Ref<GameObject> model, Ref<GameObject> target, float time) {
  // Each step starts from where the model is now: fast at first, exactly on the target at the end.
  float t = 0.f;
  while (t < 1.f) {
    // Checked at every step because either object may be destroyed while the coroutine waits for
    // the next frame.
    if (!model || !target) co_return;
    // With time 0.5 and frames of 0.05 s, t runs 0.1, 0.2, 0.3 and the distance left falls to 0.9,
    // 0.72, 0.504. A time of zero or less finishes in one step.
    t += time > 0.f ? Time::deltaTime / time : 1.f;
    Transform* m = model->transform();
    const Transform* g = target->transform();
    m->SetPosition(Vector3::Lerp(m->position(), g->position(), t));
    m->SetRotation(Quaternion::Lerp(m->rotation(), g->rotation(), t));
    co_await NextFrame();
  }
}

}  // namespace Tarvello
