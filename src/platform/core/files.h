#pragma once
// Whole-file reads and crash-safe writes for the player's files; failures come back as values.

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
// Whether a file or folder exists at `path`.
bool Exists(const std::string& path);
// Creates `dir` and its missing parents; true when the folder exists afterwards.
bool MakeDirs(const std::string& dir);
// Renames `from` to `to`, replacing a file at `to`.
bool Move(const std::string& from, const std::string& to);
// Full paths of the sub-folders of `dir`, sorted; empty when `dir` is missing.
std::vector<std::string> ListDirs(const std::string& dir);

}  // namespace Files
