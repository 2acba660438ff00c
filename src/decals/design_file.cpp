/*
 * Turns a design into text and back, one value per line in a fixed order that writer and reader
 * must share. WriteDesign emits the lines; ReadDesign pulls them one at a time through Lines and
 * hands each to SaveParser. The reader goes by position and does not compare the key letters, so a
 * line moved or added on one side only shifts the meaning of the lines after it. Reading stops at
 * the first fault and keeps the layers finished before it.
 */
#include "decals/design_file.h"

#include "decals/save_parser.h"

namespace DecalSystem {

int Design::LayerCount() const {
  int n = 0;
  for (const auto& a : areas) n += static_cast<int>(a.size());
  return n;
}

// The star separates components because a culture may use the comma as its decimal mark: there,
// 0.5, -0.25 and 1 become "p=0,500*-0,250*1,000".
std::string WriteDesign(const Design& design, const Culture& c) {
  auto f3 = [&c](float v) { return Format::Fixed(v, 3, c); };
  std::string out = "a=" + std::to_string(design.areas.size()) + "\n";
  for (const auto& area : design.areas) {
    out += "l=" + std::to_string(area.size()) + "\n";
    for (const LayerRecord& l : area) {
      out += "g=" + std::to_string(l.category) + "\n";
      out += "p=" + f3(l.position.x) + "*" + f3(l.position.y) + "*" + f3(l.position.z) + "\n";
      out += "r=" + Format::General(l.rotation, c) + "\n";
      out += "w=" + Format::General(l.width, c) + "\n";
      out += "h=" + Format::General(l.height, c) + "\n";
      out += "c=" + f3(l.color.r) + "*" + f3(l.color.g) + "*" + f3(l.color.b) + "*" + f3(l.color.a) + "\n";
      out += std::string("f=") + (l.flipped ? "1" : "0") + "\n";
      out += "s=" + std::to_string(l.image) + "\n";
    }
  }
  return out;
}

// Agrees with what Lines hands out: "a=1" and "l=0" count as two with or without a final line
// feed, and an empty text has none.
int CountLines(std::string_view text) {
  int n = 0;
  for (char ch : text)
    if (ch == '\n') ++n;
  if (!text.empty() && text.back() != '\n') ++n;
  return n;
}

namespace {

// Walks the lines of a text; a "\r" before the line feed is dropped.
class Lines {
 public:
  // Keeps only a view, so the text must outlive this object and the lines taken from it.
  explicit Lines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // For a last line without a line feed this lands one past the size, which the >= test above
    // allows for.
    pos_ = end + 1;
    ++number_;
    return true;
  }
  int number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int number_ = 0;
};

}  // namespace

DesignRead ReadDesign(std::string_view text, const DesignLimits& limits, bool invariant) {
  DesignRead out;
  Lines lines(text);
  std::string_view line;
  // Returns a copy of the result so far, so the caller gets the error together with the layers
  // already read.
  auto fail = [&](const std::string& why) {
    out.error = "line " + std::to_string(lines.number()) + ": " + why;
    return out;
  };
  auto next = [&]() {
    if (lines.Next(line)) return true;
    out.error = "line " + std::to_string(lines.number() + 1) + " is missing";
    return false;
  };
  auto getFloat = [&]() { return invariant ? SaveParser::GetFloatServer(line) : SaveParser::GetFloat(line); };

  if (!next()) return out;
  auto areaCount = SaveParser::GetInt(line);
  if (!areaCount) return fail("no area count");
  if (*areaCount < 0 || *areaCount > limits.areas)
    return fail(std::to_string(*areaCount) + " areas, the car has " + std::to_string(limits.areas));
  for (int k = 0; k < *areaCount; ++k) {
    // Added before its count is read, so a fault in the "l=" line leaves an empty area at the end.
    out.design.areas.emplace_back();
    if (!next()) return out;
    auto count = SaveParser::GetInt(line);
    if (!count || *count < 0) return fail("no layer count");
    // The count has no upper limit of its own; one that is too large ends at the first missing
    // line.
    for (int n = 0; n < *count; ++n) {
      LayerRecord r;
      if (!next()) return out;
      auto category = SaveParser::GetInt(line);
      if (!category) return fail("no category");
      // Has to precede the image check, which indexes limits.images with this value.
      if (*category < 0 || *category >= static_cast<int>(limits.images.size()))
        return fail("category " + std::to_string(*category) + " does not exist");
      if (!next()) return out;
      auto position = invariant ? SaveParser::GetVector3Server(line) : SaveParser::GetVector3(line);
      if (!position) return fail("no position");
      if (!next()) return out;
      auto rotation = getFloat();
      if (!rotation) return fail("no angle");
      if (!next()) return out;
      auto width = getFloat();
      if (!width) return fail("no width");
      if (!next()) return out;
      auto height = getFloat();
      if (!height) return fail("no height");
      if (!next()) return out;
      auto color = invariant ? SaveParser::GetColorServer(line) : SaveParser::GetColor(line);
      if (!color) return fail("no colour");
      if (!next()) return out;
      auto flipped = SaveParser::GetBool(line);
      if (!flipped) return fail("no flip");
      if (!next()) return out;
      auto image = SaveParser::GetInt(line);
      if (!image) return fail("no image");
      if (*image < 0 || *image >= limits.images[*category])
        return fail("image " + std::to_string(*image) + " is not in category " + std::to_string(*category));
      // The record is filled and appended only once all eight lines have passed, so a half-read
      // layer does not enter the design.
      r.category = *category;
      r.position = *position;
      r.rotation = *rotation;
      r.width = *width;
      r.height = *height;
      r.color = *color;
      r.flipped = *flipped;
      r.image = *image;
      out.design.areas.back().push_back(r);
    }
  }
  out.complete = true;
  return out;
}

}  // namespace DecalSystem
