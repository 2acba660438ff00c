/*
 * Turns a design text into a code that can be pasted, and back. Encode puts a checksum before the
 * compressed text and writes both as Base64 with two characters swapped. Decode undoes those steps
 * in reverse order and leaves through Refuse at the first check that fails, so the text is handed
 * out only after its checksum has matched. No state is kept between calls.
 */
#include "decals/share_code.h"

#include <algorithm>
#include <cstdint>

#include "platform/storage/storage.h"

namespace DecalSystem::ShareCode {
namespace {

constexpr std::string_view kPrefix = "D1";

Decoded Refuse(std::string key, std::string why) {
  Decoded d;
  d.key = std::move(key);
  d.error = std::move(why);
  return d;
}

}  // namespace

std::string Encode(std::string_view designText) {
  const std::uint32_t crc = Deflate::Crc32(designText);
  std::string payload;
  // Highest byte first, the order in which Decode shifts them back: 0x01020304 is stored as 01 02
  // 03 04.
  for (int shift = 24; shift >= 0; shift -= 8) payload.push_back(static_cast<char>((crc >> shift) & 0xff));
  payload += Deflate::Compress(designText, 12);
  std::string text = Base64::Encode(payload);
  while (!text.empty() && text.back() == '=') text.pop_back();
  for (char& ch : text) ch = ch == '+' ? '-' : ch == '/' ? '_' : ch;
  return std::string(kPrefix) + text;
}

Decoded Decode(std::string_view code) {
  auto isSpace = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
  while (!code.empty() && isSpace(code.front())) code.remove_prefix(1);
  while (!code.empty() && isSpace(code.back())) code.remove_suffix(1);
  if (code.empty()) return Refuse("codeempty", "The design code is empty.");
  if (code.size() < 2 || code[0] != 'D' || code[1] < '0' || code[1] > '9')
    return Refuse("codenotdesign", "This is not a design code.");
  if (code.substr(0, 2) != kPrefix)
    return Refuse("codeversion", "This design code comes from another version of the game.");
  std::string text(code.substr(2));
  if (text.size() > 4 * kMaxTextSize) return Refuse("codedamaged", "The design code is too long.");
  // The standard "+", "/" and "=" are refused here too, as is white space inside the code.
  for (char& ch : text) {
    const bool alnum = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
    if (!alnum && ch != '-' && ch != '_') return Refuse("codedamaged", "The design code has a character that does not belong.");
    ch = ch == '-' ? '+' : ch == '_' ? '/' : ch;
  }
  // One leftover character carries only 6 bits, less than a byte, so no whole encoding has this
  // length.
  if (text.size() % 4 == 1) return Refuse("codedamaged", "The design code is damaged (cut short?).");
  // The outer remainder keeps a full last group unpadded: 6 characters get two "=", 8 get none.
  text.append((4 - text.size() % 4) % 4, '=');
  auto payload = Base64::Decode(text);
  if (!payload) return Refuse("codedamaged", "The design code is damaged.");
  if (payload->size() < 5) return Refuse("codedamaged", "The design code is damaged (cut short?).");
  std::uint32_t crc = 0;
  // Without the unsigned cast a byte from 0x80 up could be sign-extended and overwrite the higher
  // bits.
  for (int i = 0; i < 4; ++i) crc = (crc << 8) | static_cast<unsigned char>((*payload)[i]);
  auto inflated = Deflate::Decompress(std::string_view(*payload).substr(4), kMaxTextSize);
  if (!inflated) return Refuse("codedamaged", "The design code is damaged.");
  if (Deflate::Crc32(*inflated) != crc) return Refuse("codedamaged", "The design code is damaged (its check does not match).");
  Decoded d;
  d.ok = true;
  d.text = std::move(*inflated);
  return d;
}

}  // namespace DecalSystem::ShareCode
