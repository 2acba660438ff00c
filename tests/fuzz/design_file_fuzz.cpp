// Design texts come from outside the game (a file edited by hand, a design someone shared): read
// with either reader family they must stop cleanly, and a design read whole must write out and
// read back to the same text, in a dot culture and a comma culture alike.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "decals/design_file.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace DecalSystem;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const DesignLimits limits{3, {8, 10, 26, 4, 4, 5}};
  static const Culture english = Culture::FromLocale("en_US"), german = Culture::FromLocale("de_DE");
  for (bool invariant : {true, false}) {
    const DesignRead read = ReadDesign(text, limits, invariant);
    Check(read.complete || !read.error.empty());
    Check(static_cast<int>(read.design.areas.size()) <= limits.areas);
    if (!read.complete) continue;
    // One trip through the text rounds the numbers; from then on the text stays the same.
    const std::string once = WriteDesign(read.design, english);
    for (const Culture* c : {&english, &german}) {
      const DesignRead again = ReadDesign(WriteDesign(read.design, *c), limits, true);
      Check(again.complete);
      Check(again.design.LayerCount() == read.design.LayerCount());
      Check(WriteDesign(again.design, english) == once);
    }
  }
  return 0;
}
