#pragma once
// The profile store: money, the car driven, the unlocked levels and every car's parts. One live
// instance, created with the first scene, kept across scene loads; it reads both profile files
// once and writes them when asked after a change.
//
// A file that is there but cannot be read is never saved over (its saves fail), a file that does
// not decode is set aside by the store, and fields that read badly take their defaults while the
// others are kept. Every failed save is counted, so the player can be told and a run can fail.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/core.h"
#include "platform/storage/storage.h"
#include "profile/constants.h"
#include "profile/game_data.h"

class SaveManager : public Component {
 public:
  static inline Ref<SaveManager> instance;

  // The largest money the game data file holds; additions saturate there.
  static constexpr std::int32_t kMaxMoney = 2147483647;

  // What the player should be told about the profile.
  enum class Problem {
    None,
    Unreadable,  // a profile file could not be read; it is kept, and this run does not save
    SaveFailed,  // the last save did not reach the disk
  };

  std::string password = Constants::ENCODE_PASSWORD();  // of the file encoding; empty: no files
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

  Problem problem() const;
  // Saves that failed since the game started (every store instance counts).
  static inline int failedSaves = 0;

  std::int32_t PlayerMoney() const { return playerMoney; }
  // Adds (or with a negative amount, takes) money, held within 0..kMaxMoney; never saves.
  void AddMoney(std::int64_t amount);
  // A won level unlocks the one after it, never fewer than are unlocked already.
  void UnlockAfter(std::int32_t level);
  // Sets the money and refreshes the menu's counter when there is one; never saves.
  void PlayerMoney(std::int32_t value);
  std::int32_t OwnedCarIndex() const { return ownedCarIndex; }
  void OwnedCarIndex(std::int32_t value) { ownedCarIndex = value; }
  std::int32_t UnlockedLevels() const { return unlockedLevels; }
  void UnlockedLevels(std::int32_t value) { unlockedLevels = value; }

  // Reads both files (Awake does, unless it was called already).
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
  // Writes one file unless it must be kept; the profileSave event and the failure count.
  template <class T> bool SaveFile(const char* id, bool keep, const T& record);

  bool keepGameData_ = false, keepCars_ = false;  // unreadable on disk: not saved over
  bool lastSaveFailed_ = false;
  bool loaded_ = false;
};
