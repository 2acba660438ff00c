#pragma once
// --decal-demo: decorates the player's car in the decal editor through the editor's own buttons,
// as a player would (right view: a free decal, tinted; left view: another, flipped and tinted),
// leaves the editor, which saves the design, and quits. A later run shows the car wearing it.
#include "platform/core/core.h"

class DecalDemo : public Component {
 protected:
  void Update() override;

 private:
  int step_ = 0;
  float wait_ = 0;
  int tries_ = 0;
};
