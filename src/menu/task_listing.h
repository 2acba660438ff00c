#pragma once
// One row of the task pop-up: description, reward, done mark and the button that points the
// player at the task.
#include <string>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

class TaskListing : public Component {
 public:
  Ref<Text> desc;
  Ref<Text> rewardText;
  Ref<Image> backgroundImg;
  Ref<Button> button;
  Ref<GameObject> tick;
  std::string languageId;  // the task id: its text key and what the button passes on

  // Fills the row; a done row shows its tick instead of the reward and no longer reacts.
  void Init(bool isDone, const std::string& langId, int reward);
  // Re-reads the description in the current language.
  void SetForChangedLanguage();

 protected:
  void Awake() override;
};
