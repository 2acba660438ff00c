/*
 * Checks that SaveFileStore writes records as encoded profiles, reads them back, and copes with
 * files or folders it cannot use. Each test has its own temporary folder and a store given its
 * password in SetUp; further stores stand for a later launch, another password or none. The tests
 * also look at the files directly, so what is on disk is checked apart from what the store
 * reports.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/storage/storage.h"
#include "game_data_record.h"
#include "temp_folder.h"

namespace {

using storage_test::GameData;

constexpr const char* kPassword = "h4rb0r27";
// Differs from the defaults of GameData in each field, so a failed load that reset the record
// would be noticed.
const GameData kDefaults{1, 2, 3, true};

// Gives an empty string when the file cannot be opened, so a missing file shows up in the
// comparison that follows.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Put(const std::string& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class SaveFileStoreTest : public testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse: the folder must exist before the
  // store takes a path in it, and it outlives the store.
  TempFolder dir;
  SaveFileStore store{dir / "data"};
  void SetUp() override { store.SetPassword(kPassword); }
};

TEST_F(SaveFileStoreTest, SavesIntoAMissingFolderAndLoadsBack) {
  EXPECT_FALSE(store.Exists("gd"));
  const GameData saved{2, 15300, 7, false};
  ASSERT_TRUE(store.Save("gd", saved));
  EXPECT_TRUE(store.Exists("gd"));
  EXPECT_EQ(store.PathOf("gd"), dir / "data/gd");
  // Only the file itself: no temporary file left beside it.
  EXPECT_EQ(dir.Entries("data"), (std::set<std::string>{"gd"}));
  EXPECT_EQ(ProfileCodec::Decode(Slurp(dir / "data/gd"), kPassword).data, Json::Write(saved));

  // A second store on the same folder, as the next launch would make.
  SaveFileStore nextRun(dir / "data/");
  nextRun.SetPassword(kPassword);
  // The trailing slash given to this store must not change the path.
  EXPECT_EQ(nextRun.PathOf("gd"), dir / "data/gd");
  GameData loaded = kDefaults;
  EXPECT_TRUE(nextRun.Load("gd", loaded));
  EXPECT_EQ(loaded, saved);
}

TEST_F(SaveFileStoreTest, SavingAgainReplacesTheFile) {
  ASSERT_TRUE(store.Save("gd", GameData{1, 1, 1, false}));
  const std::string first = Slurp(dir / "data/gd");
  ASSERT_TRUE(store.Save("gd", GameData{1, 1, 1, false}));
  // The record is the same, but each encoding has a fresh salt and IV, so different bytes prove
  // that the file was written again.
  EXPECT_NE(Slurp(dir / "data/gd"), first);
  ASSERT_TRUE(store.Save("gd", GameData{4, 4, 4, true}));
  GameData loaded;
  EXPECT_TRUE(store.Load("gd", loaded));
  EXPECT_EQ(loaded, (GameData{4, 4, 4, true}));
  EXPECT_EQ(dir.Entries("data").size(), 1u);
}

TEST_F(SaveFileStoreTest, MissingFileIsNotAnError) {
  LogCapture log;
  GameData gd = kDefaults;
  EXPECT_FALSE(store.Load("gd", gd));
  EXPECT_EQ(gd, kDefaults);
  // There is no file before the first save, so Load returns false without logging an error.
  EXPECT_EQ(log.Count(Log::Level::Error), 0);
}

TEST_F(SaveFileStoreTest, UnreadableFilesAreMovedAsideAndDefaultsKept) {
  SaveFileStore other(dir / "data");
  other.SetPassword("another");
  // Saved under a name of its own, so that its bytes can later be put in place of "gd".
  ASSERT_TRUE(other.Save("other", GameData{}));
  const std::string wrongPassword = Slurp(dir / "data/other");
  struct Case {
    std::string bytes;
    const char* reason;
  };
  // Each case gets one stage further before it fails: outer Base64, decryption, JSON syntax,
  // number range and field type.
  const Case cases[] = {
      {"garbage", "outer layer is not Base64"},
      {wrongPassword, "padding"},
      {ProfileCodec::Encode("{\"playerMoney\":", kPassword).data, "parse error"},
      {ProfileCodec::Encode(R"({"ownedCarIndex":300})", kPassword).data,
       "ownedCarIndex: value 300 out of range"},
      {ProfileCodec::Encode(R"({"isRemovedAds":"yes"})", kPassword).data, "isRemovedAds: expected a boolean"},
  };
  int copies = 0;
  for (const Case& c : cases) {
    Put(dir / "data/gd", c.bytes);
    LogCapture log;
    GameData gd = kDefaults;
    EXPECT_FALSE(store.Load("gd", gd)) << c.reason;
    EXPECT_EQ(gd, kDefaults) << c.reason;
    // The file is moved, not copied, which leaves the name free for the next save.
    EXPECT_FALSE(store.Exists("gd"));
    // Every bad file is kept: gd.corrupt, then gd.corrupt.1, .2, ...
    const std::string aside = copies == 0 ? "data/gd.corrupt" : "data/gd.corrupt." + std::to_string(copies);
    ++copies;
    EXPECT_EQ(Slurp(dir / aside), c.bytes) << c.reason;
    EXPECT_EQ(store.lastLoad(), SaveFileStore::LoadStatus::SetAside) << c.reason;
    EXPECT_TRUE(log.Has(Log::Level::Error, dir / "data/gd")) << c.reason;
    EXPECT_TRUE(log.Has(Log::Level::Error, c.reason)) << c.reason;
  }
  // The next save starts clean.
  ASSERT_TRUE(store.Save("gd", GameData{5, 5, 5, false}));
  GameData gd;
  EXPECT_TRUE(store.Load("gd", gd));
  EXPECT_EQ(gd.playerMoney, 5);
}

TEST_F(SaveFileStoreTest, RefusesWithoutPasswordOrWithABadIdentifierOrFolder) {
  LogCapture log;
  SaveFileStore noPassword(dir / "data");
  EXPECT_FALSE(noPassword.Save("gd", GameData{}));
  ASSERT_TRUE(store.Save("gd", GameData{}));
  GameData gd = kDefaults;
  EXPECT_FALSE(noPassword.Load("gd", gd));
  EXPECT_EQ(gd, kDefaults);
  EXPECT_TRUE(store.Exists("gd")) << "a missing password is no reason to set the file aside";
  EXPECT_TRUE(log.Has(Log::Level::Error, "no password"));

  for (const char* id : {"", ".", "..", "../gd", "a/b"}) EXPECT_FALSE(store.Save(id, GameData{})) << id;
  // This path leads back to the file saved above, so false shows that the identifier itself is
  // refused, not that nothing was found.
  EXPECT_FALSE(store.Exists("../data/gd"));

  Put(dir / "file", "x");  // a folder path that is a file cannot be written into
  SaveFileStore blocked(dir / "file");
  blocked.SetPassword(kPassword);
  // The log already holds errors from the refusals above, so only a higher count proves that this
  // save reported one.
  const int errorsBefore = log.Count(Log::Level::Error);
  EXPECT_FALSE(blocked.Save("gd", GameData{}));
  EXPECT_GT(log.Count(Log::Level::Error), errorsBefore);
  // Had "../gd" been accepted, a "gd" would stand here beside "data".
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"data", "file"}));
}

}  // namespace
