// The door interaction kit on a car: the boarding zone and start trigger where a passenger needs
// them, and the door clips that really swing a door open and shut.
#include <cmath>
#include <string>

#include "platform/character/character.h"
#include "support/headless_engine.h"

namespace {

class DoorInteractionTest : public EngineTest {
 protected:
  // A car with its origin on the ground and a door hinged at the front of the opening, the
  // panel reaching back from the hinge.
  DoorInteractionTest() {
    car = GameObject::Create("Car");
    car->transform()->SetPosition({10, 0, -4});
    car->transform()->SetRotation(Quaternion::Euler(0, 30, 0));
    car->AddComponent<Rigidbody>()->isKinematic = true;
    auto* body = car->AddComponent<BoxCollider>();
    body->size = {1.9f, 1.4f, 4.2f};
    body->center = {0, 0.9f, 0};
    hinge = GameObject::Create("Hinge", car->transform())->transform();
    hinge->SetLocalPosition({0.95f, 0.5f, layout.door.z + 0.55f});
    tip = GameObject::Create("Tip", hinge)->transform();
    tip->SetLocalPosition({0, 0, -1.1f});
    door = DoorInteraction::AddTo(car->transform(), hinge, layout);
  }

  // A point given in the car's axes, in the world.
  Vector3 CarPoint(Vector3 local) const { return car->transform()->TransformPoint(local); }
  float DoorYaw() const {
    const float y = hinge->localEulerAngles().y;
    return y > 180 ? y - 360 : y;
  }

  DoorLayout layout;
  GameObject* car;
  Transform* hinge;
  Transform* tip;
  DoorInteraction* door;
};

TEST_F(DoorInteractionTest, DoorClipsSwingTheDoorOutwardsAndShutAgain) {
  for (std::string_view clip : {DoorInteraction::kDoorIn, DoorInteraction::kDoorOut}) {
    ASSERT_TRUE(door->frontLeftDoor->Play(clip));
    float widest = 0, tipOut = 0;
    int frames = 0;
    while (door->frontLeftDoor->isPlaying() && frames < 600) {
      Step();
      ++frames;
      widest = std::max(widest, std::fabs(DoorYaw()));
      tipOut = std::max(tipOut, car->transform()->InverseTransformPoint(tip->position()).x);
    }
    EXPECT_NEAR(widest, layout.doorOpenAngle, 0.5f) << clip;
    EXPECT_GT(tipOut, 0.95f + 0.9f) << clip << ": the door's end swings out of the right flank";
    EXPECT_NEAR(DoorYaw(), 0.f, 0.01f) << clip << " ends shut";
    EXPECT_NEAR(frames / 60.f, door->frontLeftDoor->GetClip(clip)->length(), 0.05f) << clip;
  }
}

TEST_F(DoorInteractionTest, UnknownClipIsRefusedWithAnError) {
  LogCapture log;
  EXPECT_FALSE(door->frontLeftDoor->Play("Trunk"));
  EXPECT_TRUE(log.Has(Log::Level::Error, "Trunk"));
  EXPECT_FALSE(door->frontLeftDoor->isPlaying());
}

TEST_F(DoorInteractionTest, BoardingZoneReachesOutFromTheDoorsFlankByTheDoor) {
  struct Case {
    Vector3 local;  // in the car's axes, with x counted out of the door's flank
    bool inZone;
  };
  const Case cases[] = {
      {{1.0f, 0.9f, 0.f}, true},        {{5.2f, 0.9f, 0.f}, true},
      {{6.0f, 0.9f, 0.f}, false},       {{2.f, 0.9f, 3.8f}, true},
      {{2.f, 0.9f, -4.3f}, false},      {{-2.75f, 0.9f, 0.f}, false},
      {{2.f, 3.8f, 0.f}, false},
  };
  // The kerb-side door, and one on the left flank of another car.
  DoorLayout leftLayout;
  leftLayout.door.x = -leftLayout.door.x;
  GameObject* other = GameObject::Create("Other Car");
  other->transform()->SetPosition({-20, 0, 5});
  DoorInteraction* leftDoor = DoorInteraction::AddTo(other->transform(), nullptr, leftLayout);
  for (DoorInteraction* d : {door, leftDoor}) {
    const Transform* carT = d->transform()->parent();
    const Vector3 at = d == door ? layout.door : leftLayout.door;
    const float out = at.x > 0 ? 1.f : -1.f;
    auto* zone = d->GetComponent<BoxCollider>();
    for (const Case& c : cases) {
      const Vector3 local{at.x + out * c.local.x, c.local.y, at.z + c.local.z};
      bool found = false;
      for (Collider* hit : Physics::OverlapSphere(carT->TransformPoint(local), 0.05f, Physics::AllLayers, true))
        found |= hit == zone;
      EXPECT_EQ(found, c.inZone) << "at " << local.x << ", " << local.y << ", " << local.z;
    }
    // The start spot faces the car; a further half metre on its local X moves it away.
    Transform* spot = d->startTrigger->transform();
    EXPECT_NEAR(carT->InverseTransformPoint(spot->position()).x, at.x + out * layout.startDistance, 1e-4f);
    EXPECT_TRUE(spot->forward() == carT->right() * -out) << "facing the car";
    EXPECT_TRUE(spot->parent()->TransformDirection(Vector3::right) == carT->right() * out);
  }
}

TEST_F(DoorInteractionTest, StartSpotStandsOnTheGroundBesideTheDoorFacingTheCar) {
  Transform* spot = door->startTrigger->transform();
  const Vector3 local = car->transform()->InverseTransformPoint(spot->position());
  EXPECT_NEAR(local.x, layout.door.x + layout.startDistance, 1e-4f);
  EXPECT_NEAR(local.y, 0.f, 1e-4f);
  EXPECT_NEAR(local.z, layout.door.z, 1e-4f);
  EXPECT_TRUE(spot->forward() == -car->transform()->right()) << "facing the car";
  // A further half metre on its local X moves the spot away from the car.
  EXPECT_TRUE(spot->parent()->TransformDirection(Vector3::right) == car->transform()->right());
  EXPECT_TRUE(door->startTrigger->isTrigger);
  EXPECT_TRUE(door->GetComponent<BoxCollider>()->isTrigger);
}

TEST_F(DoorInteractionTest, CarWithoutDoorModelStillHasItsZone) {
  DoorInteraction* bare = DoorInteraction::AddTo(GameObject::Create("Van")->transform());
  EXPECT_TRUE(bare->startTrigger);
  EXPECT_FALSE(bare->frontLeftDoor);
}

}  // namespace
