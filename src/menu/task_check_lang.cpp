/*
 * Fills the task rows, then retranslates them if the language changed.
 */
#include "menu/task_check_lang.h"

#include "menu/task_manager.h"

void TaskCheckLang::OnEnable() {
  TaskManager* tm = TaskManager::instance;
  if (!tm) return;
  tm->PopulateTasks();
  tm->CheckLang();
}
