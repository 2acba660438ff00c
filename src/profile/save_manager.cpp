#include "profile/save_manager.h"

#include <algorithm>

#include "platform/storage/storage.h"
#include "profile/constants.h"

namespace {
constexpr int kRimFlags = 10, kWrapFlags = 10, kColorFlags = 8, kWindowFlags = 8;

// Copies the first `count` stored flags over the live ones; a short stored array gives what it has
// and longer live arrays keep their authored tail.
void MergeFlags(std::vector<bool>& live, const std::vector<bool>& stored, int count) {
  const size_t n = std::min({static_cast<size_t>(count), stored.size(), live.size()});
  for (size_t j = 0; j < n; ++j) live[j] = stored[j];
}

// A selection of a part the player does not own falls back to the default part.
void CheckSelection(std::int32_t& index, const std::vector<bool>& flags) {
  if (index < 0 || static_cast<size_t>(index) >= flags.size() || !flags[index]) index = 0;
}
}  // namespace

void SaveManager::Awake() {
  if (!ClaimSceneSingleton(instance, this)) return;
  Object::DontDestroyOnLoad(gameObject());
  Load();
}

SaveFileStore SaveManager::Store() const {
  SaveFileStore store;
  store.SetPassword(Constants::ENCODE_PASSWORD());
  return store;
}

void SaveManager::Load() {
  SaveFileStore store = Store();
  int level = 1;
  GameData read;
  // A file that cannot be read was set aside by the store; the first-launch values apply.
  if (store.Exists(Constants::GAME_DATA_FILE) && store.Load(Constants::GAME_DATA_FILE, read)) {
    gd = read;
    ownedCarIndex = gd.ownedCarIndex;
    playerMoney = gd.playerMoney;
    isRemovedAds = gd.isRemovedAds;
    level = gd.unlockedLevel;
  } else {
    playerMoney = 0;
    ownedCarIndex = 0;
  }
  unlockedLevels = level;
  selectedLevel = level;

  CarDatas cars;
  if (!store.Exists(Constants::CAR_DATA_FILE) || !store.Load(Constants::CAR_DATA_FILE, cars)) return;
  cd = cars;
  for (int i = 0; i < static_cast<int>(carDatas.carDataSlots.size()); ++i) SetCarFeatures(i);
}

void SaveManager::SetCarFeatures(int i) {
  // A stored car list shorter than the catalogue leaves the remaining cars as authored.
  if (i >= static_cast<int>(cd.carDataSlots.size())) return;
  CarDataSlots& c = carDatas.carDataSlots[i];
  const CarDataSlots& s = cd.carDataSlots[i];
  c.isCarUnlocked = s.isCarUnlocked;
  if (!s.isCarUnlocked) return;
  ++totalOwnedCars;
  MergeFlags(c.rims, s.rims, kRimFlags);
  MergeFlags(c.wraps, s.wraps, kWrapFlags);
  MergeFlags(c.carColors, s.carColors, kColorFlags);
  MergeFlags(c.windows, s.windows, kWindowFlags);
  c.rimIndex = s.rimIndex;
  c.carColorIndex = s.carColorIndex;
  c.windowIndex = s.windowIndex;
  c.wrapIndex = s.wrapIndex;
  CheckSelection(c.rimIndex, c.rims);
  CheckSelection(c.carColorIndex, c.carColors);
  CheckSelection(c.windowIndex, c.windows);
  CheckSelection(c.wrapIndex, c.wraps);
}

void SaveManager::SaveGameData() {
  GameData data;
  data.ownedCarIndex = static_cast<std::uint8_t>(ownedCarIndex & 0xFF);
  data.playerMoney = playerMoney;
  data.isRemovedAds = isRemovedAds;
  data.unlockedLevel = unlockedLevels;
  gd = data;
  const bool ok = Store().Save(Constants::GAME_DATA_FILE, gd);
  GameEvent("profileSave").Add("file", Constants::GAME_DATA_FILE).Add("ok", ok).Emit();
}

void SaveManager::SaveCars() {
  const bool ok = Store().Save(Constants::CAR_DATA_FILE, carDatas);
  GameEvent("profileSave").Add("file", Constants::CAR_DATA_FILE).Add("ok", ok).Emit();
}

void SaveManager::PlayerMoney(std::int32_t value) {
  const std::int32_t old = playerMoney;
  playerMoney = value;
  if (!moneyDisplay.owner || !moneyDisplay.show) return;
  moneyDisplay.show(Format::N0(static_cast<long long>(value)), value < old ? -1 : (value > old ? 1 : 0));
}
