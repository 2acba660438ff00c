/*
 * Builds the banner hidden, then shows, words and hides it from the profile store's current
 * problem. The component sits on the canvas root, not on the banner, so hiding the banner does not
 * deactivate the object that has to show it again.
 */
#include "menu/save_warning.h"

#include "menu/widgets.h"
#include "profile/save_manager.h"

using namespace widgets;

SaveWarning* SaveWarning::Build(RectTransform* canvasRoot, float y) {
  RectTransform* bar = Pinned(canvasRoot, "SaveWarning", {0.5f, 1}, 0, y, 760, 56);
  Paint(bar, kBad, PanelSprite());
  // Over the other widgets of its canvas, and not in the way of a touch.
  bar->GetComponent<Image>()->raycastTarget = false;
  RectTransform* label = Node(bar, "Text");
  label->Stretch(16, 4, 16, 4);
  Text* t = WriteKey(label, "savefailed", 22, kText, TextAnchor::MiddleCenter, true);
  t->resizeTextForBestFit = true;
  t->resizeTextMinSize = 12;
  t->resizeTextMaxSize = 22;
  auto* warning = canvasRoot->gameObject()->AddComponent<SaveWarning>();
  warning->banner = bar->gameObject();
  warning->text = label->gameObject()->GetComponent<LocalizedText>();
  bar->gameObject()->SetActive(false);
  return warning;
}

void SaveWarning::Update() {
  const SaveManager* sm = SaveManager::instance;
  const auto problem = sm ? sm->problem() : SaveManager::Problem::None;
  // Set before the early return, so the banner also hides once the problem is gone.
  if (banner) banner->SetActive(problem != SaveManager::Problem::None);
  if (problem == SaveManager::Problem::None || !text) return;
  const char* key = problem == SaveManager::Problem::Unreadable ? "saveunreadable" : "savefailed";
  // The key is set only when it differs, not again on each frame.
  if (text->key != key) text->SetKey(key);
}
