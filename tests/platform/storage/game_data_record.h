#pragma once
// A record shaped like the game data file's, so the storage tests need nothing of the game.
#include <cstdint>

namespace storage_test {

struct GameData {
  std::uint8_t ownedCarIndex = 0;
  std::int32_t playerMoney = 0;
  std::int32_t unlockedLevel = 0;
  bool isRemovedAds = false;
  template <class V>
  void Visit(V& v) {
    v("ownedCarIndex", ownedCarIndex);
    v("playerMoney", playerMoney);
    v("unlockedLevel", unlockedLevel);
    v("isRemovedAds", isRemovedAds);
  }
  bool operator==(const GameData&) const = default;
};

}  // namespace storage_test
