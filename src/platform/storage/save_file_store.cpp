#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/storage/storage.h"

namespace {

// An identifier is a plain file name inside the folder.
bool ValidId(std::string_view id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

void LogError(std::string_view message) { Log::Error("SaveFileStore: " + std::string(message)); }

}  // namespace

SaveFileStore::SaveFileStore() : SaveFileStore(Paths::PersistentDataPath()) {}

SaveFileStore::SaveFileStore(std::string folder) : folder_(std::move(folder)) {}

void SaveFileStore::SetPassword(std::string_view password) { password_.emplace(password); }

std::string SaveFileStore::PathOf(std::string_view id) const {
  std::string path = folder_;
  if (!path.empty() && path.back() != '/') path += '/';
  path += id;
  return path;
}

bool SaveFileStore::Exists(std::string_view id) const { return ValidId(id) && Files::Exists(PathOf(id)); }

bool SaveFileStore::SaveText(std::string_view id, std::string_view json) {
  if (!ValidId(id)) {
    LogError("cannot save under the identifier \"" + std::string(id) + "\"");
    return false;
  }
  const std::string path = PathOf(id);
  if (!password_) {
    LogError("no password set; not saving " + path);
    return false;
  }
  ProfileCodec::Result file = ProfileCodec::Encode(json, *password_);
  if (!file) {
    LogError("cannot encode " + path + ": " + file.error);
    return false;
  }
  if (!Files::WriteAtomic(path, file.data)) {
    LogError("cannot write " + path);
    return false;
  }
  return true;
}

std::optional<std::string> SaveFileStore::LoadText(std::string_view id) {
  if (!Exists(id)) return std::nullopt;
  const std::string path = PathOf(id);
  if (!password_) {
    LogError("no password set; not loading " + path);
    return std::nullopt;
  }
  std::optional<std::string> bytes = Files::ReadAll(path);
  if (!bytes) {
    LogError("cannot read " + path);
    return std::nullopt;
  }
  ProfileCodec::Result json = ProfileCodec::Decode(*bytes, *password_);
  if (!json) {
    SetAside(id, json.error);
    return std::nullopt;
  }
  return std::move(json.data);
}

void SaveFileStore::SetAside(std::string_view id, std::string_view reason) {
  // Keep the bad file for inspection and let the next save start clean.
  const std::string path = PathOf(id);
  const std::string aside = path + ".corrupt";
  const bool moved = Files::Move(path, aside);
  LogError(path + " is unreadable (" + std::string(reason) + "); " +
           (moved ? "moved to " + aside : "could not move it aside"));
}
