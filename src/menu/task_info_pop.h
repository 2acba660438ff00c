#pragma once
// Marks the pop-up that announces a completed task; the task manager moves it.
#include "platform/core/core.h"

class TaskInfoPop : public Component {};
