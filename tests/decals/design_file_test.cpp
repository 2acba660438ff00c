// The design text: its lines and number formats in a culture, and both reader families.
#include <gtest/gtest.h>

#include "decals/design_file.h"
#include "decals/save_parser.h"

namespace {

using namespace DecalSystem;

// Writes small designs to text and reads them back, checking the exact lines and number formats
// going out, and the values, error messages and surviving layers coming in. Example() supplies a
// valid design that the tests alter, and Limits() the bounds a text is held to. WriteDesign is
// handed its culture as an argument, while the device's own readers take the process-wide current
// one, so CultureScope switches that around a read.
const Culture kEnglish = Culture::FromLocale("en_US");
const Culture kGerman = Culture::FromLocale("de_DE");

class CultureScope {
 public:
  // The initialiser list runs before the body, so the old culture is stored before SetCurrent
  // replaces it.
  explicit CultureScope(const Culture& c) : saved_(Culture::Current()) { Culture::SetCurrent(c); }
  // Runs even when an ASSERT leaves the test early, so a failing test does not hand its culture on
  // to the next one.
  ~CultureScope() { Culture::SetCurrent(saved_); }

 private:
  Culture saved_;
};

// Three areas, one layer in the second: image 3 of category 0 at layout (0.5, 0.5), 0.1 x 0.1.
Design Example() {
  Design d;
  d.areas.resize(3);
  LayerRecord r;
  r.category = 0;
  r.position = {0.5f, -0.5f, 1.0f};
  r.width = r.height = 0.1f;
  r.image = 3;
  d.areas[1].push_back(r);
  return d;
}

// Three areas, and three categories with 8, 10 and 26 images. Valid numbers start at 0, so
// category 3, and image 8 in category 0, are the first ones out of range.
DesignLimits Limits() { return {3, {8, 10, 26}}; }

TEST(DesignFileTest, TheExampleDesignIsTwelveLines) {
  // One line for the area count, one per area for its layer count and eight per layer: 1 + 3 + 8 =
  // 12.
  EXPECT_EQ(WriteDesign(Example(), kEnglish),
            "a=3\nl=0\nl=1\ng=0\np=0.500*-0.500*1.000\nr=0\nw=0.1\nh=0.1\nc=1.000*1.000*1.000*1.000\nf=0\ns=3\nl=0\n");
  EXPECT_EQ(Example().LineCount(), 12);
  EXPECT_EQ(CountLines(WriteDesign(Design{{{}, {}, {}}})), 4) << "a design without layers";
}

TEST(DesignFileTest, LineCountsFollowTheLayers) {
  Design d;
  d.areas.resize(3);
  d.areas[0].resize(2);
  d.areas[2].resize(1);
  const std::string text = WriteDesign(d, kEnglish);
  // 1 area count + 3 layer counts + 3 layers x 8 lines = 28.
  EXPECT_EQ(CountLines(text), 28);
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  // Index 0 is the area count, 1 the first area's l=2, 2 to 17 its two layers and 18 the empty
  // area's l=0, which leaves index 19 for the third area.
  EXPECT_EQ(lines[19], "l=1") << "the third area's count is line 20";
}

TEST(DesignFileTest, NumbersFollowTheCulture) {
  Design d = Example();
  LayerRecord& r = d.areas[1][0];
  r.rotation = 270;
  // Positions and colours get three fixed decimals, but sizes keep the digits they need: 0.0001 is
  // not rounded to 0.000, and 0.00001 switches to an exponent.
  r.width = 0.0001f;
  r.height = 0.00001f;
  r.color = {0.25f, 1, 0, 0.5f};
  r.flipped = true;
  const std::string english = WriteDesign(d, kEnglish);
  EXPECT_NE(english.find("\nr=270\nw=0.0001\nh=1E-05\nc=0.250*1.000*0.000*0.500\nf=1\n"), std::string::npos) << english;
  const std::string german = WriteDesign(d, kGerman);
  EXPECT_NE(german.find("\np=0,500*-0,500*1,000\n"), std::string::npos) << german;
  EXPECT_NE(german.find("\nw=0,0001\n"), std::string::npos) << german;
}

// A design saved under one culture and read under another keeps every layer where it was,
// through the culture-independent readers; the device's own readers misplace them.
TEST(DesignFileTest, CultureIndependentReadingSurvivesALanguageChange) {
  Design d = Example();
  // Positions are written with three decimals, so a fourth digit here would be lost and break the
  // 1e-6 tolerance below. The width keeps all seven of its digits.
  d.areas[1][0].position = {0.731f, -0.402f, 1.0f};
  d.areas[1][0].rotation = 12.5f;
  d.areas[1][0].width = 0.1234567f;
  d.areas[1][0].color = {0.2f, 0.4f, 0.6f, 1};
  d.areas[2].push_back(d.areas[1][0]);
  const std::pair<const Culture*, const Culture*> trips[] = {
      {&kGerman, &kEnglish}, {&kEnglish, &kGerman}, {&kGerman, &kGerman}, {&kEnglish, &kEnglish}};
  for (auto [writer, reader] : trips) {
    const std::string text = WriteDesign(d, *writer);
    // Set after the text is written, so the reader's culture affects the reading alone.
    CultureScope scope(*reader);
    const DesignRead read = ReadDesign(text, Limits(), true);
    ASSERT_TRUE(read.complete) << read.error;
    ASSERT_EQ(read.design.LayerCount(), 2);
    for (int k : {1, 2}) {
      const LayerRecord& r = read.design.areas[k][0];
      EXPECT_NEAR(r.position.x, 0.731f, 1e-6f) << writer->name << " -> " << reader->name;
      EXPECT_NEAR(r.position.y, -0.402f, 1e-6f);
      EXPECT_NEAR(r.rotation, 12.5f, 1e-6f);
      EXPECT_NEAR(r.width, 0.1234567f, 1e-7f);
      EXPECT_NEAR(r.color.b, 0.6f, 1e-6f);
    }
  }
  // The fault this guards against: English reads "0,731" as seven hundred and thirty-one.
  CultureScope english(kEnglish);
  // Passing false picks the readers that follow the current culture.
  const DesignRead plain = ReadDesign(WriteDesign(d, kGerman), Limits(), false);
  ASSERT_FALSE(plain.design.areas.empty());
  // A misreading may stop the read, lose the layer or merely move it, and each of these counts.
  // The empty() test has to stand before the index into the area's layers.
  const bool misread = !plain.complete || plain.design.areas[1].empty() ||
                       std::abs(plain.design.areas[1][0].position.x - 0.731f) > 1e-3f;
  EXPECT_TRUE(misread);
}

TEST(DesignFileTest, AFaultyLineStopsReadingAndKeepsWhatCameBefore) {
  const std::string good = WriteDesign(Example(), kEnglish);
  auto replaceLine = [&](int n, const std::string& with) {
    std::string t = good;
    std::size_t start = 0;
    // n counts from 1 like the reader's messages, so n - 1 line ends are skipped: for n = 5 start
    // lands on the p= line.
    for (int i = 1; i < n; ++i) start = t.find('\n', start) + 1;
    return t.replace(start, t.find('\n', start) - start, with);
  };
  struct Case {
    const char* what;
    std::string text;
    int layers;
    const char* error;
  } cases[] = {
      {"empty file", "", 0, "line 1 is missing"},
      {"cut mid-layer", good.substr(0, good.find("r=")), 0, "line 6 is missing"},
      {"no last area", good.substr(0, good.rfind("l=0")), 1, "line 12 is missing"},
      {"no equals sign", replaceLine(5, "p0.5*-0.5*1"), 0, "line 5: no position"},
      {"not a number", replaceLine(7, "w=wide"), 0, "line 7: no width"},
      {"not finite", replaceLine(8, "h=NaN"), 0, "line 8: no height"},
      {"two numbers for three", replaceLine(5, "p=0.5*1"), 0, "line 5"},
      {"too many areas", replaceLine(1, "a=4"), 0, "line 1: 4 areas"},
      {"negative layer count", replaceLine(3, "l=-1"), 0, "line 3"},
      {"unknown category", replaceLine(4, "g=3"), 0, "line 4: category 3"},
      {"image beyond the thumbnails", replaceLine(11, "s=8"), 0, "line 11: image 8"},
      {"integer too big", replaceLine(11, "s=99999999999"), 0, "line 11"},
  };
  for (const Case& c : cases) {
    const DesignRead read = ReadDesign(c.text, Limits(), true);
    EXPECT_FALSE(read.complete) << c.what;
    EXPECT_EQ(read.design.LayerCount(), c.layers) << c.what;
    EXPECT_NE(read.error.find(c.error), std::string::npos) << c.what << ": " << read.error;
  }
  EXPECT_TRUE(ReadDesign(good, Limits(), true).complete);
  // Windows line ends are read too.
  std::string crlf;
  for (char ch : good) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  EXPECT_TRUE(ReadDesign(crlf, Limits(), true).complete);
}

TEST(SaveParserTest, Readers) {
  CultureScope german(kGerman);
  EXPECT_EQ(SaveParser::GetString("a=b=c"), "b");
  EXPECT_EQ(SaveParser::GetString("nothing"), std::nullopt);
  EXPECT_EQ(SaveParser::GetInt("l=12"), 12);
  // One more than a 32-bit int holds: the result is empty rather than a wrapped number.
  EXPECT_EQ(SaveParser::GetInt("l=2147483648"), std::nullopt);
  EXPECT_EQ(SaveParser::GetBool("f=1"), true);
  EXPECT_EQ(SaveParser::GetBool("f=2"), false);
  EXPECT_EQ(SaveParser::GetFloat("w=0,5"), 0.5f) << "the device's comma";
  // Under the German culture the Server readers still accept both signs, so 0,500 and 0.500 give
  // the same value.
  EXPECT_EQ(SaveParser::GetFloatServer("w=0,500"), 0.5f);
  EXPECT_EQ(SaveParser::GetFloatServer("w=0.500"), 0.5f);
  auto v = SaveParser::GetVector3Server("p=0,250*-0,750*1,010");
  ASSERT_TRUE(v);
  EXPECT_TRUE(*v == Vector3(0.25f, -0.75f, 1.01f));
  auto c = SaveParser::GetColor("c=1,000*0,500*0,000*1,000");
  ASSERT_TRUE(c);
  EXPECT_FLOAT_EQ(c->g, 0.5f);
  // A colour needs four components; three give no result instead of a filled-in alpha.
  EXPECT_EQ(SaveParser::GetColorServer("c=1*1*1"), std::nullopt);
  EXPECT_EQ(SaveParser::GetFloatServer("w=Infinity"), std::nullopt);
}

}  // namespace
