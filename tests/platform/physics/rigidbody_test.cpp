/*
 * Physics tests that build small scenes of boxes, spheres and capsules, advance them by frames or
 * seconds, and compare poses and velocities with values worked out by hand. Step counts rendered
 * frames, thirty to half a second, while physics advances in fixed 0.02 s steps, so a frame may
 * run no physics step. Tests that need the exact number of steps therefore read
 * Time::fixedStepCount. Values set on a Rigidbody or Transform are checked only after further
 * frames have run.
 */
#include "physics_fixture.h"

namespace {

TEST_F(PhysicsTest, BodyFallsUnderGravityAndRestsOnTheGround) {
  Ground();
  auto* box = Box("Box", {0, 10, 0}, {1, 1, 1}, 2.f);
  auto* rb = box->GetComponent<Rigidbody>();
  Step(30);  // 0.5 s: 25 steps of free fall
  const float t = 25 * 0.02f;
  // Semi-implicit Euler lands a little below the exact parabola: within one step's worth.
  EXPECT_NEAR(rb->position().y, 10.f - 0.5f * 9.81f * t * t, 9.81f * t * 0.02f + 1e-3f);
  // After 25 steps the discrete fall is 9.81 * 0.0004 * 325 = 1.275 m against 1.226 m for the
  // parabola, a gap of 0.049 m within the 0.099 m allowed. Velocity has no such error, hence its
  // tighter bound.
  EXPECT_NEAR(rb->velocity().y, -9.81f * t, 1e-3f);

  // The fall of 9.5 m takes about 1.4 s, which leaves the rest of the run for settling.
  Run(4.f);
  EXPECT_NEAR(rb->position().y, 0.5f, 0.02f) << "a unit box rests with its centre half a metre up";
  EXPECT_LT(rb->velocity().magnitude(), 0.01f);
  EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
  EXPECT_TRUE(box->transform()->up() == Vector3::up || Vector3::Angle(box->transform()->up(), Vector3::up) < 1.f);
}

TEST_F(PhysicsTest, EveryShapeRestsAtItsOwnHeightScaleIncluded) {
  Ground();
  using Kind = Collider::Shape::Kind;
  // restY is the scaled half height: a unit box at scale 3 rests at 1.5. Direction 1 stands the
  // capsule along y, and 2 lays it along z so that it rests on its radius.
  struct Case {
    const char* what;
    Kind kind;
    Vector3 size;   // box
    int direction;  // capsule
    float scale;
    float restY;  // of the object's origin
  } cases[] = {
      {"box 1 x 2 x 1", Kind::Box, {1, 2, 1}, 1, 1, 1.f}, {"box scaled 3", Kind::Box, {1, 1, 1}, 1, 3, 1.5f},
      {"sphere r 0.5", Kind::Sphere, {}, 1, 1, 0.5f},     {"sphere scaled 2", Kind::Sphere, {}, 1, 2, 1.f},
      {"capsule standing", Kind::Capsule, {}, 1, 1, 1.f}, {"capsule along z", Kind::Capsule, {}, 2, 1, 0.5f},
  };
  float x = 0;
  std::vector<std::pair<const Case*, Rigidbody*>> bodies;
  for (const Case& c : cases) {
    auto* go = GameObject::Create(c.what);
    // x grows before use, so the bodies stand 6 m apart from x = 6 on and cannot touch each other
    // or the offset box at -6.
    go->transform()->SetPosition({x += 6, 3, 0});
    go->transform()->SetLocalScale(Vector3::one * c.scale);
    if (c.kind == Kind::Box) go->AddComponent<BoxCollider>()->size = c.size;
    if (c.kind == Kind::Sphere) go->AddComponent<SphereCollider>();
    if (c.kind == Kind::Capsule) go->AddComponent<CapsuleCollider>()->direction = c.direction;
    auto* rb = go->AddComponent<Rigidbody>();
    rb->angularDrag = 5.f;  // a lying capsule would roll on for ever
    bodies.push_back({&c, rb});
  }
  // A centre offset lifts the shape off the object's origin.
  auto* offset = Box("Offset", {-6, 3, 0}, {1, 1, 1}, 1.f);
  // The shape's bottom is now 0.5 - 0.5 = 0 from the origin, so the origin itself comes to rest at
  // ground level.
  offset->GetComponent<BoxCollider>()->center = {0, 0.5f, 0};
  Run(3.f);
  for (auto [c, rb] : bodies) EXPECT_NEAR(rb->position().y, c->restY, 0.02f) << c->what;
  EXPECT_NEAR(offset->GetComponent<Rigidbody>()->position().y, 0.f, 0.02f);
}

TEST_F(PhysicsTest, DragDecaysVelocityAndGravityCanBeTurnedOffPerBody) {
  auto* rb = Box("Box", {0, 10, 0}, {1, 1, 1}, 1.f)->GetComponent<Rigidbody>();
  rb->useGravity = false;
  rb->drag = 1.f;
  rb->SetVelocity({4, 0, 0});
  Step(1);
  const int before = Time::fixedStepCount;
  Run(1.f);
  const float t = 0.02f * (Time::fixedStepCount - before);
  // Over 50 steps this expects 4 * e^-1 = 1.472. Scaling by 0.98 each step would give 1.457,
  // outside the tolerance, so drag has to follow the exponential closely.
  EXPECT_NEAR(rb->velocity().x, 4.f * std::exp(-t), 0.01f);
  EXPECT_NEAR(rb->position().y, 10.f, 1e-4f);
  rb->useGravity = true;
  Run(0.5f);
  EXPECT_LT(rb->velocity().y, -2.f);
}

TEST_F(PhysicsTest, ForceModesChangeVelocityAsTheirUnitsSay) {
  Physics::gravity = Vector3::zero;
  struct Case {
    ForceMode mode;
    float expected;  // change of velocity after one step, for 10 units on 2 kg
  } cases[] = {
      {ForceMode::Force, 10.f / 2.f * 0.02f},
      {ForceMode::Acceleration, 10.f * 0.02f},
      {ForceMode::Impulse, 10.f / 2.f},
      {ForceMode::VelocityChange, 10.f},
  };
  for (const Case& c : cases) {
    auto* rb = Box("Box", {0, 0, 0}, {1, 1, 1}, 2.f)->GetComponent<Rigidbody>();
    // The z velocity is a control: a push along x must leave it alone.
    rb->SetVelocity({0, 0, 1});
    Step(1);  // settled into the world
    rb->AddForce({10, 0, 0}, c.mode);
    Step(2);  // a force lasts one step; the others act at once
    EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f) << static_cast<int>(c.mode);
    EXPECT_NEAR(rb->velocity().z, 1.f, 1e-4f);
    Object::Destroy(rb->gameObject());
    // The next case puts its box at the same spot, and an old box still there would collide with
    // it.
    Step(1);
  }
}

TEST_F(PhysicsTest, TorqueAndOffCentreForcesSpinTheBody) {
  Physics::gravity = Vector3::zero;
  auto* a = Box("A", {0, 0, 0}, {1, 1, 1}, 1.f)->GetComponent<Rigidbody>();
  // As a uniform solid this box has 32 times the inertia of the first (5.33 against 0.167), so a
  // torque not scaled by inertia would show.
  auto* b = Box("B", {5, 0, 0}, {2, 2, 2}, 8.f)->GetComponent<Rigidbody>();
  Step(1);
  // An angular acceleration is the same for any inertia.
  a->AddTorque({0, 3, 0}, ForceMode::Acceleration);
  b->AddTorque({0, 3, 0}, ForceMode::Acceleration);
  Step(2);
  EXPECT_NEAR(a->angularVelocity().y, 0.06f, 5e-4f);  // less a trace of angular drag
  EXPECT_NEAR(b->angularVelocity().y, 0.06f, 5e-4f);

  // A push through a moved centre of mass does not spin the body.
  a->centerOfMass = {0.4f, 0, 0};
  Step(2);
  EXPECT_TRUE(Vector3::Distance(a->worldCenterOfMass(), a->transform()->TransformPoint({0.4f, 0, 0})) < 1e-3f);
  // Clears the spin left by the earlier torque, so that any spin measured below comes from the
  // push.
  a->SetAngularVelocity(Vector3::zero);
  a->AddForceAtPosition({0, 0, 1}, a->worldCenterOfMass(), ForceMode::Impulse);
  Step(2);
  EXPECT_NEAR(a->angularVelocity().magnitude(), 0.f, 1e-4f);
  a->centerOfMass = Vector3::zero;
  a->SetVelocity(Vector3::zero);
  Step(1);

  // A push at the front-right edge spins it about up and moves it forward.
  a->SetAngularVelocity(Vector3::zero);
  // The arm (0.5, 0, 0) crossed with the impulse (0, 0, 1) gives -0.5 about y, hence the negative
  // spin expected below.
  a->AddForceAtPosition({0, 0, 1}, a->position() + Vector3{0.5f, 0, 0}, ForceMode::Impulse);
  Step(2);
  EXPECT_NEAR(a->velocity().z, 1.f, 1e-3f);
  EXPECT_LT(a->angularVelocity().y, -0.1f) << "pushing the right side forward turns it left";
}

TEST_F(PhysicsTest, TransformShowsThePoseInterpolatedBetweenTheLastTwoSteps) {
  Physics::gravity = Vector3::zero;
  auto* go = Box("Box", {0, 0, 0}, {1, 1, 1}, 1.f);
  auto* rb = go->GetComponent<Rigidbody>();
  rb->SetVelocity({3, 0, 0});
  for (int frame = 1; frame <= 12; ++frame) {
    Step(1);
    // Steps lie at 0.02 s apart; the Transform trails the newest step by exactly one step.
    const float steps = static_cast<float>(Time::fixedStepCount);
    EXPECT_NEAR(rb->position().x, 3.f * 0.02f * steps, 1e-4f);
    // Example: frame 2 ends at 0.0333 s with one step done, so the body is at 0.06 while the
    // Transform shows 3 * 0.0133 = 0.04. Before the first step both stay at 0.
    const float expected = steps == 0 ? 0.f : 3.f * std::max(0.f, Time::time - 0.02f);
    EXPECT_NEAR(go->transform()->position().x, expected, 1e-4f) << "frame " << frame;
  }
  rb->interpolation = RigidbodyInterpolation::None;
  Step(1);
  EXPECT_NEAR(go->transform()->position().x, rb->position().x, 1e-5f);
}

TEST_F(PhysicsTest, SettingTheTransformTeleportsTheBody) {
  Physics::gravity = Vector3::zero;
  auto* go = Box("Box", {0, 0, 0}, {1, 1, 1}, 1.f);
  auto* rb = go->GetComponent<Rigidbody>();
  rb->SetVelocity({1, 0, 0});
  Step(3);
  go->transform()->SetPosition({20, 5, 0});
  const int before = Time::fixedStepCount;
  Step(2);
  // Counting the steps since the jump allows for the distance the kept velocity adds to the new
  // position.
  EXPECT_NEAR(rb->position().x, 20.f + 0.02f * (Time::fixedStepCount - before), 1e-4f);
  EXPECT_NEAR(rb->position().y, 5.f, 1e-4f);
  EXPECT_NEAR(rb->velocity().x, 1.f, 1e-4f) << "a teleport keeps the velocity";
  EXPECT_GT(go->transform()->position().x, 19.99f) << "no interpolation back across the jump";
}

TEST_F(PhysicsTest, KinematicBodyFollowsMovePositionAndPushesDynamicOnes) {
  Ground();
  auto* pusher = Box("Pusher", {0, 1, 0}, {1, 2, 1}, 1.f)->GetComponent<Rigidbody>();
  pusher->isKinematic = true;
  auto* box = Box("Box", {1.5f, 0.5f, 0}, {1, 1, 1}, 1.f)->GetComponent<Rigidbody>();
  Run(0.5f);
  for (int i = 0; i < 60; ++i) {
    // The target is relative to the body's current position, so a frame without a physics step
    // repeats the same target instead of adding another 0.05 m.
    pusher->MovePosition(pusher->position() + Vector3{0.05f, 0, 0});  // 2.5 m/s
    Step(1);
  }
  EXPECT_NEAR(pusher->position().y, 1.f, 1e-4f) << "no gravity on a kinematic body";
  EXPECT_GT(pusher->position().x, 2.f);
  // Two half widths put touching centres 1 m apart; 0.9 leaves room for slight overlap.
  EXPECT_GT(box->position().x, pusher->position().x + 0.9f) << "the box was pushed ahead";
}

}  // namespace
