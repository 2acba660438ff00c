/*
 * Pulls typed values out of "key=value" lines and answers nullopt, not a default, when a value
 * does not parse. Getters take the text after the key through GetString; vectors and colours are
 * then split by Numbers. The Server variants turn commas into dots and parse invariantly, so they
 * accept either decimal mark, while the plain ones leave the decimal mark to Parse::Float.
 */
#include "decals/save_parser.h"

#include <cmath>
#include <limits>
#include <vector>

#include "platform/core/culture.h"

namespace DecalSystem {
namespace {

std::optional<float> Number(std::string_view text, bool invariant) {
  auto f = invariant ? Parse::FloatInvariant(text) : Parse::Float(text);
  // Infinity and NaN are refused here even if the parser accepts them, so callers get finite
  // numbers only.
  if (!f || !std::isfinite(*f)) return std::nullopt;
  return f;
}

// "p=0,5*1,25*0" becomes "p=0.5*1.25*0"; the stars stay, so it still splits into three.
std::string ToServer(std::string_view line) {
  std::string s(line);
  for (char& ch : s)
    if (ch == ',') ch = '.';
  return s;
}

// The value split at "*" into exactly n numbers.
std::optional<std::vector<float>> Numbers(std::string_view line, std::size_t n, bool invariant) {
  auto value = SaveParser::GetString(line);
  if (!value) return std::nullopt;
  std::vector<float> out;
  std::string_view rest = *value;
  while (true) {
    const std::size_t star = rest.find('*');
    auto f = Number(rest.substr(0, star), invariant);
    if (!f) return std::nullopt;
    out.push_back(*f);
    // With n = 3, "1*2*3*4" fails here at the fourth number, while "1*2" fails at the size test
    // after the loop.
    if (out.size() > n) return std::nullopt;
    if (star == std::string_view::npos) break;
    rest.remove_prefix(star + 1);
  }
  if (out.size() != n) return std::nullopt;
  return out;
}

// Indexes without a check, relying on Numbers having been asked for exactly three.
std::optional<Vector3> ToVector3(std::optional<std::vector<float>> v) {
  if (!v) return std::nullopt;
  return Vector3{(*v)[0], (*v)[1], (*v)[2]};
}

std::optional<Color> ToColor(std::optional<std::vector<float>> v) {
  if (!v) return std::nullopt;
  return Color{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

}  // namespace

// Takes what lies between the first and second equals sign: "s=4=x" gives "4", and "s=" gives an
// empty string, not nullopt.
std::optional<std::string> SaveParser::GetString(std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view value = line.substr(eq + 1);
  return std::string(value.substr(0, value.find('=')));
}

std::optional<int> SaveParser::GetInt(std::string_view line) {
  auto value = GetString(line);
  if (!value) return std::nullopt;
  auto n = Parse::Integer(*value);
  // The range is tested before the cast, which would otherwise change a value too large for int.
  if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(*n);
}

std::optional<bool> SaveParser::GetBool(std::string_view line) {
  auto n = GetInt(line);
  if (!n) return std::nullopt;
  // Any integer other than 1 reads as false; only a value that is no integer gives nullopt.
  return *n == 1;
}

std::optional<float> SaveParser::GetFloat(std::string_view line) {
  auto value = GetString(line);
  return value ? Number(*value, false) : std::nullopt;
}

std::optional<Vector3> SaveParser::GetVector3(std::string_view line) { return ToVector3(Numbers(line, 3, false)); }
std::optional<Color> SaveParser::GetColor(std::string_view line) { return ToColor(Numbers(line, 4, false)); }

std::optional<float> SaveParser::GetFloatServer(std::string_view line) {
  // GetString returns its own copy, so the temporary made by ToServer may end with this statement.
  auto value = GetString(ToServer(line));
  return value ? Number(*value, true) : std::nullopt;
}

std::optional<Vector3> SaveParser::GetVector3Server(std::string_view line) {
  return ToVector3(Numbers(ToServer(line), 3, true));
}

std::optional<Color> SaveParser::GetColorServer(std::string_view line) {
  return ToColor(Numbers(ToServer(line), 4, true));
}

}  // namespace DecalSystem
