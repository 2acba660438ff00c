/*
 * Checks how a locale name becomes a culture, how numbers are written and read in that culture,
 * and how the system language is found. Most tests are tables of inputs and expected results that
 * pass their culture explicitly, so they do not depend on the machine. Two kinds of state are
 * shared by the whole process: the current culture, which CultureTest saves and puts back, and the
 * language settings, which the Device test restores itself. The formatting tables pin down
 * rounding, signs and the switch to exponents; the parsing tables pin down what is refused, which
 * shows as an empty optional.
 */
#include "platform/core/culture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cmath>
#include <optional>

namespace {

// A no-break space takes two bytes in UTF-8, so a group separator has to be a string; a single
// char could not hold it.
const std::string kNbsp = "\xC2\xA0";

// Restores the device culture a test changes.
class CultureTest : public testing::Test {
 protected:
  void TearDown() override { Culture::SetCurrent(saved); }
  // Filled when the fixture is constructed, before the test body can change the current culture.
  Culture saved = Culture::Current();
};

}  // namespace

TEST(Culture, FromLocaleGoesByLanguage) {
  // The region is ignored: Mexican Spanish becomes es-ES and European Portuguese pt-BR. Letter
  // case, the dash or underscore, and any encoding or modifier suffix make no difference, and a
  // language without a culture here, such as Japanese, falls back to en-US.
  const std::pair<const char*, const char*> cases[] = {
      {"tr_TR.UTF-8", "tr-TR"},
      {"de", "de-DE"},
      {"es_MX", "es-ES"},
      {"pt_PT.ISO-8859-1", "pt-BR"},
      {"fr_CA.UTF-8@euro", "fr-FR"},
      {"EN_gb", "en-US"},
      {"de-AT", "de-DE"},
      {"C", "en-US"},
      {"POSIX", "en-US"},
      {"", "en-US"},
      {"ja_JP", "en-US"},
  };
  for (const auto& [locale, name] : cases) EXPECT_EQ(Culture::FromLocale(locale).name, name) << locale;
  const Culture fr = Culture::FromLocale("fr_FR");
  EXPECT_EQ(fr.groupSeparator, kNbsp);
  EXPECT_EQ(fr.decimalSeparator, ",");
}

TEST(Device, SystemLanguageFromEnvironmentUnlessOverridden) {
  struct Case {
    // A null pointer means the variable is not set at all.
    const char *lcAll, *lcMessages, *lang, *language, *expected;
  };
  // The columns stand in order of precedence. LANGUAGE counts only when the others give nothing:
  // with LANG at C.UTF-8 the answer is Unknown, although LANGUAGE says es.
  const Case cases[] = {
      {"tr_TR.UTF-8", "de_DE", "fr_FR", "es", "Turkish"}, {nullptr, "de_DE.UTF-8", "fr_FR", "es", "German"},
      {"", nullptr, "pt_BR", "es", "Portuguese"},         {nullptr, nullptr, nullptr, "fr:de", "French"},
      {nullptr, nullptr, "C.UTF-8", "es", "Unknown"},     {nullptr, nullptr, nullptr, nullptr, "Unknown"},
  };
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
  // An empty optional records that a variable was not set, so that it can be unset again later.
  // The text is copied because setenv may invalidate the pointer getenv returned.
  std::optional<std::string> saved[4];
  for (int i = 0; i < 4; ++i)
    if (const char* v = getenv(names[i])) saved[i] = v;
  for (const Case& c : cases) {
    const char* values[] = {c.lcAll, c.lcMessages, c.lang, c.language};
    for (int i = 0; i < 4; ++i) values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
    EXPECT_EQ(Device::SystemLanguage(), c.expected);
  }
  // The last case left all four variables unset, so Spanish can only come from the override.
  Device::SetSystemLanguage("Spanish");
  EXPECT_EQ(Device::SystemLanguage(), "Spanish");
  Device::SetSystemLanguage("");
  // Reached even when a case fails, since EXPECT does not leave the test as ASSERT would.
  for (int i = 0; i < 4; ++i) saved[i] ? setenv(names[i], saved[i]->c_str(), 1) : unsetenv(names[i]);
}

TEST(Format, EachCultureGroupsAndSeparates) {
  struct Case {
    const char* locale;
    std::string money, position, width;
  };
  const Case cases[] = {
      {"en_US", "1,000,000", "-0.500", "0.1"},
      {"tr_TR", "1.000.000", "-0,500", "0,1"},
      {"es_ES", "1.000.000", "-0,500", "0,1"},
      {"pt_BR", "1.000.000", "-0,500", "0,1"},
      {"de_DE", "1.000.000", "-0,500", "0,1"},
      {"fr_FR", "1" + kNbsp + "000" + kNbsp + "000", "-0,500", "0,1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const Culture culture = Culture::FromLocale(c.locale);
    EXPECT_EQ(Format::N0(1000000, culture), c.money);
    EXPECT_EQ(Format::Fixed(-0.5, 3, culture), c.position);
    EXPECT_EQ(Format::General(0.1f, culture), c.width);
    // The culture's separator is used in front of an exponent too, and the exponent keeps its sign
    // and at least two digits.
    EXPECT_EQ(Format::General(1.5e-5f, culture), "1" + culture.decimalSeparator + "5E-05");
  }
  EXPECT_EQ(Format::N0(1500, Culture::Invariant()), "1,500");
}

TEST(Format, N0RoundsHalfAwayFromZero) {
  const Culture& en = Culture::Invariant();
  // LLONG_MIN has no positive counterpart in long long, so formatting by negating the value first
  // would overflow.
  const std::pair<long long, const char*> integers[] = {
      {0, "0"},          {999, "999"},        {1000, "1,000"},
      {-1234, "-1,234"}, {123456, "123,456"}, {LLONG_MIN, "-9,223,372,036,854,775,808"},
  };
  for (const auto& [value, text] : integers) EXPECT_EQ(Format::N0(value, en), text);
  // 0.49999999999999994 is the largest double below 0.5; adding 0.5 and cutting off would wrongly
  // give 1. 1e21 does not fit a long long, so doubles cannot take the integer path, and -0.4
  // rounds to a zero without a minus sign.
  const std::pair<double, const char*> doubles[] = {
      {0.5, "1"},
      {1.5, "2"},
      {2.5, "3"},
      {-2.5, "-3"},
      {0.49999999999999994, "0"},
      {-0.4, "0"},
      {1234567.89, "1,234,568"},
      {1e21, "1,000,000,000,000,000,000,000"},
      {NAN, "NaN"},
      {-INFINITY, "-Infinity"},
  };
  for (const auto& [value, text] : doubles) EXPECT_EQ(Format::N0(value, en), text) << value;
}

TEST(Format, GeneralTable) {
  // Seven significant digits with trailing zeros dropped. Plain notation runs from 0.0001 up to
  // 9999999; 0.00001 and 10000000 already take an exponent.
  const std::pair<float, const char*> cases[] = {
      {270.f, "270"},
      {0.1f, "0.1"},
      {0.0001f, "0.0001"},
      {0.00001f, "1E-05"},
      {12345678.f, "1.234568E+07"},
      {123.4567f, "123.4567"},
      {1.f / 3.f, "0.3333333"},
      {1234567.f, "1234567"},
      {9999999.f, "9999999"},
      {10000000.f, "1E+07"},
      {12345665.f, "1.234567E+07"},  // an exact tie rounds away from zero
      {-2.5f, "-2.5"},
      {359.99994f, "359.9999"},  // seven digits, not the shortest round trip
      {3.4028235e38f, "3.402823E+38"},
      {1.4e-45f, "1.401298E-45"},
      {-0.f, "0"},
      {NAN, "NaN"},
      {INFINITY, "Infinity"},
      {-INFINITY, "-Infinity"},
  };
  for (const auto& [value, text] : cases)
    EXPECT_EQ(Format::General(value, Culture::Invariant()), text) << text;
}

TEST(Format, FixedTable) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // The sign depends on the rounded result: -0.0004 to three places is 0.000, without a minus.
  // Rounding can also carry into the whole part, as 0.9996 does.
  const Case cases[] = {
      {-0.5, 3, "-0.500"},   {1, 3, "1.000"},        {1234.5, 3, "1234.500"},  // no grouping
      {0.0625, 3, "0.063"},  {-0.0625, 3, "-0.063"},  // exact ties round away from zero
      {1.0005, 3, "1.000"},                           // 1.0005 is stored a little below the tie
      {-0.0004, 3, "0.000"}, {-0.4, 0, "0"},         {0.9996, 3, "1.000"},
      {2.5, 0, "3"},         {0.1f, 3, "0.100"},     {NAN, 3, "NaN"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Format::Fixed(c.value, c.decimals, Culture::Invariant()), c.text) << c.text;
}

TEST(Format, DTable) {
  // The width counts digits only, so -5 at width 2 becomes -05. A number that is already longer is
  // not cut.
  const std::tuple<long long, int, const char*> cases[] = {
      {5, 2, "05"},    {-5, 2, "-05"}, {0, 2, "00"},
      {123, 2, "123"}, {7, 0, "7"},    {LLONG_MIN, 2, "-9223372036854775808"},
  };
  for (const auto& [value, width, text] : cases) EXPECT_EQ(Format::D(value, width), text);
}

TEST(Parse, FloatInEachSeparatorStyle) {
  struct Case {
    const char* locale;
    std::string text;
    std::optional<float> value;
  };
  // Group separators are skipped without checking the size of the groups, hence 1,5 reads as 15 in
  // English. A value too large for a float is refused, while one too small becomes 0.
  const Case cases[] = {
      {"en_US", "0.5", 0.5f},
      {"en_US", " -1.25e2 ", -125.f},
      {"en_US", "+1,000.5", 1000.5f},
      {"en_US", ".5", 0.5f},
      {"en_US", "5.", 5.f},
      {"en_US", "1E-05", 1e-5f},
      {"en_US", "1,5", 15.f},  // a comma groups in English
      {"en_US", "-Infinity", -INFINITY},
      {"en_US", "1e-50", 0.f},
      {"en_US", "1e39", std::nullopt},
      {"de_DE", "0,5", 0.5f},
      {"de_DE", "1.000,5", 1000.5f},
      {"de_DE", "0.5", 5.f},  // why files from other cultures need the invariant reader
      {"de_DE", "1,234568E+07", 12345680.f},
      {"fr_FR", "1" + kNbsp + "000,5", 1000.5f},
      {"fr_FR", "1 000,5", 1000.5f},
  };
  for (const Case& c : cases) {
    // The parentheses matter: the locale is a plain char pointer, and adding a literal to it
    // directly would not compile.
    SCOPED_TRACE(c.locale + (" " + c.text));
    EXPECT_EQ(Parse::Float(c.text, Culture::FromLocale(c.locale)), c.value);
  }
  for (const char* garbage :
       {"", " ", "abc", "1.2.3", "1e", "1e+", "--1", "0x10", ",5", "5 ,", "1.5f", "NaN1"})
    EXPECT_EQ(Parse::Float(garbage, Culture::Invariant()), std::nullopt) << garbage;
  // NaN is not equal to itself, so it cannot be checked by comparison as the table above does.
  EXPECT_TRUE(std::isnan(*Parse::Float("NaN", Culture::Invariant())));
}

TEST_F(CultureTest, CurrentCultureIsTheDefaultButInvariantReaderIgnoresIt) {
  // From here on, the calls that name no culture must follow Turkish rules, with a comma for
  // decimals and a dot for groups.
  Culture::SetCurrent(Culture::FromLocale("tr_TR"));
  EXPECT_EQ(Format::Fixed(0.5, 3), "0,500");
  EXPECT_EQ(Format::N0(1500), "1.500");
  EXPECT_EQ(Parse::Float("0,5"), 0.5f);
  EXPECT_EQ(Parse::FloatInvariant("0.5"), 0.5f);
  EXPECT_EQ(Parse::FloatInvariant(" -1.000 "), -1.f);
  EXPECT_EQ(Parse::FloatInvariant("1E-05"), 1e-5f);
  EXPECT_EQ(Parse::FloatInvariant("0,500"), 500.f);  // commas are the caller's to replace
}

TEST(Parse, IntegerTable) {
  // Spaces around the number are allowed, but the rest must be one whole number: no fraction,
  // grouping or second sign. One past LLONG_MAX is refused instead of wrapping round.
  const std::pair<const char*, std::optional<long long>> cases[] = {
      {"42", 42},
      {" -7\n", -7},
      {"+8", 8},
      {"007", 7},
      {"9223372036854775807", LLONG_MAX},
      {"-9223372036854775808", LLONG_MIN},
      {"9223372036854775808", std::nullopt},
      {"1.0", std::nullopt},
      {"1,000", std::nullopt},
      {"+-5", std::nullopt},
      {"1 2", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(Parse::Integer(text), value) << text;
}

// The reader under Parse::Float and the JSON writer; on libc++ it is strtod in the C locale, which
// must take exactly what from_chars takes.
TEST(Parse, PlainNumbersTakeExactlyWhatFromCharsTakes) {
  // Two expected values, because the types differ in range: 1e39 is too large for a float but fits
  // a double, and 1e400 fits neither.
  struct Case {
    const char* text;
    std::optional<float> asFloat;
    std::optional<double> asDouble;
  };
  // Stricter than Parse::Float, which accepts a leading plus and spaces and reads 1e-50 as 0; here
  // all of these give no value as a float.
  const Case cases[] = {
      {"0.1", 0.1f, 0.1},
      {"-12.5e3", -12500.f, -12500.},
      {".5", 0.5f, 0.5},
      {"1e39", std::nullopt, 1e39},
      {"1e-50", std::nullopt, 1e-50},
      {"1e-45", 1e-45f, 1e-45},  // below the normal range, still a float
      {"1e400", std::nullopt, std::nullopt},
      {"1.5x", std::nullopt, std::nullopt},
      {"0,5", std::nullopt, std::nullopt},
      {"+1", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parse::PlainFloat(c.text), c.asFloat) << c.text;
    EXPECT_EQ(Parse::PlainDouble(c.text), c.asDouble) << c.text;
  }
}
