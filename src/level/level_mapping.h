#pragma once
// Which catalogue entry, bonus multiplier and time limit a level number plays. Level numbers are
// unbounded: past the catalogue, its levels are replayed at x2 and x3 with other time limits.
#include <cstdint>

#include "profile/catalogue.h"

namespace Tarvello {

struct LevelChoice {
  std::int32_t realLevelIndex = 0;  // catalogue index played
  std::int32_t bonusMultiplier = 1; // 1, 2 or 3
  float levelTime = 0;              // seconds on the countdown
};

// levelNumber counts from 1; the catalogue holds at least 30 levels.
LevelChoice ChooseLevel(std::int32_t levelNumber, const LevelData& levels);

}  // namespace Tarvello
