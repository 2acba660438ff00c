#include <filesystem>
#include <system_error>

#include "platform/core/files.h"
#include "platform/storage/storage.h"

namespace Json::detail {

std::optional<std::string> ReadText(const std::string& path, std::string* error) {
  // An oversized file is refused before it is read into memory.
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > kMaxBytes) {
    if (error) *error = path + ": " + std::to_string(size) + " bytes, more than the " + std::to_string(kMaxBytes) + " allowed";
    return std::nullopt;
  }
  std::optional<std::string> text = Files::ReadAll(path);
  if (!text && error) *error = path + ": missing or unreadable";
  return text;
}

}  // namespace Json::detail
