/*
 * Exercises the JSON reader and writer on records whose templated Visit hands each key and field
 * to a visitor, so one function serves both directions. Everything and its nested Part supply the
 * field kinds, and Sample fills them with awkward values that the writing, round-trip and null
 * tests start from. The failure tests look for part of the message, and those on GameData also
 * check that the record is unchanged. The later tests turn to files, compacting, string-keyed maps
 * and the caps on size and depth.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/storage/storage.h"
#include "game_data_record.h"
#include "temp_folder.h"

namespace {

using storage_test::GameData;

struct Part {
  std::string name;
  std::vector<bool> flags;
  template <class V>
  void Visit(V& v) {
    v("name", name);
    v("flags", flags);
  }
  bool operator==(const Part&) const = default;
};

// Every supported kind of field once.
struct Everything {
  bool b = false;
  std::int8_t i8 = 0;
  std::uint16_t u16 = 0;
  std::int64_t i64 = 0;
  std::uint64_t u64 = 0;
  float f = 0;
  double d = 0;
  std::string s;
  Part part;
  std::vector<Part> parts;
  std::vector<std::int32_t> numbers;
  std::optional<Part> maybe;
  std::optional<std::int32_t> count;
  template <class V>
  void Visit(V& v) {
    v("b", b);
    v("i8", i8);
    v("u16", u16);
    v("i64", i64);
    v("u64", u64);
    v("f", f);
    v("d", d);
    v("s", s);
    v("part", part);
    v("parts", parts);
    v("numbers", numbers);
    v("maybe", maybe);
    v("count", count);
  }
  // Tests compare whole records through this, so a field added to the struct is compared at once,
  // but it is only read and written if Visit names it too.
  bool operator==(const Everything&) const = default;
};

// The integers sit at the ends of their ranges, and 0.1f and 1.0 / 3.0 have no exact binary form,
// so narrowing or careless rounding shows up. maybe stays empty while count is set, which gives
// one optional in each state.
Everything Sample() {
  Everything e;
  e.b = true;
  e.i8 = -128;
  e.u16 = 65535;
  e.i64 = std::numeric_limits<std::int64_t>::min();
  e.u64 = std::numeric_limits<std::uint64_t>::max();
  e.f = 0.1f;
  e.d = 1.0 / 3.0;
  e.s = "quote \" slash \\ tab \t \xc3\xa9";
  e.part = {"rim", {true, false}};
  e.parts = {{"a", {}}, {"b", {false, true, true}}};
  e.numbers = {-1, 0, 2147483647};
  e.count = 7;
  return e;
}

TEST(Json, WritesCompactInVisitOrder) {
  GameData gd{2, 15300, 7, false};
  EXPECT_EQ(Json::Write(gd),
            R"({"ownedCarIndex":2,"playerMoney":15300,"unlockedLevel":7,"isRemovedAds":false})");
  // The expected text is in raw strings, so its \t is a backslash and a t: the tab is escaped,
  // while é goes out as its two UTF-8 bytes. The float prints as 0.1, not as the longer digits it
  // would have once widened to double. The empty optional is written as null, not left out.
  EXPECT_EQ(Json::Write(Sample()),
            R"({"b":true,"i8":-128,"u16":65535,"i64":-9223372036854775808,"u64":18446744073709551615,)"
            R"("f":0.1,"d":0.3333333333333333,"s":"quote \" slash \\ tab \t é",)"
            R"("part":{"name":"rim","flags":[true,false]},)"
            R"("parts":[{"name":"a","flags":[]},{"name":"b","flags":[false,true,true]}],)"
            R"("numbers":[-1,0,2147483647],"maybe":null,"count":7})");
}

TEST(Json, RoundTripsEveryFieldKind) {
  Everything in = Sample();
  in.f = std::numeric_limits<float>::max();
  in.d = -2.5e-300;
  // Both optionals are flipped from their state in Sample, so a record goes through the filled one
  // and null through the empty one.
  in.maybe = Part{"x", {true}};
  in.count.reset();
  Everything out;
  std::string error;
  ASSERT_TRUE(Json::Read(Json::Write(in), out, &error)) << error;
  EXPECT_EQ(out, in);
}

TEST(Json, ReadsAnyLayoutAndKeepsMissingFields) {
  struct Case {
    const char* text;
    GameData expected;  // read over {9, 9, 9, true}
  };
  // Covers key order, white space, an unknown key with nested contents, an empty object and a
  // leading byte order mark. In the third case only playerMoney and ownedCarIndex are given, so
  // {9, 9, 9, true} becomes {255, -5, 9, true}.
  const Case cases[] = {
      {R"({"ownedCarIndex":2,"playerMoney":15300,"unlockedLevel":7,"isRemovedAds":false})",
       {2, 15300, 7, false}},
      {R"({"isRemovedAds":false,"unlockedLevel":7,"playerMoney":15300,"ownedCarIndex":2})",
       {2, 15300, 7, false}},
      {"\n{ \"playerMoney\" :\t-5 ,\r\n \"ownedCarIndex\": 255 }\n", {255, -5, 9, true}},
      {R"({"playerMoney":1,"somethingNew":{"deep":[1,2,3]},"ownedCarIndex":0})", {0, 1, 9, true}},
      {"{}", {9, 9, 9, true}},
      {"\xEF\xBB\xBF{\"unlockedLevel\":3}", {9, 9, 3, true}},
  };
  for (const Case& c : cases) {
    GameData gd{9, 9, 9, true};
    std::string error;
    EXPECT_TRUE(Json::Read(c.text, gd, &error)) << c.text << ": " << error;
    EXPECT_EQ(gd, c.expected) << c.text;
  }
}

TEST(Json, NullClearsOptionalsAndArraysAndKeepsRecords) {
  Everything e = Sample();
  // Sample leaves maybe empty, so it is filled first to give null something to clear.
  e.maybe = Part{"x", {}};
  ASSERT_TRUE(Json::Read(R"({"maybe":null,"count":null,"numbers":null,"part":null})", e));
  EXPECT_FALSE(e.maybe.has_value());
  EXPECT_FALSE(e.count.has_value());
  EXPECT_TRUE(e.numbers.empty());
  EXPECT_EQ(e.part, Sample().part);
  // A present optional is filled in place; a longer array keeps its prefix's missing keys.
  e.maybe = Part{"x", {}};
  // parts starts as "a" without flags and "b" with three. The first element brings only flags, so
  // "a" keeps its name; {} leaves "b" whole; the third has no old element to fill and starts from
  // a default Part.
  ASSERT_TRUE(Json::Read(R"({"maybe":{"flags":[true]},"parts":[{"flags":[true]},{},{"name":"c"}]})", e));
  EXPECT_EQ(e.maybe, (Part{"x", {true}}));
  ASSERT_EQ(e.parts.size(), 3u);
  EXPECT_EQ(e.parts[0], (Part{"a", {true}}));
  EXPECT_EQ(e.parts[1], Sample().parts[1]);
  EXPECT_EQ(e.parts[2], (Part{"c", {}}));
}

TEST(Json, RejectsWrongTypesAndRangesNamingTheKey) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The last two numbers, 2147483648 and -2147483649, lie one step beyond each end of a 32-bit
  // integer. Each message is matched as a substring, so an entry may stop before the range or the
  // parser's own details.
  const Case cases[] = {
      {R"({"playerMoney":"15300"})", "playerMoney: expected an integer, found string"},
      {R"({"playerMoney":1.5})", "playerMoney: expected an integer, found number"},
      {R"({"isRemovedAds":1})", "isRemovedAds: expected a boolean, found number"},
      {R"({"isRemovedAds":null})", "isRemovedAds: expected a boolean, found null"},
      {R"({"ownedCarIndex":256})", "ownedCarIndex: value 256 out of range [0, 255]"},
      {R"({"ownedCarIndex":-1})", "ownedCarIndex: value -1 out of range [0, 255]"},
      {R"({"playerMoney":2147483648})", "playerMoney: value 2147483648 out of range"},
      {R"({"playerMoney":-2147483649})", "playerMoney: value -2147483649 out of range"},
      {R"([1,2])", "expected an object, found array"},
      {R"({"playerMoney":1)", "parse error"},
      {"", "parse error"},
  };
  for (const Case& c : cases) {
    // These values differ from the defaults of GameData, so a read that reset the record before
    // failing would be noticed.
    GameData gd{1, 2, 3, true};
    std::string error;
    EXPECT_FALSE(Json::Read(c.text, gd, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    EXPECT_EQ(gd, (GameData{1, 2, 3, true})) << "a failed read changed the record: " << c.text;
  }
}

TEST(Json, NestedErrorsNameThePath) {
  // Elements count from 0 and keys are joined by dots, so the 3 in the second part's flags is
  // reported at parts[1].flags[1]. Both float cases fit a double but lie beyond the largest float,
  // about 3.4028235e38, so the range must be checked against the field's type.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"parts":[{},{"flags":[true,3]}]})", "parts[1].flags[1]: expected a boolean"},
      {R"({"part":{"name":7}})", "part.name: expected a string"},
      {R"({"parts":{}})", "parts: expected an array, found object"},
      {R"({"i8":128})", "i8: value 128 out of range [-128, 127]"},
      {R"({"f":1e39})", "f: value 1e+39 out of range for float"},
      {R"({"f":-3.4028236e38})", "out of range for float"},
      {R"({"maybe":[]})", "maybe: expected an object, found array"},
  };
  for (const auto& [text, expected] : cases) {
    Everything e;
    std::string error;
    EXPECT_FALSE(Json::Read(text, e, &error)) << text;
    EXPECT_NE(error.find(expected), std::string::npos) << text << " gave: " << error;
  }
}

TEST(Json, ReadFileNamesTheFileInErrors) {
  TempFolder dir;
  // The unnamed stream closes at the end of its statement, so the text is on disk before ReadFile
  // opens it.
  std::ofstream(dir / "good.json") << R"({"unlockedLevel": 4})";
  std::ofstream(dir / "bad.json") << R"({"unlockedLevel": true})";
  GameData gd;
  std::string error;
  EXPECT_TRUE(Json::ReadFile(dir / "good.json", gd, &error)) << error;
  EXPECT_EQ(gd.unlockedLevel, 4);
  EXPECT_FALSE(Json::ReadFile(dir / "bad.json", gd, &error));
  // The slash binds tighter than +, so the path is joined first and the message is appended to the
  // resulting string.
  EXPECT_EQ(error, dir / "bad.json" + ": unlockedLevel: expected an integer, found boolean");
  EXPECT_FALSE(Json::ReadFile(dir / "missing.json", gd, &error));
  EXPECT_EQ(error, dir / "missing.json" + ": missing or unreadable");
}

TEST(Json, CompactValidatesAndKeepsKeyOrder) {
  EXPECT_EQ(Json::Compact("{ \"b\" : [1, 2.5, true],\n \"a\": null }"), R"({"b":[1,2.5,true],"a":null})");
  std::string error;
  EXPECT_FALSE(Json::Compact("{\"a\":}", &error));
  EXPECT_NE(error.find("parse error"), std::string::npos);
  // Deep nesting is refused rather than overflowing the stack while writing.
  EXPECT_TRUE(Json::Compact(std::string(500, '[') + std::string(500, ']')));
  // 500 levels fit under the cap of 512 and 100000 do not, although the brackets balance in both.
  EXPECT_FALSE(Json::Compact(std::string(100000, '[') + std::string(100000, ']'), &error));
  EXPECT_NE(error.find("nested deeper"), std::string::npos);
}

TEST(Json, TextMapsReadAndWriteByKey) {
  std::map<std::string, std::vector<int>> table;
  std::string error;
  ASSERT_TRUE(Json::Read(R"({"b": [1, 2], "a": []})", table, &error)) << error;
  EXPECT_EQ(table, (std::map<std::string, std::vector<int>>{{"a", {}}, {"b", {1, 2}}}));
  // std::map keeps its keys sorted, so "b" before "a" in the text comes back as "a" before "b",
  // unlike Compact, which keeps the order it was given.
  EXPECT_EQ(Json::Write(table), R"({"a":[],"b":[1,2]})");
  // A wrong value names its key and leaves the map as it was.
  EXPECT_FALSE(Json::Read(R"({"c": [1], "d": ["x"]})", table, &error));
  EXPECT_EQ(error, "d[0]: expected an integer, found string");
  // "c" is valid and comes before the failing "d", yet it must not be added either: the map
  // changes as a whole or not at all.
  EXPECT_EQ(table.size(), 2u);
  EXPECT_FALSE(Json::Read("[]", table, &error));
  EXPECT_EQ(error, "expected an object, found array");
}

TEST(Json, SizeAndNestingAreCappedBeforeParsing) {
  const std::string deepest = std::string(Json::kMaxDepth, '[') + std::string(Json::kMaxDepth, ']');
  struct Case {
    std::string text;
    bool within;
  };
  // WithinLimits looks at length and nesting only, so blank text passes although it is no JSON. In
  // the third case the outer brace and kMaxDepth more make one level too many. Brackets in a
  // string do not count, and the escaped quote must not be taken for the end of that string.
  const Case cases[] = {
      {deepest, true},
      {"[" + deepest + "]", false},
      {"{\"a\":" + std::string(Json::kMaxDepth, '{') + "}", false},  // refused even unbalanced
      {"\"" + std::string(1000, '[') + "\"", true},                  // brackets inside text are text
      {"\"\\\"" + std::string(1000, '[') + "\"", true},          // so are those after an escaped quote
      {std::string(Json::kMaxBytes, ' '), true},
      {std::string(Json::kMaxBytes + 1, ' '), false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(Json::WithinLimits(c.text, &error), c.within) << c.text.substr(0, 40);
    EXPECT_EQ(error.empty(), c.within) << error;
  }
  // Every reader goes through the caps.
  std::vector<int> list;
  std::string error;
  EXPECT_FALSE(Json::Read("[" + deepest + "]", list, &error));
  EXPECT_NE(error.find("nested deeper than 512 levels"), std::string::npos) << error;
  TempFolder dir;
  const std::string big = dir / "big.json";
  // Two brackets around kMaxBytes spaces make kMaxBytes + 2 bytes, the size the message must give.
  std::ofstream(big) << "[" << std::string(Json::kMaxBytes, ' ') << "]";
  EXPECT_FALSE(Json::ReadFile(big, list, &error));
  EXPECT_EQ(error, big + ": " + std::to_string(Json::kMaxBytes + 2) + " bytes, more than the " +
                       std::to_string(Json::kMaxBytes) + " allowed");
}

}  // namespace
