#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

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

void SaveFileStore::SetPassword(std::string_view password) {
  // An empty password is a broken install, not a key: with it every file would read as corrupt.
  if (password.empty())
    password_.reset();
  else
    password_.emplace(password);
}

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
  lastLoad_ = LoadStatus::Missing;
  if (!Exists(id)) return std::nullopt;
  const std::string path = PathOf(id);
  if (!password_) {
    lastLoad_ = LoadStatus::NoPassword;
    LogError("no password set; not loading " + path);
    return std::nullopt;
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > kMaxFileBytes) {
    SetAside(id, "larger than " + std::to_string(kMaxFileBytes) + " bytes");
    return std::nullopt;
  }
  std::optional<std::string> bytes = Files::ReadAll(path);
  if (!bytes) {
    // No permission, an I/O error, a folder in its place: what it holds is unknown, so it stays.
    lastLoad_ = LoadStatus::Unreadable;
    LogError("cannot read " + path + "; it is kept and will not be saved over");
    return std::nullopt;
  }
  ProfileCodec::Result json = ProfileCodec::Decode(*bytes, *password_);
  if (!json) {
    SetAside(id, json.error);
    return std::nullopt;
  }
  lastLoad_ = LoadStatus::Loaded;
  return std::move(json.data);
}

void SaveFileStore::SetAside(std::string_view id, std::string_view reason) {
  // Keep the bad file for inspection and let the next save start clean; every earlier copy stays.
  const std::string path = PathOf(id);
  std::string aside = path + ".corrupt";
  for (int n = 1; Files::Exists(aside) && n < 100000; ++n) aside = path + ".corrupt." + std::to_string(n);
  const bool moved = !Files::Exists(aside) && Files::Move(path, aside);
  // A file that could not be moved is still the only copy: it must not be saved over.
  lastLoad_ = moved ? LoadStatus::SetAside : LoadStatus::Unreadable;
  LogError(path + " is unreadable (" + std::string(reason) + "); " +
           (moved ? "moved to " + aside : "could not move it aside; it is kept and will not be saved over"));
}

int SaveFileStore::RemoveLeftovers(std::string_view id) const {
  if (!ValidId(id)) return 0;
  // Temporary files are named <id>.tmp-<pid>-<n> by the atomic write.
  const std::string prefix = std::string(id) + ".tmp-";
  int removed = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.empty() ? "." : folder_, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix) || !entry.is_regular_file(ec)) continue;
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    // One of a writer still at work (this game, or another copy) is not a leftover.
    if (pid == ::getpid() || (pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH))) continue;
    if (std::filesystem::remove(entry.path(), ec)) ++removed;
  }
  return removed;
}
