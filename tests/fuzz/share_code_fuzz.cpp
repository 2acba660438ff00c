// Share codes are pasted by players: any text must decode to a design text within the size cap or
// be refused with a message, and every text must come back unchanged through a code.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "decals/share_code.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace DecalSystem;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ShareCode::Decoded decoded = ShareCode::Decode(text);
  if (decoded.ok) {
    Check(decoded.text.size() <= ShareCode::kMaxTextSize);
    Check(ShareCode::Decode(ShareCode::Encode(decoded.text)).text == decoded.text);
  } else {
    Check(!decoded.error.empty());
  }
  if (size <= ShareCode::kMaxTextSize) {
    const ShareCode::Decoded back = ShareCode::Decode(ShareCode::Encode(text));
    Check(back.ok && back.text == text);
  }
  return 0;
}
