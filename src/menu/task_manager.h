#pragma once
// One-shot tasks with money rewards: their stored state, the level rules checked when the menu
// opens, the rows of the task pop-up and what choosing a row points at.
#include <string>
#include <string_view>

#include "platform/core/core.h"
#include "profile/catalogue.h"

class TaskManager : public Component {
 public:
  static inline Ref<TaskManager> instance;

  TaskData taskData;
  std::string taskListing = "TaskListing";  // template of one row
  int populatedLang = 0;  // the language the rows were last filled in
  bool isPopulated = false;
  bool isDirty = false;   // a task changed since the rows were filled

  // The height of the rows' container for this many tasks: four rows fit in 280, each more adds 68.
  static float ContentHeight(int taskCount) { return static_cast<float>(taskCount - 4) * 68.f + 280.f; }

  // Whether the task is done (and paid).
  static bool GetTaskState(std::string_view id);
  // Marks the task done, pays its reward and saves the game data.
  void SetTaskState(std::string_view id);
  // Drops the announcement pop-up in and out again, a second later when initialDelay is set.
  void ShowInfoPop(bool initialDelay);
  // Creates the rows the first time, refreshes them after a task changed.
  void PopulateTasks();
  // Re-reads the row texts after a language change.
  void CheckLang();
  // What choosing the row of task `id` does: close the list and point at the button for it.
  void DoTask(std::string_view id);

 protected:
  void Awake() override;
  void Start() override;

 private:
  // Completes a level task once more than `levels` levels are unlocked.
  void LevelRule(const char* id, int levels);
};
