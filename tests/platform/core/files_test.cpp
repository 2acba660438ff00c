/*
 * Exercises file reading, atomic and staged writing, moving and listing on a real temporary
 * folder, then the lookup order that picks the data and content folders. Tests snapshot the folder
 * with Tree() before an operation and compare afterwards, which exposes a leftover temporary file
 * or folder; contents are checked separately with ReadAll. Expected failures run with log echo off
 * and a LogCapture counting the errors. The lookup tests change process-wide state, so ScopedEnv
 * puts each variable back.
 */
#include "platform/core/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "files_test_XXXXXX").string();
    // mkdtemp overwrites the six X's in place, hence the writable buffer; dir is set only once the
    // folder exists.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Every path under the folder, to see that nothing was left behind.
  std::vector<std::string> Tree() const {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) paths.push_back(entry.path().string());
    // Directory iteration has no fixed order, so lists are sorted to be comparable.
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  std::string dir;
};

}  // namespace

TEST_F(FilesTest, WriteAtomicCreatesFoldersReplacesAndLeavesNoTemp) {
  const std::string path = dir + "/Pelta/646563616c/636f6e6669670.sv";
  ASSERT_TRUE(Files::WriteAtomic(path, "first"));
  // The explicit length keeps the zero byte and what follows; built from the bare literal, the
  // string would end after 4 bytes.
  const std::string bytes("a=3\n\0\xff", 6);  // bytes, not text
  ASSERT_TRUE(Files::WriteAtomic(path, bytes));
  EXPECT_EQ(Files::ReadAll(path), bytes);
  // Exactly the two created folders and the target: a temporary file beside it would show up here.
  EXPECT_EQ(Tree(), (std::vector<std::string>{dir + "/Pelta", dir + "/Pelta/646563616c", path}));
}

TEST_F(FilesTest, WriteAtomicFailsCleanly) {
  ASSERT_TRUE(Files::WriteAtomic(dir + "/plain", "x"));
  ASSERT_TRUE(Files::WriteAtomic(dir + "/full/inside", "x"));
  const auto before = Tree();
  // Three ways to fail: a parent that is a plain file, a target that is a non-empty folder, and an
  // empty path.
  for (const std::string& path : {dir + "/plain/under/a/file", dir + "/full", std::string()}) {
    SCOPED_TRACE(path);
    Log::SetEcho(false);
    LogCapture log;
    EXPECT_FALSE(Files::WriteAtomic(path, "bytes"));
    Log::SetEcho(true);
    EXPECT_EQ(log.Count(Log::Level::Error), 1);
    EXPECT_TRUE(log.Has(Log::Level::Error, path));
    EXPECT_EQ(Tree(), before);  // no temp file, nothing replaced
  }
  EXPECT_EQ(Files::ReadAll(dir + "/plain"), "x");
}

TEST_F(FilesTest, ReadAllGivesNothingForMissingOrFolder) {
  EXPECT_EQ(Files::ReadAll(dir + "/missing"), std::nullopt);
  EXPECT_EQ(Files::ReadAll(dir), std::nullopt);
  ASSERT_TRUE(Files::WriteAtomic(dir + "/empty", ""));
  // An empty file reads as an empty string, distinct from the nullopt of a missing one.
  EXPECT_EQ(Files::ReadAll(dir + "/empty"), "");
}

TEST_F(FilesTest, MoveReplacesAndListDirsSortsFolders) {
  ASSERT_TRUE(Files::WriteAtomic(dir + "/a", "new"));
  ASSERT_TRUE(Files::WriteAtomic(dir + "/b", "old"));
  EXPECT_TRUE(Files::Move(dir + "/a", dir + "/b"));
  EXPECT_EQ(Files::ReadAll(dir + "/b"), "new");
  EXPECT_FALSE(Files::Exists(dir + "/a"));
  // The first move took the source away, so there is nothing left to move.
  EXPECT_FALSE(Files::Move(dir + "/a", dir + "/c"));

  for (const char* name : {"z", "m/deep", "a"}) ASSERT_TRUE(Files::MakeDirs(dir + "/" + name));
  EXPECT_FALSE(Files::MakeDirs(dir + "/b/under/a/file"));
  // Only direct subfolders count: m/deep and the file b are left out, and z comes last though it
  // was made first.
  EXPECT_EQ(Files::ListDirs(dir), (std::vector<std::string>{dir + "/a", dir + "/m", dir + "/z"}));
  EXPECT_TRUE(Files::ListDirs(dir + "/missing").empty());
}

namespace {

// Sets or unsets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // A null value unsets the variable. The old value is copied before the change, because setenv
  // may invalidate the pointer getenv returned.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive this object; string literals do.
  const char* name_;
  // Empty means the variable was unset, which differs from set to an empty string and is restored
  // as such.
  std::optional<std::string> old_;
};

}  // namespace

TEST(PersistentDataPath, FlagBeatsEnvBeatsXdgBeatsHome) {
  struct Case {
    const char *flag, *env, *xdg, *home, *expected;
  };
  // Each row takes away the strongest source of the row before. An empty variable counts as unset,
  // trailing slashes are dropped, and with no source at all the result is a relative folder.
  const Case cases[] = {
      {"/flag/", "/env", "/xdg", "/home/p", "/flag"},
      {nullptr, "/env/", "/xdg", "/home/p", "/env"},
      {nullptr, "", "/xdg", "/home/p", "/xdg/citytaxi"},
      {nullptr, nullptr, "relative", "/home/p/", "/home/p/.local/share/citytaxi"},  // relative XDG is ignored
      {nullptr, nullptr, nullptr, nullptr, "citytaxi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ScopedEnv env("CITYTAXI_DATA_DIR", c.env), xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
    Paths::SetPersistentDataPath(c.flag ? c.flag : "");
    EXPECT_EQ(Paths::PersistentDataPath(), c.expected);
  }
  // The override is process-wide, so it is cleared for the tests that follow.
  Paths::SetPersistentDataPath("");
}

TEST(ContentPath, EnvironmentBeatsCompiledInFolder) {
  {
    ScopedEnv env("GAME_CONTENT_DIR", "/elsewhere/");
    EXPECT_EQ(Paths::ContentPath("levels/1.json"), "/elsewhere/levels/1.json");
  }
  // Unset explicitly, so a value in the environment of the test run cannot hide the compiled-in
  // folder.
  ScopedEnv unset("GAME_CONTENT_DIR", nullptr);
  // The macro must expand to a string literal, since it is joined to the next literal at compile
  // time.
  EXPECT_EQ(Paths::ContentPath("levels/1.json"), GAME_CONTENT_DIR "/levels/1.json");
}

TEST_F(FilesTest, StagedFilesGoInPlaceOnlyOnCommitAndInOrder) {
  ASSERT_TRUE(Files::WriteAtomic(dir + "/Tex/0.png", "old picture"));
  ASSERT_TRUE(Files::WriteAtomic(dir + "/Pelta/0.sv", "old design"));
  const auto before = Tree();
  {
    // Goes out of scope without a commit, so its staged bytes must vanish and the old picture
    // stay.
    Files::Staged dropped = Files::Stage(dir + "/Tex/0.png", "never");
    EXPECT_TRUE(dropped.ok());
  }
  EXPECT_EQ(Tree(), before) << "an uncommitted file leaves nothing behind";

  Files::Staged picture = Files::Stage(dir + "/Tex/0.png", "new picture");
  Files::Staged design = Files::Stage(dir + "/Pelta/0.sv", "new design");
  ASSERT_TRUE(picture.ok() && design.ok());
  EXPECT_EQ(Files::ReadAll(dir + "/Tex/0.png"), "old picture") << "staged is not in place";
  ASSERT_TRUE(Files::Commit({&picture, &design}));
  EXPECT_EQ(Files::ReadAll(dir + "/Tex/0.png"), "new picture");
  EXPECT_EQ(Files::ReadAll(dir + "/Pelta/0.sv"), "new design");
  EXPECT_EQ(Tree(), before) << "no temporary file left";

  // The second one cannot be renamed (a folder holds its place): the first is in place already,
  // as a save cut short between the two would leave it, and nothing else is left behind.
  ASSERT_TRUE(Files::MakeDirs(dir + "/Pelta/1.sv/inside"));
  // Taken before staging, so the later comparison also covers the temporary file of the design
  // that could not be renamed.
  const auto blocked = Tree();
  picture = Files::Stage(dir + "/Tex/0.png", "newer picture");
  design = Files::Stage(dir + "/Pelta/1.sv", "newer design");
  Log::SetEcho(false);
  LogCapture log;
  Files::Staged failed = Files::Stage(dir + "/Tex/0.png/under", "x");  // under a file
  EXPECT_FALSE(failed.ok());
  // The batch is not refused up front although the third file was never staged: the picture is
  // renamed first, then the design fails.
  EXPECT_FALSE(Files::Commit({&picture, &design, &failed}));
  Log::SetEcho(true);
  // One error comes from staging under a file and one from the blocked rename; Commit does not
  // report the failed stage again.
  EXPECT_EQ(log.Count(Log::Level::Error), 2) << "each failure once";
  EXPECT_TRUE(log.Has(Log::Level::Error, dir + "/Pelta/1.sv"));
  EXPECT_EQ(Files::ReadAll(dir + "/Tex/0.png"), "newer picture");
  EXPECT_EQ(Tree(), blocked);
}
