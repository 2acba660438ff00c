// The animator-driven movement: turning on the ground plane, walking by root motion, keeping the
// model on the body, and forwarding the end-of-get-in and end-of-get-out events.
#include <memory>

#include "platform/character/character.h"
#include "support/headless_engine.h"

namespace {

// A character with a wanted direction; it drives the movement once per frame as a game would.
struct Walker : AnimatedCharacter {
  Vector3 wanted;
  bool physics = true;
  int getInEnds = 0, getOutEnds = 0;
  // Null until the end of the fixture's constructor, since the walker is added before the movement
  // exists; Update checks for that.
  AnimatorMovement* movement = nullptr;
  Vector3 WantedDirection() const override { return wanted; }
  bool FollowsPhysics() const override { return physics; }
  void OnGetInFinished() override { ++getInEnds; }
  void OnGetOutFinished() override { ++getOutEnds; }
  void Update() override {
    if (movement) movement->SetPositionAndRotation();
  }
};

class AnimatorMovementTest : public EngineTest {
 protected:
  AnimatorMovementTest() {
    Physics::gravity = {0, -9.81f, 0};
    auto* ground = GameObject::Create("Ground")->AddComponent<BoxCollider>();
    ground->size = {100, 1, 100};
    // The box is 1 m thick, so a centre at -0.5 puts its top face at y = 0.
    ground->transform()->SetPosition({0, -0.5f, 0});

    root = GameObject::Create("Root");
    body = root->AddComponent<Rigidbody>();
    body->mass = 70;
    // The model's pose is compared with the root's for equality, so no smoothing between physics
    // steps may come in.
    body->interpolation = RigidbodyInterpolation::None;
    auto* capsule = root->AddComponent<CapsuleCollider>();
    capsule->radius = 0.25f;
    capsule->height = 1.7f;
    // Half of the 1.7 m height: the capsule's lower end lies at the root's origin, so a standing
    // character has y = 0.
    capsule->center = {0, 0.85f, 0};
    walker = root->AddComponent<Walker>();

    // The model is not a child of the root, so only the movement can keep the two together.
    model = GameObject::Create("Model");
    animator = model->AddComponent<Animator>();
    movement = model->AddComponent<AnimatorMovement>();
    movement->SetCharacter(walker, body, root->transform());
    walker->movement = movement;
  }

  void Play(std::shared_ptr<AnimationClip> clip) {
    auto c = std::make_shared<AnimatorController>();
    c->AddState(clip->name(), clip);
    animator->SetController(c);
  }
  static std::shared_ptr<AnimationClip> Walk() {
    auto walk = std::make_shared<AnimationClip>("Walk", 1.f, true);
    // One cycle carries the model 1.3 m along its own +Z in 1 s.
    walk->RootMotion({{0.f, {}}, {1.f, {0, 0, 1.3f}}});
    return walk;
  }

  GameObject* root;
  Rigidbody* body;
  Walker* walker;
  GameObject* model;
  Animator* animator;
  AnimatorMovement* movement;
};

TEST_F(AnimatorMovementTest, TurnsOnTheGroundPlaneAndWalksByRootMotionWithTheModelOnTheBody) {
  Play(Walk());
  // Flattened to the ground this is {2, 0, 0}, so the character has to end up facing +X.
  walker->wanted = {2, 6, 0};  // mostly up: only its ground part counts
  Step(60);
  const Transform* r = root->transform();
  EXPECT_GT(Vector3::Dot(r->forward(), Vector3::right), 0.999f);
  EXPECT_GT(Vector3::Dot(r->up(), Vector3::up), 0.999f);
  EXPECT_GT(r->position().x, 0.9f) << "walked most of a second at 1.3 m/s after turning";
  // Just above the 1.3 m of a full second's walk, so motion applied twice would fail here.
  EXPECT_LT(r->position().x, 1.35f);
  EXPECT_NEAR(r->position().y, 0.f, 0.05f) << "still standing on the ground";
  EXPECT_TRUE(model->transform()->position() == r->position());
  EXPECT_TRUE(model->transform()->rotation() == r->rotation());
}

TEST_F(AnimatorMovementTest, TippedBodyIsSetUprightFacingWhereItFaced) {
  Play(std::make_shared<AnimationClip>("Stand", 1.f, true));
  Step(5);
  // A yaw of 40 degrees with a roll of 35: the roll has to go and the yaw has to stay. No
  // direction is wanted here, so nothing else sets the heading.
  root->transform()->SetRotation(Quaternion::Euler(0, 40, 35));
  // The spin would go on tipping the body if only its rotation were put right.
  body->SetAngularVelocity({3, 0, 2});
  Step(20);
  const Transform* r = root->transform();
  EXPECT_GT(Vector3::Dot(r->up(), Vector3::up), 0.999f);
  Vector3 f = r->forward();
  // The yaw is measured from +Z towards +X: a forward of about (0.643, 0, 0.766) gives 40 degrees.
  EXPECT_NEAR(Mathf::Atan2(f.x, f.z) * Mathf::Rad2Deg, 40.f, 1.f);
}

TEST_F(AnimatorMovementTest, ForwardsTheEndOfGetInAndGetOutOnce) {
  auto clip = std::make_shared<AnimationClip>("Both", 0.5f, false);
  clip->AddEvent(0.2f, std::string(AnimatorMovement::kGetInEndEvent));
  // This event lies exactly on the clip's end, where a check for times before the end would miss
  // it.
  clip->AddEvent(0.5f, std::string(AnimatorMovement::kGetOutEndEvent));
  Play(clip);
  // A full second is twice the clip's length, so an event repeated while the last pose is held
  // would be counted.
  Step(60);
  EXPECT_EQ(walker->getInEnds, 1);
  EXPECT_EQ(walker->getOutEnds, 1);
}

TEST_F(AnimatorMovementTest, RidingModelIsCarriedByRootMotionAndTheBodyStays) {
  Play(Walk());
  walker->physics = false;
  model->transform()->SetPosition({0, 0, 5});
  Step(30);
  // 30 frames are half a cycle, which adds 0.65 m to the starting 5.
  EXPECT_NEAR(model->transform()->position().z, 5.65f, 0.01f);
  EXPECT_NEAR(root->transform()->position().z, 0.f, 0.01f);
}

}  // namespace
