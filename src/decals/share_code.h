#pragma once
// Share codes: a design text as a short code of URL-safe characters that a player can paste.
// "D1" (the format's version) + Base64url without padding of: CRC-32 of the text (4 bytes, big
// endian), then the text compressed by raw deflate. A code is checked whole before anything uses
// it: a damaged or foreign code is refused with a message saying what is wrong.
#include <string>
#include <string_view>

namespace DecalSystem::ShareCode {

// Longest design text a code may carry once inflated.
inline constexpr std::size_t kMaxTextSize = 64 * 1024;

std::string Encode(std::string_view designText);

struct Decoded {
  bool ok = false;
  std::string text;   // the design text, when ok
  std::string error;  // what is wrong, for the log, when not ok
  std::string key;    // the player's message (localization key), when not ok
};
// Surrounding white space is ignored.
Decoded Decode(std::string_view code);

}  // namespace DecalSystem::ShareCode
