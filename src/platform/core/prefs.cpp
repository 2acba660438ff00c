#include "platform/core/prefs.h"

#include <climits>
#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <system_error>
#include <variant>

#include "platform/core/files.h"
#include "platform/core/json_limits.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace {

using json = nlohmann::json;
using Value = std::variant<int, float, std::string>;

struct Store {
  bool loaded = false;
  std::string folder;  // the data folder the values were read from
  std::map<std::string, Value, std::less<>> values;
  bool keepFile = false;  // the file is unreadable and could not be moved aside
};

Store& TheStore() {
  static Store store;
  return store;
}

std::string FilePath(const std::string& folder) { return folder + "/prefs.json"; }

// A file that does not decode is kept for inspection, as the profile's are: moved aside beside
// every earlier copy. One that cannot be moved is still the only copy, so the store never saves
// over it this run.
void MoveAside(Store& store, const std::string& file, const std::string& reason) {
  std::string aside = file + ".corrupt";
  for (int n = 1; Files::Exists(aside) && n < 100000; ++n) aside = file + ".corrupt." + std::to_string(n);
  if (!Files::Exists(aside) && Files::Move(file, aside)) {
    Log::Error("Preferences " + file + " " + reason + "; moved to " + aside + ", starting empty");
  } else {
    store.keepFile = true;
    Log::Error("Preferences " + file + " " + reason +
               " and could not be moved aside; starting empty, changes are not saved over it");
  }
}

// An entry of a kind the store never writes (for one, a non-finite float saved as null) is
// skipped alone so that it does not cost the player every other setting.
void LoadEntry(Store& store, const std::string& key, const json& v, const std::string& file) {
  if (v.is_number_float()) {
    store.values[key] = static_cast<float>(v.get<double>());
  } else if (v.is_number_integer() &&  // the parser keeps non-negative integers unsigned
             (v.is_number_unsigned() ? v.get<unsigned long long>() <= INT_MAX
                                     : v.get<long long>() >= INT_MIN)) {
    store.values[key] = v.get<int>();
  } else if (v.is_string()) {
    store.values[key] = v.get<std::string>();
  } else {
    Log::Error("Preferences " + file + ": ignoring \"" + key + "\", not an int, float or string");
  }
}

void Load(Store& store, const std::string& folder) {
  store.values.clear();
  store.loaded = true;
  store.keepFile = false;
  store.folder = folder;
  const std::string file = FilePath(folder);
  if (!Files::Exists(file)) return;
  // As with the profile: an oversized or malformed file is set aside, one that cannot be read at all
  // (a folder in its place, no permission) stays where it is and is never saved over.
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (!ec && size > JsonLimits::kMaxBytes) {
    MoveAside(store, file, "is refused (" + std::to_string(size) + " bytes, more than the " +
                               std::to_string(JsonLimits::kMaxBytes) + " allowed)");
    return;
  }
  std::optional<std::string> bytes = Files::ReadAll(file);
  if (!bytes) {
    store.keepFile = true;
    Log::Error("Preferences " + file + " cannot be read; it is kept and will not be saved over, starting empty");
    return;
  }
  if (std::string why; !JsonLimits::WithinLimits(*bytes, &why)) {
    MoveAside(store, file, "is refused (" + why + ")");
    return;
  }
  json doc = json::parse(*bytes, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) {
    MoveAside(store, file, "is corrupt");
    return;
  }
  for (const auto& [key, v] : doc.items()) LoadEntry(store, key, v, file);
}

Store& Loaded() {
  Store& store = TheStore();
  std::string folder = Paths::PersistentDataPath();
  if (!store.loaded || store.folder != folder) Load(store, folder);
  return store;
}

void Save(const Store& store) {
  if (store.keepFile) return;  // logged when it was read
  json doc = json::object();
  for (const auto& entry : store.values) {
    const std::string& key = entry.first;  // clang before 16 cannot capture a structured binding
    std::visit([&](const auto& v) { doc[key] = v; }, entry.second);
  }
  // Replacing bad UTF-8 rather than throwing: a setting is never worth an exception.
  Files::WriteAtomic(FilePath(store.folder), doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n");
}

void Set(std::string_view key, Value value) {
  Store& store = Loaded();
  auto it = store.values.find(key);
  if (it != store.values.end()) {
    if (it->second == value) return;
    it->second = std::move(value);
  } else {
    store.values.emplace(std::string(key), std::move(value));
  }
  Save(store);
}

template <typename T>
const T* Find(std::string_view key) {
  Store& store = Loaded();
  auto it = store.values.find(key);
  return it == store.values.end() ? nullptr : std::get_if<T>(&it->second);
}

}  // namespace

int Prefs::GetInt(std::string_view key, int def) {
  const int* v = Find<int>(key);
  return v ? *v : def;
}

void Prefs::SetInt(std::string_view key, int value) { Set(key, value); }

float Prefs::GetFloat(std::string_view key, float def) {
  const float* v = Find<float>(key);
  return v ? *v : def;
}

void Prefs::SetFloat(std::string_view key, float value) { Set(key, value); }

std::string Prefs::GetString(std::string_view key, std::string_view def) {
  const std::string* v = Find<std::string>(key);
  return v ? *v : std::string(def);
}

void Prefs::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

bool Prefs::HasKey(std::string_view key) {
  Store& store = Loaded();
  return store.values.find(key) != store.values.end();
}

void Prefs::DeleteKey(std::string_view key) {
  Store& store = Loaded();
  auto it = store.values.find(key);
  if (it == store.values.end()) return;
  store.values.erase(it);
  Save(store);
}

void Prefs::DeleteAll() {
  Store& store = Loaded();
  store.values.clear();
  Save(store);
}

void Prefs::Reload() { Load(TheStore(), Paths::PersistentDataPath()); }
