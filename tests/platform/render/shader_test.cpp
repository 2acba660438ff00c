// Every built-in shader must build for desktop GL and for phones (GLSL ES 3.0).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/render/shader_library.h"

namespace {

std::string Validator() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const auto candidate = std::filesystem::path(dirs.substr(start, end - start)) / "glslangValidator";
    if (end > start && std::filesystem::exists(candidate)) return candidate.string();
    start = end + 1;
  }
  return {};
}

// Each shader with none and with all of its variant keywords, so every #ifdef branch is built.
TEST(ShaderTest, EveryShaderCompilesForDesktopAndPhones) {
  const std::string validator = Validator();
  if (validator.empty()) GTEST_SKIP() << "glslangValidator is not installed (Debian: glslang-tools)";
  const auto dir = std::filesystem::temp_directory_path() / ("shaders-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string command = validator;
  for (const auto& def : BuiltinShaders())
    for (unsigned variant : {0u, def.keywords})
      for (bool es : {false, true})
        for (bool fragment : {false, true}) {
          std::string name = def.name + (es ? "-es-" : "-gl-") + std::to_string(variant);
          std::replace_if(name.begin(), name.end(), [](char c) { return c == '/' || c == ' '; }, '_');
          const auto file = dir / (name + (fragment ? ".frag" : ".vert"));
          std::ofstream(file) << ShaderSource(def, fragment, es, variant);
          command += " '" + file.string() + "'";
        }
  const auto log = dir / "log.txt";
  const int status = std::system((command + " > '" + log.string() + "' 2>&1").c_str());
  std::ifstream in(log);
  const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  std::filesystem::remove_all(dir);
}

}  // namespace
