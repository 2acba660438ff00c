/*
 * Checks how ChooseLevel maps a level number and a catalogue size to an entry, a bonus multiplier
 * and a time.
 */
#include "level/level_mapping.h"

#include <gtest/gtest.h>

namespace {

LevelData Catalogue(int count) {
  LevelData d;
  for (int i = 0; i < count; ++i) d.levels.push_back({"L" + std::to_string(i), 90.f + i, 60.f + i, 0, 100});
  return d;
}

TEST(LevelMappingTest, LevelNumbersMapToEntryMultiplierAndTime) {
  struct Case {
    int catalogueSize, level, entry, multiplier;
    float time;
  };
  // The expected times follow 90 + entry - 15 * (multiplier - 1): entry 5 at multiplier 2 gives 95
  // - 15 = 80. Levels of 0 or below are expected to act as level 1.
  const Case cases[] = {
      {30, 1, 0, 1, 90},       {30, 30, 29, 1, 119},    {30, 31, 5, 2, 80},      {30, 45, 19, 2, 94},
      {30, 46, 5, 3, 65},      {30, 70, 29, 3, 89},     {30, 71, 10, 3, 70},     {30, 90, 29, 3, 89},
      {30, 91, 0, 3, 60},      {40, 40, 39, 1, 129},    {40, 41, 15, 2, 90},     {40, 1000, 9, 3, 69},     {30, 0, 0, 1, 90},       {30, -5, 0, 1, 90},
  };
  for (const Case& c : cases) {
    LevelData d = Catalogue(c.catalogueSize);
    Tarvello::LevelChoice got = Tarvello::ChooseLevel(c.level, d);
    EXPECT_EQ(got.realLevelIndex, c.entry) << "level " << c.level << " of " << c.catalogueSize;
    EXPECT_EQ(got.bonusMultiplier, c.multiplier) << "level " << c.level;
    EXPECT_FLOAT_EQ(got.levelTime, c.time) << "level " << c.level;
  }
}

}  // namespace
