#pragma once
// The passenger: its movement inputs, the animator parameters and the point it walks to. It sits
// on the passenger's root object with a rigid body, a collider and its CharacterInteraction; the
// animated model is a separate object whose AnimatorMovement this component drives.
#include <string_view>

#include "platform/character/character.h"
#include "platform/core/core.h"

namespace Tarvello {

class CharacterInteraction;

class Character : public AnimatedCharacter {
 public:
  // Animator parameter names.
  static constexpr std::string_view kVertical = "Vertical";
  static constexpr std::string_view kHorizontal = "Horizontal";
  static constexpr std::string_view kIsMove = "IsMove";
  static constexpr std::string_view kHit = "Hit";

  Ref<Animator> animator;                  // set in the template
  Ref<AnimatorMovement> animatorMovement;  // found on the animator's object on creation
  float vertical = 0.f;
  float horizontal = 0.f;
  bool isMove = false;
  float moveDampTime = 0.1f;
  Ref<GameObject> moveTarget;  // "Move Target", made on creation
  bool canControl = true;      // false while it walks to the car on its own
  bool followPhysics = true;   // false while attached to the car
  Ref<CharacterInteraction> interaction;
  Vector3 horizontalForward;
  // The passenger has reached the door and is attached to the car (read by the trip logic).
  static inline bool isInsideCar = false;

  // Pick-up: walk to the door and get in, if the door exists and a start command is accepted.
  void StartGoToInteraction(DoorInteraction* interactiveObject);
  // Drop-off: get out, if an interrupt command is accepted and the passenger is interacting.
  void InterruptInteraction();
  // Stops walking; the passenger is now at the car.
  void StopCharacter();

  Vector3 WantedDirection() const override { return horizontalForward; }
  bool FollowsPhysics() const override { return followPhysics; }
  void OnGetInFinished() override;
  void OnGetOutFinished() override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;
};

}  // namespace Tarvello
