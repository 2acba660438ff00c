#pragma once
// The decal design text: "a=" with the area count, then per area "l=" with its layer count and
// eight lines per layer (g, p, r, w, h, c, f, s), each ended by a line feed. Written in a culture
// (the device's), read back with either reader family of SaveParser. No engine objects here, so
// the share codes and the fuzz targets use it as it is.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/culture.h"
#include "platform/math/math.h"

namespace DecalSystem {

// One layer as the file holds it.
struct LayerRecord {
  int category = 0;       // g: category index
  Vector3 position;       // p: local position of the quad (x, -y, depth)
  float rotation = 0;     // r: degrees, 0 to under 360
  float width = 0.1f;     // w
  float height = 0.1f;    // h
  Color color = Color::white;  // c
  bool flipped = false;   // f: horizontal flip
  int image = 0;          // s: image index in the category
  bool operator==(const LayerRecord&) const = default;
};

struct Design {
  std::vector<std::vector<LayerRecord>> areas;  // per UV area, oldest layer first
  int LayerCount() const;
  // 1 + areas + 8 x layers.
  int LineCount() const { return 1 + static_cast<int>(areas.size()) + 8 * LayerCount(); }
};

// What a reader accepts: areas up to `areas`, category indices below images.size(), image
// indices below images[category].
struct DesignLimits {
  int areas = 0;
  std::vector<int> images;
};

struct DesignRead {
  Design design;          // the layers read before the first fault (all of them when complete)
  bool complete = false;  // every line read and within the limits
  std::string error;      // which line and why, when not complete
};

// The file's text in culture c: numbers "F3" for p and c, general format for r, w and h.
std::string WriteDesign(const Design& design, const Culture& c = Culture::Current());
// Reads a design text line by line; `invariant` picks the culture-independent readers.
DesignRead ReadDesign(std::string_view text, const DesignLimits& limits, bool invariant);
// Lines of a text: line feeds counted, plus a last line without one.
int CountLines(std::string_view text);

}  // namespace DecalSystem
