// The animator: parameters and triggers, transitions, clip sampling, end-of-clip events, damping,
// cross-fades and root motion, on a small joint hierarchy.
#include <memory>
#include <string>

#include "platform/character/character.h"
#include "support/headless_engine.h"

namespace {

using Condition = AnimatorController::Condition;

// Counts the clip events it is sent, by name.
struct EventCounter : Component {
  int getInEnds = 0, loops = 0;
  // The names registered here must match those the tests give to AddEvent, as events find their
  // action by name.
  void Awake() override {
    RegisterAction("End", [this] { ++getInEnds; });
    RegisterAction("Loop", [this] { ++loops; });
  }
};

class AnimatorTest : public EngineTest {
 protected:
  // A model with one joint, "Arm", and an animator.
  AnimatorTest() {
    model = GameObject::Create("Model");
    arm = GameObject::Create("Arm", model->transform())->transform();
    arm->SetLocalPosition({0, 1, 0});
    animator = model->AddComponent<Animator>();
  }

  // Turns the arm about X from 0 to the given angle over the whole clip. Tests pass an angle of 0
  // where only the state matters, not the pose.
  static std::shared_ptr<AnimationClip> Swing(std::string name, float length, bool loop, float angle) {
    auto c = std::make_shared<AnimationClip>(std::move(name), length, loop);
    c->Rotate("Arm", {{0.f, {}}, {length, {angle, 0, 0}}});
    return c;
  }

  // Euler angles are taken as 0 to 360, so the upper half is mapped to negative angles: 350
  // becomes -10.
  float ArmAngle() const { return arm->localEulerAngles().x > 180 ? arm->localEulerAngles().x - 360 : arm->localEulerAngles().x; }

  GameObject* model;
  Transform* arm;
  Animator* animator;
};

TEST_F(AnimatorTest, ClipKeysEaseInAndOutAndHoldBeyondTheEnds) {
  AnimationClip once("Once", 2.f, false);
  // The first key is at 0.5 s and the last at 1.5 s, which leaves time on both sides to check that
  // the end values hold.
  once.Rotate("Arm", {{0.5f, {10, 0, 0}}, {1.5f, {30, 0, 0}}});
  const auto& track = once.tracks()[0];
  struct Case { float time, expected; };
  // At 0.75 s a quarter of the way between the keys has passed. Easing by t * t * (3 - 2t) turns
  // 0.25 into 0.15625, so the angle is 10 + 20 * 0.15625 = 13.125, where a straight line would
  // give 15.
  for (Case c : {Case{0.f, 10}, {0.5f, 10}, {0.75f, 10 + 20 * 0.15625f}, {1.f, 20}, {1.5f, 30}, {5.f, 30}})
    EXPECT_NEAR(once.Sample(track, c.time).x, c.expected, 1e-4f) << "at " << c.time;

  AnimationClip loop("Loop", 1.f, true);
  loop.Rotate("Arm", {{0.f, {0, 0, 0}}, {1.f, {40, 0, 0}}});
  // 2.5 s wraps to 0.5 s, the middle of the cycle, where easing gives exactly half of 40.
  EXPECT_NEAR(loop.Sample(loop.tracks()[0], 2.5f).x, 20.f, 1e-4f) << "a loop wraps into its cycle";
}

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionItFiresAndWaitsUntilOneCan) {
  auto c = std::make_shared<AnimatorController>();
  // A transition lists source, target, conditions, fade time and, optionally, an exit time in clip
  // lengths. The way back has no condition and an exit time of 1, so it waits for the wave to play
  // through.
  c->AddTrigger("Wave")
      .AddState("Idle", Swing("Idle", 1.f, true, 0))
      .AddState("Wave", Swing("Wave", 0.5f, false, 90))
      .AddTransition({"Idle", "Wave", {Condition::Is("Wave")}, 0.f})
      .AddTransition({"Wave", "Idle", {}, 0.f, 1.f});
  animator->SetController(c);

  animator->SetTrigger("Wave");
  Step();
  EXPECT_TRUE(animator->IsInState("Wave"));
  EXPECT_FALSE(animator->GetTrigger("Wave")) << "consumed by the transition";

  // Set while waving: no transition out of Wave needs it, so it waits for the next Idle.
  Step(3);
  // About 4 frames into a wave of 30, so the trigger has to outlive the rest of the clip.
  animator->SetTrigger("Wave");
  Step(3);
  EXPECT_TRUE(animator->GetTrigger("Wave"));
  // The first wave ends during these 30 frames. The second has then run for only a few frames, so
  // the state is still Wave; a much longer wait would run past its end too.
  Step(30);  // the wave ends, Idle starts and fires the waiting trigger at once
  EXPECT_TRUE(animator->IsInState("Wave"));
  EXPECT_FALSE(animator->GetTrigger("Wave"));
}

TEST_F(AnimatorTest, ConditionsOnBoolsAndFloats) {
  struct Case {
    Condition condition;
    bool flag;
    float speed;
    bool fires;
  };
  // Both comparisons are strict: a speed of exactly 0.5 satisfies neither Greater nor Less.
  const Case cases[] = {
      {Condition::Is("Flag"), true, 0, true},          {Condition::Is("Flag"), false, 0, false},
      {Condition::IsNot("Flag"), false, 0, true},      {Condition::IsNot("Flag"), true, 0, false},
      {Condition::Greater("Speed", 0.5f), false, 0.6f, true}, {Condition::Greater("Speed", 0.5f), false, 0.5f, false},
      {Condition::Less("Speed", 0.5f), false, 0.4f, true},    {Condition::Less("Speed", 0.5f), false, 0.5f, false},
  };
  for (const Case& k : cases) {
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("Flag").AddFloat("Speed").AddState("A", Swing("A", 1, true, 0)).AddState("B", Swing("B", 1, true, 0));
    c->AddTransition({"A", "B", {k.condition}, 0.f});
    // Each case gets a new controller, which has to start again in A; otherwise a case that fired
    // would leave B for the next one.
    animator->SetController(c);
    animator->SetBool("Flag", k.flag);
    animator->SetFloat("Speed", k.speed);
    animator->Advance(0.01f);
    EXPECT_EQ(animator->IsInState("B"), k.fires) << k.condition.parameter << " flag " << k.flag << " speed " << k.speed;
  }
}

TEST_F(AnimatorTest, UnknownParametersAreLoggedOnceAndIgnored) {
  auto c = std::make_shared<AnimatorController>();
  c->AddFloat("Speed").AddState("A", Swing("A", 1, true, 0));
  animator->SetController(c);
  LogCapture log;
  for (int i = 0; i < 3; ++i) animator->SetFloat("Sped", 1.f);
  animator->SetBool("Speed", true);  // the right name, the wrong type
  // One error for the three calls with the unknown name and one for the wrong type. Logging each
  // call would give four.
  EXPECT_EQ(log.Count(Log::Level::Error), 2);
  EXPECT_EQ(animator->GetFloat("Speed"), 0.f);
}

TEST_F(AnimatorTest, DampedFloatApproachesWithoutOvershootAndZeroDampSetsAtOnce) {
  auto c = std::make_shared<AnimatorController>();
  c->AddFloat("Vertical").AddState("A", Swing("A", 1, true, 0));
  animator->SetController(c);
  const float dt = 1.f / 60.f;
  // The damping time is 0.1 s, which is six frames of 1/60 s.
  animator->SetFloat("Vertical", 1.f, 0.1f, dt);
  EXPECT_GT(animator->GetFloat("Vertical"), 0.f);
  EXPECT_LT(animator->GetFloat("Vertical"), 0.2f) << "one frame moves it only a little";
  float last = animator->GetFloat("Vertical");
  for (int i = 1; i < 30; ++i) {
    animator->SetFloat("Vertical", 1.f, 0.1f, dt);
    EXPECT_GE(animator->GetFloat("Vertical"), last);
    EXPECT_LE(animator->GetFloat("Vertical"), 1.f);
    last = animator->GetFloat("Vertical");
    // The sixth call in all, counting the one before the loop, so 0.1 s has passed.
    if (i == 5) {
      EXPECT_GT(last, 0.4f) << "about there after its damping time";
    }
  }
  // 30 calls make 0.5 s, five damping times, so almost nothing of the gap may be left.
  EXPECT_GT(last, 0.99f);
  animator->SetFloat("Vertical", 0.f, 0.f, dt);
  EXPECT_EQ(animator->GetFloat("Vertical"), 0.f);
}

TEST_F(AnimatorTest, EndOfClipEventFiresOnceAndLoopEventsOncePerCycle) {
  auto* counter = model->AddComponent<EventCounter>();
  auto once = Swing("Once", 0.5f, false, 90);
  // The event sits on the clip's last instant, which must still count as reached although the clip
  // does not loop.
  once->AddEvent(0.5f, "End");
  auto loop = Swing("Cycle", 0.25f, true, 10);
  loop->AddEvent(0.1f, "Loop");
  auto c = std::make_shared<AnimatorController>();
  c->AddTrigger("Go").AddState("Once", once).AddState("Cycle", loop);
  c->AddTransition({"", "Cycle", {Condition::Is("Go")}, 0.f});
  animator->SetController(c);

  Step(60);  // a second: the clip ends half way and holds its last pose
  EXPECT_EQ(counter->getInEnds, 1);
  EXPECT_NEAR(ArmAngle(), 90.f, 0.01f);
  // The time goes on counting after the clip has ended: 1 s over a length of 0.5 s gives about 2.
  EXPECT_GT(animator->normalizedTime(), 1.9f);

  animator->SetTrigger("Go");
  // An update of zero length takes the transition without using up time, so the whole second that
  // follows is spent in Cycle. Its events then fall at 0.1, 0.35, 0.6 and 0.85 s.
  animator->Advance(0.f);
  animator->Advance(1.f);  // four cycles in one long update still send four events
  EXPECT_EQ(counter->loops, 4);
}

TEST_F(AnimatorTest, ExitTimeWaitsForTheClipAndCrossFadeBlendsThePoses) {
  auto c = std::make_shared<AnimatorController>();
  c->AddState("Raise", Swing("Raise", 0.5f, false, 80))
      .AddState("Hold", [] {
        auto h = std::make_shared<AnimationClip>("Hold", 1.f, true);
        // Keys of 0 degrees give the fade a pose to blend the arm towards.
        h->Rotate("Arm", {{0.f, {0, 0, 0}}, {1.f, {0, 0, 0}}});
        return h;
      }())
      .AddTransition({"Raise", "Hold", {}, 0.2f, 1.f});
  animator->SetController(c);
  animator->Advance(0.49f);
  EXPECT_TRUE(animator->IsInState("Raise"));
  // The total is now 0.51 s, just past the 0.5 s clip, so its exit time has been reached.
  animator->Advance(0.02f);
  EXPECT_TRUE(animator->IsInState("Hold"));
  EXPECT_TRUE(animator->IsInTransition());
  animator->Advance(0.1f);  // half way through the fade from 80 degrees to 0
  // The fade has to count from the update that started it. Adding the 0.01 s by which that update
  // overran the clip would give about 36 degrees, outside the tolerance.
  EXPECT_NEAR(ArmAngle(), 40.f, 1.f);
  animator->Advance(0.1f);
  EXPECT_FALSE(animator->IsInTransition());
  EXPECT_NEAR(ArmAngle(), 0.f, 0.01f);
}

TEST_F(AnimatorTest, RootMotionMovesTheObjectAlongItsOwnForwardScaledBySpeedParameter) {
  auto walk = std::make_shared<AnimationClip>("Walk", 1.f, true);
  walk->RootMotion({{0.f, {}}, {1.f, {0, 0, 1.3f}}});
  auto c = std::make_shared<AnimatorController>();
  // The last argument names the parameter that multiplies the playback speed. It defaults to 1
  // here, so the walk starts at its normal pace.
  c->AddFloat("Vertical", 1.f).AddState("Walk", walk, 1.f, "Vertical");
  animator->SetController(c);
  model->transform()->SetRotation(Quaternion::Euler(0, 90, 0));  // facing +X

  Step(120);
  const Vector3 p = model->transform()->position();
  // Two cycles of 1.3 m. The wrap from the last key to the first must not pull the object back to
  // where the cycle began.
  EXPECT_NEAR(p.x, 2.6f, 0.01f);
  EXPECT_NEAR(p.z, 0.f, 1e-4f);
  animator->SetFloat("Vertical", 0.5f);
  Step(60);
  // At half speed one second covers half a cycle, which adds 0.65 m.
  EXPECT_NEAR(model->transform()->position().x, 2.6f + 0.65f, 0.01f);
}

}  // namespace
