#include "platform/core/json_limits.h"


namespace JsonLimits {

bool WithinLimits(std::string_view text, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (text.size() > kMaxBytes)
    return fail(std::to_string(text.size()) + " bytes, more than the " + std::to_string(kMaxBytes) + " allowed");
  // One pass over the bytes, outside strings, counting open brackets: the parser never sees
  // what would nest too deep.
  int depth = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace JsonLimits
