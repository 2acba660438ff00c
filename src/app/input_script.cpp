/*
 * Runs a text script that plays input into the game and checks what the game reports. Parse turns
 * each line into a ScriptStep through Tokenize and ParseLine, so syntax errors surface before
 * anything runs; widget, canvas and field names are looked up when their step executes. After
 * Start, Frame runs at the start of each engine frame: it first finishes what an earlier step left
 * behind (a screenshot, queued actions, a wait), then executes steps until one needs more frames.
 * Expectations and printed values come from the ScriptFields table, which other code fills through
 * Register. The engine is asked to quit when the last step is done or a step fails.
 */
#include "app/input_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

// ---- fields ---------------------------------------------------------------------------------

namespace {
// One registered field. Each Register overload fills one reader and leaves the other null, and
// Read uses that to tell whether the field takes an argument.
struct FieldEntry {
  ScriptFields::Reader read;
  ScriptFields::ArgReader readArg;
};
// The table is built on first use, so Register also works from the initialiser of a static object
// in another source file. The transparent std::less<> lets Read search with a string_view without
// making a std::string.
std::map<std::string, FieldEntry, std::less<>>& FieldTable() {
  static std::map<std::string, FieldEntry, std::less<>> table;
  return table;
}
}  // namespace

// Registering a name again replaces the whole entry, so one name cannot have a plain reader and an
// argument reader at once.
void ScriptFields::Register(std::string name, Reader read) { FieldTable()[std::move(name)] = {std::move(read), nullptr}; }

void ScriptFields::Register(std::string name, ArgReader read) {
  FieldTable()[std::move(name)] = {nullptr, std::move(read)};
}

// Splits at the first colon, so "a:b:c" reads the field "a" with the argument "b:c". The form must
// match the registration: a plain field asked with a colon, or an argument field asked without
// one, counts as unknown. `known` separates a name that isn't registered from a registered field
// that has no value now; callers report the second as "not in this scene".
std::optional<FieldValue> ScriptFields::Read(std::string_view name, bool* known) {
  const size_t colon = name.find(':');
  const std::string_view head = name.substr(0, colon);
  const auto it = FieldTable().find(head);
  const bool withArg = colon != std::string_view::npos;
  const bool found = it != FieldTable().end() && (withArg ? bool(it->second.readArg) : bool(it->second.read));
  if (known) *known = found;
  if (!found) return std::nullopt;
  return withArg ? it->second.readArg(name.substr(colon + 1)) : it->second.read();
}

// Fields that take an argument are listed as NAME:ARG, the form Read expects; the map keeps the
// list sorted.
std::vector<std::string> ScriptFields::Names() {
  std::vector<std::string> names;
  for (const auto& [name, entry] : FieldTable()) names.push_back(entry.readArg ? name + ":ARG" : name);
  return names;
}

// Gives the one textual form of a value, used for logs and failure messages and by Compare, so a
// change of format here also changes which text comparisons hold.
std::string ScriptFields::Text(const FieldValue& value) {
  struct Visit {
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(long long v) const { return std::to_string(v); }
    std::string operator()(double v) const {
      // The shortest text that reads back as the same number.
      char text[64];
      // to_chars ignores the locale, so the decimal separator is a dot on every machine and the
      // text can be parsed again by a script.
      auto [end, ec] = std::to_chars(text, text + sizeof text, v);
      return ec == std::errc() ? std::string(text, end) : "nan";
    }
    std::string operator()(const std::string& s) const { return s; }
  };
  return std::visit(Visit{}, value);
}

// ---- steps ----------------------------------------------------------------------------------

namespace {

// A place on the screen, resolved when its step runs (the layout may have moved by then).
struct Point {
  // Tells how x and y are read: Pixels counts from the bottom-left of the screen, Canvas is in
  // canvas units, and Widget takes fractions of the widget's rectangle.
  enum class Kind { Pixels, Canvas, Widget } kind = Kind::Pixels;
  float x = 0, y = 0;
  // Set when the coordinate was written with %, in which case x or y holds a fraction of the
  // screen: "50%" is stored as 0.5.
  bool xPercent = false, yPercent = false;
  std::string widget;  // a name or a path "Parent/Child"
};

}  // namespace

// One flat record serves all kinds of step; ParseLine fills just the members its verb needs and
// Execute reads the same ones back, so the two must agree on what each member means for a kind.
struct ScriptStep {
  enum class Kind {
    Wait, WaitFrames, Key, Type, Tap, Drag, Finger, Mouse, MouseMove, Pinch, Twist, Tilt, FocusLost,
    PadButton, PadAxis, Screenshot, Print, Expect, WaitFor,
  };
  // Counted from 1 in the script text, for failure messages at run time.
  int line = 0;
  Kind kind = Kind::Wait;
  std::string action;  // down, up, press, move
  int id = 0;          // finger, mouse button, pad button or axis
  KeyCode key = KeyCode::None;
  // `a` is the place of the step, its start or its centre; `b` is used by drag alone, as its end.
  Point a, b;
  // The meaning depends on the kind: pinch keeps the starting spread in x and the final one in y,
  // twist its degrees in x, pad axis its value in x, and tilt uses all three.
  float x = 0, y = 0, z = 0;
  // The length of a wait or a gesture, or for waitfor the time until it gives up.
  float seconds = 0;
  int frames = 0;
  // print may hold several names; expect and waitfor hold exactly one, at index 0.
  std::vector<std::string> fields;
  // `value` is the text to compare with, possibly $FIELD, or for type the text to enter; `path` is
  // the screenshot's file.
  std::string op, value, path;
};

namespace {

// Several names may lead to one key: Back and Escape are the same, as are Enter and Return.
// Letters, digits and F-keys are absent because KeyByName computes them.
const std::pair<const char*, KeyCode> kKeys[] = {
    {"Escape", KeyCode::Escape}, {"Back", KeyCode::Escape}, {"Return", KeyCode::Return}, {"Enter", KeyCode::Return},
    {"Space", KeyCode::Space}, {"Backspace", KeyCode::Backspace}, {"Tab", KeyCode::Tab}, {"Delete", KeyCode::Delete},
    {"Left", KeyCode::LeftArrow}, {"Right", KeyCode::RightArrow}, {"Up", KeyCode::UpArrow}, {"Down", KeyCode::DownArrow},
    {"LeftShift", KeyCode::LeftShift}, {"RightShift", KeyCode::RightShift}, {"LeftControl", KeyCode::LeftControl},
    {"RightControl", KeyCode::RightControl}, {"LeftAlt", KeyCode::LeftAlt}, {"RightAlt", KeyCode::RightAlt},
};

// Looks in the table first, then computes the code as an offset from A, Alpha0 or F1, which relies
// on those runs of KeyCode being contiguous. Names are case-sensitive: "a" is no key, "A" is.
std::optional<KeyCode> KeyByName(const std::string& name) {
  for (const auto& [n, k] : kKeys)
    if (name == n) return k;
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (name[0] - 'A'));
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (name[0] - '0'));
  if (name.size() >= 2 && name[0] == 'F') {
    const int n = std::atoi(name.c_str() + 1);
    // Building the name again from the number refuses spellings that atoi would let through: "F01"
    // and "F1x" both give 1, but neither equals "F1".
    if (n >= 1 && n <= 12 && name == "F" + std::to_string(n))
      return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + n - 1);
  }
  return std::nullopt;
}

// The index in this list is cast to GamepadButton in Execute, so the order must stay that of the
// enum.
const char* const kPadButtons[] = {"A", "B", "X", "Y", "Back", "Start", "LeftStick", "RightStick", "LeftShoulder",
                                   "RightShoulder", "DPadUp", "DPadDown", "DPadLeft", "DPadRight"};
// The index here is likewise cast to GamepadAxis, so new names cannot be inserted freely.
const char* const kPadAxes[] = {"LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger"};

template <size_t N>
int IndexOf(const char* const (&names)[N], const std::string& name) {
  // Exact, case-sensitive match. The index itself is the result callers keep, and -1 means the
  // name isn't in the list.
  for (size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<int>(i);
  return -1;
}

// Words of a line; double quotes keep spaces inside one word; `#` outside quotes ends the line.
bool Tokenize(std::string_view line, std::vector<std::string>& out, std::string* error) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // The carriage return counts as a space because Load reads the file in binary mode, which
    // leaves one at the end of each line of a CRLF file.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      // There is no escape for a quote inside quotes. An empty pair gives an empty word, which is
      // kept, so a field can be compared with the empty text.
      const size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) {
        *error = "a double quote is not closed";
        return false;
      }
      out.emplace_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      // Quotes and # have a meaning only where a word begins: a#1 is a single word, while "a #1"
      // without the quotes is the word a followed by a comment.
      size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
      out.emplace_back(line.substr(i, end - i));
      i = end;
    }
  }
  return true;
}

// Accepts the text only if strtod uses all of it and the result is finite, so "1.5x", "inf" and
// "1e999" are refused, not cut short or passed on as infinity.
std::optional<double> Number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Looks at the first character alone. Something like "12x" is therefore taken as a coordinate and
// reported as a bad one, and is not searched for as a widget; the same goes for a widget name that
// starts with a digit, even in quotes.
bool LooksNumeric(const std::string& t) {
  return !t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-' || t[0] == '+' || t[0] == '.');
}

// Reads a point from words[i...]; advances i. A widget name may be followed by two fractions.
bool ParsePoint(const std::vector<std::string>& w, size_t& i, Point& p, std::string* error) {
  // Strips a trailing % and divides by 100, so "25%" yields 0.25 with `percent` set, while "25"
  // yields 25 with it clear.
  auto coordinate = [&](const std::string& t, float& v, bool& percent) {
    std::string s = t;
    percent = !s.empty() && s.back() == '%';
    if (percent) s.pop_back();
    auto n = Number(s);
    if (!n) return false;
    v = static_cast<float>(percent ? *n / 100.0 : *n);
    return true;
  };
  if (i >= w.size()) {
    *error = "a point is missing (X Y, canvas X Y, or a widget name)";
    return false;
  }
  if (w[i] == "canvas") {
    p.kind = Point::Kind::Canvas;
    bool px = false, py = false;
    // Percentages are parsed here merely to be refused, since they refer to the screen and not to
    // canvas units.
    if (i + 2 >= w.size() || !coordinate(w[i + 1], p.x, px) || !coordinate(w[i + 2], p.y, py) || px || py) {
      *error = "canvas needs two numbers in canvas units";
      return false;
    }
    i += 3;
    return true;
  }
  if (LooksNumeric(w[i])) {
    p.kind = Point::Kind::Pixels;
    if (i + 1 >= w.size() || !coordinate(w[i], p.x, p.xPercent) || !coordinate(w[i + 1], p.y, p.yPercent)) {
      *error = "a point needs two numbers: pixels from the bottom-left, or percentages of the screen";
      return false;
    }
    i += 2;
    return true;
  }
  // Any other word is taken as a widget's name. Whether it exists is found out when the step runs,
  // because the widget may appear later in the script.
  p.kind = Point::Kind::Widget;
  p.widget = w[i++];
  // Without fractions the point is the middle of the widget.
  p.x = p.y = 0.5f;
  // Both following words must look like numbers before they are taken as fractions, so in "drag A
  // to B in 1" the word "to" after A and the word "in" after B are left for the caller.
  if (i + 1 < w.size() && LooksNumeric(w[i]) && LooksNumeric(w[i + 1])) {
    auto fx = Number(w[i]), fy = Number(w[i + 1]);
    if (!fx || !fy) {
      *error = "a widget's point takes two fractions of its rectangle, for example 0.5 0.5";
      return false;
    }
    p.x = static_cast<float>(*fx);
    p.y = static_cast<float>(*fy);
    i += 2;
  }
  return true;
}

// "in SECONDS" at words[i]; absent leaves the default.
bool ParseDuration(const std::vector<std::string>& w, size_t& i, float& seconds, std::string* error) {
  // Callers set their own default in `seconds` before the call; it survives when the line ends
  // here.
  if (i >= w.size()) return true;
  if (w[i] != "in" || i + 1 >= w.size()) {
    *error = "unexpected '" + w[i] + "' (a duration is written: in SECONDS)";
    return false;
  }
  auto s = Number(w[i + 1]);
  if (!s || *s < 0 || *s > 3600) {
    *error = "a duration needs seconds from 0 to 3600";
    return false;
  }
  seconds = static_cast<float>(*s);
  i += 2;
  return true;
}

bool IsOperator(const std::string& t) {
  return t == "=" || t == "==" || t == "!=" || t == "<" || t == ">" || t == "<=" || t == ">=";
}

// FIELD [OP] VALUE...: the value is the rest of the words, joined by single spaces.
bool ParseCondition(std::vector<std::string> w, size_t i, ScriptStep& s, std::string* error) {
  if (i >= w.size()) {
    *error = "a field name is missing";
    return false;
  }
  s.fields = {w[i++]};
  // The operator may be left out: "expect level 3" means the same as "expect level = 3".
  s.op = "=";
  if (i < w.size() && IsOperator(w[i])) {
    // Both spellings of equality are stored as "=", the only one Compare knows.
    s.op = w[i] == "==" ? "=" : w[i];
    ++i;
  }
  if (i >= w.size()) {
    *error = "a value to compare with is missing";
    return false;
  }
  // Lets a text value go without quotes: the words Main and Menu become "Main Menu". A run of
  // several spaces survives only inside quotes.
  for (; i < w.size(); ++i) s.value += (s.value.empty() ? "" : " ") + w[i];
  // Ordering needs a number, and a literal can be checked at load time. A value that starts with $
  // is let through because the field it names can only be read when the step runs.
  if (s.op != "=" && s.op != "!=" && !Number(s.value) && s.value[0] != '$') {
    *error = "'" + s.op + "' compares numbers; '" + s.value + "' is not one";
    return false;
  }
  return true;
}

// Fills the step from one line's words and expects at least one word; Parse skips empty lines. `i`
// is the next unread word, which the helpers move forward, and verbs that don't check the exact
// word count end with done().
bool ParseLine(const std::vector<std::string>& w, ScriptStep& s, std::string* error) {
  using K = ScriptStep::Kind;
  const std::string& verb = w[0];
  size_t i = 1;
  // Refuses words left over after a complete step, so that a mistyped option is reported and not
  // silently ignored.
  auto done = [&]() {
    if (i == w.size()) return true;
    *error = "unexpected '" + w[i] + "' after " + verb;
    return false;
  };
  if (verb == "wait") {
    // wait 1.5 | wait 1.5 s | wait 30 frames | wait 30f
    std::string amount = i < w.size() ? w[i++] : "";
    bool frames = false;
    if (i < w.size() && (w[i] == "frames" || w[i] == "frame")) frames = true, ++i;
    else if (i < w.size() && (w[i] == "s" || w[i] == "seconds")) ++i;
    else if (amount.size() > 1 && amount.back() == 'f') frames = true, amount.pop_back();
    const auto n = Number(amount);
    if (!n || *n < 0) {
      *error = "wait needs seconds, or a number of frames: wait 30 frames";
      return false;
    }
    if (frames) {
      // The upper limit also keeps the value well inside the range of the int it is cast to.
      if (*n != std::floor(*n) || *n > 1e7) {
        *error = "frames are counted in whole numbers";
        return false;
      }
      s.kind = K::WaitFrames;
      s.frames = static_cast<int>(*n);
    } else {
      if (*n > 86400) {
        *error = "wait takes at most a day";
        return false;
      }
      s.kind = K::Wait;
      s.seconds = static_cast<float>(*n);
    }
    return done();
  }
  if (verb == "type") {
    if (w.size() != 2 || w[1].empty()) {
      *error = "type needs the text, in double quotes when it has spaces: type \"D1abc\"";
      return false;
    }
    s.kind = K::Type;
    s.value = w[1];
    return true;
  }
  if (verb == "key") {
    if (w.size() != 3 || (w[1] != "down" && w[1] != "up" && w[1] != "press")) {
      *error = "key needs down, up or press and a key name: key press Escape";
      return false;
    }
    auto key = KeyByName(w[2]);
    if (!key) {
      *error = "unknown key '" + w[2] + "' (Escape or Back, Return, Space, Left, Right, Up, Down, A-Z, 0-9, F1-F12, ...)";
      return false;
    }
    s.kind = K::Key;
    s.action = w[1];
    s.key = *key;
    return true;
  }
  if (verb == "tap") {
    s.kind = K::Tap;
    return ParsePoint(w, i, s.a, error) && done();
  }
  if (verb == "drag") {
    s.kind = K::Drag;
    // The default has to be in place before ParseDuration, which changes it only if "in SECONDS"
    // is present.
    s.seconds = 0.3f;
    if (!ParsePoint(w, i, s.a, error)) return false;
    if (i >= w.size() || w[i] != "to") {
      *error = "drag is written: drag POINT to POINT [in SECONDS]";
      return false;
    }
    ++i;
    return ParsePoint(w, i, s.b, error) && ParseDuration(w, i, s.seconds, error) && done();
  }
  if (verb == "finger") {
    if (w.size() < 3 || (w[1] != "down" && w[1] != "move" && w[1] != "up") || !Number(w[2])) {
      *error = "finger is written: finger down|move|up ID POINT";
      return false;
    }
    s.kind = K::Finger;
    s.action = w[1];
    // The ID is passed on with the injected touch. tap and drag use 0, and pinch and twist use 0
    // and 1, so a finger held down across one of those steps needs a different ID.
    s.id = static_cast<int>(*Number(w[2]));
    i = 3;
    return ParsePoint(w, i, s.a, error) && done();
  }
  if (verb == "mouse") {
    if (w.size() < 2 || (w[1] != "down" && w[1] != "move" && w[1] != "up")) {
      *error = "mouse is written: mouse down|up POINT [left|right|middle], or mouse move POINT";
      return false;
    }
    s.kind = w[1] == "move" ? K::MouseMove : K::Mouse;
    s.action = w[1];
    i = 2;
    if (!ParsePoint(w, i, s.a, error)) return false;
    // The button is optional and defaults to 0, left. A button after "mouse move" isn't read here,
    // so done() reports it as unexpected.
    if (s.kind == K::Mouse && i < w.size()) {
      // The position in this list is the button number given to the input system.
      const char* const buttons[] = {"left", "right", "middle"};
      s.id = IndexOf(buttons, w[i++]);
      if (s.id < 0) {
        *error = "the mouse button is left, right or middle";
        return false;
      }
    }
    return done();
  }
  if (verb == "pinch") {
    s.kind = K::Pinch;
    s.seconds = 0.5f;
    if (!ParsePoint(w, i, s.a, error)) return false;
    // The bounds test comes first so that the words are not read past the end of the line; if the
    // form is wrong, both numbers stay empty and one message covers all cases.
    const bool words = i + 3 < w.size() && w[i] == "from" && w[i + 2] == "to";
    auto from = words ? Number(w[i + 1]) : std::nullopt;
    auto to = words ? Number(w[i + 3]) : std::nullopt;
    if (!from || !to || *from < 1 || *to < 1) {
      *error = "pinch is written: pinch POINT from PIXELS to PIXELS [in SECONDS] (the fingers' distance)";
      return false;
    }
    s.x = static_cast<float>(*from);
    s.y = static_cast<float>(*to);
    i += 4;
    return ParseDuration(w, i, s.seconds, error) && done();
  }
  if (verb == "twist") {
    s.kind = K::Twist;
    s.seconds = 0.5f;
    if (!ParsePoint(w, i, s.a, error)) return false;
    auto by = i + 1 < w.size() && w[i] == "by" ? Number(w[i + 1]) : std::nullopt;
    if (!by) {
      *error = "twist is written: twist POINT by DEGREES [in SECONDS] (anticlockwise, two fingers 160 px apart)";
      return false;
    }
    s.x = static_cast<float>(*by);
    i += 2;
    return ParseDuration(w, i, s.seconds, error) && done();
  }
  if (verb == "tilt") {
    auto x = w.size() > 1 ? Number(w[1]) : std::nullopt, y = w.size() > 2 ? Number(w[2]) : std::nullopt,
         z = w.size() > 3 ? Number(w[3]) : std::nullopt;
    if (!x || !y || !z || w.size() != 4) {
      *error = "tilt needs the gravity reading X Y Z in g, for example tilt 0.3 0 -0.95";
      return false;
    }
    s.kind = K::Tilt;
    s.x = static_cast<float>(*x), s.y = static_cast<float>(*y), s.z = static_cast<float>(*z);
    return true;
  }
  if (verb == "focus") {
    if (w.size() != 2 || w[1] != "lost") {
      *error = "focus is written: focus lost (the window loses the keyboard and mouse)";
      return false;
    }
    s.kind = K::FocusLost;
    return true;
  }
  if (verb == "pad") {
    // The four-word axis form is tried first; whatever does not fit it has to be a button step of
    // exactly three words.
    if (w.size() == 4 && w[1] == "axis") {
      s.kind = K::PadAxis;
      s.id = IndexOf(kPadAxes, w[2]);
      auto v = Number(w[3]);
      if (s.id < 0 || !v) {
        *error = "pad axis needs LeftX, LeftY, RightX, RightY, LeftTrigger or RightTrigger and a value";
        return false;
      }
      s.x = static_cast<float>(*v);
      return true;
    }
    if (w.size() != 3 || (w[1] != "down" && w[1] != "up" && w[1] != "press") || IndexOf(kPadButtons, w[2]) < 0) {
      *error = "pad is written: pad down|up|press BUTTON (A, B, X, Y, Back, Start, ...), or pad axis AXIS VALUE";
      return false;
    }
    s.kind = K::PadButton;
    s.action = w[1];
    s.id = IndexOf(kPadButtons, w[2]);
    return true;
  }
  if (verb == "screenshot") {
    if (w.size() != 2) {
      *error = "screenshot needs one file path (in double quotes when it has spaces)";
      return false;
    }
    s.kind = K::Screenshot;
    s.path = w[1];
    return true;
  }
  if (verb == "print") {
    if (w.size() < 2) {
      *error = "print needs at least one field name";
      return false;
    }
    s.kind = K::Print;
    // The names are not checked here: an unknown one fails when the step runs.
    s.fields.assign(w.begin() + 1, w.end());
    return true;
  }
  if (verb == "expect") {
    s.kind = K::Expect;
    return ParseCondition(w, 1, s, error);
  }
  if (verb == "waitfor") {
    s.kind = K::WaitFor;
    s.seconds = 10.f;
    std::vector<std::string> rest = w;
    // Takes the limit off the end before the condition is parsed, because ParseCondition treats
    // all remaining words as the value. "waitfor speed > 10 within 5" gives 5 seconds and leaves
    // "waitfor speed > 10"; otherwise the value would be "10 within 5".
    if (rest.size() >= 4 && rest[rest.size() - 2] == "within") {
      auto t = Number(rest.back());
      if (!t || *t < 0 || *t > 86400) {
        *error = "within needs seconds";
        return false;
      }
      s.seconds = static_cast<float>(*t);
      rest.resize(rest.size() - 2);
    }
    return ParseCondition(rest, 1, s, error);
  }
  *error = "unknown step '" + verb + "' (see --help)";
  return false;
}

// ---- running ----------------------------------------------------------------------------------

// Every active object named like the path's last part whose parents carry its earlier parts.
void FindByPath(Transform* t, const std::vector<std::string>& parts, std::vector<GameObject*>& out) {
  GameObject* go = t->gameObject();
  // An inactive or destroyed object hides its whole subtree, so nothing below it can be found.
  if (go->IsDestroyed() || !go->activeSelf()) return;
  if (go->name == parts.back()) {
    bool match = true;
    Transform* up = t->parent();
    // Walks up from the object while going back through the parts: for "Menu/Row/Back" the parent
    // must be Row and its parent Menu. The path need not begin at a root, so "Row/Back" finds the
    // same object; running out of parents is a mismatch.
    for (size_t k = parts.size() - 1; k-- > 0 && match; up = up ? up->parent() : nullptr)
      match = up && up->gameObject()->name == parts[k];
    if (match) out.push_back(go);
  }
  // The object is added before its children are visited, which gives the hierarchy order that
  // NAME[N] counts in.
  for (int c = 0; c < t->childCount(); ++c) FindByPath(t->GetChild(c), parts, out);
}

// The full path from the root, so that messages can tell objects of the same name apart.
std::string PathOf(GameObject* go) {
  std::string path = go->name;
  for (Transform* t = go->transform()->parent(); t; t = t->parent()) path = t->gameObject()->name + "/" + path;
  return path;
}

// An object counts as being under itself; a null object is under nothing.
bool IsOrUnder(GameObject* go, GameObject* ancestor) {
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
    if (t->gameObject() == ancestor) return true;
  return false;
}

// The screen point of a widget's rectangle at fractions (fx, fy), or why it cannot be touched.
// The active objects a name or path names (NAME[N]: only the N-th of them); empty with *why.
std::vector<GameObject*> FindAll(const std::string& path, std::string* why) {
  // NAME[N]: the N-th (from 1) of the objects so named, in the order of the hierarchy.
  std::string plain = path;
  size_t nth = 0;
  // An index counts only at the very end of the path: "Row[2]" is the second Row, while in
  // "Row[2]/Back" the brackets are an ordinary part of the parent's name.
  if (const size_t open = path.rfind('['); open != std::string::npos && path.back() == ']') {
    const auto n = Number(path.substr(open + 1, path.size() - open - 2));
    if (!n || *n < 1 || *n != std::floor(*n)) {
      *why = "'" + path + "': the number in brackets counts from 1";
      return {};
    }
    nth = static_cast<size_t>(*n);
    plain = path.substr(0, open);
  }
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t slash = plain.find('/', start);
    parts.push_back(plain.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::vector<GameObject*> found;
  // Gathers matches from all roots in their order before choosing, since the N-th object may lie
  // under a later root.
  for (const auto& root : Engine::Current().roots()) FindByPath(root->transform(), parts, found);
  // Without an index nth is 0 and one match is enough; "Row[3]" needs at least three.
  if (found.size() < std::max<size_t>(nth, 1)) {
    *why = found.empty() ? "no active object named '" + plain + "'"
                         : "only " + std::to_string(found.size()) + " active objects are named '" + plain + "'";
    return {};
  }
  if (nth > 0) found = {found[nth - 1]};
  return found;
}

// Checks all objects the path finds and succeeds only if exactly one of them is on screen and,
// with `touchable`, can be reached at the given point. Same-named widgets that are off screen or
// covered therefore don't make a name ambiguous, but two reachable ones fail. If none is left,
// *why holds the reason for a rejected one.
std::optional<Vector2> FindWidgetPoint(const std::string& path, float fx, float fy, bool touchable, std::string* why) {
  const std::vector<GameObject*> found = FindAll(path, why);
  if (found.empty()) return std::nullopt;
  std::vector<std::pair<GameObject*, Vector2>> candidates;
  std::string reason;
  for (GameObject* go : found) {
    auto* rect = go->GetComponent<RectTransform>();
    if (!rect) {
      // An object of that name that is no widget (a manager) matters only when nothing else does.
      if (reason.empty()) reason = "'" + PathOf(go) + "' is not a UI widget";
      continue;
    }
    Vector3 c[4];
    rect->GetWorldCorners(c);
    // fx runs from corner 0 towards corner 3 and fy from corner 0 towards corner 1. Going along
    // the edges keeps the point inside a rotated rectangle too.
    const Vector3 p3 = c[0] + (c[3] - c[0]) * fx + (c[1] - c[0]) * fy;
    const Vector2 p{p3.x, p3.y};
    // The far edges are excluded: on a screen 1920 wide the last accepted x lies just below 1920.
    if (p.x < 0 || p.y < 0 || p.x >= static_cast<float>(Screen::width) || p.y >= static_cast<float>(Screen::height)) {
      reason = "'" + PathOf(go) + "' is off screen";
      continue;
    }
    // Asks which object would take a touch at this point. Without `touchable` the widget stands in
    // for the hit, so the tests for coverage below pass.
    GameObject* hit = touchable ? EventSystem::RaycastTop(p) : go;
    if (!hit) {
      reason = "nothing at '" + PathOf(go) + "' takes touches";
      continue;
    }
    // The hit may be a part of the widget, such as a label on a button, or a parent that takes
    // touches for it. An object on another branch means the widget is covered.
    if (!IsOrUnder(hit, go) && !IsOrUnder(go, hit)) {
      reason = "'" + PathOf(go) + "' is covered by '" + PathOf(hit) + "'";
      continue;
    }
    candidates.emplace_back(go, p);
  }
  if (candidates.size() == 1) return candidates.front().second;
  if (candidates.empty()) {
    *why = reason;
    return std::nullopt;
  }
  *why = "'" + path + "' names several widgets on screen:";
  for (const auto& [go, p] : candidates) *why += " '" + PathOf(go) + "'";
  return std::nullopt;
}

// Turns a parsed point into screen pixels using the current layout. `touchable` matters to widgets
// only; pixel and canvas points are not checked for what lies there.
std::optional<Vector2> Resolve(const Point& p, std::string* why, bool touchable = true) {
  switch (p.kind) {
    case Point::Kind::Pixels:
      // On a screen 1920 wide, "50%" was stored as 0.5 and becomes 960.
      return Vector2{p.xPercent ? p.x * static_cast<float>(Screen::width) : p.x,
                     p.yPercent ? p.y * static_cast<float>(Screen::height) : p.y};
    case Point::Kind::Canvas: {
      const auto canvases = Canvas::RootCanvases();
      if (canvases.empty()) {
        *why = "no canvas is showing";
        return std::nullopt;
      }
      // Uses the last of the root canvases; at a scale factor of 2, "canvas 100 50" becomes the
      // pixel (200, 100).
      const float scale = canvases.back()->scaleFactor();
      return Vector2{p.x * scale, p.y * scale};
    }
    case Point::Kind::Widget:
      return FindWidgetPoint(p.widget, p.x, p.y, touchable, why);
  }
  return std::nullopt;
}

bool Compare(const FieldValue& have, const std::string& op, const std::string& want) {
  const std::string text = ScriptFields::Text(have);
  // Texts and booleans get no number, so they compare as text even if they look numeric: a text
  // field "10" does not equal "10.0".
  const auto a = std::holds_alternative<std::string>(have) || std::holds_alternative<bool>(have)
                     ? std::nullopt
                     : Number(text);
  const auto b = Number(want);
  if (a && b) {
    const double x = *a, y = *b;
    // Whole numbers (money, levels) compare exactly; measures (pixels, speeds) within a thousandth.
    const bool whole = std::holds_alternative<long long>(have) && want.find_first_of(".eE") == std::string::npos;
    const double tolerance = whole ? 0.0 : 1e-3;
    if (op == "=") return std::fabs(x - y) <= tolerance;
    if (op == "!=") return std::fabs(x - y) > tolerance;
    // The ordering operators ignore the tolerance: 9.9995 equals 10 under "=", yet it is still
    // less than 10 and not ">=" it.
    if (op == "<") return x < y;
    if (op == ">") return x > y;
    if (op == "<=") return x <= y;
    if (op == ">=") return x >= y;
  }
  // Reached when either side is not a number. Equality falls back to the exact text, and an
  // ordering, possible here through $FIELD, is false.
  if (op == "=") return text == want;
  if (op == "!=") return text != want;
  return false;
}

// Unscaled time, so waits and deadlines go on while the game is paused or slowed through its time
// scale.
double Now() { return Time::unscaledTimeAsDouble; }

// The value to compare with: the text itself, or another field's value when it is written $FIELD.
bool Wanted(const std::string& value, std::string& out, std::string& why) {
  // A lone "$" is an ordinary text; "$NAME:ARG" also works, because the rest goes through
  // ScriptFields::Read.
  if (value.size() < 2 || value[0] != '$') {
    out = value;
    return true;
  }
  bool known = false;
  auto v = ScriptFields::Read(std::string_view(value).substr(1), &known);
  if (!v) {
    why = known ? "the field " + value.substr(1) + " is not in this scene" : "unknown field '" + value.substr(1) + "'";
    return false;
  }
  out = ScriptFields::Text(*v);
  return true;
}

// Two fingers down where place(from) puts them, moved a step a frame to place(to), lifted there:
// a pinch (the spread between them) or a twist (their angle round the centre).
void QueueTwoFingers(std::vector<std::function<void()>>& pending, std::function<Vector2(float, int)> place,
                     float from, float to, int frames) {
  // Both fingers go down at once, in the current frame; the moves and the lift are queued, and
  // Frame runs one queued action a frame. A gesture of n moves thus takes n + 2 frames.
  Input::InjectTouch(0, TouchPhase::Began, place(from, 0));
  Input::InjectTouch(1, TouchPhase::Began, place(from, 1));
  for (int k = 1; k <= frames; ++k) {
    // Counting from 1 skips the starting place, already used for the touch down, and ends exactly
    // on `to`: from 100 to 200 in 4 frames gives 125, 150, 175 and 200.
    const float v = from + (to - from) * (static_cast<float>(k) / static_cast<float>(frames));
    // Captured by copy, since the action runs in a later frame, long after this function has
    // returned.
    pending.push_back([place, v] {
      Input::InjectTouch(0, TouchPhase::Moved, place(v, 0));
      Input::InjectTouch(1, TouchPhase::Moved, place(v, 1));
    });
  }
  pending.push_back([place, to] {
    Input::InjectTouch(0, TouchPhase::Ended, place(to, 0));
    Input::InjectTouch(1, TouchPhase::Ended, place(to, 1));
  });
}

}  // namespace

// ---- InputScript --------------------------------------------------------------------------------

InputScript::InputScript() = default;
// The registered system holds a pointer to this object and must go before it does. The engine is
// touched only if it is still the current one, because engine_ may otherwise point to an engine
// that no longer exists.
InputScript::~InputScript() {
  if (engine_ && Engine::HasCurrent() && &Engine::Current() == engine_) engine_->RemoveSystem(system_);
}
size_t InputScript::stepCount() const { return steps_.size(); }

// Returns the first active match, or null. Unlike WidgetPoint it accepts several matches and asks
// neither for a widget nor for visibility.
GameObject* InputScript::Find(const std::string& path) {
  std::string why;
  const auto found = FindAll(path, &why);
  return found.empty() ? nullptr : found.front();
}

// Gives the middle of the widget under the same conditions as a tap, so it is empty when the
// widget is covered, off screen or ambiguous.
std::optional<Vector2> InputScript::WidgetPoint(const std::string& path, std::string* why) {
  return FindWidgetPoint(path, 0.5f, 0.5f, true, why);
}

// Stops at the first bad line and returns null with its number in *error; no partly read script
// comes out. Empty and comment lines produce no step but are counted, so the numbers match an
// editor's.
std::unique_ptr<InputScript> InputScript::Parse(std::string_view text, std::string* error) {
  std::unique_ptr<InputScript> script(new InputScript);
  int line = 0;
  // Using <= gives the last line its turn without a newline: for "a\nb" the starts are 0 and 2,
  // then 4 ends the loop. A text that ends in a newline yields one more empty line, which is
  // skipped.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++line;
    std::vector<std::string> words;
    std::string why;
    ScriptStep step;
    step.line = line;
    if (!Tokenize(text.substr(start, end - start), words, &why) || (!words.empty() && !ParseLine(words, step, &why))) {
      *error = "line " + std::to_string(line) + ": " + why;
      return nullptr;
    }
    if (!words.empty()) script->steps_.push_back(std::move(step));
    start = end + 1;
  }
  return script;
}

std::unique_ptr<InputScript> InputScript::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto script = Parse(text.str(), error);
  if (!script) *error = path + ", " + *error;
  return script;
}

// Needs a current engine. The system captures this object, which therefore has to stay alive while
// the script runs; its destructor removes the system again.
void InputScript::Start() {
  // Before the input module's frame start (order 0), so what a step injects applies this frame.
  engine_ = &Engine::Current();
  system_ = engine_->AddSystem(Engine::Stage::FrameStart, [this] { Frame(); }, -100);
}

// Ends the run: finished_ makes Frame return at once from now on, and emptying the queue drops the
// rest of a gesture. It returns nothing, which is why Execute writes "return Fail(...), false".
void InputScript::Fail(int line, const std::string& message) {
  Log::Error("input script line " + std::to_string(line) + ": " + message);
  GameEvent("scriptError").Add("line", line).Add("message", message).Emit();
  failed_ = finished_ = true;
  pending_.clear();
  Engine::Current().Quit();
}

// The order of the blocks matters: leftovers of the last step come first, and each one returns
// until it is done, so a step starts only after the one before it is complete. Any number of
// instant steps can run in one frame.
void InputScript::Frame() {
  if (finished_) return;
  if (!screenshot_.empty()) {
    // The frame the step asked for has been drawn.
    if (!Display::SaveScreenshot(screenshot_)) return Fail(screenshotLine_, "could not write " + screenshot_);
    Log::Info("Screenshot " + screenshot_);
    screenshot_.clear();
    // Puts back the drawing state from before the step, so a run without drawing goes on without
    // it.
    Display::SetDrawing(drawingBefore_);
  }
  // One action a frame lets the game see a press and its release, or two positions of a finger, in
  // separate frames. The return after the last action leaves the next step to the following frame.
  if (pendingAt_ < pending_.size()) {
    auto action = std::move(pending_[pendingAt_++]);
    action();
    if (pendingAt_ == pending_.size()) pending_.clear(), pendingAt_ = 0;
    return;
  }
  // With "wait 3 frames" the next three calls count 3, 2, 1 down to zero and return; the call
  // after them goes on with the script.
  if (waitFrames_ > 0) {
    --waitFrames_;
    return;
  }
  if (Now() < waitUntil_) return;
  if (waiting_) {
    const ScriptStep& s = *waiting_;
    std::string want, why;
    // Reads the field and the $FIELD afresh each frame. A value that is absent at the moment is
    // not an error here, just a reason to go on waiting.
    if (auto v = ScriptFields::Read(s.fields[0]); v && Wanted(s.value, want, why) && Compare(*v, s.op, want)) {
      waiting_ = nullptr;
    } else if (Now() >= waitDeadline_) {
      return Fail(s.line, "waited " + ScriptFields::Text(FieldValue{double(s.seconds)}) + " s for " + s.fields[0] +
                              " " + s.op + " " + s.value + "; it reads " + (v ? ScriptFields::Text(*v) : "nothing"));
    } else {
      return;
    }
  }
  // next_ moves on before the step runs, so a step that returns false to wait is not executed a
  // second time.
  while (next_ < steps_.size() && !finished_) {
    const ScriptStep& step = steps_[next_++];
    if (!Execute(step)) return;
  }
  // A last step that takes time has already returned above, so this point is reached in a later
  // frame, once its actions or its wait are over.
  if (!finished_ && next_ >= steps_.size() && pending_.empty()) {
    finished_ = true;
    Log::Info("The input script has ended.");
    Engine::Current().Quit();
  }
}

// Returns true when the next step may run in the same frame, and false when this one needs more
// frames or has failed. A multi-frame step does its first action now and leaves the rest in
// pending_, waitUntil_, waitFrames_, waiting_ or screenshot_ for Frame.
bool InputScript::Execute(const ScriptStep& s) {
  using K = ScriptStep::Kind;
  std::string why;
  // Reports the failure itself, so a caller only has to return false on an empty result.
  auto resolve = [&](const Point& p) -> std::optional<Vector2> {
    auto v = Resolve(p, &why);
    if (!v) Fail(s.line, why);
    return v;
  };
  // Frames a movement of `seconds` takes at the frame time of this run (at least one).
  const float frameTime = Time::unscaledDeltaTime > 0 ? Time::unscaledDeltaTime : 1.f / 60.f;
  // At 60 frames a second, 0.3 s makes 18 moves. The count is fixed when the step starts, so the
  // real duration shifts if the frame rate changes during the gesture.
  auto framesFor = [&](float seconds) { return std::max(1, static_cast<int>(std::lround(seconds / frameTime))); };

  switch (s.kind) {
    case K::Wait:
      waitUntil_ = Now() + s.seconds;
      return false;
    case K::WaitFrames:
      waitFrames_ = s.frames;
      // Zero frames is no wait at all, so the script goes on in the same frame.
      return s.frames == 0;
    case K::Key:
      // Both "down" and "press" send the key down here; after "down" it stays held until the
      // script sends "up".
      Input::InjectKey(s.key, s.action != "up");
      if (s.action == "press") {
        const KeyCode key = s.key;
        pending_.push_back([key] { Input::InjectKey(key, false); });
        return false;
      }
      return true;
    case K::Tap: {
      auto p = resolve(s.a);
      if (!p) return false;
      Input::InjectTouch(0, TouchPhase::Began, *p);
      const Vector2 at = *p;
      // The lift uses the place found at the touch down, even if the widget has moved in the
      // meantime.
      pending_.push_back([at] { Input::InjectTouch(0, TouchPhase::Ended, at); });
      return false;
    }
    case K::Drag: {
      auto from = resolve(s.a);
      if (!from) return false;
      // The end only needs a place: the finger may finish over anything.
      auto to = Resolve(s.b, &why, false);
      if (!to) return Fail(s.line, "the end of the drag: " + why), false;
      Input::InjectTouch(0, TouchPhase::Began, *from);
      const int n = framesFor(s.seconds);
      const Vector2 a = *from, b = *to;
      for (int k = 1; k <= n; ++k) {
        // All positions are worked out now, along a straight line whose last point, at k = n, is
        // the end itself.
        const Vector2 p = a + (b - a) * (static_cast<float>(k) / static_cast<float>(n));
        pending_.push_back([p] { Input::InjectTouch(0, TouchPhase::Moved, p); });
      }
      pending_.push_back([b] { Input::InjectTouch(0, TouchPhase::Ended, b); });
      return false;
    }
    case K::Finger: {
      auto p = resolve(s.a);
      if (!p) return false;
      const TouchPhase phase = s.action == "down" ? TouchPhase::Began : s.action == "up" ? TouchPhase::Ended : TouchPhase::Moved;
      Input::InjectTouch(s.id, phase, *p);
      return true;
    }
    case K::Mouse: {
      auto p = resolve(s.a);
      if (!p) return false;
      Input::InjectMouseButton(s.id, s.action == "down", *p);
      return true;
    }
    case K::MouseMove: {
      auto p = resolve(s.a);
      if (!p) return false;
      Input::InjectMouseMove(*p);
      return true;
    }
    case K::Pinch: {
      auto c = resolve(s.a);
      if (!c) return false;
      const Vector2 centre = *c;
      const float from = s.x, to = s.y;
      // The fingers lie on a horizontal line, each half the spread from the centre: a spread of
      // 100 puts them 50 px to the left and right.
      auto place = [centre](float spread, int finger) {
        return centre + Vector2{finger == 0 ? -spread / 2 : spread / 2, 0};
      };
      QueueTwoFingers(pending_, place, from, to, framesFor(s.seconds));
      return false;
    }
    case K::Twist: {
      auto c = resolve(s.a);
      if (!c) return false;
      const Vector2 centre = *c;
      const float degrees = s.x;
      auto place = [centre](float angle, int finger) {
        // The negative radius puts finger 0 opposite finger 1, which keeps them 160 px apart. At
        // 90 degrees finger 1 is 80 px above the centre and finger 0 is 80 px below.
        const float r = (finger == 0 ? -80.f : 80.f), a = angle * Mathf::Deg2Rad;
        return centre + Vector2{r * std::cos(a), r * std::sin(a)};
      };
      // The angle starts at 0, with the fingers level, and goes to the given degrees; a negative
      // value turns clockwise.
      QueueTwoFingers(pending_, place, 0, degrees, framesFor(s.seconds));
      return false;
    }
    case K::Type:
      Input::InjectText(s.value);
      return true;
    case K::Tilt:
      Input::SimulateAcceleration({s.x, s.y, s.z});
      return true;
    case K::FocusLost:
      Input::InjectFocusLost();
      return true;
    case K::PadButton: {
      const auto button = static_cast<GamepadButton>(s.id);
      Input::InjectGamepadButton(button, s.action != "up");
      if (s.action == "press") {
        pending_.push_back([button] { Input::InjectGamepadButton(button, false); });
        return false;
      }
      return true;
    }
    case K::PadAxis:
      Input::InjectGamepadAxis(static_cast<GamepadAxis>(s.id), s.x);
      return true;
    case K::Screenshot:
      screenshot_ = s.path;
      screenshotLine_ = s.line;
      // Drawing may be off in this run, so it is turned on for the coming frame and the old state
      // kept. Frame saves the picture at its next call, when that frame has been drawn.
      drawingBefore_ = Display::IsDrawing();
      Display::SetDrawing(true);
      return false;
    case K::Print:
      for (const std::string& name : s.fields) {
        bool known = false;
        auto v = ScriptFields::Read(name, &known);
        // An unknown name is an error in the script and fails it; a known field without a value is
        // only reported as missing, and the loop goes on.
        if (!known) return Fail(s.line, "unknown field '" + name + "'"), false;
        GameEvent e("field");
        e.Add("name", name);
        if (!v) {
          e.Add("missing", true).Emit();
          Log::Info("field " + name + ": not in this scene");
          continue;
        }
        std::visit([&e](const auto& x) { e.Add("value", x); }, *v);
        e.Emit();
        Log::Info("field " + name + " = " + ScriptFields::Text(*v));
      }
      return true;
    case K::Expect: {
      bool known = false;
      auto v = ScriptFields::Read(s.fields[0], &known);
      if (!known) return Fail(s.line, "unknown field '" + s.fields[0] + "'"), false;
      std::string want;
      if (!Wanted(s.value, want, why)) return Fail(s.line, why), false;
      // A field without a value fails any expectation, "!=" included. The message adds the
      // resolved value in brackets when the script named a $FIELD.
      if (!v || !Compare(*v, s.op, want))
        return Fail(s.line, "expected " + s.fields[0] + " " + s.op + " " + s.value +
                                (want != s.value ? " (" + want + ")" : "") + ", it reads " +
                                (v ? ScriptFields::Text(*v) : "nothing (not in this scene)")),
               false;
      return true;
    }
    case K::WaitFor: {
      bool known = false;
      // Read just to refuse an unknown name at once, which would otherwise look like a value that
      // doesn't come until the time runs out. The condition itself is first tested in the next
      // frame.
      ScriptFields::Read(s.fields[0], &known);
      if (!known) return Fail(s.line, "unknown field '" + s.fields[0] + "'"), false;
      // Points into steps_, so that list must not change while the script runs.
      waiting_ = &s;
      waitDeadline_ = Now() + s.seconds;
      return false;
    }
  }
  return true;
}

// The text repeats defaults and word forms set in ParseLine, such as the 10 s of waitfor, so a
// change there has to be made here too.
std::string ScriptHelp() {
  return "Input scripts (--input FILE): one step a line, # starts a comment, double quotes group words.\n"
         "  wait SECONDS | wait N frames       key down|up|press KEY (Escape or Back, Return, Space, A-Z, ...)\n"
         "  tap POINT                          drag POINT to POINT [in SECONDS]\n"
         "  finger down|move|up ID POINT       mouse down|up POINT [left|right|middle] | mouse move POINT\n"
         "  pinch POINT from PX to PX [in S]   tilt X Y Z (gravity in g)\n"
         "  focus lost                         the window loses focus: what is held is released\n"
         "  pad down|up|press BUTTON           pad axis AXIS VALUE\n"
         "  screenshot PATH                    print FIELD...\n"
         "  expect FIELD [= != < > <= >=] VALUE   (VALUE $FIELD: another field's value)\n"
         "  waitfor FIELD [OP] VALUE [within SECONDS]   (10 s by default)\n"
         "  A POINT is X Y in pixels from the bottom-left (or X% Y% of the screen), canvas X Y in canvas\n"
         "  units, or a widget's name or path (BuyCars/Back, \"Pause Button\", Row[2] for the second so named)\n"
         "  with optional fractions of its rectangle; a widget that is missing, hidden, off screen or\n"
         "  covered fails the script.\n"
         "  The run quits when the script ends; a failed step exits with status 3.\n";
}
