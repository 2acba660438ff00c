#pragma once
// Scripted play (--input FILE): timed steps fed through the input module's queue, exactly as SDL
// events arrive, plus screenshots and checks on named fields. The format is in README.md and in
// ScriptHelp(); in short, one step a line, `#` starts a comment:
//
//   wait 1.5 | wait 30 frames            key down|up|press Escape
//   tap Play | tap "Pause Button"        tap 640 360 | tap 50% 50% | tap canvas 400 300
//   drag SoundBar 0.1 0.5 to SoundBar 0.9 0.5 [in 0.5]
//   finger down|move|up ID POINT         mouse down|up POINT [left|right|middle] | mouse move POINT
//   pinch POINT from PX to PX [in S]     tilt X Y Z        pad down|up|press BUTTON | pad axis AXIS V
//   focus lost
//   screenshot PATH                      print FIELD...
//   expect FIELD [OP] VALUE              waitfor FIELD [OP] VALUE [within SECONDS]
//
// A point is screen pixels (origin bottom-left; `%` of the screen), `canvas X Y` in units of the
// top-most canvas, or a widget's object name or path ("BuyCars/Back", "Row[2]" for the second of
// that name) with optional fractions of
// its rectangle. A tap or drag that starts on a widget fails when the widget is missing, inactive,
// off screen or covered by another one at that point.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/math/math.h"

// What a field reads as.
using FieldValue = std::variant<bool, long long, double, std::string>;

// Named values a script can print and check. Any part of the game registers its own; a reader
// answers nullopt when its object is not there (not in this scene).
class ScriptFields {
 public:
  using Reader = std::function<std::optional<FieldValue>()>;
  // A field with an argument, written `name:argument` in a script (`visible:Play`).
  using ArgReader = std::function<std::optional<FieldValue>(std::string_view argument)>;

  static void Register(std::string name, Reader read);
  static void Register(std::string name, ArgReader read);
  // nullopt for an unknown field or one its reader cannot read now; *known says which.
  static std::optional<FieldValue> Read(std::string_view name, bool* known = nullptr);
  static std::vector<std::string> Names();
  // The value as the event log writes it (strings unquoted).
  static std::string Text(const FieldValue& value);
};

struct ScriptStep;

class InputScript {
 public:
  // Parses a script; nullptr with "line N: message" in *error when a line does not parse.
  static std::unique_ptr<InputScript> Parse(std::string_view text, std::string* error);
  static std::unique_ptr<InputScript> Load(const std::string& path, std::string* error);
  ~InputScript();  // leaves the engine's frame, when that engine still runs

  // Runs the script on the current engine from the next frame, at the frame start before the
  // input module; when it ends the engine is asked to quit. A failing step (a missing widget, an
  // unmet expectation, an unknown field) is logged and sent as a `scriptError` event, and the run
  // quits with failed() set.
  void Start();
  bool finished() const { return finished_; }
  // The screen centre of a widget by name or path, as a tap finds it; nullopt with the reason
  // (missing, inactive, off screen, covered, or several match) in *why.
  static std::optional<Vector2> WidgetPoint(const std::string& path, std::string* why);
  // The first active object a script's name or path ("Money/Amount", "Row[2]") names, or nullptr.
  static class GameObject* Find(const std::string& path);
  bool failed() const { return failed_; }
  size_t stepCount() const;

 private:
  InputScript();
  void Frame();
  bool Execute(const ScriptStep& step);  // false: the step takes this frame (waits, multi-frame)
  void Fail(int line, const std::string& message);

  std::vector<ScriptStep> steps_;
  size_t next_ = 0;
  std::vector<std::function<void()>> pending_;  // one action per coming frame
  size_t pendingAt_ = 0;
  int waitFrames_ = 0;
  double waitUntil_ = 0;
  const ScriptStep* waiting_ = nullptr;  // a waitfor step in progress
  double waitDeadline_ = 0;
  std::string screenshot_;  // written at the next frame start, once the frame was drawn
  int screenshotLine_ = 0;
  bool drawingBefore_ = true;
  bool finished_ = false, failed_ = false;
  class Engine* engine_ = nullptr;  // the engine running the script, and its system
  int system_ = 0;
};

// The text --help shows for the script format.
std::string ScriptHelp();
