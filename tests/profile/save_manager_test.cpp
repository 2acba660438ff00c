/*
 * Checks what a profile store holds after a boot against the files found on disk, and what it
 * writes back. A test puts its files in place through a separate store that uses the same
 * password, then boots an engine with one object that carries the authored catalogue, and reads
 * the merged result. The files must therefore exist, and any change to the catalogue be made,
 * before the boot. Game data and car data are separate files, so each is tried missing, present
 * and damaged on its own. The money display is static and outlives a single store, so the test
 * that sets it also clears it.
 */
#include "profile/save_manager.h"

#include <string>

#include "platform/storage/storage.h"
#include "profile/catalogue.h"
#include "profile/constants.h"
#include "support/headless_engine.h"

namespace {

// Builds a car record of the catalogue's shape: 10 rims, 10 wraps, 8 colours, 8 windows.
CarDataSlots Car(bool owned, int flagsOwned = 1) {
  CarDataSlots c;
  c.isCarUnlocked = owned;
  c.rims.assign(10, false);
  c.wraps.assign(10, false);
  c.carColors.assign(8, false);
  c.windows.assign(8, false);
  // One count opens the first entries of all four lists, so it must not exceed 8, the length of
  // the colour and window lists. Car(true, 3) owns parts 0, 1 and 2 of each kind.
  for (int j = 0; j < flagsOwned; ++j) c.rims[j] = c.wraps[j] = c.carColors[j] = c.windows[j] = true;
  return c;
}

// Only car 0 is owned in the authored catalogue. A test may alter that record freely until it
// boots, because Boot assigns it to the component at that point.
class SaveManagerTest : public EngineTest {
 protected:
  SaveManagerTest() { authored.carDataSlots = {Car(true), Car(false), Car(false)}; }

  // A menu scene of one object: the profile store with the authored catalogue record.
  SaveManager* Boot() {
    engine.BeginConstruction();
    auto* sm = GameObject::Create("SaveManager")->AddComponent<SaveManager>();
    // The catalogue has to be in place before construction ends: the tests expect the files to be
    // merged over it by the time EndConstruction returns.
    sm->carDatas = authored;
    engine.EndConstruction();
    return sm;
  }
  SaveFileStore Store() {
    SaveFileStore s;
    s.SetPassword(Constants::ENCODE_PASSWORD());
    return s;
  }
  // Call this before Boot. A failed save leaves only this helper, as ASSERT returns from the
  // function it stands in, so the calling test would go on and fail at its own checks.
  void StoreGameData(int car, int money, int level) {
    GameData gd;
    gd.ownedCarIndex = static_cast<std::uint8_t>(car);
    gd.playerMoney = money;
    gd.unlockedLevel = level;
    ASSERT_TRUE(Store().Save(Constants::GAME_DATA_FILE, gd));
  }
  void StoreCars(const CarDatas& cd) { ASSERT_TRUE(Store().Save(Constants::CAR_DATA_FILE, cd)); }

  CarDatas authored;
};

TEST_F(SaveManagerTest, FirstLaunchTakesDefaults) {
  SaveManager* sm = Boot();
  EXPECT_EQ(SaveManager::instance.get(), sm);
  EXPECT_EQ(sm->PlayerMoney(), 0);
  EXPECT_EQ(sm->OwnedCarIndex(), 0);
  EXPECT_EQ(sm->UnlockedLevels(), 1);
  EXPECT_EQ(sm->selectedLevel, 1);
  // Car 0 is unlocked in the catalogue, yet the count stays 0: without a car file no owned cars
  // are counted.
  EXPECT_EQ(sm->totalOwnedCars, 0);
  EXPECT_TRUE(sm->carDatas.carDataSlots[0].isCarUnlocked);
  EXPECT_FALSE(sm->carDatas.carDataSlots[1].isCarUnlocked);
}

TEST_F(SaveManagerTest, OnlyGameDataFile) {
  StoreGameData(2, 15300, 7);
  SaveManager* sm = Boot();
  EXPECT_EQ(sm->PlayerMoney(), 15300);
  EXPECT_EQ(sm->OwnedCarIndex(), 2);
  EXPECT_EQ(sm->UnlockedLevels(), 7);
  // The selection starts at the highest unlocked level, 7 here and 1 on a first launch.
  EXPECT_EQ(sm->selectedLevel, 7);
  EXPECT_TRUE(sm->carDatas.carDataSlots[0].isCarUnlocked);  // catalogue as authored
  EXPECT_EQ(sm->totalOwnedCars, 0);
}

TEST_F(SaveManagerTest, OnlyCarDataFileMergesCars) {
  CarDatas stored;
  // Car 2 is not owned but has five flags set, so flag 4 would turn up true if its parts were
  // merged by mistake.
  stored.carDataSlots = {Car(true, 3), Car(true, 2), Car(false, 5)};
  stored.carDataSlots[0].rimIndex = 2;
  stored.carDataSlots[1].wrapIndex = 1;
  StoreCars(stored);
  authored.carDataSlots[2].rimIndex = 0;
  SaveManager* sm = Boot();
  EXPECT_EQ(sm->PlayerMoney(), 0);
  EXPECT_EQ(sm->UnlockedLevels(), 1);
  EXPECT_EQ(sm->totalOwnedCars, 2);
  const auto& cars = sm->carDatas.carDataSlots;
  EXPECT_TRUE(cars[1].isCarUnlocked);
  EXPECT_EQ(cars[0].rimIndex, 2);
  EXPECT_EQ(cars[1].wrapIndex, 1);
  // True means that the part is owned: car 0 was stored with flags 0 to 2 set, so rim 2 gives true
  // and rim 3 false.
  EXPECT_TRUE(sm->GetRimLockState(0, 2));
  EXPECT_FALSE(sm->GetRimLockState(0, 3));
  EXPECT_TRUE(sm->GetWindowLockState(1, 1));
  // A stored car marked not owned: ownership taken, its authored parts untouched.
  EXPECT_FALSE(cars[2].isCarUnlocked);
  EXPECT_FALSE(sm->GetCarColorLockState(2, 4));
}

// The file decides in both directions: car 0 loses the ownership it was authored with and car 1
// gains one.
TEST_F(SaveManagerTest, StoredOwnedFileWinsOverAuthoredOwnership) {
  CarDatas stored;
  stored.carDataSlots = {Car(false), Car(true), Car(false)};
  StoreCars(stored);
  SaveManager* sm = Boot();
  EXPECT_FALSE(sm->carDatas.carDataSlots[0].isCarUnlocked);
  EXPECT_TRUE(sm->carDatas.carDataSlots[1].isCarUnlocked);
}

TEST_F(SaveManagerTest, SelectionOfAPartNotOwnedFallsBackToDefault) {
  struct Case {
    // Pointers to members let one loop body check all four pairs of selected index and owned
    // flags.
    std::int32_t CarDataSlots::*index;
    std::vector<bool> CarDataSlots::*flags;
  };
  const Case cases[] = {{&CarDataSlots::rimIndex, &CarDataSlots::rims},
                        {&CarDataSlots::carColorIndex, &CarDataSlots::carColors},
                        {&CarDataSlots::windowIndex, &CarDataSlots::windows},
                        {&CarDataSlots::wrapIndex, &CarDataSlots::wraps}};
  for (const Case& c : cases) {
    // Each case has its own data directory and engine, so it starts without the previous case's
    // file and object. Boot is not used because it builds in the fixture's engine.
    TempDataDir dir;
    Engine engine2;
    CarDatas stored;
    stored.carDataSlots = {Car(true, 3), Car(true, 3), Car(false)};
    stored.carDataSlots[0].*c.index = 4;  // flag 4 is false
    stored.carDataSlots[1].*c.index = 2;  // flag 2 is true
    StoreCars(stored);
    engine2.BeginConstruction();
    auto* sm = GameObject::Create("SaveManager")->AddComponent<SaveManager>();
    sm->carDatas = authored;
    engine2.EndConstruction();
    // Both cars own parts 0 to 2. Index 4 is therefore refused and becomes 0, while index 2 is
    // kept.
    EXPECT_EQ(sm->carDatas.carDataSlots[0].*c.index, 0);
    EXPECT_EQ(sm->carDatas.carDataSlots[1].*c.index, 2);
  }
}

TEST_F(SaveManagerTest, MergeCopiesExactCountsAndToleratesShortArrays) {
  // Twelve rims and nine colours are more than the ten and eight that the merge copies, so the
  // extra entries show whether it stops in time.
  for (auto& car : authored.carDataSlots) {
    car.rims.assign(12, false);
    car.carColors.assign(9, false);
  }
  CarDatas stored;
  stored.carDataSlots = {Car(true), Car(true)};  // one car fewer than the catalogue
  stored.carDataSlots[0].rims.assign(12, true);
  stored.carDataSlots[0].carColors.assign(9, true);
  stored.carDataSlots[1].wraps = {true, true, true};  // shorter than the ten copied
  stored.carDataSlots[1].wrapIndex = 2;
  // An empty stored list must not shrink the catalogue's: the eight authored windows remain.
  stored.carDataSlots[1].windows.clear();
  StoreCars(stored);
  // Authored as owned, so that a car absent from the file can be told from one reset to not owned.
  authored.carDataSlots[2].isCarUnlocked = true;
  SaveManager* sm = Boot();
  const auto& cars = sm->carDatas.carDataSlots;
  EXPECT_TRUE(cars[0].rims[9]);
  EXPECT_FALSE(cars[0].rims[10]);  // beyond the copied ten: authored
  EXPECT_FALSE(cars[0].rims[11]);
  EXPECT_TRUE(cars[0].carColors[7]);
  EXPECT_FALSE(cars[0].carColors[8]);
  EXPECT_TRUE(cars[1].wraps[2]);
  EXPECT_FALSE(cars[1].wraps[3]);
  EXPECT_EQ(cars[1].wrapIndex, 2);
  EXPECT_EQ(cars[1].windows.size(), 8u);
  EXPECT_TRUE(cars[2].isCarUnlocked);  // not in the file: as authored
}

TEST_F(SaveManagerTest, SavesRoundTripAndDifferEachTime) {
  SaveManager* sm = Boot();
  sm->playerMoney = 1234;
  sm->unlockedLevels = 5;
  sm->ownedCarIndex = 258;  // only the low 8 bits are stored
  sm->carDatas.carDataSlots[1].isCarUnlocked = true;
  sm->SaveGameData();
  sm->SaveCars();
  auto first = Files::ReadAll(dataDir.path() + "/gd");
  sm->SaveGameData();
  auto second = Files::ReadAll(dataDir.path() + "/gd");
  ASSERT_TRUE(first && second);
  // Two saves of the same state must differ as bytes but decode to the same text, so compare
  // decoded data, not files.
  EXPECT_NE(*first, *second);
  EXPECT_EQ(ProfileCodec::Decode(*first, Constants::ENCODE_PASSWORD()).data,
            ProfileCodec::Decode(*second, Constants::ENCODE_PASSWORD()).data);
  // The exact text pins the field names and their order as well as the values; 258 is stored as
  // 258 - 256 = 2.
  EXPECT_EQ(ProfileCodec::Decode(*first, Constants::ENCODE_PASSWORD()).data,
            R"({"ownedCarIndex":2,"playerMoney":1234,"unlockedLevel":5,"isRemovedAds":false})");

  // The first store is destroyed before the second boot, so what the new one holds comes from the
  // files.
  Object::DestroyImmediate(sm->gameObject());
  SaveManager* again = Boot();
  EXPECT_EQ(again->PlayerMoney(), 1234);
  EXPECT_EQ(again->OwnedCarIndex(), 2);
  EXPECT_EQ(again->UnlockedLevels(), 5);
  EXPECT_TRUE(again->carDatas.carDataSlots[1].isCarUnlocked);
  // Car 0 as authored and car 1 as unlocked above, now counted because a car file exists.
  EXPECT_EQ(again->totalOwnedCars, 2);
}

TEST_F(SaveManagerTest, CorruptFilesAreSetAsideAndDefaultsApply) {
  ASSERT_TRUE(Files::WriteAtomic(dataDir.path() + "/gd", "\xEF\xBB\xBFnot a profile"));
  ASSERT_TRUE(Store().SaveText(Constants::CAR_DATA_FILE, R"({"carDataSlots":"oops"})"));
  // The capture has to start before Boot, which is where the load errors are logged.
  LogCapture log;
  SaveManager* sm = Boot();
  EXPECT_EQ(sm->UnlockedLevels(), 1);
  EXPECT_EQ(sm->PlayerMoney(), 0);
  EXPECT_TRUE(sm->carDatas.carDataSlots[0].isCarUnlocked);
  EXPECT_TRUE(Files::Exists(dataDir.path() + "/gd.corrupt"));
  // A field of the wrong type takes its default; the file itself parses and stays.
  EXPECT_FALSE(Files::Exists(dataDir.path() + "/cd.corrupt"));
  EXPECT_TRUE(log.Has(Log::Level::Error, "carDataSlots: expected an array"));
  EXPECT_GE(log.Count(Log::Level::Error), 2);
  sm->SaveGameData();  // the game goes on and saves anew
  EXPECT_TRUE(Store().Exists(Constants::GAME_DATA_FILE));
}

TEST_F(SaveManagerTest, MoneySetterRefreshesTheMenuCounter) {
  SaveManager* sm = Boot();
  sm->PlayerMoney(100);  // no menu: only the value changes
  EXPECT_EQ(sm->PlayerMoney(), 100);

  struct Counter : Component {};
  auto* menu = GameObject::Create("menu")->AddComponent<Counter>();
  std::string text;
  // Not a direction the setter is expected to send, so a callback that never ran would be noticed.
  int direction = 7;
  SaveManager::moneyDisplay = {menu, [&](const std::string& t, int d) {
                                 text = t;
                                 direction = d;
                               }};
  Culture::SetCurrent(Culture::FromLocale("en_US.UTF-8"));
  struct Case {
    int value;
    const char* text;
    int direction;
  };
  // The direction is the sign of the change, and the money stands at 100 here: 100 to 50 gives -1,
  // 50 to 50 gives 0, 50 to 1000000 gives 1. The order of the cases matters.
  for (const Case& c : {Case{50, "50", -1}, Case{50, "50", 0}, Case{1000000, "1,000,000", 1}}) {
    sm->PlayerMoney(c.value);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(direction, c.direction);
  }
  Object::DestroyImmediate(menu->gameObject());  // the menu is gone, as during a level
  text.clear();
  sm->PlayerMoney(7);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(sm->PlayerMoney(), 7);
  // The callback refers to locals of this test, so it must not stay in the static member after
  // they are gone.
  SaveManager::moneyDisplay = {};
}

}  // namespace
