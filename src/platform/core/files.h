#pragma once
// Whole-file reads and crash-safe writes for the player's files; failures come back as values.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Files {

// The whole file as bytes; nullopt when it is missing, a folder, or unreadable.
std::optional<std::string> ReadAll(const std::string& path);
// Replaces `path` with `bytes` through a synced temporary file in the same folder, creating missing
// parent folders; on failure nothing is left behind, an error naming the path and reason is logged,
// and false is returned.
bool WriteAtomic(const std::string& path, std::string_view bytes);
// A file written and synced beside its destination, not yet in place: Commit puts it there. One
// that goes uncommitted takes its temporary file with it.
class Staged {
 public:
  Staged() = default;
  Staged(Staged&& other) noexcept;
  Staged& operator=(Staged&& other) noexcept;
  ~Staged();
  // Written and synced, waiting for Commit.
  bool ok() const { return !temp_.empty(); }
  const std::string& path() const { return path_; }

 private:
  friend Staged Stage(const std::string& path, std::string_view bytes);
  friend bool Commit(std::initializer_list<Staged*> files);
  std::string path_, temp_;
};
// Writes `bytes` to a synced temporary file beside `path`, creating missing parent folders; safe
// on any thread. On failure nothing is left behind, an error naming the path and reason is logged
// and the result is not ok.
Staged Stage(const std::string& path, std::string_view bytes);
// Renames the staged files over their destinations in the given order, then syncs each of their
// folders once (the folders at the same time), so all of them are durable when it returns. Files
// that failed to stage are passed over; false when any file failed to stage or to be renamed.
bool Commit(std::initializer_list<Staged*> files);

// Whether a file or folder exists at `path`.
bool Exists(const std::string& path);
// Creates `dir` and its missing parents; true when the folder exists afterwards.
bool MakeDirs(const std::string& dir);
// Renames `from` to `to`, replacing a file at `to`.
bool Move(const std::string& from, const std::string& to);
// Full paths of the sub-folders of `dir`, sorted; empty when `dir` is missing.
std::vector<std::string> ListDirs(const std::string& dir);

}  // namespace Files
