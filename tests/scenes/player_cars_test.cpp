// The nine drivable cars as the game builds them: each drives as its handling record in
// content/cars/handling.json says, a dearer car is quicker or handles better than the one before
// it, the starter is the weakest all-rounder, and all of them feel like arcade cars (they slow
// off the gas, full lock takes a city corner, the handbrake swings the tail round).
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "scenes/player_cars.h"
#include "support/handling_drives.h"
#include "support/headless_engine.h"

namespace {

class PlayerCarsTest : public EngineTest {
 protected:
  PlayerCarsTest() {
    Physics::gravity = {0.f, -9.81f, 0.f};
    GameObject* ground = GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {6000, 1, 6000};
    PlayerCarTemplates::Register();
  }
  static std::string Name(int index) { return "Car" + std::to_string(index); }
};

TEST_F(PlayerCarsTest, EachCarTakesItsHandlingRecord) {
  ASSERT_EQ(ShippedCarHandling().size(), 9u);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    GameObject* car = Instantiate(Name(i));
    const CarController* c = car->GetComponent<CarController>();
    const CarHandling h = CarHandlingFor(i);
    EXPECT_EQ(c->maxMotorForce, h.engineForce);
    EXPECT_EQ(c->maxBrakeForce, h.brakeForce);
    EXPECT_EQ(c->topSpeed, h.topSpeed);
    EXPECT_EQ(c->maxSteerAngle, h.steerAngle);
    for (const CarWheel& w : c->wheels) EXPECT_EQ(w.collider->friction, h.grip);
    Object::DestroyImmediate(car);
  }
}

TEST_F(PlayerCarsTest, DearerCarsDriveBetterAndAllFeelLikeArcadeCars) {
  std::vector<handling_drives::Figures> cars;
  for (int i = 0; i < 9; ++i) cars.push_back(handling_drives::Driver([i] { return Instantiate(Name(i)); }).MeasureAll());
  const handling_drives::Figures& starter = cars[0];
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE("car " + std::to_string(i));
    const handling_drives::Figures& f = cars[i];
    if (i > 0) {
      // Quicker or handling better than the car priced below it...
      const handling_drives::Figures& cheaper = cars[i - 1];
      const bool faster = f.toFifty < cheaper.toFifty || f.topSpeed > cheaper.topSpeed;
      const bool handles = f.stopFromFifty < cheaper.stopFromFifty || f.reachAtThirty < cheaper.reachAtThirty;
      EXPECT_TRUE(faster || handles);
      // ...and no worse than the starter at anything.
      EXPECT_LT(f.toFifty, starter.toFifty);
      EXPECT_GT(f.topSpeed, starter.topSpeed);
      EXPECT_LT(f.stopFromFifty, starter.stopFromFifty);
      EXPECT_LT(f.reachAtThirty, starter.reachAtThirty);
    }
    EXPECT_GT(f.topSpeed, 90.f);
    EXPECT_LT(f.toFifty, 4.5f);
    // Off the gas the engine holds it back: more than 3 km/h in a second from 25 km/h.
    EXPECT_GT(f.coastLoss, 3.f);
    // Full lock turns it into a cross street: a right turn's corner (6.25 m) at 30 km/h, a left
    // turn across a junction from its stop line at 50 km/h.
    EXPECT_LT(f.reachAtThirty, 7.5f);
    EXPECT_LT(f.reachAtFifty, 18.f);
    // The handbrake turns it clearly further than the steering alone.
    EXPECT_GT(f.yawHandbrake, 1.5f * f.yawFullLock);
    EXPECT_GT(f.yawFullLock, 30.f);
  }
}

}  // namespace
