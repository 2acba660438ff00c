/*
 * Converts bytes to padded Base64 and back, with one alphabet driving both directions: encoding
 * indexes it, and decoding uses an inverse table built from it at compile time. Decoding is
 * strict, so line breaks and missing padding are refused. Text that decodes successfully encodes
 * back to exactly the same text.
 */
#include <array>

#include "platform/storage/storage.h"

namespace Base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeValues() {
  std::array<std::int8_t, 256> values{};
  // Zero is the value of "A", so characters outside the alphabet need -1.
  values.fill(-1);
  for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return values;
}

constexpr std::array<std::int8_t, 256> kValues = MakeValues();

}  // namespace

std::string Encode(std::string_view bytes) {
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, and empty input gives
  // none.
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  char* o = out.data();
  // Going through unsigned char stops bytes above 127 from sign-extending into their neighbours.
  auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, o += 4) {
    const std::uint32_t n = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    o[0] = kAlphabet[n >> 18];
    o[1] = kAlphabet[(n >> 12) & 63];
    o[2] = kAlphabet[(n >> 6) & 63];
    o[3] = kAlphabet[n & 63];
  }
  if (const std::size_t tail = bytes.size() - i; tail > 0) {  // the rest stays "="
    const std::uint32_t n = at(i) << 16 | (tail == 2 ? at(i + 1) << 8 : 0);
    o[0] = kAlphabet[n >> 18];
    o[1] = kAlphabet[(n >> 12) & 63];
    if (tail == 2) o[2] = kAlphabet[(n >> 6) & 63];
  }
  return out;
}

std::optional<std::string> Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // The length is at least 4 here, so looking two characters back stays in range.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::string out(text.size() / 4 * 3 - padding, '\0');
  char* o = out.data();
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const std::size_t digits = i + 4 == text.size() ? 4 - padding : 4;
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      // Padding places count as zero bits; an "=" anywhere else finds -1 in the table.
      const std::int8_t v = k < digits ? kValues[static_cast<unsigned char>(text[i + k])] : 0;
      if (v < 0) return std::nullopt;  // foreign character or "=" before the end
      n = n << 6 | static_cast<std::uint32_t>(v);
    }
    *o++ = static_cast<char>(n >> 16);
    // Two digits carry one byte, three carry two and four carry three.
    if (digits > 2) *o++ = static_cast<char>((n >> 8) & 0xff);
    if (digits > 3) *o++ = static_cast<char>(n & 0xff);
    // Canonical form only: the bits below the last byte must be zero.
    if ((digits == 2 && (n & 0xffff) != 0) || (digits == 3 && (n & 0xff) != 0)) return std::nullopt;
  }
  return out;
}

}  // namespace Base64
