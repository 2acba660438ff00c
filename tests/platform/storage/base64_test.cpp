#include <gtest/gtest.h>

#include "platform/storage/storage.h"

namespace {

struct Pair {
  std::string bytes;
  std::string text;
};

// RFC 4648 section 10, plus bytes that use the last two alphabet characters and NUL.
const Pair kPairs[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {std::string("\xfb\xff\xbf", 3), "+/+/"},
    {std::string("\0\0", 2), "AAA="},
    {"\xEF\xBB\xBF{}", "77u/e30="},
};

TEST(Base64, EncodesAndDecodesKnownPairs) {
  for (const Pair& p : kPairs) {
    EXPECT_EQ(Base64::Encode(p.bytes), p.text);
    EXPECT_EQ(Base64::Decode(p.text), p.bytes) << p.text;
  }
}

TEST(Base64, RoundTripsEveryTailLength) {
  std::string bytes;
  for (int n = 0; n < 70; ++n) {
    EXPECT_EQ(Base64::Decode(Base64::Encode(bytes)), bytes) << n;
    bytes += static_cast<char>(n * 37 + 11);
  }
}

TEST(Base64, RejectsMalformedText) {
  const char* bad[] = {
      "Zg",        // length not a multiple of 4
      "Zg=",       // same, with padding
      "Zm9v\n",    // line break
      "Zm 9v",     // space
      "Zm9-",      // URL-safe alphabet
      "Z===",      // three padding characters
      "====",      // padding only
      "Zg==Zm9v",  // padding before the end
      "Zm=v",      // padding inside the last quantum
      "Zh==",      // non-zero bits after the last byte
      "Zm9=",      // same for a two-byte tail
  };
  for (const char* text : bad) EXPECT_FALSE(Base64::Decode(text).has_value()) << text;
  EXPECT_FALSE(Base64::Decode(std::string("Zm9\0", 4)).has_value());
  EXPECT_FALSE(Base64::Decode("Zm9\xc3\xa9").has_value());
}

}  // namespace
