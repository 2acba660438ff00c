#pragma once
// The lock icon on a part choice button, shown while the player's car does not own the part;
// and the count-down pop-up whose fill empties in `time` seconds before it hides itself.
#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "profile/game_data.h"

class LockState : public Component {
 public:
  CarParts thisPart = CarParts::RIM;
  int index = 0;  // the part index: the icon's parent object's name as a number
  Ref<Image> img;

  // Reads the player's car's ownership of the part and shows the icon when it is not owned.
  void Init();
  // A purchase of (part, car, i): hides the icon when it is this icon's part.
  void Unlock(CarParts part, int carIndex, int i);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Image* Icon();
  int token_ = 0;
};

class WaitRewarded : public Component {
 public:
  Ref<Image> img;
  float time = 4.f;

 protected:
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
};
