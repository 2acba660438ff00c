#pragma once
// The banner that tells the player their progress is not being saved: a profile file could not be
// read (and is kept, so nothing is saved over it) or the last save failed (a full or read-only
// folder). It follows the profile store each frame and hides once saving works again.
#include "platform/core/core.h"

class LocalizedText;
class RectTransform;

class SaveWarning : public Component {
 public:
  Ref<GameObject> banner;   // shown while there is something to tell
  Ref<LocalizedText> text;  // its message, by key

  // The banner at the top centre of a canvas, its top `y` below the top edge, hidden until needed.
  static SaveWarning* Build(RectTransform* canvasRoot, float y = -92);

 protected:
  void Update() override;
};
