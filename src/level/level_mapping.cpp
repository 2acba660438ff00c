#include "level/level_mapping.h"

namespace Tarvello {

LevelChoice ChooseLevel(std::int32_t levelNumber, const LevelData& levels) {
  // A hand-edited profile may hold level 0 or less; it plays the first level rather than crash.
  const std::int32_t a = levelNumber < 1 ? 0 : levelNumber - 1;
  const auto count = static_cast<std::int32_t>(levels.levels.size());
  LevelChoice c;
  if (a < count) {
    c.realLevelIndex = a;
    c.bonusMultiplier = 1;
  } else if (a >= 30 && a <= 44) {
    c.realLevelIndex = a - 25;
    c.bonusMultiplier = 2;
  } else if (a >= 45 && a <= 69) {
    c.realLevelIndex = a - 40;
    c.bonusMultiplier = 3;
  } else {
    c.realLevelIndex = a % 30;
    c.bonusMultiplier = 3;
  }
  const Level& e = levels.levels[c.realLevelIndex];
  if (c.bonusMultiplier == 1)
    c.levelTime = e.levelTime;
  else if (c.bonusMultiplier == 2)
    c.levelTime = e.levelTime + (e.levelTime - e.levelTimeMax) * -0.5f;  // the mean of the two
  else
    c.levelTime = e.levelTimeMax;
  return c;
}

}  // namespace Tarvello
