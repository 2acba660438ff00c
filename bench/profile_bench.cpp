// Profile save and load as the game does them: SaveManager writing and reading both files with
// the shipped nine-car catalogue.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/core/core.h"
#include "profile/catalogue.h"
#include "profile/save_manager.h"

namespace {

// Each benchmark gets its own temporary folder and engine through Fixture, which sets the data
// path before SaveManager exists and then fills in a profile. The load benchmark saves once before
// timing, so there are files to read.
struct Fixture {
  Fixture() {
    Log::SetEcho(false);
    std::string pattern = (std::filesystem::temp_directory_path() / "citytaxi-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    Paths::SetPersistentDataPath(dir);
    engine = std::make_unique<Engine>();
    engine->BeginConstruction();
    sm = GameObject::Create("SaveManager")->AddComponent<SaveManager>();
    sm->carDatas = Catalogue::Shipped().carDatas;
    engine->EndConstruction();
    sm->playerMoney = 123456;
    sm->unlockedLevels = 42;
  }
  ~Fixture() {
    // The engine goes down first, while its data folder still exists.
    engine.reset();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  std::unique_ptr<Engine> engine;
  SaveManager* sm = nullptr;
};

void BM_SaveBothFiles(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.sm->SaveGameData();
    f.sm->SaveCars();
  }
}
BENCHMARK(BM_SaveBothFiles)->Unit(benchmark::kMicrosecond);

void BM_LoadBothFiles(benchmark::State& state) {
  Fixture f;
  f.sm->SaveGameData();
  f.sm->SaveCars();
  for (auto _ : state) {
    // Puts back the shipped cars and a zero count, so no load starts from the last one's result;
    // this reset is timed too.
    f.sm->carDatas = Catalogue::Shipped().carDatas;
    f.sm->totalOwnedCars = 0;
    f.sm->Load();
    benchmark::DoNotOptimize(f.sm->playerMoney);
  }
}
BENCHMARK(BM_LoadBothFiles)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
