/*
 * Reads a smaps listing to find file-backed, read-and-execute mappings with no private copies,
 * then asks the kernel to drop their pages. Parsing finishes before the first drop, so the choice
 * rests on one pass through the listing.
 */
#include "platform/core/code_pages.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace CodePages {
namespace {

struct Mapping {
  std::uintptr_t start = 0, end = 0;
  bool code = false;          // r-xp of a file
  std::size_t resident = 0;   // kB
  std::size_t written = 1;    // kB of pages copied on write; unknown counts as written
};

}  // namespace

std::size_t Release(const std::string& smapsPath) {
#if defined(__linux__)
  std::ifstream in(smapsPath);
  if (!in) return 0;
  std::vector<Mapping> maps;
  std::string line;
  while (std::getline(in, line)) {
    unsigned long start = 0, end = 0, offset = 0, inode = 0;
    char perms[8] = {};
    char device[16] = {};
    int path = 0;
    // Only a mapping's header line fills all six fields; %n is not counted and gives the offset of
    // the path. A detail line stops early: in "Anonymous:" the A reads as hex, but no dash
    // follows.
    if (std::sscanf(line.c_str(), "%lx-%lx %7s %lx %15s %lu %n", &start, &end, perms, &offset, device, &inode,
                    &path) >= 6 && path > 0) {
      Mapping m;
      m.start = start;
      m.end = end;
      m.code = std::strcmp(perms, "r-xp") == 0 && inode != 0 && line.c_str()[path] == '/';
      maps.push_back(m);
    } else if (!maps.empty()) {
      std::size_t kb = 0;
      if (std::sscanf(line.c_str(), "Rss: %zu kB", &kb) == 1) maps.back().resident = kb;
      if (std::sscanf(line.c_str(), "Anonymous: %zu kB", &kb) == 1) maps.back().written = kb;
    }
  }
  // Sums the Rss read before the drop, so 12 kB adds 12288 bytes.
  std::size_t released = 0;
  for (const Mapping& m : maps) {
    if (!m.code || m.written != 0 || m.resident == 0) continue;
    // Private, never written: dropping the pages only unmaps them; the file still holds them.
    if (madvise(reinterpret_cast<void*>(m.start), m.end - m.start, MADV_DONTNEED) == 0)
      released += m.resident * 1024;
  }
  return released;
#else
  (void)smapsPath;
  return 0;
#endif
}

}  // namespace CodePages
