/*
 * Copies the manager's text for a key into the Text beside it, on enabling, on a new key and
 * whenever the manager notifies its listeners.
 */
#include "platform/ui/localized_text.h"

#include "platform/localization/localization.h"
#include "platform/ui/text.h"

void LocalizedText::SetKey(std::string k) {
  key = std::move(k);
  Refresh();
}

void LocalizedText::Refresh() {
  auto* text = GetComponent<Text>();
  LocalizationManager* manager = LocalizationManager::Instance();
  // With anything missing, the Text keeps its present words.
  if (!text || !manager || key.empty()) return;
  text->text = manager->GetText(key);
}

void LocalizedText::OnEnable() {
  if (LocalizationManager* manager = LocalizationManager::Instance())
    listener_ = manager->AddListener([this] { Refresh(); });
  Refresh();
}

void LocalizedText::OnDisable() {
  // The manager may already be gone at shutdown; then there is nothing to unhook.
  if (listener_ && LocalizationManager::IsLive())
    if (LocalizationManager* manager = LocalizationManager::Instance()) manager->RemoveListener(listener_);
  // Zero means not registered, so a repeated disable removes nothing.
  listener_ = 0;
}
