/*
 * Runs the profile-tool program as a child process and checks its exit status and both output
 * streams. Tool builds a shell command, collects standard output through a pipe and sends standard
 * error to a file in the test's own folder. The tests expect 0 for success and help, 1 when a file
 * or its contents cannot be used, and 2 for wrong arguments.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/storage/storage.h"
#include "temp_folder.h"

namespace {

struct ToolRun {
  // Stays -1 when the command could not be started or did not end by a normal exit, so it matches
  // none of the expected codes.
  int status = -1;
  std::string out, err;
};

// Runs profile-tool with the given arguments (already shell-quoted where needed).
ToolRun Tool(const TempFolder& dir, const std::string& args) {
  const std::string errPath = dir / "stderr";
  const std::string command = std::string(PROFILE_TOOL) + " " + args + " 2>" + errPath;
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  // pclose waits for the command to end, so the error file is complete when it is read below.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errPath);
  // With '\0' as delimiter, getline takes the text with its newlines, which the one-line check
  // counts.
  std::getline(err, run.err, '\0');
  return run;
}

std::string Fixture(const char* name) { return std::string(GAME_TEST_DATA_DIR) + "/storage/" + name; }

constexpr const char* kGameData =
    R"({"ownedCarIndex":2,"playerMoney":15300,"unlockedLevel":7,"isRemovedAds":false})";

TEST(ProfileTool, DecodesWithTheConfiguredPassword) {
  TempFolder dir;
  ToolRun run = Tool(dir, "decode " + Fixture("gd_fixture"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string(kGameData) + "\n");
}

TEST(ProfileTool, EncodesCompactJsonThatDecodesBack) {
  TempFolder dir;
  std::ofstream(dir / "in.json") << "{ \"playerMoney\": 15,\n  \"ownedCarIndex\": 1 }\n";
  ASSERT_EQ(Tool(dir, "encode --password secret " + dir / "in.json" + " " + dir / "out").status, 0);
  ToolRun run = Tool(dir, "decode --password secret " + dir / "out");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "{\"playerMoney\":15,\"ownedCarIndex\":1}\n");
  // Without --password the tool uses the configured password, which does not open this file.
  EXPECT_EQ(Tool(dir, "decode " + dir / "out").status, 1) << "written with another password";
}

TEST(ProfileTool, FailuresGiveOneLineAndAnExitCode) {
  TempFolder dir;
  std::ofstream(dir / "garbage") << "no profile here";
  std::ofstream(dir / "bad.json") << "{\"a\":";
  struct Case {
    std::string args;
    int status;
    const char* message;
  };
  // Status 1 goes with arguments that are well formed but name unusable data; status 2 covers
  // missing, surplus or misspelt arguments.
  const Case cases[] = {
      {"decode " + dir / "garbage", 1, "not Base64"},
      {"decode " + dir / "missing", 1, "missing or unreadable"},
      {"decode --password x " + Fixture("gd_fixture"), 1, "padding"},
      {"encode " + dir / "bad.json" + " " + dir / "out", 1, "not JSON"},
      {"", 2, "usage:"},
      {"decode", 2, "usage:"},
      {"decode a b", 2, "usage:"},
      {"encode a", 2, "usage:"},
      {"decode --password", 2, "usage:"},
      {"decode --pasword x a", 2, "usage:"},
      {"show a", 2, "usage:"},
  };
  for (const Case& c : cases) {
    ToolRun run = Tool(dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_TRUE(run.out.empty()) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << " said: " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args << " said: " << run.err;
  }
  // The failed encode above named this path, so it must not leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));
  for (const char* help : {"--help", "-h"}) {
    ToolRun run = Tool(dir, help);
    EXPECT_EQ(run.status, 0) << help;
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(run.out.rfind("usage: profile-tool", 0), 0u) << help << " printed: " << run.out;
    EXPECT_TRUE(run.err.empty()) << help;
  }
}

}  // namespace
