#pragma once
// Readers of one line "key=value" of a decal design file. The plain readers read numbers in the
// device's culture; the *Server readers first turn every "," of the line into "." and read with
// the full stop, so they read a design written under any culture. No reader looks at the key.
// Every reader gives nullopt for a line without "=" or a value that is no number of its kind;
// non-finite numbers (NaN, infinities) count as no number.
#include <optional>
#include <string>
#include <string_view>

#include "platform/math/math.h"

namespace DecalSystem {

class SaveParser {
 public:
  // The text after the first "=" up to the next "=".
  static std::optional<std::string> GetString(std::string_view line);
  // A 32-bit decimal integer.
  static std::optional<int> GetInt(std::string_view line);
  // Whether the value read as an integer is 1.
  static std::optional<bool> GetBool(std::string_view line);
  static std::optional<float> GetFloat(std::string_view line);
  // Three (four: r, g, b, a) numbers joined by "*".
  static std::optional<Vector3> GetVector3(std::string_view line);
  static std::optional<Color> GetColor(std::string_view line);
  static std::optional<float> GetFloatServer(std::string_view line);
  static std::optional<Vector3> GetVector3Server(std::string_view line);
  static std::optional<Color> GetColorServer(std::string_view line);
};

}  // namespace DecalSystem
