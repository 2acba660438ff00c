/*
 * Each frame applies the cursor input first and then rebuilds the list of labels from empty, so
 * the list holds one pass and not a history.
 */
#include "controls/testrig/cgui.h"

#include "platform/input/input.h"

const std::vector<std::string>& CGUI::HelpLines() {
  static const std::vector<std::string> lines = {
      "WASD - move",   "E - get in the car",    "Q - get out the car",      "Space - sprint",
      "Escape - show cursor", "R - reload level", "In car:", "F - float/land", "Middle mouse - handbrake",
      "Space - jump"};
  return lines;
}

void CGUI::Update() {
  if (Input::GetMouseButton(0)) {
    Cursor::SetLocked(true);
    Cursor::SetVisible(false);
  }
  // Tested after the mouse button, so with both held in one frame the cursor ends up free and
  // visible.
  if (Input::GetKey(KeyCode::Escape)) {
    Cursor::SetLocked(false);
    Cursor::SetVisible(true);
  }
  OnGUI();
}

void CGUI::OnGUI() {
  drawn_.clear();
  if (!showHelp) {
    drawn_.push_back("F1 - show/hide help");
    GUI::Button({0, 0, 250, 30}, drawn_.back(), mySkin);
    return;
  }
  const auto& lines = HelpLines();
  // Line i sits at y = 30 * i, so the third one (i = 2) starts at 60.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    drawn_.push_back(lines[i]);
    // A click ends the pass: the buttons after it are not drawn this frame.
    if (GUI::Button({0, 30.f * static_cast<float>(i), 250, 30}, lines[i], mySkin)) break;
  }
}
