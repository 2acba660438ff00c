#pragma once
// On the task pop-up: each time it opens, the rows are created or brought up to date.
#include "platform/core/core.h"

class TaskCheckLang : public Component {
 protected:
  void OnEnable() override;
};
