/*
 * Checks the shipped language tables as data, then the LocalizationManager that serves them. The
 * content test reads the JSON files directly, without the manager, and compares keys, encoding and
 * letters across the languages. The manager tests switch languages and watch the texts, the
 * version counter, the listeners and the error log. One of them points the manager at a temporary
 * content directory through an environment variable, to feed it tables of its own.
 */
#include "platform/localization/localization.h"

#include <stdlib.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "support/headless_engine.h"

namespace {

// Code points of a UTF-8 text; nullopt when it is not well-formed UTF-8.
std::optional<std::u32string> Decode(const std::string& s) {
  // The lead byte tells how many bytes follow, and each of those adds six bits. For example C3 A7
  // has one extra byte: C3 gives 3, and 3 * 64 + 0x27 = 231, which is U+00E7, the letter ç.
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    // Rejects a byte that cannot start a character and a sequence cut off by the end of the text.
    // The subtraction cannot wrap, since the loop runs only while the text is not empty.
    if (extra < 0 || i + extra > s.size() - 1) return std::nullopt;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // extra bytes.
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) return std::nullopt;
      cp = (cp << 6) | (cc & 0x3F);
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

// Parsing is told not to throw, so a missing or broken file gives an empty table, which fails the
// comparison of keys. The directory is the compile-time macro, not the environment variable that
// ContentDir changes.
std::map<std::string, std::string> ReadTable(const std::string& language) {
  std::ifstream in(std::string(GAME_CONTENT_DIR) + "/localization/" + language + ".json", std::ios::binary);
  auto json = nlohmann::json::parse(in, nullptr, false);
  std::map<std::string, std::string> table;
  if (json.is_object())
    for (const auto& [k, v] : json.items()) table[k] = v.is_string() ? v.get<std::string>() : std::string();
  return table;
}

std::set<std::string> Keys(const std::map<std::string, std::string>& table) {
  std::set<std::string> keys;
  for (const auto& [k, v] : table) keys.insert(k);
  return keys;
}

// The two sets catch opposite mistakes: a letter that does not belong to the language, and a table
// whose accents were flattened to plain ASCII, which the allowed set alone would let through.
struct Alphabet {
  std::u32string allowed;  // letters of the language beyond ASCII
  std::u32string expected; // some of them, which the table must really contain
};

// Besides ASCII every table may use the ellipsis, typographic apostrophe and quotes, and the
// no-break space French puts before ! and ?.
const std::u32string kPunctuation = U"…’«»\u00a0";

// The names must match LocalizationManager::Languages(), because the lookup with at() throws for a
// language that has no entry here.
const std::map<std::string, Alphabet>& Alphabets() {
  static const std::map<std::string, Alphabet> a{
      {"English", {U"", U""}},
      {"Turkish", {U"çÇğĞıİöÖşŞüÜ", U"çğıİöşüÇ"}},
      {"Spanish", {U"áéíóúüñÁÉÍÓÚÜÑ¡¿", U"¡¿áíóú"}},
      {"Portuguese", {U"áâãàçéêíóôõúÁÂÃÀÇÉÊÍÓÔÕÚ", U"ãçêóõ"}},
      {"German", {U"äöüßÄÖÜ", U"äöüß"}},
      {"French", {U"àâæçéèêëîïôœùûüÿÀÂÆÇÉÈÊËÎÏÔŒÙÛÜŸ", U"àâéè’"}},
  };
  return a;
}

TEST(LocalizationContentTest, TablesHaveTheSameKeysAndWellFormedTextInTheirAlphabet) {
  const auto english = ReadTable("English");
  ASSERT_FALSE(english.empty());
  for (const char* key : {"becareful", "crashed", "timeisup", "failedget", "play", "settings", "quit", "loading"})
    EXPECT_TRUE(english.count(key)) << key;
  // Task descriptions are looked up by the tasks' ids.
  std::ifstream tasks(std::string(GAME_CONTENT_DIR) + "/catalogue/tasks.json");
  auto catalogue = nlohmann::json::parse(tasks, nullptr, false);
  ASSERT_TRUE(catalogue.contains("tasks"));
  for (const auto& task : catalogue["tasks"]) EXPECT_TRUE(english.count(task.value("langId", ""))) << task.dump();

  for (const std::string& language : LocalizationManager::Languages()) {
    SCOPED_TRACE(language);
    const auto table = ReadTable(language);
    EXPECT_EQ(Keys(table), Keys(english));
    const Alphabet& alphabet = Alphabets().at(language);
    std::u32string seen;
    for (const auto& [key, text] : table) {
      auto cps = Decode(text);
      // This one must stop the test, because the code points are read through the optional right
      // after it.
      ASSERT_TRUE(cps) << key << " is not UTF-8";
      EXPECT_FALSE(cps->empty()) << key;
      for (char32_t cp : *cps) {
        // The ASCII range starts at the space and ends before DEL, so line breaks, tabs and other
        // control characters are refused.
        const bool ok = (cp >= 0x20 && cp < 0x7F) || alphabet.allowed.find(cp) != std::u32string::npos ||
                        kPunctuation.find(cp) != std::u32string::npos;
        EXPECT_TRUE(ok) << key << ": U+" << std::hex << static_cast<unsigned>(cp) << " does not belong here";
      }
      seen += *cps;
    }
    for (char32_t letter : alphabet.expected)
      EXPECT_NE(seen.find(letter), std::u32string::npos) << "U+" << std::hex << static_cast<unsigned>(letter);
  }
}

class LocalizationTest : public EngineTest {
 protected:
  // The base fixture is constructed before this member, so the engine exists by the time the
  // instance is asked for.
  LocalizationManager& loc = *LocalizationManager::Instance();
};

TEST_F(LocalizationTest, SwitchingLanguageNotifiesListenersAndBumpsTheVersion) {
  EXPECT_EQ(loc.CurrentLanguage(), "English");
  EXPECT_EQ(loc.GetText("play"), "Play");
  EXPECT_EQ(loc.version(), 0);
  int told = 0, toldOnce = 0;
  const int id = loc.AddListener([&] { ++told; });
  int self = 0;
  // The id is known only after AddListener returns, so the callback captures the variable by
  // reference and reads it when it is called.
  self = loc.AddListener([&] {
    ++toldOnce;
    loc.RemoveListener(self);  // leaving while being told
  });

  EXPECT_TRUE(loc.SetLanguage("German"));
  EXPECT_EQ(loc.CurrentLanguage(), "German");
  EXPECT_EQ(loc.GetText("play"), "Spielen");
  EXPECT_EQ(loc.GetText("level10"), "Schließe 10 Level ab");
  EXPECT_EQ(loc.version(), 1);
  EXPECT_TRUE(loc.SetLanguage("German"));  // no change: nobody is told
  EXPECT_EQ(loc.version(), 1);
  EXPECT_EQ(told, 1);

  loc.RemoveListener(id);
  EXPECT_TRUE(loc.SetLanguage("Turkish"));
  EXPECT_EQ(loc.GetText("quit"), "Çıkış");
  EXPECT_EQ(loc.version(), 2);
  EXPECT_EQ(told, 1);
  // It removed itself during the switch to German, so the switch to Turkish no longer reaches it.
  // The other listener must have been told even though the list changed during that first round.
  EXPECT_EQ(toldOnce, 1);
  EXPECT_EQ(LocalizationManager::Instance(), &loc);
}

TEST_F(LocalizationTest, UnknownLanguageIsRefused) {
  ASSERT_TRUE(loc.SetLanguage("French"));
  LogCapture log;
  EXPECT_FALSE(loc.SetLanguage("Klingon"));
  // Names are case-sensitive. Both refusals log an error and leave the language and the version as
  // the switch to French left them.
  EXPECT_FALSE(loc.SetLanguage("french"));
  EXPECT_EQ(log.Count(Log::Level::Error), 2);
  EXPECT_TRUE(log.Has(Log::Level::Error, "Klingon"));
  EXPECT_EQ(loc.CurrentLanguage(), "French");
  EXPECT_EQ(loc.version(), 1);
}

TEST_F(LocalizationTest, MissingKeyGivesTheKeyAndIsLoggedOncePerLanguage) {
  LogCapture log;
  EXPECT_EQ(loc.GetText("nosuchkey"), "nosuchkey");
  EXPECT_EQ(loc.GetText("nosuchkey"), "nosuchkey");
  EXPECT_EQ(log.Count(Log::Level::Error), 1);
  loc.SetLanguage("Spanish");
  // The new language starts its own record of missing keys, so the same key is logged a second
  // time.
  EXPECT_EQ(loc.GetText("nosuchkey"), "nosuchkey");
  EXPECT_EQ(log.Count(Log::Level::Error), 2);
}

// Sets the environment variable for the life of the object and puts the old state back afterwards,
// so later tests find their usual content directory.
class ContentDir {
 public:
  explicit ContentDir(const std::string& dir) {
    const char* old = getenv("GAME_CONTENT_DIR");
    had_ = old != nullptr;
    // The value is copied before setenv, which may invalidate the pointer getenv returned. The
    // flag keeps a variable that was not set apart from one set to an empty string.
    if (had_) old_ = old;
    setenv("GAME_CONTENT_DIR", dir.c_str(), 1);
  }
  ~ContentDir() {
    if (had_)
      setenv("GAME_CONTENT_DIR", old_.c_str(), 1);
    else
      unsetenv("GAME_CONTENT_DIR");
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST_F(LocalizationTest, EveryLetterOfTheSixLanguagesSurvivesLoading) {
  const std::string letters =
      "çğıİöşüÇĞÖŞÜ ñáéíóúÑÁÉÍÓÚ¡¿ ãõâêôàÃÕÂÊÔÀ äßÄẞ œèëïîûùÿŒÈËÏÎÛÙŸæÆ «»’…\u00a0€";
  std::filesystem::create_directories(dataDir.path() + "/localization");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the manager reads it.
  std::ofstream(dataDir.path() + "/localization/French.json") << nlohmann::json{{"letters", letters}}.dump();
  std::ofstream(dataDir.path() + "/localization/German.json") << "{\"letters\": ";  // cut short
  ContentDir content(dataDir.path());

  ASSERT_TRUE(loc.SetLanguage("French"));
  EXPECT_EQ(loc.GetText("letters"), letters);
  LogCapture log;
  EXPECT_FALSE(loc.SetLanguage("German"));
  EXPECT_TRUE(log.Has(Log::Level::Error, "German.json"));
  EXPECT_FALSE(loc.SetLanguage("Turkish")) << "no table";
  // A failed load must not disturb the language in use: both its name and its table stay as they
  // were.
  EXPECT_EQ(loc.CurrentLanguage(), "French");
  EXPECT_EQ(loc.GetText("letters"), letters);
}

}  // namespace
