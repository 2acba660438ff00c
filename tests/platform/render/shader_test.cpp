// Every built-in shader must build for desktop GL and for phones (GLSL ES 3.0).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <limits>

#include "platform/render/gpu.h"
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

gpu::FrameUniforms Lighting(float sunX) {
  gpu::FrameUniforms u{};
  u.lightDir[0] = sunX, u.lightDir[1] = 0.8f, u.lightDir[3] = 1;
  u.ambientSky[0] = 0.6f, u.shadowDepth[2] = -0.01f, u.bakedShadowST[0] = 1e-3f;
  return u;
}

// Each shader with none and with all of its variant keywords, so every #ifdef branch is built,
// and the fragment shaders with the frame's constants compiled in too.
TEST(ShaderTest, EveryShaderCompilesForDesktopAndPhones) {
  const std::string validator = Validator();
  if (validator.empty()) GTEST_SKIP() << "glslangValidator is not installed (Debian: glslang-tools)";
  const auto dir = std::filesystem::temp_directory_path() / ("shaders-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string command = validator;
  gpu::FrameConstants constants;
  constants.Update(Lighting(-0.3f));
  ASSERT_NE(constants.key(), 0u);
  for (const auto& def : BuiltinShaders())
    for (unsigned variant : {0u, def.keywords})
      for (bool es : {false, true})
        for (int stage : {0, 1, 2}) {  // vertex, fragment, fragment with constants
          std::string name = def.name + (es ? "-es-" : "-gl-") + std::to_string(variant) + (stage == 2 ? "-c" : "");
          std::replace_if(name.begin(), name.end(), [](char c) { return c == '/' || c == ' '; }, '_');
          const auto file = dir / (name + (stage ? ".frag" : ".vert"));
          std::ofstream(file) << ShaderSource(def, stage > 0, es, variant, stage == 2 ? constants.text() : std::string());
          command += " '" + file.string() + "'";
        }
  const auto log = dir / "log.txt";
  const int status = std::system((command + " > '" + log.string() + "' 2>&1").c_str());
  std::ifstream in(log);
  const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  std::filesystem::remove_all(dir);
}

// Lighting that holds is compiled in at once, and a change after it holds too; one that changes
// again soon is read from the block until it holds for kSettle frames.
TEST(ShaderTest, FrameConstantsAreCompiledInOnceTheyHold) {
  gpu::FrameConstants c;
  c.Update(Lighting(-0.3f));
  const std::size_t first = c.key();
  EXPECT_NE(first, 0u);
  EXPECT_NE(c.text().find("#define _LightDir vec4(-0.3, 0.8, 0, 1)"), std::string::npos) << c.text();
  for (int i = 0; i < gpu::FrameConstants::kSettle; ++i) c.Update(Lighting(-0.3f));
  EXPECT_EQ(c.key(), first);
  c.Update(Lighting(0.5f));  // the next scene's sun
  const std::size_t second = c.key();
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, first);
  for (int i = 1; i < gpu::FrameConstants::kSettle; ++i) {
    c.Update(Lighting(0.5f + i * 1e-3f));  // a sun that moves every frame
    ASSERT_EQ(c.key(), 0u) << "frame " << i;
  }
  for (int i = 0; i < gpu::FrameConstants::kSettle - 1; ++i) c.Update(Lighting(0.7f));
  EXPECT_EQ(c.key(), 0u);
  c.Update(Lighting(0.7f));
  EXPECT_NE(c.key(), 0u) << "held still long enough";
  gpu::FrameUniforms broken = Lighting(0.7f);
  broken.fog[0] = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i < 2 * gpu::FrameConstants::kSettle; ++i) c.Update(broken);
  EXPECT_EQ(c.key(), 0u) << "not a number is never compiled in";
}

}  // namespace
