/*
 * Checks that easing curves return known values and that tweens follow simulated frames exactly.
 * Sixty Step frames make one second, so each expected value can be worked out by hand from a frame
 * count. The fixture's ValueTween writes into value and counts completions, and the tests step the
 * engine and read those two back, or build tweens with setters of their own. Frame counts are
 * chosen to stop on or just before an edge, such as the end of a delay or a run, so a tween that
 * is one frame early or late fails.
 */
#include "platform/tween/tween.h"

#include <vector>

#include "support/headless_engine.h"

namespace {

struct EaseCase {
  Ease ease;
  float t;
  float expected;
};

class EasingTest : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EasingTest, CurveValue) {
  const EaseCase& c = GetParam();
  EXPECT_NEAR(Easing::Evaluate(c.ease, c.t), c.expected, 1e-5f);
}

// Worked samples: OutQuint at 0.5 is 1 - 0.5^5 = 0.96875, InOutQuint at 0.25 is 16 * 0.25^5 =
// 0.015625, and InOutSine at 0.25 is (1 - cos(pi/4)) / 2. OutExpo at 1 must be exactly 1 within
// the tolerance; the bare 1 - 2^(-10t) would give about 0.99902 and fail.
INSTANTIATE_TEST_SUITE_P(
    Curves, EasingTest,
    ::testing::Values(EaseCase{Ease::Linear, 0.f, 0.f}, EaseCase{Ease::Linear, 0.5f, 0.5f},
                      EaseCase{Ease::Linear, 1.f, 1.f}, EaseCase{Ease::OutQuint, 0.f, 0.f},
                      EaseCase{Ease::OutQuint, 0.5f, 0.96875f}, EaseCase{Ease::OutQuint, 1.f, 1.f},
                      EaseCase{Ease::InOutQuint, 0.f, 0.f}, EaseCase{Ease::InOutQuint, 0.25f, 0.015625f},
                      EaseCase{Ease::InOutQuint, 0.5f, 0.5f}, EaseCase{Ease::InOutQuint, 0.75f, 0.984375f},
                      EaseCase{Ease::InOutQuint, 1.f, 1.f}, EaseCase{Ease::InOutSine, 0.f, 0.f},
                      EaseCase{Ease::InOutSine, 0.25f, 0.1464466f}, EaseCase{Ease::InOutSine, 0.5f, 0.5f},
                      EaseCase{Ease::InOutSine, 1.f, 1.f}, EaseCase{Ease::InBack, 0.f, 0.f},
                      // 2.70158 t^3 - 1.70158 t^2: dips below zero before it rises
                      EaseCase{Ease::InBack, 0.5f, -0.0876975f}, EaseCase{Ease::InBack, 1.f, 1.f},
                      EaseCase{Ease::OutExpo, 0.f, 0.f}, EaseCase{Ease::OutExpo, 0.5f, 0.96875f},
                      EaseCase{Ease::OutExpo, 1.f, 1.f}));

class TweenTest : public EngineTest {
 protected:
  GameObject* owner = GameObject::Create("owner");
  // Starts outside every range that ValueTween is given here, so a test can tell "never written"
  // from "written with the start value".
  float value = -1.f;
  int completions = 0;

  // Returns the handle so a test can chain a delay, ease or loop before the first Step. The
  // callbacks capture the fixture itself, so value and completions are shared by all tweens made
  // this way in one test.
  TweenHandle ValueTween(float from, float to, float seconds) {
    return Tween::Value(owner, from, to, seconds, [this](float v) { value = v; })
        .SetOnComplete([this] { ++completions; });
  }
};

TEST_F(TweenTest, DelayThenLinearRunThenOneCompletion) {
  ValueTween(0.f, 10.f, 1.f).SetDelay(0.5f);
  Step(29);
  EXPECT_EQ(value, -1.f) << "nothing is written during the delay";
  // Frame 30 is 0.5 s: the delay ends and the start value is written in that same frame. Fifteen
  // frames later a quarter of the run is done, hence 2.5, and 44 more stop one frame short of the
  // end.
  Step();
  EXPECT_NEAR(value, 0.f, 1e-4f);
  Step(15);
  EXPECT_NEAR(value, 2.5f, 1e-4f);
  Step(44);
  EXPECT_EQ(completions, 0);
  Step(1);  // 1.5 s: the end
  EXPECT_FLOAT_EQ(value, 10.f);
  EXPECT_EQ(completions, 1);
  Step(10);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(Tween::IsTweening(owner));
}

// The start is given as a getter instead of a number. Fifteen frames stay inside the delay; of the
// next 45, 15 finish it and 30 run. From 6 to 10, half way is 8; a start read at creation would
// give 5.
TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
  float x = 0.f;
  Tween::Value(owner, [&] { return x; }, 10.f, 1.f, [&](float v) { x = v; }).SetDelay(0.5f);
  Step(15);
  x = 6.f;  // moved by someone else while the tween waits
  Step(45);  // 0.5 s into the run
  EXPECT_NEAR(x, 8.f, 1e-4f);
}

TEST_F(TweenTest, EasedRunAndZeroLengthTween) {
  ValueTween(0.f, 1.f, 1.f).SetEase(Ease::OutQuint);
  Step(30);
  EXPECT_NEAR(value, 0.96875f, 1e-4f);
  float instant = 0.f;
  // A null owner is accepted, and a length of zero reaches the end value in a single frame. The
  // count of 1 below is the eased tween, still half way, so the instant one has already been
  // removed.
  Tween::Value(nullptr, 0.f, 5.f, 0.f, [&](float v) { instant = v; });
  Step();
  EXPECT_EQ(instant, 5.f);
  EXPECT_EQ(Tween::Count(), 1);
}

TEST_F(TweenTest, CompletionMayStartTheNextTween) {
  Vector3 scale;
  Tween::Value(owner, Vector3::one, Vector3{1.1f, 1.1f, 1.f}, 1.f, [&](Vector3 s) { scale = s; })
      .SetOnComplete([&] { Tween::Value(owner, scale, Vector3::one, 1.f, [&](Vector3 s) { scale = s; }); });
  Step(60);
  EXPECT_TRUE(scale == (Vector3{1.1f, 1.1f, 1.f}));
  EXPECT_TRUE(Tween::IsTweening(owner));
  // The second tween lasts 60 frames; the extra one allows for its clock starting in the frame
  // after the callback.
  Step(61);
  EXPECT_TRUE(scale == Vector3::one);
  EXPECT_FALSE(Tween::IsTweening(owner));
}

// Cancelling by game object also stops tweens keyed to one of its components, but leaves other
// objects alone. Values stay where they were instead of jumping to the end: after 6 frames (0.1 s)
// alpha has gone from 1 to 0.9, and it is still 0.9 two seconds later.
TEST_F(TweenTest, CancelByObjectSkipsCompletionAndCoversComponents) {
  struct Widget : Component {};
  auto* widget = owner->AddComponent<Widget>();
  GameObject* other = GameObject::Create("other");
  Color tint;
  ValueTween(0.f, 1.f, 1.f);
  Tween::Value(widget, Color::white, Color::clear, 1.f, [&](Color c) { tint = c; });
  Tween::Value(other, 0.f, 1.f, 1.f, [](float) {});
  Step(6);
  EXPECT_TRUE(Tween::IsTweening(widget));
  Tween::Cancel(owner);
  EXPECT_FALSE(Tween::IsTweening(owner));
  EXPECT_FALSE(Tween::IsTweening(widget));
  EXPECT_TRUE(Tween::IsTweening(other));
  const float frozen = value;
  Step(120);
  EXPECT_EQ(value, frozen);
  EXPECT_EQ(completions, 0);
  EXPECT_NEAR(tint.a, 0.9f, 1e-4f);
}

TEST_F(TweenTest, OwnerDeathDropsTheTweenSilently) {
  ValueTween(0.f, 1.f, 1.f);
  Step(6);
  Object::Destroy(owner);
  Step();
  // Sampled one frame after Destroy, so a last write during that frame is tolerated; after it
  // nothing may change.
  const float last = value;
  Step(120);
  EXPECT_EQ(value, last);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(Tween::Count(), 0);
}

TEST_F(TweenTest, LoopClampRestartsForEver) {
  ValueTween(0.f, 1.f, 1.f).SetLoopClamp();
  Step(75);
  EXPECT_NEAR(value, 0.25f, 1e-4f);
  // Ten whole laps of 60 frames must land on the same phase, so time lost or gained at each
  // restart would add up and show here.
  Step(600);
  EXPECT_NEAR(value, 0.25f, 1e-4f);
  EXPECT_EQ(completions, 0);
}

// The count is in round trips, not legs: 3 trips are 6 legs of 0.5 s, or 180 frames. The loop uses
// 60, then 119 stop one frame short.
TEST_F(TweenTest, PingPongRunsThereAndBackNTimesThenEndsAtTheStart) {
  ValueTween(0.f, 1.f, 0.5f).SetLoopPingPong(3);
  std::vector<float> samples;
  for (int i = 0; i < 4; ++i) {
    Step(15);
    samples.push_back(value);
  }
  EXPECT_NEAR(samples[0], 0.5f, 1e-4f);  // 0.25 s: half way there
  EXPECT_NEAR(samples[1], 1.f, 1e-4f);   // 0.5 s: at the far end
  EXPECT_NEAR(samples[2], 0.5f, 1e-4f);  // 0.75 s: half way back
  EXPECT_NEAR(samples[3], 0.f, 1e-4f);   // 1 s: back, one of three round trips
  Step(119);
  EXPECT_EQ(completions, 0);
  Step();  // 3 s: six legs of 0.5 s
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(value, 0.f);
}

TEST_F(TweenTest, EndlessPingPongKeepsBouncing) {
  ValueTween(0.f, 2.f, 1.5f).SetLoopPingPong();
  // After an even number of legs the value is back at 0 and heading out, so half a leg gives 1 of
  // 2.
  Step(60 * 30 + 45);  // 20 legs, then half a leg outwards
  EXPECT_NEAR(value, 1.f, 1e-3f);
  EXPECT_TRUE(Tween::IsTweening(owner));
}

TEST_F(TweenTest, TimeScaleZeroFreezesAllButUnscaledTweens) {
  float menu = 0.f;
  ValueTween(0.f, 1.f, 1.f);
  Tween::Value(owner, 0.f, 1.f, 1.f, [&](float v) { menu = v; }).SetUseUnscaledTime().SetDelay(0.25f);
  // These 15 frames bring value to 0.25 and use up the delay of menu. With time stopped, 30 more
  // frames leave value alone while menu runs for 0.5 s.
  Step(15);
  Time::timeScale = 0.f;
  Step(30);
  EXPECT_NEAR(value, 0.25f, 1e-4f);
  EXPECT_NEAR(menu, 0.5f, 1e-4f);
}

// Runs tweens on position, scale and rotation side by side, each touching only its own part of a
// transform. The parent sits at y 10 and turns throughout, so the child's result of 2.5 shows that
// MoveLocalY works in local space.
TEST_F(TweenTest, SceneObjectMovesScalesAndTurns) {
  Transform* t = owner->transform();
  GameObject* parent = GameObject::Create("parent");
  parent->transform()->SetPosition({0, 10, 0});
  GameObject* child = GameObject::Create("child", parent->transform());
  child->transform()->SetLocalScale({2, 1, 3});
  GameObject* target = GameObject::Create("target");
  target->transform()->SetPosition({4, 0, 0});

  Tween::Move(t, target->transform(), 1.f);
  Tween::MoveLocalY(child->transform(), 2.5f, 1.f);
  Tween::ScaleY(child->transform(), 0.f, 0.5f);
  Tween::RotateAroundLocal(parent->transform(), Vector3::forward, 360.f, 2.f).SetLoopClamp();
  Step(30);
  EXPECT_TRUE(t->position() == (Vector3{2, 0, 0}));
  target->transform()->SetPosition({8, 0, 0});  // the move follows its target
  Step(30);
  EXPECT_TRUE(t->position() == (Vector3{8, 0, 0}));
  EXPECT_NEAR(child->transform()->localPosition().y, 2.5f, 1e-4f);
  EXPECT_TRUE(child->transform()->localScale() == (Vector3{2, 0, 3}));
  // 360 degrees in 2 s is 180 after one second. At 2.5 s the total of 450 wraps to 90.
  EXPECT_TRUE(parent->transform()->localRotation() == Quaternion::Euler(0, 0, 180));
  Step(90);  // 2.5 s: a quarter into the second turn
  EXPECT_TRUE(parent->transform()->localRotation() == Quaternion::Euler(0, 0, 90));

  // The earlier move of t ended at one second, so nothing competes with this one, which takes a
  // fixed point and starts from (8, 0, 0).
  Tween::Move(t, Vector3{0, 0, 0}, 1.f);
  Tween::RotateAround(t, Vector3::up, 90.f, 1.f);
  Tween::Scale(t, Vector3{3, 3, 3}, 1.f);
  Step(60);
  EXPECT_TRUE(t->position() == Vector3::zero);
  EXPECT_TRUE(t->rotation() == Quaternion::Euler(0, 90, 0));
  EXPECT_TRUE(t->localScale() == (Vector3{3, 3, 3}));
}

}  // namespace
