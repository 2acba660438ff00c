/*
 * Checks Rect, built from a position and a size, for its derived edges, half-open containment and
 * an overlap test that ignores shared edges.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/math/math.h"
#include "platform/math/math_expect.h"

namespace {

TEST(RectTest, EdgesAndCentre) {
  const Rect r{2, 3, 10, 4};
  EXPECT_EQ(r.xMin(), 2);
  EXPECT_EQ(r.xMax(), 12);
  EXPECT_EQ(r.yMin(), 3);
  EXPECT_EQ(r.yMax(), 7);
  EXPECT_TRUE(Near(r.center(), {7, 5}));
  EXPECT_TRUE(Near(r.size(), {10, 4}));
  EXPECT_TRUE(Near(r.position(), {2, 3}));
  // MinMaxRect takes two corners, not a size: 12 - 2 = 10 and 7 - 3 = 4 rebuild r.
  EXPECT_EQ(Rect::MinMaxRect(2, 3, 12, 7), r);
}

TEST(RectTest, ContainsIsHalfOpen) {
  const Rect r{0, 0, 10, 5};
  struct Case {
    Vector2 p;
    bool inside;
  };
  // Lower edges belong to the rectangle and upper ones do not, so a point on the border of two
  // adjoining rectangles falls in just one.
  const std::vector<Case> cases = {
      {{0, 0}, true},  {{9.99f, 4.99f}, true}, {{5, 2}, true},       {{10, 0}, false},
      {{0, 5}, false}, {{10, 5}, false},       {{-0.01f, 1}, false}, {{3, -0.01f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.p));
    EXPECT_EQ(r.Contains(c.p), c.inside);
  }
  EXPECT_TRUE(r.Contains(Vector3{1, 1, 99}));  // z is ignored
}

TEST(RectTest, OverlapsNeedsSharedInterior) {
  const Rect r{0, 0, 10, 10};
  struct Case {
    Rect other;
    bool overlaps;
  };
  const std::vector<Case> cases = {
      {{5, 5, 10, 10}, true}, {{2, 2, 1, 1}, true},   {{-5, -5, 30, 30}, true}, {{10, 0, 5, 5}, false},
      {{0, 10, 5, 5}, false}, {{-5, 0, 5, 5}, false}, {{20, 20, 1, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.other.position()));
    EXPECT_EQ(r.Overlaps(c.other), c.overlaps);
    // Overlap must be symmetric, so each pair is asked both ways round.
    EXPECT_EQ(c.other.Overlaps(r), c.overlaps);
  }
}

}  // namespace
