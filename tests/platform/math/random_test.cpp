/*
 * Checks that Random repeats its sequence for a given seed, respects its range limits and spreads
 * its points evenly. The generator state is shared by all calls, so each test seeds it first and
 * the order of draws matters. Fixed seeds also keep the statistical checks repeatable from run to
 * run.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "platform/math/math.h"

namespace {

// Advances the shared generator by n draws, so whatever is drawn next depends on n.
std::vector<float> Draws(int n) {
  std::vector<float> values;
  for (int i = 0; i < n; ++i) values.push_back(Random::value());
  return values;
}

TEST(RandomTest, InitStateRepeatsTheSequence) {
  Random::InitState(42);
  const std::vector<float> first = Draws(50);
  const int firstInt = Random::Range(0, 1000);
  Random::InitState(42);
  EXPECT_EQ(Draws(50), first);
  // Matches only because the same 50 draws come before it in both runs.
  EXPECT_EQ(Random::Range(0, 1000), firstInt);
  Random::InitState(43);
  EXPECT_NE(Draws(50), first);
}

TEST(RandomTest, FloatRangesStayInsideBothEnds) {
  Random::InitState(7);
  // Each starts at the opposite end, so the first draw replaces them.
  float lowest = 1, highest = 0;
  for (int i = 0; i < 10000; ++i) {
    const float v = Random::value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lowest = Mathf::Min(lowest, v);
    highest = Mathf::Max(highest, v);
    const float r = Random::Range(-3.0f, 5.0f);
    ASSERT_GE(r, -3.0f);
    ASSERT_LE(r, 5.0f);
    const float swapped = Random::Range(2.0f, -2.0f);
    ASSERT_GE(swapped, -2.0f);
    ASSERT_LE(swapped, 2.0f);
  }
  EXPECT_LT(lowest, 0.01f);  // spread over the whole interval
  EXPECT_GT(highest, 0.99f);
  EXPECT_EQ(Random::Range(4.5f, 4.5f), 4.5f);
}

TEST(RandomTest, IntRangeExcludesMax) {
  Random::InitState(11);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = Random::Range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
  EXPECT_EQ(Random::Range(5, 5), 5);
  // An empty or reversed integer range returns the first argument, unlike the float version, which
  // accepts swapped ends.
  EXPECT_EQ(Random::Range(5, 3), 5);
  EXPECT_EQ(Random::Range(9, 10), 9);
  for (int i = 0; i < 100; ++i) {
    // The width of this range does not fit in an int, so a plain int subtraction would overflow.
    const int v = Random::Range(INT_MIN, INT_MAX);
    ASSERT_LT(v, INT_MAX);
  }
}

TEST(RandomTest, CircleAndSpherePoints) {
  Random::InitState(3);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_LE(Random::insideUnitCircle().magnitude(), 1.0f + 1e-6f);
    ASSERT_LE(Random::insideUnitSphere().magnitude(), 1.0f + 1e-6f);
    ASSERT_NEAR(Random::onUnitSphere().magnitude(), 1.0f, 1e-5f);
  }
  // Uniform over the area: about a quarter of the points lie within half the radius.
  int inner = 0;
  // Directions spread evenly cancel out, so their average should be close to zero.
  Vector3 sum = Vector3::zero;
  for (int i = 0; i < 4000; ++i) {
    if (Random::insideUnitCircle().magnitude() < 0.5f) ++inner;
    sum += Random::onUnitSphere();
  }
  // Half the radius covers 0.5² = 0.25 of the area, about 1000 of 4000 points. Picking the radius
  // uniformly would put about half of them inside.
  EXPECT_NEAR(inner / 4000.0f, 0.25f, 0.03f);
  EXPECT_LT((sum / 4000.0f).magnitude(), 0.05f);  // no favoured direction
}

}  // namespace
