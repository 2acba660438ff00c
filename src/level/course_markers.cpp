/*
 * Turns physics contacts into flags on the level manager, which acts on them in its own Update:
 * both finish flags together allow a pick-up or drop-off, and a crash ends the trip. The two
 * finish triggers follow the car, set on entry and cleared on exit, while the wrong-way and crash
 * flags are only raised here. Contacts that arrive while there is no manager are dropped.
 */
#include "level/course_markers.h"

#include "level/game_manager.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"
#include "profile/constants.h"

namespace Tarvello {
namespace {
bool IsPlayer(Collider* other) { return other && other->gameObject()->CompareTag(Constants::PLAYER_TAG); }
GameManager* Manager() { return GameManager::instance; }
}  // namespace

void FinishOn::OnTriggerEnter(Collider* other) {
  if (IsPlayer(other) && Manager()) Manager()->finishFront = true;
}
void FinishOn::OnTriggerExit(Collider* other) {
  if (IsPlayer(other) && Manager()) Manager()->finishFront = false;
}
void FinishArka::OnTriggerEnter(Collider* other) {
  if (IsPlayer(other) && Manager()) Manager()->finishBack = true;
}
void FinishArka::OnTriggerExit(Collider* other) {
  if (IsPlayer(other) && Manager()) Manager()->finishBack = false;
}

void WrongWay::OnTriggerEnter(Collider* other) {
  if (IsPlayer(other) && Manager()) Manager()->isWrongWay = true;
}

void ArrowAnim::Start() {
  Tween::MoveLocalY(transform(), 2.5f, 1.5f).SetLoopPingPong();
}

void ArrowAnim::OnTriggerEnter(Collider* other) {
  if (IsPlayer(other)) Object::Destroy(gameObject());
}

void CarCrash::OnCollisionEnter(const Collision& collision) {
  GameManager* gm = Manager();
  GameObject* other = collision.gameObject();
  if (!gm || !other) return;
  if (other->CompareTag(Constants::OBSTACLE_TAG)) gm->IsHitEnvironment(true);
  if (other->CompareTag("TrafficCar")) {
    gm->isCrashed = true;
  } else if (other->CompareTag("character") && once && !gm->passengerOn) {
    // Counted once for this car, and not after pick-up, when the passenger rides along.
    gm->hitCharacter = true;
    once = false;
  }
}

}  // namespace Tarvello
