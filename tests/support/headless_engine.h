#pragma once
// One engine per test, stepped with a fixed frame time, with a fresh persistent data folder of
// its own; log echo off so test output stays clean.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/core/core.h"

class TempDataDir {
 public:
  TempDataDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "citytaxi-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    Paths::SetPersistentDataPath(path_);
    Prefs::Reload();
  }
  ~TempDataDir() {
    Paths::SetPersistentDataPath("");
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() { Log::SetEcho(false); }
  ~EngineTest() override { Log::SetEcho(true); }

  void Step(int frames = 1, float dt = 1.f / 60.f) { engine.StepFrames(frames, dt); }

  TempDataDir dataDir;
  Engine engine;
};
