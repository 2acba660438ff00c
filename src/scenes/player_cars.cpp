#include "scenes/player_cars.h"

#include <string>

#include "platform/character/character.h"
#include "platform/render/render.h"
#include "platform/vehicle/vehicle.h"
#include "profile/constants.h"

namespace PlayerCarTemplates {
namespace {

// Body shapes that read as different cars: the starter taxi, then ever bigger or faster ones.
CarSetup Setup(int index) {
  CarSetup s;
  s.name = std::to_string(index);
  switch (index) {
    case 0: s.bodySize = {1.75f, 0.95f, 4.1f}; s.cabinHeight = 0.5f; s.color = {0.97f, 0.77f, 0.08f}; break;  // taxi hatch
    case 1: s.bodySize = {1.6f, 0.95f, 3.5f}; s.cabinHeight = 0.55f; s.wheelbase = 2.2f; s.track = 1.38f;
            s.mass = 950; s.color = {0.25f, 0.65f, 0.9f}; break;                                              // city mini
    case 2: s.bodySize = {1.8f, 0.9f, 4.6f}; s.cabinHeight = 0.48f; s.wheelbase = 2.75f; s.mass = 1350;
            s.color = {0.8f, 0.1f, 0.12f}; break;                                                             // sedan
    case 3: s.bodySize = {1.8f, 1.0f, 4.7f}; s.cabinHeight = 0.55f; s.wheelbase = 2.8f; s.mass = 1450;
            s.color = {0.2f, 0.5f, 0.3f}; break;                                                              // wagon
    case 4: s.bodySize = {1.9f, 1.25f, 4.6f}; s.cabinHeight = 0.6f; s.bodyClearance = 0.42f; s.wheelRadius = 0.38f;
            s.wheelbase = 2.8f; s.track = 1.6f; s.mass = 1800; s.color = {0.18f, 0.2f, 0.24f}; break;         // SUV
    case 5: s.bodySize = {1.85f, 0.75f, 4.4f}; s.cabinHeight = 0.38f; s.bodyClearance = 0.22f; s.wheelbase = 2.6f;
            s.track = 1.58f; s.mass = 1300; s.color = {0.95f, 0.45f, 0.05f}; break;                           // coupe
    case 6: s.bodySize = {1.95f, 1.6f, 4.9f}; s.cabinHeight = 0.25f; s.bodyClearance = 0.38f; s.wheelRadius = 0.36f;
            s.wheelbase = 3.0f; s.track = 1.65f; s.mass = 2000; s.color = {0.92f, 0.92f, 0.9f}; break;        // van
    case 7: s.bodySize = {1.95f, 1.15f, 5.1f}; s.cabinHeight = 0.6f; s.bodyClearance = 0.45f; s.wheelRadius = 0.4f;
            s.wheelbase = 3.1f; s.track = 1.65f; s.mass = 1900; s.color = {0.35f, 0.15f, 0.45f}; break;       // pickup
    default: s.bodySize = {1.9f, 0.95f, 5.6f}; s.cabinHeight = 0.45f; s.wheelbase = 3.4f; s.track = 1.6f;
             s.mass = 2100; s.color = {0.05f, 0.05f, 0.06f}; break;                                          // limousine
  }
  return s;
}

GameObject* Build(int index) {
  const CarSetup setup = Setup(index);
  GameObject* car = BuildCar(setup, Vector3::zero, Quaternion::identity);
  if (!car) return nullptr;
  // Solid parts carry the player's tag; the boarding triggers added after them do not.
  TagCarColliders(car, Constants::PLAYER_TAG);

  // A front left door the passenger opens: a thin panel hinged at its front edge.
  DoorLayout layout;
  layout.door = {-setup.bodySize.x * 0.5f, 0.f, 0.1f * setup.bodySize.z};
  GameObject* hinge = GameObject::Create("FrontLeftDoorHinge", car->transform());
  hinge->transform()->SetLocalPosition({-setup.bodySize.x * 0.5f - 0.02f, setup.bodyClearance, layout.door.z + 0.5f});
  GameObject* panel = CreatePrimitive(PrimitiveType::Cube, "FrontLeftDoor", hinge->transform());
  panel->transform()->SetLocalPosition({0.f, setup.bodySize.y * 0.45f, -0.5f});
  panel->transform()->SetLocalScale({0.05f, setup.bodySize.y * 0.85f, 1.0f});
  panel->GetComponent<MeshRenderer>()->material()->SetColor(
      "_Color", Color(setup.color.r * 0.85f, setup.color.g * 0.85f, setup.color.b * 0.85f, 1.f));
  DoorInteraction::AddTo(car->transform(), hinge->transform(), layout);
  return car;
}

}  // namespace

void Register() {
  for (int i = 0; i < 9; ++i)
    Engine::Current().RegisterTemplate("Car" + std::to_string(i), [i] { return Build(i); });
}

}  // namespace PlayerCarTemplates
