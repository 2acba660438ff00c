/*
 * Fills a row from its task and passes a tap on to the task manager by the task's id.
 */
#include "menu/task_listing.h"

#include "menu/task_manager.h"
#include "platform/localization/localization.h"

void TaskListing::Awake() {
  if (button)
    button->onClick.AddListener([this] {
      // The id is read at the tap, so Init may set it after this listener is added.
      if (TaskManager* tm = TaskManager::instance) tm->DoTask(languageId);
    });
}

void TaskListing::Init(bool isDone, const std::string& langId, int reward) {
  if (rewardText) rewardText->text = Format::N0(reward);
  languageId = langId;
  SetForChangedLanguage();
  // Only the done look is applied below; nothing here turns a done row back into an open one.
  if (!isDone) return;
  if (button) button->interactable = false;
  if (tick) tick->SetActive(true);
  if (rewardText) rewardText->gameObject()->SetActive(false);
}

void TaskListing::SetForChangedLanguage() {
  if (languageId.empty() || !desc) return;
  if (LocalizationManager* loc = LocalizationManager::Instance()) desc->text = loc->GetText(languageId);
}
