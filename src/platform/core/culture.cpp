/*
 * Picks number separators and a language name from the locale variables, and turns numbers into
 * text and back under those separators. Formatting expands a double into its exact decimal digits,
 * rounds that digit string once and only then lays it out, so no binary rounding slips in between.
 * Parsing goes the other way: it strips the culture's separators into a plain form and leaves the
 * conversion to a locale-independent reader. The current culture and the language override are
 * process-wide state held in function-local statics.
 */
#include "platform/core/culture.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <utility>
#include <version>

#include <locale.h>

// ---- Cultures and the device language ----

namespace {

struct Known {
  std::string_view code;      // ISO 639-1 language code of the locale name
  std::string_view language;  // the name the localization service takes
  Culture culture;
};

const std::array<Known, 6>& KnownCultures() {
  static const std::array<Known, 6> table{{
      {"en", "English", {"en-US", ",", "."}},
      {"tr", "Turkish", {"tr-TR", ".", ","}},
      {"es", "Spanish", {"es-ES", ".", ","}},
      {"pt", "Portuguese", {"pt-BR", ".", ","}},
      {"de", "German", {"de-DE", ".", ","}},
      {"fr", "French", {"fr-FR", "\xC2\xA0", ","}},
  }};
  return table;
}

// The entry whose language the locale name ("pt_BR.UTF-8@euro", "de-DE", "fr") starts with.
const Known* FindKnown(std::string_view locale) {
  // Cuts at the first delimiter, so "pt_BR.UTF-8" gives "pt"; without one the whole name is the
  // code. "C" becomes "c", which matches no entry.
  std::string code(locale.substr(0, locale.find_first_of("_-.@")));
  for (char& ch : code)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  for (const Known& known : KnownCultures())
    if (known.code == code) return &known;
  return nullptr;
}

std::string_view FirstSetVariable(std::initializer_list<const char*> names) {
  // A variable set to an empty string counts as unset. The returned view points into the
  // environment, so use it before the environment changes.
  for (const char* name : names)
    if (const char* value = std::getenv(name); value && *value) return value;
  return {};
}

std::optional<Culture>& CurrentCulture() {
  static std::optional<Culture> current;
  return current;
}

std::string& LanguageOverride() {
  static std::string language;
  return language;
}

}  // namespace

const Culture& Culture::Invariant() {
  static const Culture invariant{"", ",", "."};
  return invariant;
}

Culture Culture::FromLocale(std::string_view posixLocale) {
  // An unknown or empty locale falls back to the first table entry, en-US, so that entry has to
  // stay first.
  const Known* known = FindKnown(posixLocale);
  return known ? known->culture : KnownCultures()[0].culture;
}

const Culture& Culture::Current() {
  std::optional<Culture>& current = CurrentCulture();
  // The environment is read on the first call only, and not at all if SetCurrent ran before it. A
  // later SetCurrent changes the object behind references already handed out.
  if (!current) current = FromLocale(FirstSetVariable({"LC_ALL", "LC_NUMERIC", "LANG"}));
  return *current;
}

void Culture::SetCurrent(const Culture& c) { CurrentCulture() = c; }

namespace Device {

std::string SystemLanguage() {
  // An empty override means none is set, so SetSystemLanguage("") goes back to the environment.
  if (!LanguageOverride().empty()) return LanguageOverride();
  std::string_view locale = FirstSetVariable({"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"});
  locale = locale.substr(0, locale.find(':'));  // LANGUAGE is a list in order of preference
  const Known* known = FindKnown(locale);
  return known ? std::string(known->language) : "Unknown";
}

void SetSystemLanguage(std::string name) { LanguageOverride() = std::move(name); }

}  // namespace Device

// ---- Formatting ----

namespace {

// A finite number as 0.DIGITS x 10^point; DIGITS has no leading or trailing zeros, empty for zero.
struct Decimal {
  std::string digits;
  int point = 0;
  bool negative = false;
};

// Every double has a finite decimal expansion of at most 767 significant digits; taking all of them
// lets rounding see the exact value instead of a rounded one.
Decimal Exact(double value) {
  Decimal x;
  x.negative = std::signbit(value);
  if (value == 0) return x;
  // Holds 767 digits, the point and the exponent with room to spare; the result is not
  // null-terminated, hence the explicit length below.
  char buffer[800];
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 766);
  std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));  // "d.ddd...e+xx"
  size_t e = text.find('e');
  x.digits.reserve(e);
  x.digits += text[0];
  x.digits += text.substr(2, e - 2);
  int exponent = 0;
  std::from_chars(text.data() + e + 2, text.data() + text.size(), exponent);
  // Scientific form has one digit before the point and Decimal has none, hence the extra 1: 1234.5
  // is 1.2345e+03, stored as digits 12345 and point 4.
  x.point = (text[e + 1] == '-' ? -exponent : exponent) + 1;
  x.digits.erase(x.digits.find_last_not_of('0') + 1);
  return x;
}

// Keeps the first `keep` digits, rounding half away from zero.
void Round(Decimal& x, int keep) {
  // `keep` is counted from the first stored digit, so callers pass point plus decimals. It goes
  // negative for small values: 0.0004 at two decimals has point -3 and keep -1, and becomes zero.
  if (keep >= static_cast<int>(x.digits.size())) return;
  if (keep < 0) {
    x.digits.clear();  // below a tenth of the last kept place
    return;
  }
  bool up = x.digits[static_cast<size_t>(keep)] >= '5';
  x.digits.resize(static_cast<size_t>(keep));
  if (up) {
    int i = keep - 1;
    // Carries through trailing nines. For 99.5 with keep 2, "99" turns to "00", a 1 goes in front
    // and point rises from 2 to 3, giving 100. With keep 0 the loop is skipped and the inserted 1
    // is the whole result, as when 0.6 rounds to 1.
    for (; i >= 0 && x.digits[static_cast<size_t>(i)] == '9'; --i) x.digits[static_cast<size_t>(i)] = '0';
    if (i < 0) {
      x.digits.insert(x.digits.begin(), '1');
      ++x.point;
    } else {
      ++x.digits[static_cast<size_t>(i)];
    }
  }
  // Restores the rule of no trailing zeros; for an empty string npos + 1 wraps to 0, which erases
  // nothing.
  x.digits.erase(x.digits.find_last_not_of('0') + 1);
}

// Inserts `group` before every third digit from the right.
std::string Grouped(std::string_view digits, std::string_view group) {
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += group;
    out += digits[i];
  }
  return out;
}

// The rounded number in fixed-point form with exactly `decimals` digits after the separator.
std::string FixedDigits(const Decimal& x, int decimals, std::string_view group, std::string_view separator) {
  // Positions outside the stored digits read as zero, on either side. With digits 5 and point -1,
  // two decimals read positions -1 and 0 and give "0.05".
  auto digitAt = [&](int i) {
    return i >= 0 && i < static_cast<int>(x.digits.size()) ? x.digits[static_cast<size_t>(i)] : '0';
  };
  std::string integer;
  for (int i = 0; i < x.point; ++i) integer += digitAt(i);
  if (integer.empty()) integer = "0";
  // A negative number that rounded to nothing loses its sign: -0.4 without decimals is "0".
  std::string out = (x.negative && !x.digits.empty()) ? "-" : "";
  out += Grouped(integer, group);
  if (decimals > 0) {
    out += separator;
    for (int i = x.point; i < x.point + decimals; ++i) out += digitAt(i);
  }
  return out;
}

std::optional<std::string> NonFinite(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  return std::nullopt;
}

std::string Magnitude(long long value) {
  // Negates in unsigned arithmetic, because the smallest long long has no positive counterpart.
  unsigned long long magnitude =
      value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
  return std::string(buffer, result.ptr);
}

}  // namespace

namespace Format {

std::string N0(long long value, const Culture& c) {
  return (value < 0 ? "-" : "") + Grouped(Magnitude(value), c.groupSeparator);
}

std::string N0(double value, const Culture& c) {
  if (auto text = NonFinite(value)) return *text;
  Decimal x = Exact(value);
  // Keeping `point` digits keeps just the integer part.
  Round(x, x.point);
  return FixedDigits(x, 0, c.groupSeparator, c.decimalSeparator);
}

std::string Fixed(double value, int decimals, const Culture& c) {
  if (auto text = NonFinite(value)) return *text;
  decimals = std::max(decimals, 0);
  Decimal x = Exact(value);
  Round(x, x.point + decimals);
  return FixedDigits(x, decimals, "", c.decimalSeparator);
}

std::string D(long long value, int width) {
  std::string digits = Magnitude(value);
  // The width counts digits without the sign, so -5 at width 2 is "-05".
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return (value < 0 ? "-" : "") + digits;
}

std::string General(float value, const Culture& c) {
  if (auto text = NonFinite(value)) return *text;
  Decimal x = Exact(value);
  // Seven significant digits hide the float's binary tail: 0.1f expands to 0.100000001490... and
  // prints as "0.1".
  Round(x, 7);
  if (x.digits.empty()) return "0";
  const int exponent = x.point - 1;
  // Tested after rounding, which can raise the exponent. 12345678 rounds to 1234568 with exponent
  // 7 and prints as "1.234568E+07"; 1.5 stays fixed, with 2 - 1 = 1 decimal.
  if (exponent >= -4 && exponent < 7)
    return FixedDigits(x, std::max(0, static_cast<int>(x.digits.size()) - x.point), "", c.decimalSeparator);
  std::string out = x.negative ? "-" : "";
  out += x.digits[0];
  if (x.digits.size() > 1) out += c.decimalSeparator + x.digits.substr(1);
  out += exponent < 0 ? "E-" : "E+";
  std::string e = Magnitude(exponent);
  // The exponent has at least two digits.
  if (e.size() < 2) out += '0';
  return out + e;
}

}  // namespace Format

// ---- Parsing ----

namespace {

bool IsSpace(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Folds only `a`, so `b` must be given in lower case.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char ch = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (ch != b[i]) return false;
  }
  return true;
}

}  // namespace

namespace Parse {

std::optional<float> Float(std::string_view text, const Culture& c) {
  std::string_view s = Trimmed(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // A sign in front of "nan" is accepted and dropped.
  if (EqualsNoCase(s, "nan")) return std::numeric_limits<float>::quiet_NaN();
  if (EqualsNoCase(s, "infinity"))
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();

  // Rewrite into the plain form from_chars reads: digits, ".", "e", sign.
  std::string plain = negative ? "-" : "";
  // People type an ordinary space where French groups with a no-break one.
  const bool spaceGroups = c.groupSeparator == "\xC2\xA0";
  bool digits = false, fraction = false;
  // Group separators are skipped wherever they follow a digit before the decimal separator; group
  // sizes are not checked. In German "1.234,5" becomes "1234.5", but "1.5" becomes "15".
  while (!s.empty()) {
    if (IsDigit(s.front())) {
      plain += s.front();
      digits = true;
      s.remove_prefix(1);
    } else if (!fraction && !c.decimalSeparator.empty() && s.starts_with(c.decimalSeparator)) {
      plain += '.';
      fraction = true;
      s.remove_prefix(c.decimalSeparator.size());
    } else if (!fraction && digits && !c.groupSeparator.empty() && s.starts_with(c.groupSeparator)) {
      s.remove_prefix(c.groupSeparator.size());
    } else if (!fraction && digits && spaceGroups && s.front() == ' ') {
      s.remove_prefix(1);
    } else {
      break;
    }
  }
  // Rejects empty text, a lone sign and a lone separator; ".5" passes in a culture whose decimal
  // separator is a point.
  if (!digits) return std::nullopt;
  if (!s.empty() && (s.front() == 'e' || s.front() == 'E')) {
    plain += 'e';
    s.remove_prefix(1);
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
      if (s.front() == '-') plain += '-';
      s.remove_prefix(1);
    }
    // An exponent mark needs at least one digit after it, so "1e" and "1e+" are rejected.
    if (s.empty() || !IsDigit(s.front())) return std::nullopt;
    while (!s.empty() && IsDigit(s.front())) {
      plain += s.front();
      s.remove_prefix(1);
    }
  }
  if (!s.empty()) return std::nullopt;

  // The text is well formed by now, so failure here means out of range: 1e-60 still fits a double
  // and becomes a signed zero, while 1e60 gives none.
  if (auto value = PlainFloat(plain)) return value;
  // Out of float range: tiny values become zero, huge ones are not a float.
  if (auto wide = PlainDouble(plain); wide && std::fabs(*wide) < 1) return negative ? -0.f : 0.f;
  return std::nullopt;
}

std::optional<float> FloatInvariant(std::string_view text) { return Float(text, Culture::Invariant()); }

std::optional<long long> Integer(std::string_view text) {
  std::string_view s = Trimmed(text);
  std::string plain;
  // A plus is dropped rather than copied, since from_chars does not accept one.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    if (s.front() == '-') plain += '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  for (char ch : s) {
    if (!IsDigit(ch)) return std::nullopt;
    plain += ch;
  }
  long long value = 0;
  auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // Digits alone can still overflow long long; that gives none, not a clamped value.
  if (result.ec != std::errc()) return std::nullopt;
  return value;
}

namespace {

template <typename T>
std::optional<T> Plain(std::string_view text) {
  T value = 0;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  // The whole text must be consumed, so "1.5x" gives none instead of 1.5.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
#else
  // No floating from_chars (libc++ before 20): strtod in the C locale, never the device's.
  if (text.empty() || !(text.front() == '-' || text.front() == '.' || IsDigit(text.front()))) return std::nullopt;
  for (char ch : text)
    if (!(IsDigit(ch) || ch == '-' || ch == '+' || ch == '.' || ch == 'e' || ch == 'E')) return std::nullopt;
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // strtod needs a terminator, which a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would be
  // mistaken for its own.
  errno = 0;
  if constexpr (std::is_same_v<T, float>)
    value = strtof_l(copy.c_str(), &end, c);
  else
    value = strtod_l(copy.c_str(), &end, c);
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  // Out of range: overflow, or underflow all the way to zero (from_chars's result_out_of_range).
  if (errno == ERANGE && (value == 0 || std::isinf(value))) return std::nullopt;
  return value;
#endif
}

}  // namespace

std::optional<float> PlainFloat(std::string_view text) { return Plain<float>(text); }
std::optional<double> PlainDouble(std::string_view text) { return Plain<double>(text); }

}  // namespace Parse
