#pragma once
// Texts by key in the player's language. One table per language in
// content/localization/<Language>.json, a flat object of key -> UTF-8 text.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/singleton.h"

class LocalizationManager : public MonoSingleton<LocalizationManager> {
 public:
  // The languages there are tables for, in the settings' cycle order.
  static const std::vector<std::string>& Languages();

  // Loads the table of `name` and tells the listeners when the language changed. An unknown name
  // or an unreadable table logs an error, returns false and keeps the current language.
  bool SetLanguage(std::string_view name);
  // "English" until a language is set.
  const std::string& CurrentLanguage() const { return language_; }
  // The text of `key` in the current language; a missing key gives the key itself and is logged
  // once per key and language.
  std::string GetText(std::string_view key);
  // Grows by one at every language change; localized widgets compare it to know when to refresh.
  int version() const { return version_; }

  // Reads a table file (a flat object of key -> text); false, with the file and key in *error,
  // when it is missing, too large or holds anything but texts.
  using Table = std::map<std::string, std::string, std::less<>>;
  static bool ReadTable(const std::string& path, Table& texts, std::string* error);

  // Called after every language change; returns an id for RemoveListener.
  int AddListener(std::function<void()> onChanged);
  void RemoveListener(int id);

 private:
  bool Load(const std::string& name);

  std::string language_ = "English";
  bool loaded_ = false;
  int version_ = 0;
  int nextListener_ = 1;
  Table texts_;
  std::set<std::string, std::less<>> reported_;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
};
