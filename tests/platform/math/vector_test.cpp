/*
 * Checks the arithmetic of Vector2, Vector3 and Vector4 against values worked out by hand. Case
 * tables run through a loop with SCOPED_TRACE, so a failure names its row. Computed results are
 * compared within a tolerance, while exact comparison is kept for plain component access and for
 * steps that must land on their target. The MoveTowards and SmoothDamp tests feed each result into
 * the next call, because what they check shows only over several steps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/math/math.h"
#include "platform/math/math_expect.h"

namespace {

TEST(Vector3Test, CrossFollowsTheLeftHandedAxes) {
  // With +X right, +Y up, +Z forward the same component formula reads left-handed.
  EXPECT_TRUE(Near(Vector3::Cross(Vector3::right, Vector3::up), Vector3::forward));
  // Pairs taken in the cyclic order right, up, forward give the remaining axis; swapping the
  // operands, as in the last check, flips the sign.
  EXPECT_TRUE(Near(Vector3::Cross(Vector3::up, Vector3::forward), Vector3::right));
  EXPECT_TRUE(Near(Vector3::Cross(Vector3::forward, Vector3::right), Vector3::up));
  EXPECT_TRUE(Near(Vector3::Cross(Vector3::up, Vector3::right), Vector3::back));
}

TEST(Vector3Test, ConstantsAndConversions) {
  EXPECT_TRUE(Near(Vector3::left, -Vector3::right));
  EXPECT_TRUE(Near(Vector3::down, -Vector3::up));
  EXPECT_TRUE(Near(Vector3::back, -Vector3::forward));
  EXPECT_TRUE(Near(Vector3::one - Vector3::zero, {1, 1, 1}));
  EXPECT_TRUE(Near(Vector2::left + Vector2::up, {-1, 1}));
  EXPECT_TRUE(Near(Vector2::one + Vector2::down + Vector2::right, {2, 0}));

  // These initialisations use no cast, so they compile only while the conversions between vector
  // types stay implicit. Widening fills the new component with 0 and narrowing drops the last one.
  const Vector3 widened = Vector2(1, 2);
  EXPECT_TRUE(Near(widened, {1, 2, 0}));
  const Vector2 flattened = Vector3(1, 2, 3);
  EXPECT_TRUE(Near(flattened, {1, 2}));
  // w becomes 0, not 1, so code that needs a homogeneous point has to set w itself.
  const Vector4 homogeneous = Vector3(1, 2, 3);
  EXPECT_TRUE(Near(homogeneous, {1, 2, 3, 0}));
  const Vector3 dropped = Vector4(1, 2, 3, 4);
  EXPECT_TRUE(Near(dropped, {1, 2, 3}));
}

TEST(Vector3Test, EqualityIsApproximate) {
  struct Case {
    Vector3 a, b;
    bool equal;
  };
  // The last row is off by 1e-5 on two axes, a squared distance of 2e-10, and must differ.
  // Together with the second row this puts the limit between 2.5e-11 and 2e-10, measured on the
  // whole vector and not axis by axis.
  const std::vector<Case> cases = {
      {{1, 2, 3}, {1, 2, 3}, true},
      {{1, 2, 3}, {1, 2, 3 + 5e-6f}, true},   // squared distance 2.5e-11
      {{1, 2, 3}, {1, 2, 3 + 2e-5f}, false},  // squared distance 4e-10
      {{0, 0, 0}, {0, 1e-5f, 1e-5f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.b));
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
  }
  EXPECT_TRUE(Vector2(1, 2) == Vector2(1, 2 + 5e-6f));
  EXPECT_TRUE(Vector2(1, 2) != Vector2(1, 2.001f));
  EXPECT_TRUE(Vector4(1, 2, 3, 4) != Vector4(1, 2, 3, 4.001f));
}

TEST(Vector3Test, IndexReadsAndWritesComponents) {
  Vector3 v{1, 2, 3};
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], 3);
  // Writing through the index must change the named member, so the operator has to return a
  // reference to the component and not a copy.
  v[1] = 7;
  EXPECT_EQ(v.y, 7);
  Vector2 w{4, 5};
  w[0] = 6;
  EXPECT_EQ(w.x, 6);
  EXPECT_EQ(w[1], 5);
}

TEST(Vector3Test, NormalizedIsUnitOrZeroWhenTiny) {
  EXPECT_TRUE(Near(Vector3(3, 0, 4).normalized(), {0.6f, 0, 0.8f}));
  EXPECT_FLOAT_EQ(Vector3(1, -2, 5).normalized().magnitude(), 1.0f);
  // A length of 1e-6 counts as having no direction: the result is zero instead of a unit vector
  // made from rounding noise.
  EXPECT_TRUE(Near(Vector3(1e-6f, 0, 0).normalized(), Vector3::zero));
  Vector3 v{0, 0, -2};
  // Unlike normalized(), which returns a new vector, this changes v in place.
  v.Normalize();
  EXPECT_TRUE(Near(v, Vector3::back));
  EXPECT_TRUE(Near(Vector2(0, -3).normalized(), Vector2::down));
  EXPECT_TRUE(Near(Vector2(1e-6f, 0).normalized(), Vector2::zero));
}

TEST(Vector3Test, AngleIsUnsignedDegrees) {
  struct Case {
    Vector3 from, to;
    float degrees;
  };
  // Lengths must not influence the angle: vectors 0.001 and 1000 long still give 90. A zero vector
  // has no direction, and the agreed answer for it is 0, not NaN.
  const std::vector<Case> cases = {
      {Vector3::right, Vector3::up, 90},    {Vector3::up, Vector3::right, 90}, {Vector3::right, Vector3::right, 0},
      {Vector3::right, Vector3::left, 180}, {{1, 1, 0}, {5, 0, 0}, 45},        {{1, 0, 0}, {-1, 0, 1}, 135},
      {{0.001f, 0, 0}, {0, 0, 1000}, 90},   {Vector3::zero, Vector3::up, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.from) + " to " + ::testing::PrintToString(c.to));
    EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.degrees, 1e-4f);
  }
  // A tiny angle survives (acos of a dot rounding to 1 would give 0).
  EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {1, 0.0001f, 0}), 0.0057296f, 1e-6f);

  EXPECT_NEAR(Vector2::Angle(Vector2::right, Vector2::down), 90, 1e-4f);
  EXPECT_NEAR(Vector2::Angle({1, 0}, {-1, -1}), 135, 1e-4f);
  // For opposite vectors a cosine rounded just below -1 would make acos return NaN, so this pair
  // guards the end of the range.
  EXPECT_NEAR(Vector2::Angle({2, 2}, {-3, -3}), 180, 1e-4f);
  EXPECT_NEAR(Vector2::Angle(Vector2::zero, Vector2::up), 0, 1e-4f);
}

TEST(Vector3Test, SignedAngleSign) {
  struct Case {
    Vector3 from, to, axis;
    float degrees;
  };
  // Turning forward to right about up is positive, matching Euler(0, 90, 0) * forward == right.
  const std::vector<Case> cases = {
      {Vector3::forward, Vector3::right, Vector3::up, 90},    {Vector3::forward, Vector3::left, Vector3::up, -90},
      {Vector3::forward, Vector3::right, Vector3::down, -90}, {Vector3::forward, Vector3::down, Vector3::right, 90},
      {Vector3::right, Vector3::up, Vector3::forward, 90},    {Vector3::forward, Vector3::forward, Vector3::up, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.to) + " about " + ::testing::PrintToString(c.axis));
    // The axis decides the sign: forward to right is 90 about up but -90 about down.
    EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, c.axis), c.degrees, 1e-4f);
  }
  // 2D: counter-clockwise is positive.
  EXPECT_NEAR(Vector2::SignedAngle(Vector2::right, Vector2::up), 90, 1e-4f);
  EXPECT_NEAR(Vector2::SignedAngle(Vector2::up, Vector2::right), -90, 1e-4f);
  // (-1, -1) lies 225 degrees counter-clockwise from (1, 0); the result takes the shorter way
  // round, 135 clockwise, hence the minus.
  EXPECT_NEAR(Vector2::SignedAngle({1, 0}, {-1, -1}), -135, 1e-4f);
}

TEST(Vector3Test, LerpClampsAndLerpUnclampedExtrapolates) {
  const Vector3 a{1, 2, 3};
  const Vector3 b{3, -2, 7};
  struct Case {
    float t;
    Vector3 clamped, unclamped;
  };
  // The step from a to b is {2, -4, 4}. At t = 2 the unclamped result is a plus twice that, {5,
  // -6, 11}, while the clamped one stops at b; at t = -1 the clamped one stays at a.
  const std::vector<Case> cases = {
      {0, a, a}, {0.5f, {2, 0, 5}, {2, 0, 5}}, {1, b, b}, {-1, a, {-1, 6, -1}}, {2, b, {5, -6, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_TRUE(Near(Vector3::Lerp(a, b, c.t), c.clamped));
    EXPECT_TRUE(Near(Vector3::LerpUnclamped(a, b, c.t), c.unclamped));
    // a and b convert implicitly, so the same table serves the other sizes: Vector2 drops z, and
    // Vector4 interpolates between two w values of 0.
    EXPECT_TRUE(Near(Vector2::Lerp(a, b, c.t), Vector2(c.clamped)));
    EXPECT_TRUE(Near(Vector2::LerpUnclamped(a, b, c.t), Vector2(c.unclamped)));
    EXPECT_TRUE(Near(Vector4::Lerp(a, b, c.t), Vector4(c.clamped)));
    EXPECT_TRUE(Near(Vector4::LerpUnclamped(a, b, c.t), Vector4(c.unclamped)));
  }
}

TEST(Vector3Test, MoveTowardsStepsAndNeverOvershoots) {
  const Vector3 target{3, 0, 4};
  Vector3 p = Vector3::zero;
  std::vector<float> distances;
  // The start is 5 away, so steps of 2 leave 3, then 1, then 0. The third step has only 1 left to
  // cover, and the fourth begins on the target, where there is no direction to move in, and must
  // stay put.
  for (int i = 0; i < 4; ++i) {
    p = Vector3::MoveTowards(p, target, 2);
    distances.push_back(Vector3::Distance(p, target));
  }
  ASSERT_EQ(distances.size(), 4u);
  EXPECT_NEAR(distances[0], 3, 1e-5f);
  EXPECT_NEAR(distances[1], 1, 1e-5f);
  EXPECT_EQ(distances[2], 0);  // lands exactly on the target
  EXPECT_EQ(distances[3], 0);
  EXPECT_TRUE(Near(Vector3::MoveTowards(Vector3::zero, target, -1), {-0.6f, 0, -0.8f}));  // negative moves away

  Vector2 q = Vector2::zero;
  // q.y goes 2, 4, 5: the last step is cut short to land exactly on the target.
  for (int i = 0; i < 3; ++i) q = Vector2::MoveTowards(q, {0, 5}, 2);
  EXPECT_EQ(q.y, 5);
  EXPECT_EQ(q.x, 0);
}

TEST(Vector3Test, ProjectionsReflectionAndClamp) {
  const Vector3 v{2, 3, 4};
  // The direction need not be of unit length: {0, 10, 0} gives the same result as up would.
  EXPECT_TRUE(Near(Vector3::Project(v, {0, 10, 0}), {0, 3, 0}));
  // The dot product 5 over the squared length 2 gives 2.5 times {1, 1, 0}.
  EXPECT_TRUE(Near(Vector3::Project(v, {1, 1, 0}), {2.5f, 2.5f, 0}));
  // A zero direction would mean dividing by zero; the result is zero instead.
  EXPECT_TRUE(Near(Vector3::Project(v, Vector3::zero), Vector3::zero));
  EXPECT_TRUE(Near(Vector3::ProjectOnPlane(v, {0, 10, 0}), {2, 0, 4}));
  EXPECT_TRUE(Near(Vector3::Reflect({1, -1, 0}, Vector3::up), {1, 1, 0}));
  EXPECT_TRUE(Near(Vector3::Reflect({0, 0, 5}, Vector3::back), {0, 0, -5}));

  // A length of 50 is scaled down to 5 with the direction kept; the next check shows that a vector
  // already within the limit is left as it is.
  EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 30, 40}, 5), {0, 3, 4}));
  EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 3, 4}, 10), {0, 3, 4}));
  EXPECT_TRUE(Near(Vector2::ClampMagnitude({30, 40}, 5), {3, 4}));

  EXPECT_TRUE(Near(Vector3::Scale({1, 2, 3}, {4, 5, -6}), {4, 10, -18}));
  // Min and Max work per component, so the result can mix both inputs: here 1 comes from the
  // first, 4 and -6 from the second.
  EXPECT_TRUE(Near(Vector3::Min({1, 5, -3}, {2, 4, -6}), {1, 4, -6}));
  EXPECT_TRUE(Near(Vector3::Max({1, 5, -3}, {2, 4, -6}), {2, 5, -3}));
  EXPECT_TRUE(Near(Vector2::Scale({1, 2}, {3, -4}), {3, -8}));
  EXPECT_TRUE(Near(Vector2::Min({1, 5}, {2, 4}), {1, 4}));
  EXPECT_TRUE(Near(Vector2::Max({1, 5}, {2, 4}), {2, 5}));
}

TEST(Vector3Test, SmoothDampConvergesWithoutOvershoot) {
  const Vector3 target{10, -4, 2};
  Vector3 p = Vector3::zero;
  Vector3 velocity = Vector3::zero;
  float previousDistance = Vector3::Distance(p, target);
  for (int frame = 0; frame < 300; ++frame) {
    // velocity is both input and output: each call updates it for the next, so it has to live
    // outside the loop. 300 frames of 1/60 s make 5 s, over sixteen times the smoothing time of
    // 0.3 s, enough to settle.
    p = Vector3::SmoothDamp(p, target, velocity, 0.3f, Mathf::Infinity, 1.0f / 60.0f);
    const float distance = Vector3::Distance(p, target);
    ASSERT_LE(distance, previousDistance + 1e-6f) << "frame " << frame;
    // Every step stays on the near side of the target along the approach.
    ASSERT_GE(Vector3::Dot(target - p, target), -1e-4f) << "frame " << frame;
    previousDistance = distance;
  }
  EXPECT_TRUE(Near(p, target, 1e-3f));
  EXPECT_LT(velocity.magnitude(), 0.01f);
}

TEST(Vector3Test, SmoothDampLimitsSpeed) {
  Vector3 p = Vector3::zero;
  Vector3 velocity = Vector3::zero;
  const float dt = 1.0f / 60.0f;
  for (int frame = 0; frame < 120; ++frame) {
    const Vector3 next = Vector3::SmoothDamp(p, {100, 0, 100}, velocity, 0.5f, 3.0f, dt);
    // At 3 units per second a frame may cover 0.05 units; the extra 1% allows for rounding. In 120
    // frames p can travel about 6 units of the 141 to the target, so the limit stays in force
    // throughout.
    ASSERT_LE(Vector3::Distance(p, next), 3.0f * dt * 1.01f) << "frame " << frame;
    p = next;
  }
  // While far away the discrete spring settles just under the limit.
  EXPECT_GT(velocity.magnitude(), 3 * 0.95f);
  EXPECT_LE(velocity.magnitude(), 3);
}

}  // namespace
