#pragma once
// UI text: UTF-8 laid out in the rectangle with alignment, wrapping, line spacing and optional
// best-fit shrinking, drawn from the shared glyph atlas at the canvas's pixel size.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/font.h"
#include "platform/ui/graphic.h"

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };
enum class FontStyle { Normal, Bold };

// One laid-out line, in the text's local space.
struct TextLine {
  std::string text;  // without the spaces or line break that ended it
  float x = 0;       // left end
  float baseline = 0;
  float width = 0;
};

// Unlike other graphics, a text lets pointer events through unless raycastTarget is set.
class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }

  std::string text;
  std::shared_ptr<Font> font;  // nullptr: the UI font (DejaVu Sans) in fontStyle
  FontStyle fontStyle = FontStyle::Normal;
  int fontSize = 14;           // canvas units per em
  float lineSpacing = 1.f;     // times the font's line height
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  // Best fit: the largest size from resizeTextMinSize to resizeTextMaxSize at which the text fits.
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;

  // The font that draws, after the style's default.
  std::shared_ptr<Font> ResolvedFont() const;
  // The layout for the current rectangle and canvas scale: the lines drawn, top to bottom.
  std::vector<TextLine> GetLines();
  // The font size drawn (fontSize, or the best fit's).
  int resolvedFontSize();

  void Prepare(const UIDrawContext& ctx) override;
  void Populate(UIMesh& mesh, const UIDrawContext& ctx) override;

 private:
  struct Placed {
    char32_t c;
    float x, baseline;  // pen position in pixels, relative to the rectangle's bottom-left corner
  };
  struct Layout {
    // Inputs.
    std::string text;
    const Font* font = nullptr;
    int pixelSize = 0, size = 0;
    float scale = 0, lineSpacing = 0, width = 0, height = 0;
    TextAnchor alignment{};
    HorizontalWrapMode wrap{};
    VerticalWrapMode vwrap{};
    bool bestFit = false;
    int minSize = 0, maxSize = 0;
    // Outputs.
    std::vector<Placed> glyphs;
    std::vector<TextLine> lines;
  };
  void Relayout(const Rect& rect, float canvasScale);
  float CanvasScale() const;

  Layout layout_;
  bool laidOut_ = false;
};
