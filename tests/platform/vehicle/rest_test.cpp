#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle.h"
#include "support/headless_engine.h"

namespace {

using RestTest = EngineTest;

// The pick-up waits for a speed of at most 0.01 m/s: a car standing on its wheels must read zero
// between steps, not the gravity the next step will take away.
TEST_F(RestTest, CarStandingOnItsWheelsReadsZeroVelocity) {
  GameObject* ground = GameObject::Create("Ground");
  ground->transform()->SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->size = {100, 1, 100};
  GameObject* car = BuildCar(CarSetup{}, {0, 0.2f, 0}, Quaternion::identity);
  auto* rb = car->GetComponent<Rigidbody>();
  Step(180);
  for (int i = 0; i < 30; ++i) {
    Step();
    ASSERT_LE(rb->velocity().magnitude(), 0.01f) << "frame " << i;
  }
}

}  // namespace
