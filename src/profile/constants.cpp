/*
 * Reads the profile password from a config file, either to cache it for the run or to explain why
 * a given file is unusable. Both uses go through ReadPassword, which returns an empty string on
 * failure.
 */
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

namespace {
std::string ReadPassword(const std::string& path, std::string* error) {
  ProfileConfig config;
  if (!Json::ReadFile(path, config, error)) return {};
  // Writes through error without a test, so callers must pass a real string.
  if (config.ENCODE_PASSWORD.empty()) *error = path + ": ENCODE_PASSWORD is missing or empty";
  return config.ENCODE_PASSWORD;
}
}  // namespace

std::string Constants::PasswordProblem(const std::string& configPath) {
  std::string error;
  const std::string password = ReadPassword(configPath, &error);
  return password.empty() ? (error.empty() ? configPath + ": no password" : error) : std::string();
}

const std::string& Constants::ENCODE_PASSWORD() {
  // The first result is kept, even an empty one, so a failure is logged once and not retried.
  static const std::string password = [] {
    std::string error;
    std::string p = ReadPassword(Paths::ContentPath("config/profile.json"), &error);
    if (p.empty()) Log::Error("The profile password is not configured (" + error + "); saves cannot be read or written");
    return p;
  }();
  return password;
}
