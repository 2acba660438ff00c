#include "platform/core/prefs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/json_limits.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace fs = std::filesystem;

namespace {

// Points the store at a fresh data folder; Reload() plays the part of a restart.
class PrefsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "prefs_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    file = dir + "/prefs.json";
    Paths::SetPersistentDataPath(dir);
    Prefs::Reload();
  }
  void TearDown() override {
    Paths::SetPersistentDataPath("");
    fs::remove_all(dir);
  }

  std::string dir, file;
};

}  // namespace

TEST_F(PrefsTest, ValuesSurviveARestart) {
  Prefs::SetInt("control", 2);
  Prefs::SetInt("min", INT_MIN);
  Prefs::SetFloat("sound", 0.1f);
  Prefs::SetFloat("tiny", 1e-38f);
  Prefs::SetString("name", "Çığ \"quoted\"\n");
  EXPECT_TRUE(Files::Exists(file));  // written at once, not at exit
  Prefs::Reload();
  EXPECT_EQ(Prefs::GetInt("control"), 2);
  EXPECT_EQ(Prefs::GetInt("min"), INT_MIN);
  EXPECT_EQ(Prefs::GetFloat("sound"), 0.1f);  // bit-exact
  EXPECT_EQ(Prefs::GetFloat("tiny"), 1e-38f);
  EXPECT_EQ(Prefs::GetString("name"), "Çığ \"quoted\"\n");
  EXPECT_EQ(Prefs::GetInt("missing", 7), 7);
}

TEST_F(PrefsTest, TypesStayDistinctAcrossARestart) {
  Prefs::SetInt("language", 1);
  Prefs::SetFloat("sound", 1.0f);  // a whole float must not come back as an int
  Prefs::SetString("level10", "1");
  for (bool restarted : {false, true}) {
    SCOPED_TRACE(restarted);
    EXPECT_EQ(Prefs::GetFloat("language", -1.f), -1.f);
    EXPECT_EQ(Prefs::GetString("language", "def"), "def");
    EXPECT_EQ(Prefs::GetInt("sound", -1), -1);
    EXPECT_EQ(Prefs::GetFloat("sound"), 1.0f);
    EXPECT_EQ(Prefs::GetInt("level10", -1), -1);
    Prefs::Reload();
  }
  Prefs::SetString("language", "Turkish");  // a set replaces the type too
  EXPECT_EQ(Prefs::GetInt("language", -1), -1);
  EXPECT_EQ(Prefs::GetString("language"), "Turkish");
}

TEST_F(PrefsTest, DeleteKeyAndDeleteAllAreWritten) {
  Prefs::SetInt("buynewcar", 1);
  Prefs::SetInt("level10", 1);
  Prefs::DeleteKey("buynewcar");
  Prefs::DeleteKey("never-set");
  Prefs::Reload();
  EXPECT_FALSE(Prefs::HasKey("buynewcar"));
  EXPECT_TRUE(Prefs::HasKey("level10"));
  Prefs::DeleteAll();
  Prefs::Reload();
  EXPECT_FALSE(Prefs::HasKey("level10"));
}

TEST_F(PrefsTest, FollowsTheDataFolder) {
  Prefs::SetInt("control", 1);
  const std::string other = dir + "/other";
  Paths::SetPersistentDataPath(other);
  EXPECT_FALSE(Prefs::HasKey("control"));
  Prefs::SetInt("control", 2);
  Paths::SetPersistentDataPath(dir);
  EXPECT_EQ(Prefs::GetInt("control"), 1);
  Paths::SetPersistentDataPath(other);
  EXPECT_EQ(Prefs::GetInt("control"), 2);
}

TEST_F(PrefsTest, CorruptOrOversizedFileIsMovedAsideAndTheStoreStartsEmpty) {
  // Each bad file goes aside beside the ones before it, none lost; the caps refuse a file before
  // the parser sees it, so a huge or deeply nested one costs neither memory nor the stack.
  const std::string deep = "{\"sound\": " + std::string(JsonLimits::kMaxDepth, '[') + "0" +
                           std::string(JsonLimits::kMaxDepth, ']') + "}";
  const std::string huge = "{\"sound\": 0.5, \"pad\": \"" + std::string(JsonLimits::kMaxBytes, 'x') + "\"}";
  struct Case {
    std::string bytes, why;
  };
  const std::vector<Case> cases = {
      {"{\"sound\": 0.5", "is corrupt"},
      {"[1, 2]", "is corrupt"},
      {"{\"name\": \"\xff\"}", "is corrupt"},
      {"", "is corrupt"},
      {deep, "nested deeper than 512 levels"},
      {huge, "more than the 16777216 allowed"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.bytes.substr(0, 40));
    ASSERT_TRUE(Files::WriteAtomic(file, c.bytes));
    Log::SetEcho(false);
    LogCapture log;
    Prefs::Reload();
    Log::SetEcho(true);
    EXPECT_TRUE(log.Has(Log::Level::Error, file));
    EXPECT_TRUE(log.Has(Log::Level::Error, c.why));
    EXPECT_FALSE(Prefs::HasKey("sound"));
    EXPECT_EQ(Prefs::GetFloat("sound", 1.f), 1.f);
    const std::string aside = file + ".corrupt" + (i ? "." + std::to_string(i) : "");
    EXPECT_EQ(Files::ReadAll(aside), c.bytes);
    EXPECT_FALSE(Files::Exists(file));
    Prefs::SetFloat("sound", 0.25f);  // and the store works again
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetFloat("sound"), 0.25f);
  }
}

TEST_F(PrefsTest, AFileThatCannotBeReadIsNeverSavedOver) {
  // A folder in the file's place: what it holds is unknown, so it stays as it is.
  fs::create_directory(file);
  ASSERT_TRUE(Files::WriteAtomic(file + "/inside", "kept"));
  Log::SetEcho(false);
  LogCapture log;
  Prefs::Reload();
  Log::SetEcho(true);
  EXPECT_TRUE(log.Has(Log::Level::Error, "will not be saved over"));
  Prefs::SetInt("control", 3);  // kept for the run, written nowhere
  EXPECT_EQ(Prefs::GetInt("control"), 3);
  EXPECT_EQ(Files::ReadAll(file + "/inside"), "kept");
  EXPECT_FALSE(Files::Exists(file + ".corrupt"));
}

TEST_F(PrefsTest, EntryOfAnUnknownKindIsSkippedAlone) {
  Prefs::SetFloat("nan", NAN);  // JSON has no NaN; it is stored as null
  std::string bytes = *Files::ReadAll(file);
  bytes.insert(1, "\"big\": 3000000000, \"flag\": true, \"control\": 2,");
  ASSERT_TRUE(Files::WriteAtomic(file, bytes));
  Log::SetEcho(false);
  LogCapture log;
  Prefs::Reload();
  Log::SetEcho(true);
  EXPECT_EQ(Prefs::GetInt("control"), 2);
  EXPECT_FALSE(Prefs::HasKey("big"));
  EXPECT_FALSE(Prefs::HasKey("flag"));
  EXPECT_FALSE(Prefs::HasKey("nan"));
  EXPECT_EQ(log.Count(Log::Level::Error), 3);
  EXPECT_TRUE(Files::Exists(file));  // not treated as a corrupt file
}

TEST_F(PrefsTest, FailedWriteIsLoggedAndTheValueKept) {
  ASSERT_TRUE(Files::WriteAtomic(dir + "/plain", "x"));
  Paths::SetPersistentDataPath(dir + "/plain/data");
  Log::SetEcho(false);
  LogCapture log;
  Prefs::SetInt("control", 3);
  Log::SetEcho(true);
  EXPECT_TRUE(log.Has(Log::Level::Error, "prefs.json"));
  EXPECT_EQ(Prefs::GetInt("control"), 3);
}
