// The test rig: the hover's lift and where it settles, the steering re-centring, the help
// overlay with the cursor lock, and the projectile's five seconds.
#include "controls/testrig/car_physics.h"
#include "controls/testrig/cgui.h"
#include "platform/input/input.h"
#include "platform/vehicle/vehicle.h"
#include "support/headless_engine.h"

namespace {

class RigTest : public EngineTest {
 protected:
  RigTest() {
    Input::Install();
    Physics::gravity = {0.f, -9.81f, 0.f};
    GameObject* ground = GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {200, 1, 200};
  }
  // A plain box body of `mass` kg with the rig's two components, `height` m above the ground.
  CarPhysics* Hover(float mass, float height) {
    GameObject* car = GameObject::Create("Car");
    car->transform()->SetPosition({0, height, 0});
    GameObject* body = GameObject::Create("Body", car->transform());
    body->transform()->SetLocalPosition({0, 0.6f, 0});
    body->AddComponent<BoxCollider>()->size = {1.8f, 1.f, 4.f};
    car->AddComponent<Rigidbody>()->mass = mass;
    car->AddComponent<CarUserControlCustom>();
    auto* physics = car->AddComponent<CarPhysics>();
    physics->levitationHeight = 2.f;
    return physics;
  }
};

TEST_F(RigTest, LiftIsTwiceTheWeightAtTheGroundAndFadesToNothingAtTheHoverHeight) {
  CarPhysics* car = Hover(1200, 3);
  const float weight = 1200 * 9.81f;
  EXPECT_NEAR(car->localArchimedesForce.y, 2 * weight, 1) << "the default density, half the reference";
  EXPECT_NEAR(car->LiftAt(0).y, 2 * weight, 1);
  EXPECT_EQ(car->LiftAt(2.f), Vector3::zero);
  EXPECT_EQ(car->LiftAt(2.5f), Vector3::zero);
  EXPECT_NEAR(car->LiftAt(1.5f).y, weight, 1) << "a quarter of the way down: sqrt(0.25) x 2 weights";
  EXPECT_FALSE(car->engineOn);
}

TEST_F(RigTest, HoverSettlesWhereTheLiftCarriesTheWeightAndDropsWhenTheEngineStops) {
  CarPhysics* car = Hover(1200, 1.f);
  Step();
  car->StartEngine();
  Step(300, 0.02f);  // one frame per physics step: each frame's force acts once
  // Lift sqrt(a) x 2W = W at a = 1/4: three quarters of the hover height.
  EXPECT_NEAR(car->transform()->position().y, 1.5f, 0.1f);
  EXPECT_LT(car->GetComponent<Rigidbody>()->velocity().magnitude(), 0.1f);
  car->OffEngine();
  Step(120);
  EXPECT_LT(car->transform()->position().y, 0.1f);
  // Landed mode: no hover either, and the steering control follows the engine through `visual`.
  car->visual = GameObject::Create("Visual");
  car->controlStandart = car->control;
  car->floatingCar = false;
  car->StartEngine();
  Step(60);
  EXPECT_LT(car->transform()->position().y, 0.1f);
  EXPECT_TRUE(car->control->engineOn);
  EXPECT_EQ(car->visual->transform()->position(), car->transform()->position());
}

TEST_F(RigTest, SteeringReCentresAtItsReleaseRateAndStopsAtZero) {
  CarPhysics* car = Hover(1200, 0.f);
  CarUserControlCustom* control = car->control;
  Step();
  // Standing still the target is 0: rate 1 / 0.3 s, raised by (steering - 0) x 4 + 1.
  struct Case {
    bool engine;
    float from, after;
  };
  for (const Case c : {Case{true, 0.5f, 0.5f - (1 / 0.3f) * 3 * 0.02f}, Case{true, -0.5f, -0.5f + (1 / 0.3f) * 3 * 0.02f},
                       Case{true, 0.01f, 0.f}, Case{false, 0.5f, 0.5f}}) {
    control->engineOn = c.engine;
    control->steering = c.from;
    Step(1, 0.02f);
    EXPECT_NEAR(control->steering, c.after, 1e-4f) << c.from << " engine " << c.engine;
  }
  control->engineOn = true;
  control->steering = 1.f;
  Step(60, 0.02f);
  EXPECT_EQ(control->steering, 0.f);
  // The middle mouse button holds the handbrake.
  Input::InjectMouseButton(2, true, {10, 10});
  Step(2, 0.02f);
  EXPECT_EQ(control->handbrake, 1.f);
  Input::InjectMouseButton(2, false, {10, 10});
  Step(2, 0.02f);
  EXPECT_EQ(control->handbrake, 0.f);
}

TEST_F(RigTest, HelpShowsItsTenLinesOrTheF1HintAndTheMouseLocksTheCursor) {
  auto* help = GameObject::Create("Help")->AddComponent<CGUI>();
  Step();
  EXPECT_EQ(help->drawn(), std::vector<std::string>{"F1 - show/hide help"});
  help->showHelp = true;
  Step();
  ASSERT_EQ(help->drawn().size(), 10u);
  EXPECT_EQ(help->drawn().front(), "WASD - move");
  EXPECT_EQ(help->drawn()[8], "Middle mouse - handbrake");
  EXPECT_EQ(help->drawn().back(), "Space - jump");
  Input::InjectMouseButton(0, true, {600, 300});
  Step();
  EXPECT_TRUE(Cursor::locked());
  EXPECT_FALSE(Cursor::visible());
  Input::InjectMouseButton(0, false, {600, 300});
  Input::InjectKey(KeyCode::Escape, true);
  Step();
  EXPECT_FALSE(Cursor::locked());
  EXPECT_TRUE(Cursor::visible());
}

TEST_F(RigTest, ProjectileLivesFiveSecondsOfGameTimeAndWaitsWhilePaused) {
  GameObject* ball = GameObject::Create("Ball");
  ball->AddComponent<Projectile>();
  Ref<GameObject> ref = ball;
  Step(1, 0.1f);
  Time::timeScale = 0.f;
  Step(200, 0.1f);
  EXPECT_TRUE(ref);
  Time::timeScale = 1.f;
  Step(48, 0.1f);
  EXPECT_TRUE(ref) << "4.9 s in";
  Step(3, 0.1f);
  EXPECT_FALSE(ref);
}

}  // namespace
