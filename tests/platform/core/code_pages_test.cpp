#include "platform/core/code_pages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPages = 4;

// Resident and written kB of the mapping that starts at `at`, from the process's own listing.
struct Residency {
  std::size_t rss = 0, anonymous = 0;
};
Residency Of(const void* at) {
  std::ifstream in("/proc/self/smaps");
  std::string line;
  bool inside = false;
  Residency r;
  while (std::getline(in, line)) {
    unsigned long start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2 && line.find(' ') < line.find(':')) {
      inside = start == reinterpret_cast<std::uintptr_t>(at);
      continue;
    }
    if (!inside) continue;
    std::size_t kb = 0;
    if (std::sscanf(line.c_str(), "Rss: %zu kB", &kb) == 1) r.rss = kb;
    if (std::sscanf(line.c_str(), "Anonymous: %zu kB", &kb) == 1) r.anonymous = kb;
  }
  return r;
}

// A file of four pages, each filled with its index, mapped as code (read and execute, private)
// beside the test binary (a temporary folder may forbid mapping for execution).
class CodePagesTest : public testing::Test {
 protected:
  void SetUp() override {
    page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    path = (fs::current_path() / ("code_pages_test_" + std::to_string(getpid()))).string();
    {
      std::ofstream out(path, std::ios::binary);
      for (std::size_t p = 0; p < kPages; ++p) out << std::string(page, static_cast<char>('a' + p));
    }
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    void* at = mmap(nullptr, kPages * page, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
    close(fd);
    if (at == MAP_FAILED) GTEST_SKIP() << "this folder cannot be mapped for execution";
    code = static_cast<char*>(at);
  }
  void TearDown() override {
    if (code) munmap(code, kPages * page);
    fs::remove(path);
  }
  void TouchAll() const {
    volatile char sum = 0;
    for (std::size_t p = 0; p < kPages; ++p) sum = sum + code[p * page];
  }
  bool Reads(char first) const {
    for (std::size_t p = 0; p < kPages; ++p)
      for (std::size_t i = 0; i < page; ++i)
        if (code[p * page + i] != (p == 0 && i == 0 ? first : static_cast<char>('a' + p))) return false;
    return true;
  }

  std::size_t page = 4096;
  std::string path;
  char* code = nullptr;
};

TEST_F(CodePagesTest, CleanCodeIsUnmappedAndReadsTheSameAfterwards) {
  TouchAll();
  ASSERT_EQ(Of(code).rss, kPages * page / 1024);
  EXPECT_GE(CodePages::Release(), kPages * page);
  EXPECT_EQ(Of(code).rss, 0u);
  EXPECT_TRUE(Reads('a'));  // mapped again from the file, unchanged
  EXPECT_EQ(Of(code).rss, kPages * page / 1024);
}

TEST_F(CodePagesTest, CodeWithAWrittenPageKeepsIt) {
  // As a debugger sets a breakpoint: the page is copied, written, and made code again.
  ASSERT_EQ(mprotect(code, page, PROT_READ | PROT_WRITE), 0);
  code[0] = 'X';
  ASSERT_EQ(mprotect(code, page, PROT_READ | PROT_EXEC), 0);
  TouchAll();
  ASSERT_GT(Of(code).anonymous, 0u);
  CodePages::Release();
  // The written page is a mapping of its own now (the protection split it) and stays resident.
  EXPECT_EQ(Of(code).rss, page / 1024);
  EXPECT_TRUE(Reads('X'));
}

TEST(CodePages, NoListingReleasesNothing) {
  EXPECT_EQ(CodePages::Release("/nonexistent/smaps"), 0u);
}

}  // namespace
