#include "platform/core/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

// The asset loader's worker may log too, so the shared state sits behind one lock.
struct LogState {
  std::mutex mutex;
  bool echo = true;
  std::vector<std::vector<LogCapture::Line>*> captures;  // the live captures' line lists
};

LogState& State() {
  static LogState state;
  return state;
}

void Record(Log::Level level, std::string_view message) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.echo) {
    // One write per line keeps lines whole when stderr is shared.
    std::string line(message);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  for (auto* lines : s.captures) lines->push_back({level, std::string(message)});
}

}  // namespace

namespace Log {

void Info(std::string_view message) { Record(Level::Info, message); }

void Error(std::string_view message) { Record(Level::Error, message); }

void SetEcho(bool echo) {
  std::lock_guard lock(State().mutex);
  State().echo = echo;
}

}  // namespace Log

LogCapture::LogCapture() {
  std::lock_guard lock(State().mutex);
  State().captures.push_back(&lines_);
}

LogCapture::~LogCapture() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), &lines_), s.captures.end());
}

const std::vector<LogCapture::Line>& LogCapture::Lines() const { return lines_; }

bool LogCapture::Has(Log::Level level, std::string_view substring) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const Line& line) {
    return line.level == level && line.text.find(substring) != std::string::npos;
  });
}

int LogCapture::Count(Log::Level level) const {
  return static_cast<int>(
      std::count_if(lines_.begin(), lines_.end(), [&](const Line& line) { return line.level == level; }));
}
