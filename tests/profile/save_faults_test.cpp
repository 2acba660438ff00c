// Saves that cannot be lost: a broken install, files that cannot be read, failed saves, bad or
// hostile files, leftovers of a killed save, and money at its limits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <vector>
#include <sstream>
#include <string>

#include "platform/storage/storage.h"
#include "profile/catalogue.h"
#include "profile/constants.h"
#include "profile/save_manager.h"
#include "support/headless_engine.h"

namespace {

namespace fs = std::filesystem;

// Returns the bytes unchanged, which lets tests compare files exactly. A file that cannot be
// opened reads as an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Creates the file or replaces its content; the stream closes within the statement, so the bytes
// can be read back at once.
void Put(const std::string& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Entries of a folder by name.
std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  // With an error code the iterator does not throw on a folder that is missing; the result is then
  // an empty set.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.insert(e.path().filename().string());
  return names;
}

class SaveFaultsTest : public EngineTest {
 protected:
  SaveFaultsTest() {
    // Three slots, the first one owned, make 0 to 2 the valid car indexes in these tests.
    CarDataSlots owned;
    owned.isCarUnlocked = true;
    cars.carDataSlots = {owned, CarDataSlots{}, CarDataSlots{}};
    // The counter is static and outlives a test, so it starts from zero here.
    SaveManager::failedSaves = 0;
  }

  // The profile store as the menu scene makes it; `password` replaces the configured one.
  SaveManager* Boot(const std::string* password = nullptr) {
    // The fields are set before construction ends. Tests read the loaded values as soon as Boot
    // returns, so anything the load depends on has to be set between these two calls.
    engine.BeginConstruction();
    auto* sm = GameObject::Create("SaveManager")->AddComponent<SaveManager>();
    sm->carDatas = cars;
    if (password) sm->password = *password;
    engine.EndConstruction();
    return sm;
  }
  // Uses the configured password, so a test can write files the game reads and read files the game
  // wrote.
  SaveFileStore Store() {
    SaveFileStore s;
    s.SetPassword(Constants::ENCODE_PASSWORD());
    return s;
  }
  // A game data file with level 7 and 15,300 money, the player's progress at stake.
  void StoreProgress() {
    GameData gd;
    gd.ownedCarIndex = 2;
    gd.playerMoney = 15300;
    gd.unlockedLevel = 7;
    ASSERT_TRUE(Store().Save(Constants::GAME_DATA_FILE, gd));
  }
  std::string Path(const std::string& name) const { return dataDir.path() + "/" + name; }
  // One level played and won, as the level saves it.
  void WinALevel(SaveManager* sm) {
    // Makes one call to SaveGameData, so a win adds at most one to the failure count.
    sm->AddMoney(700);
    sm->UnlockAfter(sm->selectedLevel);
    sm->SaveGameData();
  }

  CarDatas cars;
};

TEST_F(SaveFaultsTest, AMissingOrEmptyPasswordIsABrokenInstallThatTouchesNoFile) {
  const struct {
    const char* text;  // nullptr: no file at all
    const char* problem;
  } cases[] = {
      {nullptr, "profile.json"},
      {"", "parse error"},
      {"{\"ENCODE_PASSWORD\":\"\"}", "missing or empty"},
      {"{\"OTHER\":\"x\"}", "missing or empty"},
      {"{\"ENCODE_PASSWORD\":7}", "expected a string"},
  };
  for (const auto& c : cases) {
    const std::string path = Path("profile.json");
    // Removes what the previous row wrote. A row with nullptr then has no file at all, whereas an
    // empty text still creates one and ends in a parse error.
    fs::remove(path);
    if (c.text) Put(path, c.text);
    const std::string problem = Constants::PasswordProblem(path);
    EXPECT_NE(problem.find(c.problem), std::string::npos) << (c.text ? c.text : "no file") << ": " << problem;
  }
  EXPECT_EQ(Constants::PasswordProblem(GAME_CONTENT_DIR "/config/profile.json"), "");

  // Were the game to run anyway, it neither reads, moves nor rewrites the player's files.
  fs::remove(Path("profile.json"));
  StoreProgress();
  const std::string before = Slurp(Path("gd"));
  const std::string none;
  SaveManager* sm = Boot(&none);
  EXPECT_EQ(sm->UnlockedLevels(), 1);
  EXPECT_EQ(sm->problem(), SaveManager::Problem::Unreadable);
  WinALevel(sm);
  sm->SaveCars();
  // One failure from the won level and one from saving the cars.
  EXPECT_EQ(SaveManager::failedSaves, 2);
  EXPECT_EQ(Slurp(Path("gd")), before);
  // The exact set of names also rules out a cars file, a copy set aside and leftover temporary
  // files.
  EXPECT_EQ(Entries(dataDir.path()), (std::set<std::string>{"gd"}));
}

TEST_F(SaveFaultsTest, AFileThatCannotBeReadIsNeverSavedOver) {
  StoreProgress();
  const std::string progress = Slurp(Path("gd"));
  // A folder in the file's place; and, where permissions bind (not as root), a file nobody may read.
  struct Case {
    const char* name;
    std::function<void()> make, undo;
  };
  // Each case makes the file unreadable and can undo it. The folder case first moves the real file
  // away, then puts a folder under its name so that reading fails; undo takes the same steps
  // backwards.
  std::vector<Case> cases = {
      {"a folder", [&] { fs::rename(Path("gd"), Path("gd.kept")); fs::create_directory(Path("gd")); },
       [&] { fs::remove(Path("gd")); fs::rename(Path("gd.kept"), Path("gd")); }},
  };
  // Root reads files whatever their permission bits say, so this case would not fail for root.
  if (::geteuid() != 0)
    cases.push_back({"no permission", [&] { ::chmod(Path("gd").c_str(), 0); },
                     [&] { ::chmod(Path("gd").c_str(), 0644); }});
  for (const Case& c : cases) {
    c.make();
    // The previous case left a failure in the static counter.
    SaveManager::failedSaves = 0;
    LogCapture log;
    SaveManager* sm = Boot();
    EXPECT_EQ(sm->PlayerMoney(), 0) << c.name;
    EXPECT_EQ(sm->problem(), SaveManager::Problem::Unreadable) << c.name;
    WinALevel(sm);
    EXPECT_EQ(SaveManager::failedSaves, 1) << c.name;
    EXPECT_TRUE(log.Has(Log::Level::Error, "will not be saved over")) << c.name;
    sm->SaveCars();  // the other file is fine and saves
    EXPECT_EQ(SaveManager::failedSaves, 1) << c.name;
    // The old manager has to go before the next case boots another one.
    Object::DestroyImmediate(sm->gameObject());
    c.undo();
    EXPECT_EQ(Slurp(Path("gd")), progress) << c.name;
    // Unreadable is not the same as corrupt: the file stays under its own name and is not set
    // aside.
    EXPECT_FALSE(Files::Exists(Path("gd.corrupt"))) << c.name;
  }
  // Readable again, the progress is all there.
  SaveManager* sm = Boot();
  EXPECT_EQ(sm->PlayerMoney(), 15300);
  EXPECT_EQ(sm->UnlockedLevels(), 7);
}

TEST_F(SaveFaultsTest, AFailedSaveIsCountedShownAndTriedAgain) {
  SaveManager* sm = Boot();
  EXPECT_EQ(sm->problem(), SaveManager::Problem::None);
  // The data folder cannot be written: its path runs through a file.
  Put(Path("blocker"), "x");
  // A path that runs through a regular file cannot be created, not even by root, so this failure
  // does not depend on who runs the test.
  Paths::SetPersistentDataPath(Path("blocker/data"));
  std::vector<std::string> events;
  GameEvent::SetSink([&](const std::string& json) { events.push_back(json); });
  WinALevel(sm);
  EXPECT_EQ(sm->problem(), SaveManager::Problem::SaveFailed);
  EXPECT_EQ(SaveManager::failedSaves, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NE(events[0].find(R"("ok":false)"), std::string::npos);

  // Room again: the next save writes everything won meanwhile.
  Paths::SetPersistentDataPath(dataDir.path());
  // The first win stayed in memory although its save failed, so this save carries both: 700 + 700
  // = 1400.
  WinALevel(sm);
  // The sink refers to the local list of events, so it is removed before that list goes away.
  GameEvent::SetSink(nullptr);
  EXPECT_EQ(sm->problem(), SaveManager::Problem::None);
  // A later success clears the problem but leaves the count of failures as it was.
  EXPECT_EQ(SaveManager::failedSaves, 1);
  GameData gd;
  ASSERT_TRUE(Store().Load(Constants::GAME_DATA_FILE, gd));
  EXPECT_EQ(gd.playerMoney, 1400);
  EXPECT_EQ(gd.unlockedLevel, 2);  // level 1 won twice
}

TEST_F(SaveFaultsTest, HealthyFieldsAreKeptWhenOthersReadBadly) {
  // Each field falls back on its own: money to 0, level to 1, car to 0 and ads to false. In the
  // fourth row 1e12 does not fit the money field and gives 0, while level 7 and car 1 from the
  // same file are kept.
  const struct {
    const char* json;
    int money, level, car;
    bool ads;
  } cases[] = {
      {R"({"playerMoney":15300,"unlockedLevel":7,"ownedCarIndex":2,"isRemovedAds":"yes"})", 15300, 7, 2, false},
      {R"({"playerMoney":15300,"unlockedLevel":7,"ownedCarIndex":300,"isRemovedAds":true})", 15300, 7, 0, true},
      {R"({"playerMoney":15300,"unlockedLevel":7,"ownedCarIndex":5})", 15300, 7, 0, false},  // no such car
      {R"({"playerMoney":1e12,"unlockedLevel":7,"ownedCarIndex":1})", 0, 7, 1, false},
      {R"({"playerMoney":"lots","unlockedLevel":[7],"ownedCarIndex":1})", 0, 1, 1, false},
      {R"({"playerMoney":-50,"unlockedLevel":0})", 0, 1, 0, false},
      {R"({"playerMoney":20,"unlockedLevel":-3})", 20, 1, 0, false},
  };
  for (const auto& c : cases) {
    // Stores the raw JSON encoded like a real save, so it decodes properly and only the single
    // fields are at fault.
    ASSERT_TRUE(Store().SaveText(Constants::GAME_DATA_FILE, c.json));
    SaveManager* sm = Boot();
    EXPECT_EQ(sm->PlayerMoney(), c.money) << c.json;
    EXPECT_EQ(sm->UnlockedLevels(), c.level) << c.json;
    EXPECT_EQ(sm->OwnedCarIndex(), c.car) << c.json;
    EXPECT_EQ(sm->isRemovedAds, c.ads) << c.json;
    EXPECT_FALSE(Files::Exists(Path("gd.corrupt"))) << c.json;
    Object::DestroyImmediate(sm->gameObject());
  }
  // A line break after the text, as an editor leaves it, reads too.
  StoreProgress();
  // The line break is added to the encoded bytes, not to the JSON inside them.
  Put(Path("gd"), Slurp(Path("gd")) + "\r\n");
  EXPECT_EQ(Boot()->UnlockedLevels(), 7);
}

TEST_F(SaveFaultsTest, HugeOrDeeplyNestedFilesAreSetAsideUnparsed) {
  SaveFileStore store = Store();
  // One level deeper than allowed and properly closed, so depth is the only thing wrong with it.
  const std::string deep = std::string(Json::kMaxDepth + 1, '[') + std::string(Json::kMaxDepth + 1, ']');
  const struct {
    std::string bytes;
    const char* reason;
  } cases[] = {
      {std::string(SaveFileStore::kMaxFileBytes + 1, 'A'), "larger than"},
      {ProfileCodec::Encode(deep, Constants::ENCODE_PASSWORD()).data, "nested deeper than 512"},
      {ProfileCodec::Encode("{\"playerMoney\":" + deep + "}", Constants::ENCODE_PASSWORD()).data, "nested deeper"},
  };
  // Counts the copies set aside so far: the first becomes gd.corrupt, the next two gd.corrupt.1
  // and gd.corrupt.2.
  int n = 0;
  for (const auto& c : cases) {
    Put(Path("gd"), c.bytes);
    LogCapture log;
    GameData gd;
    EXPECT_FALSE(store.Load(Constants::GAME_DATA_FILE, gd)) << c.reason;
    EXPECT_EQ(store.lastLoad(), SaveFileStore::LoadStatus::SetAside) << c.reason;
    EXPECT_TRUE(log.Has(Log::Level::Error, c.reason)) << c.reason;
    // Every copy set aside is kept, none overwritten.
    EXPECT_EQ(Slurp(Path(n == 0 ? "gd.corrupt" : "gd.corrupt." + std::to_string(n))), c.bytes) << c.reason;
    ++n;
  }
}

TEST_F(SaveFaultsTest, TemporaryFilesOfAKilledSaveAreRemovedAtTheNextStart) {
  StoreProgress();
  // A process that has ended, and this one, which is still writing.
  const pid_t child = ::fork();
  // Ends at once without the exit handlers or buffered output inherited from the test process. The
  // wait below then reaps the child, so its number no longer belongs to a process.
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  // The names hold the number of the process that was writing, which is how leftovers of an ended
  // process are told from a save still under way.
  const std::string dead = "gd.tmp-" + std::to_string(child) + "-0";
  const std::string deadCars = "cd.tmp-" + std::to_string(child) + "-3";
  const std::string live = "gd.tmp-" + std::to_string(::getpid()) + "-9";
  for (const std::string& name : {dead, deadCars, live}) Put(Path(name), "half a save");
  SaveManager* sm = Boot();
  EXPECT_EQ(sm->UnlockedLevels(), 7);
  const auto left = Entries(dataDir.path());
  EXPECT_FALSE(left.count(dead));
  EXPECT_FALSE(left.count(deadCars));
  // This process is still running, so its file must survive the start.
  EXPECT_TRUE(left.count(live));
  EXPECT_TRUE(left.count("gd"));
}

TEST_F(SaveFaultsTest, MoneySaturatesAndAReplayNeverLowersTheUnlockedLevels) {
  SaveManager* sm = Boot();
  // Sums stop at both ends: with 10 of room, adding 100 gives the maximum, and 5 - 10 gives 0. The
  // amount to add is 64 bits wide, the balance 32.
  const struct {
    std::int32_t money;
    std::int64_t add;
    std::int32_t after;
  } money[] = {
      {SaveManager::kMaxMoney - 10, 100, SaveManager::kMaxMoney},
      {SaveManager::kMaxMoney, SaveManager::kMaxMoney, SaveManager::kMaxMoney},
      {SaveManager::kMaxMoney, 0, SaveManager::kMaxMoney},
      {5, -10, 0},
      {100, 250, 350},
  };
  for (const auto& c : money) {
    sm->playerMoney = c.money;
    sm->AddMoney(c.add);
    EXPECT_EQ(sm->PlayerMoney(), c.after) << c.money << " + " << c.add;
  }
  // The result is the larger of the old value and the level won plus one: with 12 unlocked,
  // winning level 3 leaves 12, while 3 and 3 give 4. At INT32_MAX there is no next level, so the
  // value stays there instead of overflowing.
  const struct {
    std::int32_t unlocked, won, after;
  } levels[] = {{12, 3, 12}, {3, 3, 4}, {1, 1, 2}, {INT32_MAX, INT32_MAX, INT32_MAX}, {5, INT32_MAX, INT32_MAX}};
  for (const auto& c : levels) {
    sm->unlockedLevels = c.unlocked;
    sm->UnlockAfter(c.won);
    EXPECT_EQ(sm->UnlockedLevels(), c.after) << c.unlocked << " unlocked, won " << c.won;
  }
}

}  // namespace
