#pragma once
// The passenger's boarding steps: which car door it stands by, walking there on the pick-up
// command, snapping onto the door's start spot, getting in while the door opens, riding attached
// to the car, and getting out again on the drop-off command.
#include <functional>
#include <vector>

#include "platform/character/character.h"
#include "platform/core/core.h"

namespace Tarvello {

class Character;

class CharacterInteraction : public Component {
 public:
  Ref<Character> character;  // set by Character on creation
  float characterLerpTime = 0.5f;
  Ref<DoorInteraction> closestInteractiveObject;
  Ref<DoorInteraction> currentInteractiveObject;
  std::vector<Ref<DoorInteraction>> availableInteractiveObjects;
  bool isSmallTriggerReached = false;
  bool isGoingToInteraction = false;
  bool lerpCharacterLocationSetFromButton = false;
  bool lerpCharacterLocationSetFromTrigger = false;
  bool canGiveCommandStart = true;
  bool canGiveCommandInterrupt = false;
  bool isInteracting = false;
  bool calculateClosest = true;
  bool startLerpCharacterLocationTrigger = false;
  bool playOnce = true;
  // The passenger stands in at least one car's boarding zone (read by the trip logic).
  static inline bool isInsideTrigger = false;

  // Asked each frame whether the passenger has been run over: by default the level manager's
  // hitCharacter. Empty: never.
  std::function<bool()> levelReportsHit;

  // Walks to the door's start spot (or snaps at once when already there) and gets in.
  void StartGoToInteraction(DoorInteraction* interactiveObject);
  // Reaching the door: the body leaves physics, snaps onto the start spot and rides with the car.
  void StartPrepareToInteraction();
  // Gets out, unless still getting in or without a door.
  void InterruptInteraction();
  // End of the get-in clip: seated.
  void StartInteraction();
  // End of the get-out clip: the body goes back to physics.
  void RetrieveControlToCharacter();
  // Blends the model onto the target's pose over `time` seconds.
  Routine LerpCharacterLocation(Ref<GameObject> model, Ref<GameObject> target, float time);

 protected:
  void Awake() override;
  void Update() override;
  void OnTriggerEnter(Collider* other) override { InTrigger(other); }
  void OnTriggerStay(Collider* other) override { InTrigger(other); }
  void OnTriggerExit(Collider* other) override;

 private:
  void InTrigger(Collider* other);
  bool IsCurrentStartTrigger(const Collider* other) const;
  Transform* Model() const;

  Ref<GameObject> home_;  // the parent the passenger was attached from, to go back to
};

}  // namespace Tarvello
