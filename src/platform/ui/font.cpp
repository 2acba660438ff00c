/*
 * Loads TrueType fonts through stb_truetype, measures characters in pixels and rasterises glyphs
 * on demand into one atlas shared by all fonts and sizes. GetGlyph looks in the font's own cache
 * first; on a miss it reserves atlas space, draws the bitmap into the CPU pixels and leaves the
 * atlas marked dirty. AtlasTexture uploads those pixels when they have changed, so a glyph must be
 * fetched before that call to be in the texture. DecodeUtf8 turns text into the code points these
 * lookups take.
 */
#include "platform/ui/font.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/render/render.h"
#include "platform/storage/storage.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

// The metrics are in unscaled font units; Scale turns them into pixels. The stb font info points
// into data_, so those bytes must stay in place as long as it is used.
struct Font::Info {
  stbtt_fontinfo font;
  int ascent = 0, descent = 0, lineGap = 0;
};

namespace {

// The shared glyph atlas: rows of glyphs packed left to right, bottom to top; it grows by a few
// rows when full.
struct GlyphAtlas {
  static constexpr int kGrowth = 128;  // rows added at a time: the atlas is no taller than it needs
  int width = 1024, height = kGrowth;
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(size_t(1024) * kGrowth, 0);  // bottom row first
  int penX = 1, penY = 1, rowHeight = 0;
  std::unique_ptr<Texture2D> texture;
  bool dirty = true;

  // Finds room for a w x h bitmap; false when the atlas cannot grow further.
  bool Allocate(int w, int h, int& x, int& y) {
    constexpr int pad = 1;
    if (w + 2 * pad > width) return false;
    // Starts a new row when the current one is full: with penX at 1000 a glyph 30 wide would need
    // 1031 of 1024 columns, so it goes to column 1, above the tallest glyph of the old row.
    if (penX + w + pad > width) {
      penX = pad;
      penY += rowHeight + pad;
      rowHeight = 0;
    }
    while (penY + h + pad > height) {
      if (height >= 4096) return false;
      height += kGrowth;
      // The width is fixed and new rows go at the end, so existing pixels and glyph positions stay
      // valid. Texture coordinates divided by the old height do not.
      pixels.resize(size_t(width) * height, 0);
    }
    x = penX;
    y = penY;
    penX += w + pad;
    rowHeight = std::max(rowHeight, h);
    dirty = true;
    return true;
  }
};

// Never destroyed: its texture must not outlive the render context at exit.
GlyphAtlas& Atlas() {
  static GlyphAtlas* atlas = new GlyphAtlas;
  return *atlas;
}

}  // namespace

Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error("Font not found: " + path);
    return nullptr;
  }
  std::shared_ptr<Font> font(new Font());
  font->path_ = path;
  font->data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  font->info_ = std::make_unique<Info>();
  const unsigned char* data = font->data_.data();
  if (font->data_.empty() || !stbtt_InitFont(&font->info_->font, data, stbtt_GetFontOffsetForIndex(data, 0))) {
    Log::Error("Not a TrueType font: " + path);
    return nullptr;
  }
  stbtt_GetFontVMetrics(&font->info_->font, &font->info_->ascent, &font->info_->descent, &font->info_->lineGap);
  return font;
}

namespace {

// content/ui/fonts.json: the file names of the two UI fonts and the folders to look in (relative
// ones inside the content folder, so a package carries its fonts).
struct FontsFile {
  std::string regular = "DejaVuSans.ttf";
  std::string bold = "DejaVuSans-Bold.ttf";
  std::vector<std::string> folders = {"ui/fonts"};
  template <class V>
  void Visit(V& v) {
    v("regular", regular);
    v("bold", bold);
    v("folders", folders);
  }
};

}  // namespace

// Tries the folder from the environment, then those of the setting, and returns the first match,
// or an empty string. Relative folders are taken from the content folder.
std::string Font::DefaultPath(bool bold) {
  FontsFile setting;
  std::string error;
  const std::string file = Paths::ContentPath("ui/fonts.json");
  if (std::filesystem::exists(file) && !Json::ReadFile(file, setting, &error)) {
    Log::Error("UI font setting: " + error);
    // A failed read may have filled some fields, so all go back to the defaults.
    setting = FontsFile();
  }
  std::vector<std::string> folders;
  if (const char* env = std::getenv("GAME_FONT_DIR"); env && *env) folders.push_back(env);
  folders.insert(folders.end(), setting.folders.begin(), setting.folders.end());
  const std::string& name = bold ? setting.bold : setting.regular;
  for (const auto& folder : folders) {
    std::error_code ec;
    const std::filesystem::path dir(folder);
    const auto candidate = (dir.is_absolute() ? dir : std::filesystem::path(Paths::ContentPath(folder))) / name;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
  }
  return {};
}

std::shared_ptr<Font> Font::Default(bool bold) {
  static std::shared_ptr<Font> fonts[2];
  static bool tried[2] = {false, false};
  const int i = bold ? 1 : 0;
  // A failed attempt is remembered too, so a missing font is searched for and logged once.
  if (!tried[i]) {
    tried[i] = true;
    const std::string path = DefaultPath(bold);
    if (path.empty())
      Log::Error(std::string("UI font missing: ") + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf") +
                 " (content/ui/fonts)");
    else
      fonts[i] = Load(path);
  }
  return fonts[i];
}

// With 2048 font units per em, size 32 gives 1/64: an advance of 1024 units becomes 16 pixels.
float Font::Scale(int pixelSize) const { return stbtt_ScaleForMappingEmToPixels(&info_->font, float(pixelSize)); }
float Font::Ascent(int pixelSize) const { return info_->ascent * Scale(pixelSize); }
float Font::Descent(int pixelSize) const { return info_->descent * Scale(pixelSize); }
float Font::LineHeight(int pixelSize) const {
  return (info_->ascent - info_->descent + info_->lineGap) * Scale(pixelSize);
}

int Font::GlyphIndex(char32_t c) const {
  if (auto it = indexCache_.find(c); it != indexCache_.end()) return it->second;
  int index = stbtt_FindGlyphIndex(&info_->font, int(c));
  // Glyph 0 is the font's missing-glyph slot; the replacement character is tried before settling
  // for it.
  if (index == 0 && c != U'\uFFFD') index = stbtt_FindGlyphIndex(&info_->font, 0xFFFD);
  indexCache_[c] = index;
  return index;
}

// Asks the font directly, since GlyphIndex would report the replacement's index for a missing
// character.
bool Font::HasGlyph(char32_t c) const { return stbtt_FindGlyphIndex(&info_->font, int(c)) != 0; }

float Font::Advance(char32_t c, int pixelSize) const {
  int advance = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&info_->font, GlyphIndex(c), &advance, &lsb);
  return advance * Scale(pixelSize);
}

float Font::Kerning(char32_t left, char32_t right, int pixelSize) const {
  return stbtt_GetGlyphKernAdvance(&info_->font, GlyphIndex(left), GlyphIndex(right)) * Scale(pixelSize);
}

const Font::Glyph& Font::GetGlyph(char32_t c, int pixelSize) {
  const std::uint64_t key = (std::uint64_t(unsigned(pixelSize)) << 32) | std::uint64_t(c);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;

  Glyph g;
  const int index = GlyphIndex(c);
  const float scale = Scale(pixelSize);
  int advance = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&info_->font, index, &advance, &lsb);
  g.advance = advance * scale;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&info_->font, index, scale, scale, &x0, &y0, &x1, &y1);
  g.width = x1 - x0;
  g.height = y1 - y0;
  g.xOffset = float(x0);
  g.yOffset = float(-y1);  // stb's y grows downwards
  GlyphAtlas& atlas = Atlas();
  // A space has an empty box: it takes no atlas room and keeps its advance.
  if (g.width > 0 && g.height > 0) {
    if (atlas.Allocate(g.width, g.height, g.x, g.y)) {
      std::vector<std::uint8_t> bitmap(size_t(g.width) * g.height);
      stbtt_MakeGlyphBitmap(&info_->font, bitmap.data(), g.width, g.height, g.width, scale, scale, index);
      // At y 5 with height 10, bitmap row 0 lands in atlas row 14 and row 9 in row 5.
      for (int row = 0; row < g.height; ++row)  // stb writes the top row first
        std::memcpy(atlas.pixels.data() + size_t(g.y + g.height - 1 - row) * atlas.width + g.x,
                    bitmap.data() + size_t(row) * g.width, size_t(g.width));
    } else {
      Log::Error("Glyph atlas full at size " + std::to_string(pixelSize));
      // Cached as empty, so the text keeps its spacing and the error is not logged again for this
      // character and size.
      g.width = g.height = 0;
    }
  }
  return glyphs_.emplace(key, g).first->second;
}

Texture2D* Font::AtlasTexture() {
  GlyphAtlas& atlas = Atlas();
  if (!atlas.texture) {
    atlas.texture = std::make_unique<Texture2D>(atlas.width, atlas.height, TextureFormat::R8, false);
    atlas.texture->name = "UI glyph atlas";
    atlas.texture->wrapMode = TextureWrapMode::Clamp;
  }
  // The atlas keeps the pixels and uploads straight from them (see UIAtlas::texture).
  if (atlas.dirty || (Display::IsOpen() && !atlas.texture->GetNativeTexturePtr())) {
    // Also reached when dirty is clear but an open display has no native texture yet, as after an
    // upload made before it opened.
    atlas.texture->UploadPixels(atlas.width, atlas.height, atlas.pixels.data());
    atlas.dirty = false;
  }
  return atlas.texture.get();
}

int Font::AtlasWidth() { return Atlas().width; }
int Font::AtlasHeight() { return Atlas().height; }

std::uint8_t Font::AtlasCoverage(int x, int y) {
  const GlyphAtlas& atlas = Atlas();
  if (x < 0 || y < 0 || x >= atlas.width || y >= atlas.height) return 0;
  return atlas.pixels[size_t(y) * atlas.width + x];
}

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    // The lead byte's high bits give the length, 0 for a stray continuation byte. For C3 A9 that
    // is 2, and (3 << 6) | 0x29 makes 0xE9.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const unsigned char cc = s[i + k];
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(U'\uFFFD');
      // Skipping one byte rather than len finds the next character early: E2 82 41 gives two
      // replacement characters and then A.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}
