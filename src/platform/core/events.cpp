/*
 * Builds one JSON object as text, field by field, and hands it to a process-wide callback. The
 * constructor checks once whether a callback is set; without one, the adders return before
 * touching the string. Otherwise it leaves the object open, each added field appends a comma, key
 * and value, and Emit closes the brace and delivers it.
 */
#include "platform/core/events.h"

#include <charconv>
#include <cstdio>

namespace {
std::function<void(const std::string&)>& Sink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

void Quote(std::string& out, std::string_view s) {
  out += '"';
  // Unsigned, so UTF-8 bytes of 0x80 and up do not turn negative, pass for control characters and
  // get escaped.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}
}  // namespace

GameEvent::GameEvent(std::string_view name) : active_(static_cast<bool>(Sink())) {
  if (!active_) return;
  json_ = "{\"event\":";
  Quote(json_, name);
}

void GameEvent::Key(std::string_view key) {
  // Needs no first-field test: the constructor has already written the event member.
  json_ += ',';
  Quote(json_, key);
  json_ += ':';
}

GameEvent& GameEvent::Add(std::string_view key, std::string_view value) {
  if (!active_) return *this;
  Key(key);
  Quote(json_, value);
  return *this;
}

GameEvent& GameEvent::Add(std::string_view key, long long value) {
  if (!active_) return *this;
  Key(key);
  json_ += std::to_string(value);
  return *this;
}

GameEvent& GameEvent::Add(std::string_view key, double value) {
  if (!active_) return *this;
  Key(key);
  char buf[32];
  // Shortest text that reads back as the same double, whatever the locale; a float 0.1f arrives
  // widened and prints 0.10000000149011612.
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  json_.append(buf, r.ptr);
  return *this;
}

GameEvent& GameEvent::Add(std::string_view key, bool value) {
  if (!active_) return *this;
  Key(key);
  json_ += value ? "true" : "false";
  return *this;
}

void GameEvent::Emit() {
  if (!active_ || !Sink()) return;
  json_ += '}';
  Sink()(json_);
  // A second Emit, or an Add after it, now does nothing.
  active_ = false;
}

void GameEvent::SetSink(std::function<void(const std::string&)> sink) { Sink() = std::move(sink); }
bool GameEvent::HasSink() { return static_cast<bool>(Sink()); }
