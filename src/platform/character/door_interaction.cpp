#include "platform/character/character.h"

void DoorInteraction::SetCharacterInteraction(Component* interaction) { user_ = interaction; }

// The door waits a moment, swings open, holds while the passenger passes and swings shut; the
// holds match the passengers' get-in and get-out clips.
std::shared_ptr<const AnimationClip> DoorInteraction::DoorInClip(float openAngle) {
  auto clip = std::make_shared<AnimationClip>(std::string(kDoorIn), 2.2f, false);
  const Vector3 open{0.f, openAngle, 0.f};
  clip->Rotate("", {{0.f, {}}, {0.1f, {}}, {0.55f, open}, {1.65f, open}, {2.2f, {}}});
  return clip;
}

std::shared_ptr<const AnimationClip> DoorInteraction::DoorOutClip(float openAngle) {
  auto clip = std::make_shared<AnimationClip>(std::string(kDoorOut), 2.6f, false);
  const Vector3 open{0.f, openAngle, 0.f};
  clip->Rotate("", {{0.f, {}}, {0.5f, open}, {1.95f, open}, {2.55f, {}}});
  return clip;
}

DoorInteraction* DoorInteraction::AddTo(Transform* car, Transform* frontLeftDoorHinge, const DoorLayout& layout) {
  if (!car) return nullptr;
  // The zone's (and the start trigger's) +X points out of the door's flank: turned half way round
  // on the left one.
  const bool left = layout.door.x < 0.f;
  GameObject* zoneObject = GameObject::Create("Boarding Zone", car);
  zoneObject->transform()->SetLocalPosition(layout.door);
  zoneObject->transform()->SetLocalRotation(Quaternion::Euler(0.f, left ? 180.f : 0.f, 0.f));
  auto* zone = zoneObject->AddComponent<BoxCollider>();
  zone->isTrigger = true;
  zone->size = layout.zoneSize;
  zone->center = {layout.zoneSize.x * 0.5f - layout.zoneInset, layout.zoneSize.y * 0.5f - 0.5f, 0.f};

  // The start spot, on the ground, facing the car.
  GameObject* startObject = GameObject::Create("Start Trigger", zoneObject->transform());
  startObject->transform()->SetLocalPosition({layout.startDistance, 0.f, 0.f});
  startObject->transform()->SetLocalRotation(Quaternion::Euler(0.f, -90.f, 0.f));
  auto* start = startObject->AddComponent<BoxCollider>();
  start->isTrigger = true;
  start->size = layout.startSize;
  start->center = {0.f, layout.startSize.y * 0.5f, 0.f};

  auto* door = zoneObject->AddComponent<DoorInteraction>();
  door->startTrigger = start;
  if (frontLeftDoorHinge) {
    GameObject* hinge = frontLeftDoorHinge->gameObject();
    Animation* player = hinge->GetComponent<Animation>();
    if (!player) player = hinge->AddComponent<Animation>();
    // A door hinged at its front edge opens outwards turning towards the car's front.
    const float open = left ? layout.doorOpenAngle : -layout.doorOpenAngle;
    player->AddClip(DoorInClip(open));
    player->AddClip(DoorOutClip(open));
    door->frontLeftDoor = player;
  }
  return door;
}
