#include "platform/core/files.h"
#include "platform/storage/storage.h"

namespace Json::detail {

std::optional<std::string> ReadText(const std::string& path, std::string* error) {
  std::optional<std::string> text = Files::ReadAll(path);
  if (!text && error) *error = path + ": missing or unreadable";
  return text;
}

}  // namespace Json::detail
