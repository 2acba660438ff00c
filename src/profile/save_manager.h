#pragma once
// The profile store: money, the car driven, the unlocked levels and every car's parts. One live
// instance, created with the first scene, kept across scene loads; it reads both profile files
// once and writes them when asked after a change.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/core.h"
#include "platform/storage/storage.h"
#include "profile/game_data.h"

class SaveManager : public Component {
 public:
  static inline Ref<SaveManager> instance;

  CarDatas carDatas;  // the car catalogue record: the live per-car state
  CarDatas cd;        // as last read from the car data file
  GameData gd;        // as last read from or written to the game data file
  std::int32_t totalOwnedCars = 0;
  bool isRemovedAds = false;
  std::int32_t selectedLevel = 0;
  std::int32_t playerMoney = 0;
  std::int32_t ownedCarIndex = 0;
  std::int32_t unlockedLevels = 0;

  // The menu's money counter, while a menu shows one: the text to show and the count direction
  // (-1 down, 0 none, +1 up). The owner's death unhooks it.
  struct MoneyDisplay {
    Ref<Component> owner;
    std::function<void(const std::string& text, int direction)> show;
  };
  static inline MoneyDisplay moneyDisplay;

  std::int32_t PlayerMoney() const { return playerMoney; }
  // Sets the money and refreshes the menu's counter when there is one; never saves.
  void PlayerMoney(std::int32_t value);
  std::int32_t OwnedCarIndex() const { return ownedCarIndex; }
  void OwnedCarIndex(std::int32_t value) { ownedCarIndex = value; }
  std::int32_t UnlockedLevels() const { return unlockedLevels; }
  void UnlockedLevels(std::int32_t value) { unlockedLevels = value; }

  void Load();
  void SaveGameData();
  void SaveCars();

  // The part-unlocked flags themselves: true means the player owns the part.
  bool GetCarColorLockState(int car, int part) const { return carDatas.carDataSlots[car].carColors[part]; }
  bool GetWrapLockState(int car, int part) const { return carDatas.carDataSlots[car].wraps[part]; }
  bool GetWindowLockState(int car, int part) const { return carDatas.carDataSlots[car].windows[part]; }
  bool GetRimLockState(int car, int part) const { return carDatas.carDataSlots[car].rims[part]; }

 protected:
  void Awake() override;

 private:
  void SetCarFeatures(int i);
  SaveFileStore Store() const;
};
