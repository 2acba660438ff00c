#pragma once
// Game events for tools and tests: one JSON object per event ({"event":"pickup",...}), handed to a
// sink the application sets (--events prints them on standard output). No sink: nothing is built.
#include <functional>
#include <string>
#include <string_view>

class GameEvent {
 public:
  explicit GameEvent(std::string_view name);
  GameEvent& Add(std::string_view key, std::string_view value);
  GameEvent& Add(std::string_view key, const char* value) { return Add(key, std::string_view(value)); }
  GameEvent& Add(std::string_view key, long long value);
  GameEvent& Add(std::string_view key, int value) { return Add(key, static_cast<long long>(value)); }
  GameEvent& Add(std::string_view key, double value);
  GameEvent& Add(std::string_view key, float value) { return Add(key, static_cast<double>(value)); }
  GameEvent& Add(std::string_view key, bool value);
  // Sends the event to the sink.
  void Emit();

  static void SetSink(std::function<void(const std::string& json)> sink);
  static bool HasSink();

 private:
  void Key(std::string_view key);
  std::string json_;
  bool active_;
};
