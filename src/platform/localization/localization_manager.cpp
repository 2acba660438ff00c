/*
 * Swaps whole text tables in and out as the language changes and answers lookups from the one in
 * memory. The first lookup or SetLanguage reads a table through Load, which replaces the current
 * texts only once the new file has parsed. Lookups fall back to the key itself.
 */
#include "platform/localization/localization.h"

#include <algorithm>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/storage/storage.h"

const std::vector<std::string>& LocalizationManager::Languages() {
  static const std::vector<std::string> names{"English", "Turkish", "Spanish", "Portuguese", "German", "French"};
  return names;
}

bool LocalizationManager::ReadTable(const std::string& path, Table& texts, std::string* error) {
  // Parsed into a local first, so a failed read leaves the caller's texts untouched.
  Table read;
  if (!Json::ReadFile(path, read, error)) return false;
  texts = std::move(read);
  return true;
}

bool LocalizationManager::Load(const std::string& name) {
  const std::string path = Paths::ContentPath("localization/" + name + ".json");
  Table texts;
  std::string error;
  if (!ReadTable(path, texts, &error)) {
    Log::Error("Localization table " + error);
    return false;
  }
  texts_ = std::move(texts);
  reported_.clear();
  loaded_ = true;
  return true;
}

bool LocalizationManager::SetLanguage(std::string_view name) {
  const auto& names = Languages();
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    Log::Error("Unknown language \"" + std::string(name) + "\"");
    return false;
  }
  // "English" is current before its table is read, so loaded_ lets a first SetLanguage("English")
  // still load it, without notifying listeners.
  if (loaded_ && name == language_) return true;
  const std::string chosen(name);
  if (!Load(chosen)) return false;
  const bool changed = chosen != language_;
  language_ = chosen;
  if (!changed) return true;
  ++version_;
  // A listener may remove itself (or others) while being told.
  auto listeners = listeners_;
  // Runs after table, language and version are updated, so listeners read the new texts. One
  // removed during this round is still called; one added waits for the next change.
  for (const auto& [id, fn] : listeners)
    if (fn) fn();
  return true;
}

std::string LocalizationManager::GetText(std::string_view key) {
  if (!loaded_ && !Load(language_)) loaded_ = true;  // a broken table is reported once, not per lookup
  if (auto it = texts_.find(key); it != texts_.end()) return it->second;
  if (reported_.emplace(key).second)
    Log::Error("No " + language_ + " text for the key \"" + std::string(key) + "\"");
  return std::string(key);
}

int LocalizationManager::AddListener(std::function<void()> onChanged) {
  listeners_.emplace_back(nextListener_, std::move(onChanged));
  // Ids count up from 1 and are not reused after removal.
  return nextListener_++;
}

void LocalizationManager::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}
