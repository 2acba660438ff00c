#include "profile/constants.h"

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/storage/storage.h"

namespace {
struct ProfileConfig {
  std::string ENCODE_PASSWORD;
  template <class V> void Visit(V& v) { v("ENCODE_PASSWORD", ENCODE_PASSWORD); }
};
}  // namespace

const std::string& Constants::ENCODE_PASSWORD() {
  static const std::string password = [] {
    ProfileConfig config;
    std::string error;
    if (!Json::ReadFile(Paths::ContentPath("config/profile.json"), config, &error) || config.ENCODE_PASSWORD.empty())
      Log::Error("The profile password is not configured: " + (error.empty() ? "empty value" : error) +
                 "; saves cannot be read or written");
    return config.ENCODE_PASSWORD;
  }();
  return password;
}
