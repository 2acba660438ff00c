/*
 * Turns a UTF-8 string into placed glyphs and then into textured rectangles. Relayout does the
 * main work: it decodes the text, breaks it into spans, picks a size, and stores glyph positions
 * in pixels and line records in canvas units in layout_. The public methods call it first, and it
 * returns at once while its recorded inputs still match. Populate turns the stored glyphs into
 * mesh rectangles, looking each one up at the stored pixelSize, the same size Prepare requests.
 */
#include "platform/ui/text.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/canvas.h"

namespace {

struct Span {
  size_t begin, end;  // code points [begin, end), trailing spaces excluded
};

// Kerning counts only between pairs inside the range, so a range measures as if it began a line,
// and an empty one gives 0. Relayout's pen adds the same terms.
float Measure(Font& font, int px, const std::u32string& s, size_t begin, size_t end) {
  float w = 0;
  for (size_t i = begin; i < end; ++i) {
    if (i > begin) w += font.Kerning(s[i - 1], s[i], px);
    w += font.Advance(s[i], px);
  }
  return w;
}

// Greedy word wrap: a word that does not fit on a line of its own breaks between letters.
std::vector<Span> BreakLines(Font& font, int px, const std::u32string& s, float width, bool wrap) {
  std::vector<Span> lines;
  size_t para = 0;
  // The <= lets an empty string, or one ending in a line break, still yield a last empty line.
  while (para <= s.size()) {
    size_t paraEnd = s.find(U'\n', para);
    if (paraEnd == std::u32string::npos) paraEnd = s.size();
    size_t lineBegin = para, lineEnd = para;  // lineEnd: end of the last word on the line
    float lineWidth = 0;                      // up to and including the spaces after lineEnd
    size_t i = para;
    bool empty = true;
    while (i < paraEnd) {
      size_t wordBegin = i;
      // Leading spaces of a paragraph belong to its first word.
      if (empty && lineBegin == para)
        while (i < paraEnd && s[i] == U' ') ++i;
      while (i < paraEnd && s[i] != U' ') ++i;
      const size_t wordEnd = i;
      while (i < paraEnd && s[i] == U' ') ++i;
      const float wordWidth = Measure(font, px, s, wordBegin, wordEnd);
      const float spaceWidth = Measure(font, px, s, wordEnd, i);
      // The trailing spaces of the new word are left out of this test, so they never push a word
      // down; lineWidth already holds the spaces before it.
      if (wrap && !empty && lineWidth + wordWidth > width) {
        lines.push_back({lineBegin, lineEnd});
        lineBegin = wordBegin;
        lineWidth = 0;
        empty = true;
      }
      if (wrap && empty && wordWidth > width) {
        // Letters of an over-long word, as many per line as fit (at least one).
        size_t b = wordBegin;
        while (b < wordEnd) {
          size_t e = b + 1;
          while (e < wordEnd && Measure(font, px, s, b, e + 1) <= width) ++e;
          // The tail of the word is not pushed here but becomes the open line, so following words
          // can join it. With room for 4 letters, a 10-letter word gives lines of 4 and 4 and
          // leaves 2 open.
          if (e == wordEnd) break;
          lines.push_back({b, e});
          b = e;
        }
        lineBegin = b;
        lineWidth = Measure(font, px, s, b, wordEnd) + spaceWidth;
      } else {
        lineWidth += wordWidth + spaceWidth;
      }
      lineEnd = wordEnd;
      empty = false;
    }
    lines.push_back({lineBegin, empty ? lineBegin : lineEnd});
    para = paraEnd + 1;
  }
  return lines;
}

// Each branch emits the lead byte and then six bits per byte: U+00E9 becomes C3 A9.
std::string EncodeUtf8(const std::u32string& s, size_t begin, size_t end) {
  std::string out;
  for (size_t i = begin; i < end; ++i) {
    const char32_t c = s[i];
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Line spacing applies only between baselines: with ascent 12, descent -3 and line height 18,
// three lines take 15 + 36 = 51.
float BlockHeight(Font& font, int px, float lineHeight, size_t lines) {
  return lines == 0 ? 0.f : font.Ascent(px) - font.Descent(px) + float(lines - 1) * lineHeight;
}

}  // namespace

std::shared_ptr<Font> Text::ResolvedFont() const { return font ? font : Font::Default(fontStyle == FontStyle::Bold); }

float Text::CanvasScale() const {
  const Canvas* c = canvas();
  return c ? c->scaleFactor() : 1.f;
}

void Text::Relayout(const Rect& rect, float canvasScale) {
  const std::shared_ptr<Font> f = ResolvedFont();
  Layout& L = layout_;
  // A maximum below the minimum is raised to it, so 20 to 10 tries only 20.
  const int maxSize = std::max(resizeTextMaxSize, resizeTextMinSize);
  // Under best fit, L.size holds the search's result, not an input, so the limits are compared in
  // its place. A new field that affects layout must be added both here and to the assignments
  // below.
  if (laidOut_ && L.text == text && L.font == f.get() && L.scale == canvasScale && L.lineSpacing == lineSpacing &&
      L.width == rect.width && L.height == rect.height && L.alignment == alignment && L.wrap == horizontalOverflow &&
      L.vwrap == verticalOverflow && L.bestFit == resizeTextForBestFit &&
      (resizeTextForBestFit ? (L.minSize == resizeTextMinSize && L.maxSize == maxSize) : L.size == fontSize))
    return;
  laidOut_ = true;
  L.text = text;
  L.font = f.get();
  L.scale = canvasScale;
  L.lineSpacing = lineSpacing;
  L.width = rect.width;
  L.height = rect.height;
  L.alignment = alignment;
  L.wrap = horizontalOverflow;
  L.vwrap = verticalOverflow;
  L.bestFit = resizeTextForBestFit;
  L.minSize = resizeTextMinSize;
  L.maxSize = maxSize;
  L.glyphs.clear();
  L.lines.clear();
  L.size = fontSize;
  L.pixelSize = 0;
  // The inputs are already recorded, so this empty result is reused too. The divisions by
  // canvasScale further down rely on this exit.
  if (!f || canvasScale <= 0.f) return;

  Font& font = *f;
  const std::u32string s = DecodeUtf8(text);
  const float W = rect.width * canvasScale, H = rect.height * canvasScale;
  const bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
  auto pixels = [&](int size) { return std::max(1, int(std::lround(size * canvasScale))); };

  if (resizeTextForBestFit) {
    // The largest size whose lines all fit the width and whose block fits the height.
    auto fits = [&](int size) {
      const int px = pixels(size);
      const auto spans = BreakLines(font, px, s, W, wrap);
      // Lines can still be too wide when wrapping is off or when a single letter exceeds the
      // width. Words broken between letters count as fitting.
      for (const Span& sp : spans)
        if (Measure(font, px, s, sp.begin, sp.end) > W + 0.5f) return false;
      return BlockHeight(font, px, font.LineHeight(px) * lineSpacing, spans.size()) <= H + 0.5f;
    };
    int lo = std::max(1, resizeTextMinSize), hi = maxSize;
    // The smallest size stands if nothing fits. The search assumes that sizes below a fitting one
    // fit too: from 10 to 40 it tries 25, then 33 if that fits, or 17 if not.
    L.size = lo;
    while (lo <= hi) {
      const int mid = (lo + hi) / 2;
      if (fits(mid)) {
        L.size = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
  }
  const int px = pixels(L.size);
  L.pixelSize = px;
  std::vector<Span> spans = BreakLines(font, px, s, W, wrap);
  const float lineHeight = font.LineHeight(px) * lineSpacing;
  // Lines go from the end, possibly all of them, before the block is measured, so alignment uses
  // only those left.
  if (verticalOverflow == VerticalWrapMode::Truncate)
    while (!spans.empty() && BlockHeight(font, px, lineHeight, spans.size()) > H + 0.5f) spans.pop_back();

  // Relies on the order of TextAnchor: LowerCenter is 7, giving column 1 and row 2.
  const int column = int(alignment) % 3, row = int(alignment) / 3;
  const float block = BlockHeight(font, px, lineHeight, spans.size());
  const float top = row == 0 ? 0.f : row == 1 ? (H - block) * 0.5f : H - block;
  for (size_t li = 0; li < spans.size(); ++li) {
    const Span& sp = spans[li];
    const float width = Measure(font, px, s, sp.begin, sp.end);
    // Heights count up from the rectangle's bottom: with H 100, top 0, ascent 12 and line height
    // 18, the baselines are 88 and 70.
    const float baseline = std::round(H - top - font.Ascent(px) - float(li) * lineHeight);
    const float left = std::round(column == 0 ? 0.f : column == 1 ? (W - width) * 0.5f : W - width);
    float pen = left;
    for (size_t i = sp.begin; i < sp.end; ++i) {
      if (i > sp.begin) pen += font.Kerning(s[i - 1], s[i], px);
      // Only the stored position is rounded; pen keeps its fraction, so rounding errors do not add
      // up along the line.
      L.glyphs.push_back({s[i], std::round(pen), baseline});
      pen += font.Advance(s[i], px);
    }
    L.lines.push_back({EncodeUtf8(s, sp.begin, sp.end), rect.x + left / canvasScale, rect.y + baseline / canvasScale,
                       width / canvasScale});
  }
}

std::vector<TextLine> Text::GetLines() {
  Relayout(rectTransform()->rect(), CanvasScale());
  return layout_.lines;
}

int Text::resolvedFontSize() {
  Relayout(rectTransform()->rect(), CanvasScale());
  return layout_.size;
}

void Text::Prepare(const UIDrawContext& ctx) {
  Relayout(ctx.rect, ctx.canvasScale);
  if (!layout_.font) return;
  Font& font = *ResolvedFont();
  for (const Placed& g : layout_.glyphs) font.GetGlyph(g.c, layout_.pixelSize);
}

void Text::Populate(UIMesh& mesh, const UIDrawContext& ctx) {
  Relayout(ctx.rect, ctx.canvasScale);
  // No glyphs is also the result of a scale of zero or less, so the division below is never
  // reached with one.
  if (!layout_.font || layout_.glyphs.empty()) return;
  Font& font = *ResolvedFont();
  mesh.texture = Font::AtlasTexture();
  mesh.alphaOnly = true;
  const float inv = 1.f / ctx.canvasScale;
  // Land the glyphs on whole screen pixels when the text is drawn unrotated at its raster size.
  Vector2 snap;
  const Matrix4x4& m = ctx.world;
  if (std::fabs(m(0, 1)) < 1e-5f && std::fabs(m(1, 0)) < 1e-5f && std::fabs(m(0, 0) - ctx.canvasScale) < 1e-3f &&
      std::fabs(m(1, 1) - ctx.canvasScale) < 1e-3f) {
    const Vector3 origin = m.MultiplyPoint3x4({ctx.rect.x, ctx.rect.y, 0.f});
    // The shift is in canvas units: an origin at 10.3 with scale 2 gives -0.15, which the world
    // matrix turns into -0.3 pixels.
    snap = {(std::round(origin.x) - origin.x) * inv, (std::round(origin.y) - origin.y) * inv};
  }
  // Read once for all the uvs below, so the atlas size must not change during the loop.
  const float aw = float(Font::AtlasWidth()), ah = float(Font::AtlasHeight());
  const Color32 c = drawColor();
  for (const Placed& p : layout_.glyphs) {
    const Font::Glyph& g = font.GetGlyph(p.c, layout_.pixelSize);
    // A glyph without a bitmap needs no rectangle; its advance is already in the positions of
    // those after it.
    if (g.width <= 0 || g.height <= 0) continue;
    const float x0 = ctx.rect.x + snap.x + (p.x + g.xOffset) * inv;
    const float y0 = ctx.rect.y + snap.y + (p.baseline + g.yOffset) * inv;
    const Rect r{x0, y0, g.width * inv, g.height * inv};
    const Rect uv{g.x / aw, g.y / ah, g.width / aw, g.height / ah};
    mesh.AddRect(r, uv, c);
  }
}
