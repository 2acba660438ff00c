#pragma once
// The records of the two profile files.
#include <cstdint>
#include <vector>

// The game data file "gd".
struct GameData {
  std::uint8_t ownedCarIndex = 0;  // saving keeps the low 8 bits of the car index
  std::int32_t playerMoney = 0;
  std::int32_t unlockedLevel = 0;
  bool isRemovedAds = false;

  template <class V> void Visit(V& v) {
    v("ownedCarIndex", ownedCarIndex);
    v("playerMoney", playerMoney);
    v("unlockedLevel", unlockedLevel);
    v("isRemovedAds", isRemovedAds);
  }
};

// The four customisable part kinds.
enum class CarParts { RIM = 0, CAR_COLOR = 1, WINDOW_COLOR = 2, WRAP = 3 };

// One car's state: owned, the four selected parts and the part-unlocked flags (true = owned).
struct CarDataSlots {
  bool isCarUnlocked = false;
  std::int32_t carColorIndex = 0;
  std::int32_t wrapIndex = 0;
  std::int32_t windowIndex = 0;
  std::int32_t rimIndex = 0;
  std::vector<bool> carColors;
  std::vector<bool> wraps;
  std::vector<bool> windows;
  std::vector<bool> rims;

  template <class V> void Visit(V& v) {
    v("isCarUnlocked", isCarUnlocked);
    v("carColorIndex", carColorIndex);
    v("wrapIndex", wrapIndex);
    v("windowIndex", windowIndex);
    v("rimIndex", rimIndex);
    v("carColors", carColors);
    v("wraps", wraps);
    v("windows", windows);
    v("rims", rims);
  }
};

// The car catalogue record, indexed by car index; also the record of the car data file "cd".
struct CarDatas {
  std::vector<CarDataSlots> carDataSlots;

  template <class V> void Visit(V& v) { v("carDataSlots", carDataSlots); }
};
