// The garage in the menu scene without drawing: the time from pressing the next-car arrow onto a
// car that was not preloaded to the car on show (load, build, dress), and the heap taken by the
// nine showroom cars once all are loaded.
//   garage_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "garage/garage.h"
#include "platform/assets/assets.h"
#include "platform/core/core.h"
#include "profile/catalogue.h"
#include "profile/save_manager.h"
#include "scenes/menu_scene.h"

namespace {

struct MenuFixture {
  MenuFixture() {
    Log::SetEcho(false);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string pattern = (std::filesystem::temp_directory_path() / "citytaxi-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    Paths::SetPersistentDataPath(dir);
    engine = std::make_unique<Engine>();
    engine->RegisterScene(0, "menu", [] { MenuScene::Build(Catalogue::Shipped()); });
    engine->LoadScene(0);
    engine->StepFrames(1, 1.f / 60.f);
    Assets::WaitAll();
    engine->StepFrames(1, 1.f / 60.f);
  }
  ~MenuFixture() {
    engine.reset();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  std::unique_ptr<Engine> engine;
};

// Two presses from the starter car reach car 2, which start-up did not preload (it preloads 1
// and 8). Each iteration builds a fresh menu, so car 2 is never loaded before the press; only the
// press and the frames until the car shows are timed. The first iteration also reads the body file.
void BM_ShowNextCarNotPreloaded(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    MenuFixture menu;
    Garage* garage = Garage::instance;
    garage->NextCar();  // car 1, preloaded
    Assets::WaitAll();
    menu.engine->StepFrames(1, 1.f / 60.f);
    state.ResumeTiming();
    garage->NextCar();  // car 2: not loaded yet
    while (!garage->cars[2]) {
      Assets::WaitAll();
      menu.engine->StepFrames(1, 1.f / 60.f);
    }
    state.PauseTiming();
    benchmark::DoNotOptimize(garage->currentCar.get());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShowNextCarNotPreloaded)->Unit(benchmark::kMillisecond)->Iterations(10);

// Heap in use by the menu scene with all nine cars loaded (from before the menu was built; run
// alone, nothing of the cars is cached before), and what browsing to the six cars start-up did not
// load adds. Meshes are shared between models; GPU copies are not counted (no context).
void BM_NineShowroomCarsMemory(benchmark::State& state) {
  for (auto _ : state) {
    const std::size_t start = mallinfo2().uordblks;
    MenuFixture menu;
    const std::size_t before = mallinfo2().uordblks;
    Garage* garage = Garage::instance;
    for (int i = 0; i < Garage::kCars; ++i) {
      garage->NextCar();
      Assets::WaitAll();
      menu.engine->StepFrames(1, 1.f / 60.f);
    }
    const std::size_t after = mallinfo2().uordblks;
    int loaded = 0;
    for (int i = 0; i < Garage::kCars; ++i) loaded += garage->cars[i] ? 1 : 0;
    state.counters["cars"] = loaded;
    state.counters["heap_MB_menu_with_nine_cars"] = (static_cast<double>(after) - static_cast<double>(start)) / (1 << 20);
    state.counters["heap_MB_six_more_cars"] = (static_cast<double>(after) - static_cast<double>(before)) / (1 << 20);
  }
}
BENCHMARK(BM_NineShowroomCarsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
