/*
 * Defines how Quaternion behaves: axis directions, Euler order, composition, conversions, aiming
 * and interpolation. Rotations are judged mainly by what they do to vectors, or through
 * SameRotation, because q and -q stand for the same turn and comparing components would reject
 * valid results. The first tests establish Euler and the product order; later ones rely on Euler
 * to build their inputs and expected values. If those early tests fail, look there before trusting
 * failures further down.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/math/math.h"
#include "platform/math/math_expect.h"

namespace {

// The reason text becomes the trace of a failing row, which the printed vectors alone would not
// explain.
struct RotateCase {
  Quaternion rotation;
  Vector3 input, expected;
  const char* why;
};

// Uses EXPECT instead of ASSERT, so one wrong row does not hide the others.
void ExpectRotations(const std::vector<RotateCase>& cases) {
  for (const RotateCase& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_TRUE(Near(c.rotation * c.input, c.expected));
  }
}

TEST(QuaternionTest, EulerSingleAxes) {
  // These rows fix the sign of each axis: positive pitch looks down, positive yaw turns right and
  // positive roll lifts the right side. Reversing one sign would mirror that axis for every
  // caller.
  ExpectRotations({
      {Quaternion::Euler(90, 0, 0), Vector3::forward, Vector3::down, "pitch 90 looks down"},
      {Quaternion::Euler(90, 0, 0), Vector3::up, Vector3::forward, "pitch 90 tips up forward"},
      {Quaternion::Euler(-90, 0, 0), Vector3::forward, Vector3::up, "pitch -90 looks up"},
      {Quaternion::Euler(0, 90, 0), Vector3::forward, Vector3::right, "yaw 90 turns right"},
      {Quaternion::Euler(0, 90, 0), Vector3::right, Vector3::back, "yaw 90 right goes back"},
      {Quaternion::Euler(0, 180, 0), Vector3::forward, Vector3::back, "yaw 180"},
      {Quaternion::Euler(0, 0, 90), Vector3::right, Vector3::up, "roll 90 lifts right"},
      {Quaternion::Euler(0, 0, 90), Vector3::up, Vector3::left, "roll 90 up goes left"},
      {Quaternion::Euler(Vector3{0, 90, 0}), Vector3::forward, Vector3::right, "vector overload"},
  });
}

// In the first row, roll takes right to up and pitch then takes up to forward. With all three at
// 90, right goes to up, then forward, then right again.
TEST(QuaternionTest, EulerAppliesZThenXThenY) {
  // Each case gives a different answer under any other order of the two axes involved.
  ExpectRotations({
      {Quaternion::Euler(90, 0, 90), Vector3::right, Vector3::forward, "Z before X (X first: up)"},
      {Quaternion::Euler(90, 90, 0), Vector3::forward, Vector3::down, "X before Y (Y first: right)"},
      {Quaternion::Euler(0, 90, 90), Vector3::right, Vector3::up, "Z before Y (Y first: back)"},
      {Quaternion::Euler(90, 90, 90), Vector3::right, Vector3::right, "Z, X, Y (Y, X, Z: left)"},
  });
  const Vector3 angles[] = {{30, 45, 60}, {-20, 170, 5}, {80, -60, 135}};
  for (const Vector3& e : angles) {
    SCOPED_TRACE(::testing::PrintToString(e));
    // The rightmost factor acts first, so the order Z, X, Y is written here from right to left.
    // General angles catch mistakes that quarter turns can hide.
    const Quaternion composed = Quaternion::AngleAxis(e.y, Vector3::up) * Quaternion::AngleAxis(e.x, Vector3::right) *
                                Quaternion::AngleAxis(e.z, Vector3::forward);
    EXPECT_TRUE(SameRotation(Quaternion::Euler(e), composed, 1e-3f));
  }
}

TEST(QuaternionTest, ProductRotatesByRightOperandFirst) {
  const Quaternion yaw = Quaternion::Euler(0, 90, 0);
  const Quaternion pitch = Quaternion::Euler(90, 0, 0);
  // The second rotation of each pair turns about the axis the vector already lies on, so it has no
  // effect: yaw leaves down alone, and pitch leaves right alone. The two results therefore reveal
  // which factor acted first.
  ExpectRotations({
      {yaw * pitch, Vector3::forward, Vector3::down, "pitch first, then yaw leaves it down"},
      {pitch * yaw, Vector3::forward, Vector3::right, "yaw first, then pitch leaves it right"},
  });
  const Quaternion a = Quaternion::Euler(10, 20, 30);
  const Quaternion b = Quaternion::Euler(-40, 50, 60);
  const Vector3 v{1, 2, 3};
  // Rotating by the product must equal rotating by b and then by a. The tolerance is wider because
  // errors from several multiplications add up.
  EXPECT_TRUE(Near((a * b) * v, a * (b * v), 1e-4f));
  EXPECT_TRUE(Near(Quaternion::identity * v, v));
}

TEST(QuaternionTest, EulerAnglesRoundTrip) {
  // Pitch inside (-90, 90) comes back as given, wrapped into [0, 360).
  const Vector3 table[] = {{0, 0, 0},       {10, 20, 30},    {45, 0, 0},     {0, 45, 0},     {0, 0, 45},
                           {-30, 60, -120}, {80, 170, -10},  {-85, 300, 45}, {0, 359.5f, 0}, {60, -45, 200},
                           {89, 10, 20},    {-89, -10, 250}, {5, 720, -725}};
  for (const Vector3& e : table) {
    SCOPED_TRACE(::testing::PrintToString(e));
    // Several inputs lie outside the output range: {5, 720, -725} should come back as about {5, 0,
    // 355}.
    const Vector3 back = Quaternion::Euler(e).eulerAngles();
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
      // DeltaAngle compares round the circle, so a result just below 360 still matches an input of
      // 0. A plain difference would report almost a full turn.
      EXPECT_NEAR(Mathf::DeltaAngle(back[i], e[i]), 0.0f, 2e-3f) << "axis " << i;
    }
  }
  // Past the pole the same rotation is named with pitch folded back and yaw, roll turned round.
  const Quaternion over = Quaternion::Euler(120, 30, 40);
  // Pitch folds to 180 - 120 = 60, and the other two gain 180: 30 becomes 210 and 40 becomes 220.
  EXPECT_TRUE(Near(over.eulerAngles(), {60, 210, 220}, 1e-3f));
  EXPECT_TRUE(SameRotation(Quaternion::Euler(over.eulerAngles()), over));
}

TEST(QuaternionTest, EulerAnglesAtThePolesPutTheTurnInY) {
  struct Case {
    Vector3 euler, expected;
  };
  // At pitch ±90 yaw and roll turn about the same line, so only their combination can be
  // recovered. Roll is reported as 0 and yaw takes the rest: 50 - 20 = 30 looking down, 0 + 40 =
  // 40 looking up. Pitch -90 appears as 270 because angles are wrapped.
  const std::vector<Case> cases = {
      {{90, 30, 0}, {90, 30, 0}},
      {{90, 50, 20}, {90, 30, 0}},   // looking straight down only y - z is seen
      {{-90, 0, 40}, {270, 40, 0}},  // looking straight up only y + z is seen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.euler));
    const Quaternion q = Quaternion::Euler(c.euler);
    EXPECT_TRUE(Near(q.eulerAngles(), c.expected, 0.1f));
    // Converting back is the check that matters, since the angles differ from the input while the
    // rotation must not.
    EXPECT_TRUE(SameRotation(Quaternion::Euler(q.eulerAngles()), q, 0.1f));
  }
}

TEST(QuaternionTest, LookRotationAimsForwardAndKeepsUp) {
  struct Case {
    Vector3 forward, upwards, expectedForward, expectedUp;
  };
  // Half the square root of 2, the component of a unit vector at 45 degrees between two axes.
  const float h = 0.70710678f;
  const std::vector<Case> cases = {
      {Vector3::forward, Vector3::up, Vector3::forward, Vector3::up},
      {Vector3::right, Vector3::up, Vector3::right, Vector3::up},
      {{0, 0, -3}, Vector3::up, Vector3::back, Vector3::up},
      {{1, 1, 0}, Vector3::up, {h, h, 0}, {-h, h, 0}},
      {Vector3::down, Vector3::forward, Vector3::down, Vector3::forward},
      {Vector3::up, Vector3::back, Vector3::up, Vector3::back},
      {Vector3::forward, Vector3::right, Vector3::forward, Vector3::right},  // rolled
      {{0, 0, 5}, {0, 3, 1}, Vector3::forward, Vector3::up},                 // up hint is orthogonalised
  };
  // Neither input has to be unit length. For forward {1, 1, 0}, removing the forward part from up
  // leaves {-0.5, 0.5, 0}, which normalises to {-h, h, 0}. Forward is met exactly and the up hint
  // gives way.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.forward) + " up " + ::testing::PrintToString(c.upwards));
    const Quaternion q = Quaternion::LookRotation(c.forward, c.upwards);
    EXPECT_TRUE(Near(q * Vector3::forward, c.expectedForward));
    EXPECT_TRUE(Near(q * Vector3::up, c.expectedUp));
    // A rotation, not a mirror: right stays up x forward.
    EXPECT_TRUE(Near(q * Vector3::right, Vector3::Cross(c.expectedUp, c.expectedForward)));
  }
  // With the second argument omitted, the up hint defaults to one that gives the same result as a
  // plain yaw.
  EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::right), Quaternion::Euler(0, 90, 0)));
  EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::down, Vector3::forward), Quaternion::Euler(90, 0, 0)));
}

TEST(QuaternionTest, LookRotationDegenerateInputs) {
  // A zero direction has nothing to aim at, so it yields identity instead of NaN.
  EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::zero), Quaternion::identity));
  // Looking along the up hint still looks the right way.
  EXPECT_TRUE(Near(Quaternion::LookRotation(Vector3::up) * Vector3::forward, Vector3::up));
  // With forward parallel to the hint the roll is undetermined, so only the forward direction is
  // asserted. Callers should not depend on which up they get here.
  EXPECT_TRUE(Near(Quaternion::LookRotation({0, -2, 0}) * Vector3::forward, Vector3::down));
}

TEST(QuaternionTest, FromToRotationTakesTheShortestTurn) {
  struct Case {
    Vector3 from, to;
  };
  // Opposite vectors are the hard case: their cross product is zero, so it supplies no axis and
  // some perpendicular one has to serve. The last pair already points the same way and must give
  // no turn, despite the length of 3.
  const std::vector<Case> cases = {
      {Vector3::forward, Vector3::right}, {Vector3::up, Vector3::forward}, {Vector3::forward, Vector3::back},
      {Vector3::up, Vector3::down},       {{1, 2, 3}, {-2, 0.5f, 1}},      {{3, 0, 0}, Vector3::right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.from) + " to " + ::testing::PrintToString(c.to));
    const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
    EXPECT_TRUE(Near(q * c.from.normalized(), c.to.normalized()));
    // Equal angles rule out extra twist about the target direction, which the vector check above
    // cannot see.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, q), Vector3::Angle(c.from, c.to), 1e-3f);
  }
}

TEST(QuaternionTest, AngleBetweenRotations) {
  const Quaternion q = Quaternion::Euler(10, 20, 30);
  struct Case {
    Quaternion a, b;
    float degrees;
  };
  // Yaw 10 and yaw 350 are 20 degrees apart, not 340, and q against its negation is 0. The result
  // is the smallest turn between the two orientations, so it stays within 0..180.
  const std::vector<Case> cases = {
      {Quaternion::identity, Quaternion::Euler(0, 90, 0), 90},
      {Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 350, 0), 20},
      {Quaternion::identity, Quaternion::Euler(180, 0, 0), 180},
      {q, q * Quaternion::Euler(0, 0, 45), 45},
      {q, q, 0},
      {q, {-q.x, -q.y, -q.z, -q.w}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    EXPECT_NEAR(Quaternion::Angle(c.a, c.b), c.degrees, 1e-3f);
  }
}

using Interpolation = Quaternion (*)(Quaternion, Quaternion, float);

// The functions share one signature, so a pointer in each row lets a single table cover clamped
// and unclamped variants. Clamped ones hold at 0 and 90 degrees outside t in [0, 1];
// SlerpUnclamped carries on, reaching 180 at t = 2 and -45 at t = -0.5.
TEST(QuaternionTest, LerpAndSlerpFromIdentityToYaw90) {
  struct Case {
    const char* name;
    Interpolation f;
    float t, yaw;
  };
  const std::vector<Case> cases = {
      {"Slerp", Quaternion::Slerp, 0, 0},
      {"Slerp", Quaternion::Slerp, 0.25f, 22.5f},
      {"Slerp", Quaternion::Slerp, 0.5f, 45},
      {"Slerp", Quaternion::Slerp, 1, 90},
      {"Slerp", Quaternion::Slerp, -1, 0},
      {"Slerp", Quaternion::Slerp, 2, 90},
      {"SlerpUnclamped", Quaternion::SlerpUnclamped, 2, 180},
      {"SlerpUnclamped", Quaternion::SlerpUnclamped, -0.5f, -45},
      {"Lerp", Quaternion::Lerp, 0, 0},
      {"Lerp", Quaternion::Lerp, 0.5f, 45},
      {"Lerp", Quaternion::Lerp, 1, 90},
      {"Lerp", Quaternion::Lerp, -1, 0},
      {"Lerp", Quaternion::Lerp, 2, 90},
      {"LerpUnclamped", Quaternion::LerpUnclamped, 0.5f, 45},
  };
  const Quaternion from = Quaternion::identity;
  const Quaternion to = Quaternion::Euler(0, 90, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " t=" + std::to_string(c.t));
    const Quaternion q = c.f(from, to, c.t);
    // Lerp blends components, which shortens the quaternion between the ends, so this holds only
    // if the result is normalised again.
    EXPECT_NEAR(std::sqrt(Quaternion::Dot(q, q)), 1.0f, 1e-5f);
    EXPECT_TRUE(SameRotation(q, Quaternion::Euler(0, c.yaw, 0)));
  }
  // The normalised lerp runs ahead of slerp early on: at a quarter it has turned less than 22.5.
  EXPECT_LT(Quaternion::Angle(from, Quaternion::Lerp(from, to, 0.25f)), 22.4f);
}

TEST(QuaternionTest, InterpolationTakesTheShortPath) {
  const Quaternion a = Quaternion::Euler(0, 10, 0);
  const Quaternion b = Quaternion::Euler(0, 350, 0);
  const Quaternion negatedB{-b.x, -b.y, -b.z, -b.w};
  // b and its negation have dot products with a of opposite sign, so one of the two calls must
  // flip a sign to avoid the 340 degree way round. A quarter of the 20 degrees from yaw 10 gives
  // yaw 5; the wider tolerance there allows for Lerp's uneven speed.
  for (Interpolation f : {Interpolation{Quaternion::Slerp}, Interpolation{Quaternion::Lerp}}) {
    EXPECT_TRUE(SameRotation(f(a, b, 0.5f), Quaternion::identity));
    EXPECT_TRUE(SameRotation(f(a, negatedB, 0.5f), Quaternion::identity));
    EXPECT_TRUE(SameRotation(f(a, b, 0.25f), Quaternion::Euler(0, 5, 0), 0.05f));
  }
}

TEST(QuaternionTest, RotateTowardsStopsOnTarget) {
  const Quaternion from = Quaternion::identity;
  const Quaternion to = Quaternion::Euler(0, 90, 0);
  struct Case {
    float maxDegrees, yaw;
  };
  // The limit is in degrees. A step of 200 exceeds the 90 available and ends on the target.
  for (const Case& c : std::vector<Case>{{0, 0}, {30, 30}, {90, 90}, {200, 90}}) {
    SCOPED_TRACE(c.maxDegrees);
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, c.maxDegrees), Quaternion::Euler(0, c.yaw, 0)));
  }
  // Equal rotations leave an angle of 0, which must not end up as a divisor.
  EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(to, to, 5), to));
}

TEST(QuaternionTest, InverseUndoesTheRotation) {
  const Vector3 v{1, -2, 3};
  for (const Quaternion& q : {Quaternion::Euler(10, 20, 30), Quaternion::Euler(-80, 190, 5), Quaternion::identity}) {
    EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::identity));
    // q * v is computed first, so the inverse has to bring the vector back. The product check
    // above covers the other operand order.
    EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * v), v, 1e-5f));
  }
}

TEST(QuaternionTest, AngleAxisAndToAngleAxis) {
  const Quaternion q = Quaternion::AngleAxis(70, {1, 2, 3});  // the axis is normalised
  EXPECT_NEAR(std::sqrt(Quaternion::Dot(q, q)), 1.0f, 1e-6f);
  float angle = 0;
  Vector3 axis;
  // angle and axis are outputs and are overwritten by each of the calls below.
  q.ToAngleAxis(angle, axis);
  EXPECT_NEAR(angle, 70, 1e-3f);
  EXPECT_TRUE(Near(axis, Vector3(1, 2, 3).normalized()));

  Quaternion::AngleAxis(-40, Vector3::up).ToAngleAxis(angle, axis);
  // A negative angle comes back as a positive one about the opposite axis: -40 about up is 40
  // about down.
  EXPECT_NEAR(angle, 40, 1e-3f);
  EXPECT_TRUE(Near(axis, Vector3::down));

  Quaternion::identity.ToAngleAxis(angle, axis);
  // Identity has no axis of its own, so right is returned as a fixed choice and callers always
  // receive a unit vector.
  EXPECT_EQ(angle, 0);
  EXPECT_TRUE(Near(axis, Vector3::right));

  // A zero axis cannot be normalised; the result is identity whatever the angle.
  EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(30, Vector3::zero), Quaternion::identity));
  EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(90, Vector3::up), Quaternion::Euler(0, 90, 0)));
}

TEST(QuaternionTest, EqualityAndNormalize) {
  const Quaternion q = Quaternion::Euler(10, 20, 30);
  EXPECT_TRUE(q == (Quaternion{-q.x, -q.y, -q.z, -q.w}));              // the same rotation
  EXPECT_TRUE(Quaternion::Euler(0, 0.1f, 0) == Quaternion::identity);  // within the tolerance
  // Equality is approximate, with its limit somewhere between 0.1 and 0.5 degrees of yaw. It is
  // therefore not transitive: many tiny steps can each compare equal while the ends do not.
  EXPECT_TRUE(Quaternion::Euler(0, 0.5f, 0) != Quaternion::identity);

  const Quaternion n = Quaternion{2, 2, 2, 2}.normalized();
  // The length of {2, 2, 2, 2} is 4, so each component becomes 0.5. Copying into a Vector4
  // compares components directly, where SameRotation would also accept the opposite sign.
  EXPECT_TRUE(Near(Vector4{n.x, n.y, n.z, n.w}, {0.5f, 0.5f, 0.5f, 0.5f}));
  Quaternion zero{0, 0, 0, 0};
  zero.Normalize();
  // Normalising a zero quaternion falls back to identity, so w becomes 1 instead of NaN.
  EXPECT_EQ(zero.w, 1.0f);
  EXPECT_EQ(Quaternion{}.w, 1.0f);  // a default quaternion is identity
}

}  // namespace
