// profile-tool: shows the JSON inside a profile file, or writes a profile file from JSON.
//   profile-tool decode [--password P] FILE
//   profile-tool encode [--password P] JSON_FILE OUT_FILE
// Without --password the configured one (content config/profile.json) is used.

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/storage/storage.h"

namespace {

struct ProfileConfig {
  std::string ENCODE_PASSWORD;
  template <class V>
  void Visit(V& v) {
    v("ENCODE_PASSWORD", ENCODE_PASSWORD);
  }
};

constexpr const char* kUsage =
    "usage: profile-tool decode [--password P] FILE | encode [--password P] JSON_FILE OUT_FILE";

int Usage() {
  std::cerr << kUsage << "\n";
  return 2;
}

int Fail(const std::string& message) {
  std::cerr << "profile-tool: " << message << "\n";
  return 1;
}

std::optional<std::string> ConfiguredPassword() {
  ProfileConfig config;
  std::string error;
  if (!Json::ReadFile(Paths::ContentPath("config/profile.json"), config, &error)) {
    Fail(error);
    return std::nullopt;
  }
  if (config.ENCODE_PASSWORD.empty()) {
    Fail("no ENCODE_PASSWORD in " + Paths::ContentPath("config/profile.json"));
    return std::nullopt;
  }
  return config.ENCODE_PASSWORD;
}

int Decode(const std::string& path, const std::string& password) {
  std::optional<std::string> bytes = Files::ReadAll(path);
  if (!bytes) return Fail(path + ": missing or unreadable");
  ProfileCodec::Result json = ProfileCodec::Decode(*bytes, password);
  if (!json) return Fail(path + ": " + json.error);
  std::cout << json.data << "\n";
  return 0;
}

int Encode(const std::string& input, const std::string& output, const std::string& password) {
  std::optional<std::string> text = Files::ReadAll(input);
  if (!text) return Fail(input + ": missing or unreadable");
  std::string error;
  std::optional<std::string> json = Json::Compact(*text, &error);  // profiles hold compact JSON
  if (!json) return Fail(input + ": not JSON: " + error);
  ProfileCodec::Result file = ProfileCodec::Encode(*json, password);
  if (!file) return Fail(file.error);
  LogCapture log;  // WriteAtomic logs the reason; show it as our one line
  if (!Files::WriteAtomic(output, file.data))
    return Fail(log.Lines().empty() ? output + ": cannot write" : log.Lines().back().text);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  // Asked for, the usage is the answer: standard output and success.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage << "\n";
    return 0;
  }
  const std::string command = args.front();
  args.erase(args.begin());
  std::optional<std::string> password;
  if (args.size() >= 2 && args[0] == "--password") {
    password = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  const std::size_t wanted = command == "decode" ? 1 : command == "encode" ? 2 : 0;
  if (wanted == 0 || args.size() != wanted) return Usage();
  for (const std::string& arg : args)
    if (arg.starts_with("--")) return Usage();
  Log::SetEcho(false);  // the tool reports its own errors, one line each
  if (!password) password = ConfiguredPassword();
  if (!password) return 1;
  return command == "decode" ? Decode(args[0], *password) : Encode(args[0], args[1], *password);
}
