#pragma once
// TrueType fonts for UI text: metrics, kerning, and glyphs rasterised on demand per pixel size
// into one shared single-channel atlas, so that all text, at every size and in both weights,
// draws from one texture.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Texture2D;

class Font {
 public:
  // A glyph at one pixel size. Offsets are from the pen on the baseline to the bitmap's
  // bottom-left corner, in pixels, y up; x and y locate the bitmap in the atlas (y from the
  // atlas' bottom row).
  struct Glyph {
    int x = 0, y = 0, width = 0, height = 0;
    float xOffset = 0, yOffset = 0;
    float advance = 0;
  };

  ~Font();
  // Loads a TrueType file; nullptr, with an error line, when it cannot be read or parsed.
  static std::shared_ptr<Font> Load(const std::string& path);
  // The game's UI font (DejaVu Sans, regular or bold), found through the content setting
  // "ui/fonts.json" (or the folder in GAME_FONT_DIR); nullptr, logged once, when it is missing.
  static std::shared_ptr<Font> Default(bool bold = false);
  // Where that font is: the first folder of GAME_FONT_DIR and the setting that holds the file;
  // empty when none does. A broken setting is logged and the built-in names are used.
  static std::string DefaultPath(bool bold);

  const std::string& path() const { return path_; }

  // Vertical metrics at a pixel size (the height of the em square in pixels).
  float Ascent(int pixelSize) const;
  float Descent(int pixelSize) const;  // negative: below the baseline
  float LineHeight(int pixelSize) const;
  // Advance of a code point and the kerning between two, in pixels.
  float Advance(char32_t c, int pixelSize) const;
  float Kerning(char32_t left, char32_t right, int pixelSize) const;
  // Whether the font has a glyph of its own for the code point.
  bool HasGlyph(char32_t c) const;

  // The glyph of a code point at a size, rasterised into the atlas the first time. A code point
  // the font lacks shows the replacement character.
  const Glyph& GetGlyph(char32_t c, int pixelSize);

  // The shared glyph atlas: its texture (pending glyphs uploaded), and its size in pixels.
  static Texture2D* AtlasTexture();
  static int AtlasWidth();
  static int AtlasHeight();
  // Coverage of one atlas pixel (0..255), x right, y up from the bottom row; for tests.
  static std::uint8_t AtlasCoverage(int x, int y);

 private:
  struct Info;
  Font() = default;
  float Scale(int pixelSize) const;
  int GlyphIndex(char32_t c) const;

  std::string path_;
  std::vector<unsigned char> data_;
  std::unique_ptr<Info> info_;
  std::unordered_map<std::uint64_t, Glyph> glyphs_;  // (size, code point)
  mutable std::unordered_map<char32_t, int> indexCache_;
};

// Decodes UTF-8 into code points; a malformed byte reads as U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
