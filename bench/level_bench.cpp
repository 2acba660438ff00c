// The level scene without drawing: the time to build it (city, course, passenger, car, panels)
// and simulated frames per second of the busiest course (the most traffic cars).
//   level_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>

#include "level/courses.h"
#include "level/game_manager.h"
#include "platform/core/core.h"
#include "platform/localization/localization.h"
#include "platform/render/render.h"
#include "profile/catalogue.h"
#include "profile/save_manager.h"
#include "scenes/level_scene.h"

namespace {

struct LevelFixture {
  explicit LevelFixture(int level) {
    Log::SetEcho(false);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string pattern = (std::filesystem::temp_directory_path() / "citytaxi-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    Paths::SetPersistentDataPath(dir);
    engine = std::make_unique<Engine>();
    const Catalogue& catalogue = Catalogue::Shipped();
    engine->RegisterScene(0, "profile", [&] {
      GameObject::Create("SaveManager")->AddComponent<SaveManager>()->carDatas = catalogue.carDatas;
    });
    engine->RegisterScene(1, "level", [&] { LevelScene::Build(catalogue); });
    engine->LoadScene(0);
    SaveManager::instance->selectedLevel = level;
    LocalizationManager::Instance()->SetLanguage("English");
  }
  ~LevelFixture() {
    engine.reset();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  std::unique_ptr<Engine> engine;
};

double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The course with the most traffic.
int BusiestLevel() {
  const Catalogue& c = Catalogue::Shipped();
  auto courses = Tarvello::ShippedCourses();
  int best = 1, most = -1;
  for (size_t i = 0; courses && i < c.levelData.levels.size(); ++i)
    for (const Tarvello::Course& course : courses->courses)
      if (course.name == c.levelData.levels[i].levelPrefab && course.traffic > most) {
        most = course.traffic;
        best = static_cast<int>(i) + 1;
      }
  return best;
}

void BM_BuildLevelScene(benchmark::State& state) {
  LevelFixture f(BusiestLevel());
  for (auto _ : state) {
    f.engine->LoadScene(1);
    benchmark::DoNotOptimize(Tarvello::GameManager::instance.get());
  }
}
BENCHMARK(BM_BuildLevelScene)->Unit(benchmark::kMillisecond);

void BM_SimulateBusiestLevel(benchmark::State& state) {
  const int level = BusiestLevel();
  LevelFixture f(level);
  f.engine->LoadScene(1);
  f.engine->StepFrames(60);
  for (auto _ : state) f.engine->Step(1.f / 60.f);
  state.counters["level"] = level;
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulateBusiestLevel)->Unit(benchmark::kMicrosecond);

// A drawn frame of the first level offscreen, per pass: each pass ends with a finish, so the
// figures are what the GPU (here llvmpipe; LP_NUM_THREADS sets its threads) spends on it.
//   level_bench --benchmark_filter=LevelFrame      (and again with LP_NUM_THREADS=2)
void BM_LevelFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  Graphics::SetRenderScale(static_cast<float>(state.range(2)) / 100.f);
  LevelFixture f(1);
  if (!Display::Open(width, height, true)) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  f.engine->LoadScene(1);
  f.engine->StepFrames(90);  // llvmpipe compiles shaders on first use
  Graphics::SetPassTiming(true);
  double ms[static_cast<int>(Graphics::Pass::Count)] = {};
  double triangles = 0, shadowTriangles = 0;
  const double cpuStart = ProcessCpuMs();
  for (auto _ : state) {
    f.engine->Step(1.f / 60.f);
    for (int p = 0; p < static_cast<int>(Graphics::Pass::Count); ++p)
      ms[p] += Graphics::passMilliseconds(static_cast<Graphics::Pass>(p));
    triangles += static_cast<double>(Graphics::triangles(Graphics::Pass::Opaque) + Graphics::triangles(Graphics::Pass::Transparent));
    shadowTriangles += static_cast<double>(Graphics::triangles(Graphics::Pass::Shadow));
  }
  Graphics::SetPassTiming(false);
  const double n = static_cast<double>(state.iterations());
  const char* names[] = {"shadow_ms", "opaque_ms", "transparent_ms", "ui_ms"};
  for (int p = 0; p < static_cast<int>(Graphics::Pass::Count); ++p) state.counters[names[p]] = ms[p] / n;
  state.counters["drawCalls"] = Graphics::drawCalls();
  state.counters["triangles"] = triangles / n;
  state.counters["shadowTriangles"] = shadowTriangles / n;
  state.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
  // Every thread's CPU time (the renderer's included) per frame: steadier than wall time when
  // other work shares the machine.
  state.counters["process_cpu_ms"] = (ProcessCpuMs() - cpuStart) / n;
  Display::Close();
  Graphics::SetRenderScale(1.f);
}
// Width, height, render scale in percent.
BENCHMARK(BM_LevelFrame)
    ->Args({1280, 720, 100})
    ->Args({2400, 1080, 100})
    ->Args({1280, 720, 50})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->UseRealTime();

// The city's shadows, drawn once into the baked map when the level's first frame is drawn: the
// time of one bake (a sun turned by a hair bakes again).
void BM_BakeCityShadows(benchmark::State& state) {
  LevelFixture f(1);
  if (!Display::Open(1280, 720, true)) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  f.engine->LoadScene(1);
  f.engine->StepFrames(2);
  Light* sun = nullptr;
  for (Light* l : Light::All())
    if (l->type == LightType::Directional) sun = l;
  if (!sun) {
    state.SkipWithError("no sun");
    return;
  }
  const Quaternion rotation = sun->transform()->rotation();
  int bakes = 0;
  for (auto _ : state) {
    sun->transform()->SetRotation(bakes++ % 2 ? rotation : rotation * Quaternion::Euler(1e-3f, 0, 0));
    f.engine->Step(1.f / 60.f);
    state.SetIterationTime(Graphics::lastBakeMilliseconds() / 1000.0);
  }
  Display::Close();
}
BENCHMARK(BM_BakeCityShadows)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
