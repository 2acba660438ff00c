#include <gtest/gtest.h>

#include "level/game_manager.h"

namespace {

using Tarvello::GameManager;

TEST(RewardTest, TimeBonusBands) {
  struct Case {
    float left;
    int bonus;
  };
  for (const Case& c : {Case{10.9f, 150}, Case{11.0f, 330}, Case{6.5f, 60}, Case{7.0f, 105}, Case{0.f, 0},
                        Case{-0.2f, 0}, Case{0.9f, 0}, Case{12.f, 360}}) {
    EXPECT_EQ(GameManager::TimeBonus(c.left), c.bonus) << c.left << " s left";
  }
}

TEST(RewardTest, PassengerBonusRowsAndPriority) {
  // The draw answers with a fixed value and records the range it was asked for.
  struct Case {
    bool wrongWay, hitEnvironment;
    int timeBonus, drawn;
    int lo, hi, bonus, icon;
  };
  const Case cases[] = {
      {true, true, 999, 2, 1, 2, 200, 2},    // wrong way beats the obstacle hit and the time
      {true, false, 0, 1, 1, 2, 100, 2},     //
      {false, true, 999, -1, -1, -1, 0, 2},  // no draw at all
      {false, false, 330, 4, 2, 4, 400, 0},  // above 260: 200..400
      {false, false, 260, 2, 0, 4, 200, 0},  // not above: the k table
      {false, false, 150, 3, 0, 4, 300, 1},
      {false, false, 150, 4, 0, 4, 400, 0},
      {false, false, 150, 0, 0, 4, 250, 1},
      {false, false, 150, 1, 0, 4, 250, 1},
  };
  for (const Case& c : cases) {
    int lo = -1, hi = -1;
    auto [bonus, icon] = GameManager::PassengerBonus(c.wrongWay, c.hitEnvironment, c.timeBonus, [&](int a, int b) {
      lo = a;
      hi = b;
      return c.drawn;
    });
    EXPECT_EQ(bonus, c.bonus);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
  }
}

}  // namespace
