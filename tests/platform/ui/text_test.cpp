/*
 * Checks how text is laid out in a rectangle and what the default fonts can draw. The layout tests
 * make a Text of known size, change its public fields between calls and read the result back
 * through GetLines() or resolvedFontSize(), so each read has to reflect the fields as they stand
 * at that moment. Expected positions come from the font's own metrics, not from stored pixel
 * numbers. The last two tests turn to the font itself: its glyphs, its atlas, the decoding of
 * broken bytes and the files it loads from.
 */
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "ui_fixture.h"

namespace {

class TextLayoutTest : public UITest {
 protected:
  // A fatal failure here keeps the test body from running, which is why the tests below use
  // Font::Default() without checking it again.
  void SetUp() override { ASSERT_NE(Font::Default(), nullptr) << "DejaVu Sans must be in content/ui/fonts"; }

  // A text in a w x h rectangle whose local origin is its bottom-left corner.
  Text* MakeText(std::string s, float w, float h, int size = 20) {
    // The box stands 100 units off the canvas corner, so lines given in canvas instead of local
    // coordinates would miss the expected x by 100.
    Text* t = Box(root, 100, 100, w, h, "text")->gameObject()->AddComponent<Text>();
    t->text = std::move(s);
    t->fontSize = size;
    return t;
  }
};

TEST_F(TextLayoutTest, AlignmentPlacesTheLineInTheRectangle) {
  const std::shared_ptr<Font> font = Font::Default();
  const float ascent = font->Ascent(20), descent = font->Descent(20);
  Text* t = MakeText("Taxi", 400, 100);
  // The anchors count row by row: a % 3 is the column, a / 3 the row. For a = 5 that is column 2
  // and row 1: x = 400 - width, and half of the free height above the line.
  for (int a = 0; a < 9; ++a) {
    t->alignment = TextAnchor(a);
    const auto lines = t->GetLines();
    ASSERT_EQ(lines.size(), 1u);
    const TextLine& l = lines[0];
    const float expectedX = a % 3 == 0 ? 0.f : a % 3 == 1 ? (400 - l.width) / 2 : 400 - l.width;
    const float block = ascent - descent;
    const float top = a / 3 == 0 ? 0.f : a / 3 == 1 ? (100 - block) / 2 : 100 - block;
    EXPECT_NEAR(l.x, expectedX, 0.5f) << "alignment " << a;
    EXPECT_NEAR(l.baseline, 100 - top - ascent, 0.5f) << "alignment " << a;
    EXPECT_GT(l.width, 30.f);
  }
}

TEST_F(TextLayoutTest, WrapsAtSpacesAndBreaksOverlongWords) {
  Text* t = MakeText("one two three four five six seven", 120, 400);
  const auto lines = t->GetLines();
  ASSERT_GT(lines.size(), 2u);
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].width, 120.f) << lines[i].text;
    joined += (i ? " " : "") + lines[i].text;
    if (i + 1 < lines.size()) {
      // Greedy: the next line's first word would not have fitted.
      t->text = lines[i].text + " " + lines[i + 1].text.substr(0, lines[i + 1].text.find(' '));
      // Wrapping is off for this probe; with it on, the joined text would be broken again and its
      // first line could not exceed 120.
      t->horizontalOverflow = HorizontalWrapMode::Overflow;
      EXPECT_GT(t->GetLines()[0].width, 120.f) << t->text;
      t->horizontalOverflow = HorizontalWrapMode::Wrap;
    }
  }
  EXPECT_EQ(joined, "one two three four five six seven");
  // The loop left its last probe in the text, so the full sentence is put back before baselines
  // are compared.
  t->text = "one two three four five six seven";
  const auto again = t->GetLines();
  for (size_t i = 1; i < again.size(); ++i)
    EXPECT_NEAR(again[i - 1].baseline - again[i].baseline, Font::Default()->LineHeight(20), 1.f);

  t->text = "Supercalifragilistic";  // wider than the rectangle on its own
  const auto broken = t->GetLines();
  ASSERT_GT(broken.size(), 1u);
  std::string word;
  for (const auto& l : broken) {
    EXPECT_LE(l.width, 120.f);
    word += l.text;
  }
  EXPECT_EQ(word, "Supercalifragilistic");

  t->text = "first\n\nthird";
  const auto paragraphs = t->GetLines();
  ASSERT_EQ(paragraphs.size(), 3u);
  EXPECT_EQ(paragraphs[1].text, "");
  EXPECT_EQ(paragraphs[2].text, "third");
}

TEST_F(TextLayoutTest, TruncatesBelowTheRectangleOrShrinksToFit) {
  const float lineHeight = Font::Default()->LineHeight(20);
  // Two and a half line heights hold two whole lines; the third would be cut in half.
  Text* t = MakeText("a\nb\nc\nd", 200, 2.5f * lineHeight);
  EXPECT_EQ(t->GetLines().size(), 2u) << "only whole lines that fit";
  t->verticalOverflow = VerticalWrapMode::Overflow;
  EXPECT_EQ(t->GetLines().size(), 4u);

  t->verticalOverflow = VerticalWrapMode::Truncate;
  t->resizeTextForBestFit = true;
  t->resizeTextMinSize = 6;
  t->resizeTextMaxSize = 40;
  // Four lines must share the room of 2.5 lines at size 20, so the fit lands near 20 * 2.5 / 4 =
  // 12.
  const int fitted = t->resolvedFontSize();
  EXPECT_LT(fitted, 20);
  EXPECT_GE(fitted, 6);
  EXPECT_EQ(t->GetLines().size(), 4u) << "the best fit shows everything";
  t->text = "a";
  EXPECT_GT(t->resolvedFontSize(), 20) << "a short text grows up to the rectangle";
  EXPECT_LE(t->resolvedFontSize(), 40);
}

TEST_F(TextLayoutTest, EveryLetterOfTheSixLanguagesHasAGlyph) {
  const std::string letters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
      "ÇĞİÖŞÜçğıöşü"                        // Turkish
      "ÁÉÍÑÓÚÜáéíñóúü¿¡"                    // Spanish
      "ÀÁÂÃÇÉÊÍÓÔÕÚàáâãçéêíóôõú"            // Portuguese
      "ÄÖÜäöüßẞ"                            // German
      "ÀÂÆÇÈÉÊËÎÏÔŒÙÛÜŸàâæçèéêëîïôœùûüÿ«»€";  // French
  for (bool bold : {false, true}) {
    const std::shared_ptr<Font> font = Font::Default(bold);
    ASSERT_NE(font, nullptr);
    for (char32_t c : DecodeUtf8(letters)) EXPECT_TRUE(font->HasGlyph(c)) << "U+" << std::hex << unsigned(c);
  }
  // A glyph really lands in the atlas: the dotless i and the dotted capital I differ.
  auto& font = *Font::Default();
  const Font::Glyph& dotless = font.GetGlyph(U'ı', 40);
  const Font::Glyph& dotted = font.GetGlyph(U'İ', 40);
  EXPECT_GT(dotted.height, dotless.height);
  int covered = 0;
  // Counts the atlas pixels in the glyph's cell that are more than half covered. A cell that was
  // reserved but never drawn would count 0.
  for (int y = 0; y < dotted.height; ++y)
    for (int x = 0; x < dotted.width; ++x) covered += Font::AtlasCoverage(dotted.x + x, dotted.y + y) > 128;
  EXPECT_GT(covered, dotted.width * dotted.height / 4);
  // The literal is split because "\xffb" would be read as one longer hex escape.
  EXPECT_EQ(DecodeUtf8("a\xff" "b"), std::u32string(U"a\uFFFDb")) << "a broken byte does not stop the text";
}

}  // namespace

// A package carries the content folder and nothing of the system's: both UI fonts are found there.
TEST(UIFont, BothStylesComeFromTheContentFolder) {
  unsetenv("GAME_FONT_DIR");
  for (const bool bold : {false, true}) {
    const std::string path = Font::DefaultPath(bold);
    EXPECT_EQ(path, Paths::ContentPath(bold ? "ui/fonts/DejaVuSans-Bold.ttf" : "ui/fonts/DejaVuSans.ttf"));
    EXPECT_NE(Font::Load(path), nullptr) << path;
  }
}
