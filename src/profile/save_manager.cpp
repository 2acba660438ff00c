#include "profile/save_manager.h"

#include <algorithm>
#include <climits>
#include <vector>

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
  if (!loaded_) Load();  // a scene that reads the profile while it builds loaded it already
}

SaveFileStore SaveManager::Store() const {
  SaveFileStore store;
  store.SetPassword(password);
  return store;
}

namespace {
// Whether a load left a file on disk that must not be saved over.
bool MustKeep(SaveFileStore::LoadStatus s) {
  return s == SaveFileStore::LoadStatus::Unreadable || s == SaveFileStore::LoadStatus::NoPassword;
}

void LogSkipped(const char* file, const std::vector<std::string>& skipped) {
  for (const std::string& why : skipped) Log::Error(std::string("Profile file ") + file + ": " + why + "; default kept");
}
}  // namespace

void SaveManager::Load() {
  loaded_ = true;
  SaveFileStore store = Store();
  if (password.empty()) Log::Error("No profile password: the profile is neither read nor saved");
  // A save killed half-way leaves its temporary file; the real file is whole either way.
  for (const char* id : {Constants::GAME_DATA_FILE, Constants::CAR_DATA_FILE})
    if (const int n = store.RemoveLeftovers(id)) Log::Info("Removed " + std::to_string(n) + " unfinished save(s) of " + id);

  GameData read;
  std::vector<std::string> skipped;
  const bool haveGameData = store.Load(Constants::GAME_DATA_FILE, read, &skipped);
  keepGameData_ = MustKeep(store.lastLoad());
  LogSkipped(Constants::GAME_DATA_FILE, skipped);
  if (haveGameData) {
    gd = read;
    // Out of range values take their defaults; the rest of the file stands.
    const int cars = static_cast<int>(carDatas.carDataSlots.size());
    ownedCarIndex = cars > 0 && gd.ownedCarIndex >= cars ? 0 : gd.ownedCarIndex;
    playerMoney = std::max(0, gd.playerMoney);
    isRemovedAds = gd.isRemovedAds;
    unlockedLevels = std::max(1, gd.unlockedLevel);
  } else {
    playerMoney = 0;
    ownedCarIndex = 0;
    unlockedLevels = 1;
  }
  selectedLevel = unlockedLevels;

  CarDatas cars;
  skipped.clear();
  const bool haveCars = store.Load(Constants::CAR_DATA_FILE, cars, &skipped);
  keepCars_ = MustKeep(store.lastLoad());
  LogSkipped(Constants::CAR_DATA_FILE, skipped);
  if (haveCars) {
    cd = cars;
    for (int i = 0; i < static_cast<int>(carDatas.carDataSlots.size()); ++i) SetCarFeatures(i);
  }
  if (haveGameData || haveCars)
    Log::Info("Profile loaded from " + store.Folder() + ": money " + Format::N0(playerMoney) + ", car " +
              std::to_string(ownedCarIndex) + ", unlocked level " + std::to_string(unlockedLevels));
  if (keepGameData_ || keepCars_)
    Log::Error("A profile file could not be read; this run plays from defaults and does not save over it");
}

SaveManager::Problem SaveManager::problem() const {
  if (keepGameData_ || keepCars_ || password.empty()) return Problem::Unreadable;
  return lastSaveFailed_ ? Problem::SaveFailed : Problem::None;
}

void SaveManager::AddMoney(std::int64_t amount) {
  const std::int64_t sum = std::clamp<std::int64_t>(std::int64_t{playerMoney} + amount, 0, kMaxMoney);
  PlayerMoney(static_cast<std::int32_t>(sum));
}

void SaveManager::UnlockAfter(std::int32_t level) {
  const std::int64_t next = std::int64_t{level} + 1;
  unlockedLevels = static_cast<std::int32_t>(std::clamp<std::int64_t>(next, unlockedLevels, INT32_MAX));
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
  SaveFile(Constants::GAME_DATA_FILE, keepGameData_, gd);
}

void SaveManager::SaveCars() { SaveFile(Constants::CAR_DATA_FILE, keepCars_, carDatas); }

template <class T>
bool SaveManager::SaveFile(const char* id, bool keep, const T& record) {
  // Each save tries again: a full disk may have room by now.
  const bool ok = !keep && !password.empty() && Store().Save(id, record);
  if (!ok) {
    ++failedSaves;
    if (keep) Log::Error(std::string("Not saving ") + id + ": the file there could not be read and is kept");
  }
  lastSaveFailed_ = !ok;
  GameEvent("profileSave").Add("file", id).Add("ok", ok).Emit();
  return ok;
}

void SaveManager::PlayerMoney(std::int32_t value) {
  const std::int32_t old = playerMoney;
  playerMoney = value;
  if (!moneyDisplay.owner || !moneyDisplay.show) return;
  moneyDisplay.show(Format::N0(static_cast<long long>(value)), value < old ? -1 : (value > old ? 1 : 0));
}
