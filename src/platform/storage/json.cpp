/*
 * Writes, reads and compacts JSON using nlohmann's document trees. The writer assembles a complete
 * tree and turns it into text on request; the reader parses a complete tree, then moves a cursor
 * through it and puts the cursor's path in its error messages. Entering and leaving must be paired
 * on both sides. Writing and compacting keep member order, while the reader's tree sorts members
 * by key. Input passes a limits check before it is parsed.
 */
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/core/culture.h"
#include "platform/storage/storage.h"

namespace Json {
namespace {

using Ordered = nlohmann::ordered_json;

// An indent of -1 puts everything on one line. Invalid UTF-8 is written as the replacement
// character, where the default handler would throw.
std::string Dump(const Ordered& value) {
  return value.dump(-1, ' ', false, Ordered::error_handler_t::replace);
}

// "[json.exception.parse_error.101] parse error at ..." -> "parse error at ..."
std::string Reason(const std::exception& e) {
  std::string_view what = e.what();
  if (what.starts_with("[json.exception.")) {
    const std::size_t end = what.find("] ");
    if (end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  return std::string(what);
}

}  // namespace

namespace detail {

// ---------------------------------------------------------------------------------------------
// Writer

struct WriterCore::Impl {
  Ordered root;
  // These pointers into the tree stay valid because values are added to the innermost container
  // alone, so the storage holding an open container does not move.
  std::vector<Ordered*> open;  // containers being filled, innermost last
  std::string key;

  // Stores a value where the writer currently stands and returns its address in the tree, which
  // the Begin methods push. With nothing open, it replaces the root.
  Ordered* Add(Ordered value) {
    if (open.empty()) {
      root = std::move(value);
      return &root;
    }
    Ordered& parent = *open.back();
    if (parent.is_object()) {
      // A repeated key overwrites the earlier value but keeps its original position.
      Ordered& slot = parent[key];
      slot = std::move(value);
      return &slot;
    }
    parent.push_back(std::move(value));
    return &parent.back();
  }
};

WriterCore::WriterCore() : impl_(std::make_unique<Impl>()) {}
WriterCore::~WriterCore() = default;

// Add runs before the push, so the new object lands in its parent and not in itself.
void WriterCore::BeginObject() { impl_->open.push_back(impl_->Add(Ordered::object())); }
// Needs an open container; the kind is not checked against the matching Begin.
void WriterCore::EndObject() { impl_->open.pop_back(); }
void WriterCore::BeginArray() { impl_->open.push_back(impl_->Add(Ordered::array())); }
void WriterCore::EndArray() { impl_->open.pop_back(); }
// Copied, so the caller's text need not last until the value arrives.
void WriterCore::Key(std::string_view key) { impl_->key.assign(key); }
void WriterCore::Null() { impl_->Add(nullptr); }
void WriterCore::Bool(bool value) { impl_->Add(value); }
void WriterCore::Int(std::int64_t value) { impl_->Add(value); }
void WriterCore::UInt(std::uint64_t value) { impl_->Add(value); }
void WriterCore::Double(double value) { impl_->Add(value); }
void WriterCore::String(std::string_view value) { impl_->Add(std::string(value)); }

void WriterCore::Float(float value) {
  // Widening 0.1f gives 0.10000000149011612; go through the float's shortest text instead.
  char text[32];
  // 0.1f becomes the text "0.1", which reads back as the double 0.1 and is written that way.
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  // Stays in use for infinities and NaN, which nlohmann writes as null.
  double wide = value;
  if (ec == std::errc() && std::isfinite(value))
    if (auto shortest = Parse::PlainDouble(std::string_view(text, static_cast<std::size_t>(end - text)))) wide = *shortest;
  impl_->Add(wide);
}

std::string WriterCore::Text() const { return Dump(impl_->root); }

// ---------------------------------------------------------------------------------------------
// Reader

struct ReaderCore::Impl {
  nlohmann::json doc;
  // The current value is last and the root first, so during reading this holds one entry more than
  // path.
  std::vector<const nlohmann::json*> stack;
  struct Step {
    bool isIndex = false;
    std::string_view key;  // the visitor's key, alive while its value is read
    std::size_t index = 0;
  };
  std::vector<Step> path;  // one entry per level below the root
  std::string source;
  std::string error;

  // Requires a successful Parse; before that, or after a failed one, the stack is empty.
  const nlohmann::json& Top() const { return *stack.back(); }

  // Builds "source: path: message", leaving out empty parts. Entering "items", element 2 and
  // "name" gives the path items[2].name. Returns false so that callers can return its result
  // directly.
  bool Fail(std::string_view message) {
    std::string where;
    for (const Step& step : path) {
      if (step.isIndex) {
        where += "[" + std::to_string(step.index) + "]";
      } else {
        if (!where.empty()) where += '.';
        where += step.key;
      }
    }
    error.clear();
    if (!source.empty()) error += source + ": ";
    if (!where.empty()) error += where + ": ";
    error += message;
    return false;
  }

  bool WrongType(std::string_view expected) {
    return Fail("expected " + std::string(expected) + ", found " + Top().type_name());
  }

  template <class T>
  bool OutOfRange(T value, std::string_view range) {
    return Fail("value " + std::to_string(value) + " out of range " + std::string(range));
  }
};

ReaderCore::ReaderCore() : impl_(std::make_unique<Impl>()) {}
ReaderCore::~ReaderCore() = default;

bool ReaderCore::Parse(std::string_view text, std::string_view source) {
  impl_->source.assign(source);
  // Cleared before anything can fail, so an error in the new text is not reported under a path
  // from the old one.
  impl_->stack.clear();
  impl_->path.clear();
  if (std::string error; !WithinLimits(text, &error)) return impl_->Fail(error);
  try {
    impl_->doc = nlohmann::json::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    return impl_->Fail(Reason(e));
  }
  impl_->stack.push_back(&impl_->doc);
  return true;
}

bool ReaderCore::IsNull() const { return impl_->Top().is_null(); }

bool ReaderCore::ExpectObject() { return impl_->Top().is_object() || impl_->WrongType("an object"); }

bool ReaderCore::MemberKeys(std::vector<std::string>& keys) {
  if (!ExpectObject()) return false;
  keys.clear();
  for (const auto& item : impl_->Top().items()) keys.push_back(item.key());
  return true;
}

// False means a missing member or a value that is no object, and sets no error. After true, a
// Leave is due, and the key's characters must stay alive until then.
bool ReaderCore::EnterMember(std::string_view key) {
  const nlohmann::json& top = impl_->Top();
  if (!top.is_object()) return false;
  auto it = top.find(key);
  if (it == top.end()) return false;
  impl_->stack.push_back(&*it);
  impl_->path.push_back({false, key, 0});
  return true;
}

bool ReaderCore::ExpectArray(std::size_t& size) {
  if (!impl_->Top().is_array()) return impl_->WrongType("an array");
  size = impl_->Top().size();
  return true;
}

// The index must be below the size ExpectArray gave, as nlohmann does not check it here.
void ReaderCore::EnterElement(std::size_t index) {
  impl_->stack.push_back(&impl_->Top()[index]);
  impl_->path.push_back({true, {}, index});
}

void ReaderCore::Leave() {
  impl_->stack.pop_back();
  impl_->path.pop_back();
}

bool ReaderCore::GetBool(bool& out) {
  if (!impl_->Top().is_boolean()) return impl_->WrongType("a boolean");
  out = impl_->Top().get<bool>();
  return true;
}

bool ReaderCore::GetInt(std::int64_t& out, std::int64_t min, std::int64_t max) {
  const nlohmann::json& v = impl_->Top();
  const std::string range = "[" + std::to_string(min) + ", " + std::to_string(max) + "]";
  // The parser stores non-negative integers as unsigned. Comparing before the cast rejects
  // 9223372036854775808, which would otherwise wrap to a negative number.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(max)) return impl_->OutOfRange(u, range);
    out = static_cast<std::int64_t>(u);
    return true;
  }
  // A number written as 3.0 is a floating-point value to the parser, so it is refused here.
  if (!v.is_number_integer()) return impl_->WrongType("an integer");
  const auto i = v.get<std::int64_t>();
  if (i < min || i > max) return impl_->OutOfRange(i, range);
  out = i;
  return true;
}

bool ReaderCore::GetUInt(std::uint64_t& out, std::uint64_t max) {
  const nlohmann::json& v = impl_->Top();
  const std::string range = "[0, " + std::to_string(max) + "]";
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > max) return impl_->OutOfRange(u, range);
    out = u;
    return true;
  }
  // Only negative integers get this far from parsed text, so the message is about range, not type.
  if (v.is_number_integer()) return impl_->OutOfRange(v.get<std::int64_t>(), range);
  return impl_->WrongType("an integer");
}

bool ReaderCore::GetDouble(double& out) {
  const nlohmann::json& v = impl_->Top();
  if (!v.is_number()) return impl_->WrongType("a number");
  out = v.get<double>();
  return true;
}

bool ReaderCore::GetFloat(float& out) {
  double d = 0;
  if (!GetDouble(d)) return false;
  // Anything that rounds to a finite float is in range; the shortest text of FLT_MAX is above it.
  static const double limit = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
  // The limit lies halfway between FLT_MAX and 2^128. At exactly that point rounding goes to
  // infinity, hence the strict comparison; its negated form also refuses NaN.
  if (!(std::fabs(d) < limit)) return impl_->Fail("value " + Dump(Ordered(d)) + " out of range for float");
  out = static_cast<float>(d);
  return true;
}

bool ReaderCore::GetString(std::string& out) {
  if (!impl_->Top().is_string()) return impl_->WrongType("a string");
  out = impl_->Top().get<std::string>();
  return true;
}

// Meaningful after a failed Parse, Expect or Get call, and overwritten by the next failure.
const std::string& ReaderCore::Error() const { return impl_->error; }

}  // namespace detail

std::optional<std::string> Compact(std::string_view text, std::string* error) {
  // Writing recurses once per level: the depth cap keeps hostile nesting from getting there.
  if (!WithinLimits(text, error)) return std::nullopt;
  try {
    // Numbers are rewritten as well as spacing: 1e2 comes out as 100.0. For a duplicate key the
    // last value wins.
    return Dump(Ordered::parse(text.begin(), text.end()));
  } catch (const std::exception& e) {
    if (error) *error = Reason(e);
    return std::nullopt;
  }
}

}  // namespace Json
