#pragma once
// The engine's log: two levels, plain messages without a prefix, echoed to standard error
// (standard output is kept for the --events stream).

#include <string>
#include <string_view>
#include <vector>

namespace Log {

enum class Level { Info, Error };

// Writes an information line.
void Info(std::string_view message);
// Writes an error line.
void Error(std::string_view message);
// Turns the echo to standard error on or off (on by default); live captures still record.
void SetEcho(bool echo);

}  // namespace Log

// While alive, records every line logged from any thread; captures may nest, each sees all lines.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  struct Line {
    Log::Level level;
    std::string text;
  };

  // The lines recorded so far, oldest first.
  const std::vector<Line>& Lines() const;
  // Whether a line of `level` contains `substring`.
  bool Has(Log::Level level, std::string_view substring) const;
  // The number of lines recorded at `level`.
  int Count(Log::Level level) const;

 private:
  std::vector<Line> lines_;
};
