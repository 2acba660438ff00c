#pragma once
// The device's language and number culture, and number formatting and parsing in a culture
// (locale-independent: the C locale is never consulted).

#include <optional>
#include <string>
#include <string_view>

struct Culture {
  std::string name;              // "en-US", "tr-TR", "es-ES", "pt-BR", "de-DE", "fr-FR"; "" for invariant
  std::string groupSeparator;    // "," or "."; French uses a no-break space (UTF-8 C2 A0)
  std::string decimalSeparator;  // "." or ","

  // The culture-independent one: "," groups, "." separates decimals.
  static const Culture& Invariant();
  // The culture of a POSIX locale name ("tr_TR.UTF-8", "de", "pt-BR"), chosen by its language
  // alone; "C", "" and every other language give en-US.
  static Culture FromLocale(std::string_view posixLocale);
  // The device's culture: from LC_ALL, else LC_NUMERIC, else LANG, read at first use.
  static const Culture& Current();
  // Replaces the device's culture (tests, a chosen language).
  static void SetCurrent(const Culture& c);
};

namespace Device {

// "English", "Turkish", "Spanish", "Portuguese", "German", "French" or "Unknown": the override, else
// the first set one of LC_ALL, LC_MESSAGES, LANG, LANGUAGE (its first entry).
std::string SystemLanguage();
// Overrides the system language (--language); the empty string removes the override.
void SetSystemLanguage(std::string name);

}  // namespace Device

// Numbers round half away from zero on their exact binary value. A value that rounds to zero
// prints without a sign ("0", "0.000", never "-0"). NaN prints "NaN", infinities "Infinity" and
// "-Infinity".
namespace Format {

// "n0": digits grouped by threes with the group separator, a leading "-" for negatives.
std::string N0(long long value, const Culture& c = Culture::Current());
// "n0" of an int (money is one); spares callers the choice between the other two.
inline std::string N0(int value, const Culture& c = Culture::Current()) {
  return N0(static_cast<long long>(value), c);
}
// "n0" of a double rounded to a whole number.
std::string N0(double value, const Culture& c = Culture::Current());
// "F<decimals>": exactly `decimals` digits after the decimal separator, no grouping.
std::string Fixed(double value, int decimals, const Culture& c = Culture::Current());
// "D<width>": zero-padded to `width` digits, a "-" before the zeros; culture-free.
std::string D(long long value, int width);
// Float "G": at most 7 significant digits, no trailing zeros, no grouping; exponent form
// ("1E-05", "1.234568E+07") when the decimal exponent is below -4 or at least 7.
std::string General(float value, const Culture& c = Culture::Current());

}  // namespace Format

// Readers return nullopt for anything that is not a whole number text, never throw.
namespace Parse {

// A float with `c`'s decimal separator: surrounding white space, a leading sign, group separators
// in the integer part, an exponent, "NaN" and "Infinity" are accepted. Too large gives nullopt, too
// small gives zero.
std::optional<float> Float(std::string_view text, const Culture& c = Culture::Current());
// Float() in the invariant culture: the full stop separates decimals whatever the device's culture.
std::optional<float> FloatInvariant(std::string_view text);
// A decimal integer with surrounding white space and a leading sign; no separators.
std::optional<long long> Integer(std::string_view text);
// Plain decimal text ("-12.5e3": digits, ".", "e", a leading "-"), the whole of it; nullopt when
// out of range. Standard libraries without a floating from_chars read it the C locale's way.
std::optional<float> PlainFloat(std::string_view text);
std::optional<double> PlainDouble(std::string_view text);

}  // namespace Parse
