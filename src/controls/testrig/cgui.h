#pragma once
// The test rig's keyboard help: the immediate-mode GUI's buttons, and the mouse cursor locked
// while the primary button is held, freed with Escape.
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

class CGUI : public Component {
 public:
  bool showHelp = false;
  GUISkin mySkin;

  // The help lines in the order they are drawn, 30 pixels apart from the top.
  static const std::vector<std::string>& HelpLines();
  // What this frame's pass drew, for tests: the labels in order.
  const std::vector<std::string>& drawn() const { return drawn_; }

 protected:
  void Update() override;

 private:
  void OnGUI();
  std::vector<std::string> drawn_;
};
