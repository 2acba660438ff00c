/*
 * Pins down the scalar helpers of Mathf: clamping, interpolation, wrapping, angles, smoothing,
 * rounding and powers of two. Most tests run a table of inputs and expected results through one
 * function and stream the inputs into the failure message, so a broken row can be identified.
 * Exact comparison is used where the result should be exact, and EXPECT_FLOAT_EQ or an explicit
 * tolerance where rounding is expected. The SmoothDamp test differs in that it carries position
 * and velocity from frame to frame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/math/math.h"

namespace {

// Two arguments and a result, shared by the Repeat, PingPong and DeltaAngle tables.
struct Case3 {
  float a, b, expected;
};

TEST(MathfTest, ClampHelpers) {
  struct Case {
    float value, min, max, expected;
  };
  for (const Case& c :
       std::vector<Case>{{5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {0, 0, 10, 0}, {10, 0, 10, 10}}) {
    EXPECT_EQ(Mathf::Clamp(c.value, c.min, c.max), c.expected) << c.value;
    // The casts select the integer overload, so one table covers both. The table values are whole
    // numbers, so nothing is lost in the conversion.
    EXPECT_EQ(Mathf::Clamp(static_cast<int>(c.value), static_cast<int>(c.min), static_cast<int>(c.max)),
              static_cast<int>(c.expected))
        << c.value;
  }
  EXPECT_EQ(Mathf::Clamp01(-0.5f), 0);
  EXPECT_EQ(Mathf::Clamp01(0.25f), 0.25f);
  EXPECT_EQ(Mathf::Clamp01(7), 1);
}

TEST(MathfTest, LerpFamily) {
  EXPECT_EQ(Mathf::Lerp(10, 20, 0.5f), 15);
  EXPECT_EQ(Mathf::Lerp(10, 20, 2), 20);
  EXPECT_EQ(Mathf::Lerp(10, 20, -1), 10);
  EXPECT_EQ(Mathf::LerpUnclamped(10, 20, 2), 30);
  struct Case {
    float a, b, value, expected;
  };
  // A falling range works too: from 20 to 10, 12.5 lies at (12.5 - 20) / (10 - 20) = 0.75. An
  // empty range such as 5..5 must give 0 instead of dividing by zero.
  for (const Case& c :
       std::vector<Case>{{10, 20, 15, 0.5f}, {10, 20, 30, 1}, {10, 20, 0, 0}, {20, 10, 12.5f, 0.75f}, {5, 5, 5, 0}}) {
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(c.a, c.b, c.value), c.expected) << c.a << ".." << c.b << " at " << c.value;
  }
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5);
  // The cubic 3t² - 2t³ at t = 0.25 gives 0.1875 - 0.03125 = 0.15625, scaled here by 10.
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.25f), 1.5625f);
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 3), 10);
}

TEST(MathfTest, RepeatAndPingPong) {
  // Negative input wraps upwards, unlike fmod: -1 in length 3 gives 2. The length itself is
  // excluded, so 2 in length 2 gives 0.
  for (const Case3& c :
       std::vector<Case3>{{3, 2, 1}, {-1, 3, 2}, {5.5f, 2.5f, 0.5f}, {0, 1, 0}, {2, 2, 0}, {-720, 360, 0}}) {
    EXPECT_FLOAT_EQ(Mathf::Repeat(c.a, c.b), c.expected) << "Repeat(" << c.a << ", " << c.b << ")";
  }
  // The wave has a period of twice the length: with length 3, 4 is on the way back at 6 - 4 = 2,
  // and -1 wraps to 5, which gives 1.
  for (const Case3& c :
       std::vector<Case3>{{0, 3, 0}, {1, 3, 1}, {3, 3, 3}, {4, 3, 2}, {6, 3, 0}, {7, 3, 1}, {-1, 3, 1}}) {
    EXPECT_FLOAT_EQ(Mathf::PingPong(c.a, c.b), c.expected) << "PingPong(" << c.a << ", " << c.b << ")";
  }
}

TEST(MathfTest, DeltaAngleAndLerpAngle) {
  const std::vector<Case3> delta = {{350, 10, 20},  {10, 350, -20}, {0, 180, 180}, {0, -180, 180},
                                    {0, 190, -170}, {1080, 90, 90}, {-45, 45, 90}, {30, 30, 0}};
  // The result lies in (-180, 180]. An exact half turn is positive in either direction, which is
  // why 0 to -180 expects 180.
  for (const Case3& c : delta) {
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(c.a, c.b), c.expected) << "DeltaAngle(" << c.a << ", " << c.b << ")";
  }
  struct Case {
    float a, b, t, expected;
  };
  // The short way round, without wrapping the result.
  const std::vector<Case> lerp = {{350, 10, 0.5f, 360}, {10, 350, 0.5f, 0}, {0, 90, 0.5f, 45},
                                  {0, 270, 0.5f, -45},  {0, 90, 2, 90},     {350, 10, -1, 350}};
  // From 350 to 10 the delta is +20, so halfway is 350 + 10 = 360 and not 0. t is clamped: -1
  // stays at 350.
  for (const Case& c : lerp) {
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(c.a, c.b, c.t), c.expected)
        << "LerpAngle(" << c.a << ", " << c.b << ", " << c.t << ")";
  }
}

TEST(MathfTest, MoveTowardsNeverOvershoots) {
  struct Case {
    float current, target, maxDelta, expected;
  };
  // A negative maxDelta moves away from the target, so 0 towards 10 by -1 gives -1.
  for (const Case& c :
       std::vector<Case>{{0, 10, 3, 3}, {0, 10, 20, 10}, {10, 0, 3, 7}, {5, 5, 1, 5}, {0, 10, -1, -1}}) {
    EXPECT_EQ(Mathf::MoveTowards(c.current, c.target, c.maxDelta), c.expected) << c.current << " to " << c.target;
  }
  // A step that reaches the target returns the target as passed: 350 to 10 by 30 gives 10, not
  // 370.
  for (const Case& c : std::vector<Case>{{350, 10, 5, 355}, {350, 10, 30, 10}, {10, 350, 5, 5}, {0, 180, 90, 90}}) {
    EXPECT_EQ(Mathf::MoveTowardsAngle(c.current, c.target, c.maxDelta), c.expected) << c.current << " to " << c.target;
  }
  float x = 0;
  // The steps run 0.3, 0.6, 0.9, then land on 1. The fifth shows that an arrived value stays put,
  // and exact equality shows that no rounding residue is left.
  for (int i = 0; i < 5; ++i) x = Mathf::MoveTowards(x, 1, 0.3f);
  EXPECT_EQ(x, 1);
}

TEST(MathfTest, SmoothDampConvergesWithoutOvershoot) {
  float x = 0, velocity = 0;
  for (int frame = 0; frame < 300; ++frame) {
    // velocity is both input and output, so the same variable must be passed on every frame. 300
    // frames are five seconds, many times the 0.3 smoothing time.
    const float next = Mathf::SmoothDamp(x, 10, velocity, 0.3f, 1.0f / 60.0f);
    ASSERT_GE(next, x) << frame;
    ASSERT_LE(next, 10) << frame;
    x = next;
  }
  EXPECT_NEAR(x, 10, 1e-3f);
  EXPECT_NEAR(velocity, 0, 1e-2f);

  // Arriving with speed stops on the target instead of passing it.
  velocity = 50;
  EXPECT_EQ(Mathf::SmoothDamp(9.9f, 10, velocity, 0.3f, 1.0f / 60.0f), 10);
  EXPECT_EQ(velocity, 0);

  // The speed limit holds while far from the target.
  x = 0;
  velocity = 0;
  for (int frame = 0; frame < 120; ++frame) {
    // This overload takes the maximum speed before the time step. At speed 4 a frame may cover
    // 4/60, with 1% allowed for rounding; after 120 frames x is still only about 8 of 1000.
    const float next = Mathf::SmoothDamp(x, 1000, velocity, 0.5f, 4.0f, 1.0f / 60.0f);
    ASSERT_LE(next - x, 4.0f / 60.0f * 1.01f) << frame;
    x = next;
  }
  // The discrete spring settles just under the limit.
  EXPECT_GT(velocity, 4 * 0.95f);
  EXPECT_LE(velocity, 4);
}

TEST(MathfTest, RoundIsBankers) {
  struct Case {
    float value, rounded;
  };
  // Ties go to the even neighbour, so 2.5 and 1.5 both give 2. The -0.5 row accepts negative zero,
  // which compares equal to 0.
  const std::vector<Case> cases = {{0.5f, 0},   {1.5f, 2},   {2.5f, 2}, {3.5f, 4}, {-0.5f, 0},
                                   {-1.5f, -2}, {-2.5f, -2}, {0.4f, 0}, {0.6f, 1}, {-2.6f, -3}};
  for (const Case& c : cases) {
    EXPECT_EQ(Mathf::Round(c.value), c.rounded) << c.value;
    EXPECT_EQ(Mathf::RoundToInt(c.value), static_cast<int>(c.rounded)) << c.value;
  }
  EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
  EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
  EXPECT_EQ(Mathf::FloorToInt(2.9f), 2);
  EXPECT_EQ(Mathf::CeilToInt(2.1f), 3);
  EXPECT_EQ(Mathf::Floor(-1.5f), -2);
  EXPECT_EQ(Mathf::Ceil(-1.5f), -1);
}

TEST(MathfTest, SignAbsMinMaxApproximately) {
  // Zero counts as positive, including negative zero, so Sign never returns 0 for these inputs.
  EXPECT_EQ(Mathf::Sign(0), 1);
  EXPECT_EQ(Mathf::Sign(-0.0f), 1);
  EXPECT_EQ(Mathf::Sign(-2), -1);
  EXPECT_EQ(Mathf::Sign(3), 1);
  EXPECT_EQ(Mathf::Abs(-3), 3);
  EXPECT_EQ(Mathf::Abs(-2.5f), 2.5f);
  EXPECT_EQ(Mathf::Min(2, -3), -3);
  EXPECT_EQ(Mathf::Max(2.5f, -3.0f), 2.5f);

  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_TRUE(Mathf::Approximately(1000.0f, 1000.0001f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
  // Close to zero the tolerance is tiny: Epsilon passes but 1e-30 does not.
  EXPECT_TRUE(Mathf::Approximately(0.0f, Mathf::Epsilon));
  EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-30f));
}

TEST(MathfTest, PowersOfTwo) {
  struct Case {
    int value, closest;
  };
  // Halfway goes up.
  const std::vector<Case> cases = {{0, 0}, {1, 1},   {2, 2},   {3, 4},     {5, 4},       {6, 8},
                                   {7, 8}, {12, 16}, {90, 64}, {100, 128}, {1023, 1024}, {-5, 0}};
  // 90 is 26 from 64 and 38 from 128, so it goes down. Zero and negative input give 0.
  for (const Case& c : cases) EXPECT_EQ(Mathf::ClosestPowerOfTwo(c.value), c.closest) << c.value;
  for (int v : {1, 2, 64, 1 << 30}) EXPECT_TRUE(Mathf::IsPowerOfTwo(v)) << v;
  for (int v : {0, 3, 6, 100, -4}) EXPECT_FALSE(Mathf::IsPowerOfTwo(v)) << v;
}

TEST(MathfTest, ConstantsAndWrappers) {
  EXPECT_FLOAT_EQ(90 * Mathf::Deg2Rad, Mathf::PI / 2);
  EXPECT_FLOAT_EQ(Mathf::PI * Mathf::Rad2Deg, 180);
  EXPECT_GT(Mathf::Epsilon, 0.0f);
  EXPECT_GT(Mathf::Infinity, 1e38f);
  // Atan2 takes y first: y = 1, x = -1 is in the second quadrant, hence 135 degrees.
  EXPECT_FLOAT_EQ(Mathf::Atan2(1, -1) * Mathf::Rad2Deg, 135);
  EXPECT_FLOAT_EQ(Mathf::Log(8, 2), 3);
  EXPECT_FLOAT_EQ(Mathf::Log10(1000), 3);
  EXPECT_FLOAT_EQ(Mathf::Pow(2, 10), 1024);
}

}  // namespace
