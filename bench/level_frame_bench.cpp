// A drawn level frame at 1280 x 720 offscreen, with and without the minimap and the car lamps,
// so their share of the frame shows: Arg 0 everything, 1 no minimap, 2 no lamps, 3 neither.
// The player's car stands braking in reverse gear, so all four street-lighting lamps are on. CPU
// time counts every thread of the process (the software renderer's too), which a busy machine
// disturbs far less than the wall time.
//   level_frame_bench [--benchmark_repetitions=5 --benchmark_report_aggregates_only=true]
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "controls/control_ui.h"
#include "level/game_manager.h"
#include "level/level_minimap.h"
#include "lights/car_light.h"
#include "platform/core/core.h"
#include "platform/localization/localization.h"
#include "platform/minimap/minimap.h"
#include "platform/render/render.h"
#include "platform/vehicle/vehicle.h"
#include "profile/catalogue.h"
#include "profile/save_manager.h"
#include "scenes/level_scene.h"

namespace {

void Frame(Engine& engine) {
  engine.Step(1.f / 60.f);
  Texture2D pixel(1, 1);  // waits for the GPU
  pixel.ReadPixels({0, 0, 1, 1}, 0, 0);
}

void Hold(Engine& engine) {
  if (CarInput* input = Object::FindObjectOfType<CarInput>()) input->brake = 1.f;
  if (ControlUI* panel = ControlUI::instance) panel->gear = true;
  for (int i = 0; i < 5; ++i) Frame(engine);
}

void BM_LevelFrame(benchmark::State& state) {
  const bool minimap = state.range(0) == 0 || state.range(0) == 2;
  const bool lamps = state.range(0) == 0 || state.range(0) == 1;
  Log::SetEcho(false);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string pattern = (std::filesystem::temp_directory_path() / "citytaxi-bench-XXXXXX").string();
  const std::string dir = mkdtemp(pattern.data());
  Paths::SetPersistentDataPath(dir);
  {
    Engine engine;
    if (!Display::Open(1280, 720, true)) {
      state.SkipWithError("no OpenGL context");
      return;
    }
    const Catalogue& catalogue = Catalogue::Shipped();
    engine.RegisterScene(0, "profile", [&] {
      GameObject::Create("SaveManager")->AddComponent<SaveManager>()->carDatas = catalogue.carDatas;
    });
    engine.RegisterScene(1, "level", [&] { LevelScene::Build(catalogue); });
    engine.LoadScene(0);
    SaveManager::instance->selectedLevel = 1;
    LocalizationManager::Instance()->SetLanguage("English");
    engine.LoadScene(1);
    Hold(engine);
    if (!minimap) {
      for (MinimapCamera* c : Object::FindObjectsOfType<MinimapCamera>()) c->SetEnabled(false);
      if (auto* route = Object::FindObjectOfType<Tarvello::LevelMinimap>()) route->SetEnabled(false);
      if (GameObject* small = GameObject::Find("MiniMap")) small->SetActive(false);
    }
    if (!lamps)
      for (CarLight* l : Object::FindObjectsOfType<CarLight>()) {
        l->SetEnabled(false);
        if (l->_light) l->_light->SetEnabled(false);
        if (l->lensFlare) l->lensFlare->brightness = 0.f;
        if (l->glowRenderer) l->glowRenderer->material()->SetFloat("_Emission", 0.f);
      }
    for (int i = 0; i < 60; ++i) Frame(engine);  // llvmpipe compiles shaders on first use
    for (auto _ : state) Frame(engine);
    state.counters["drawCalls"] = Graphics::drawCalls();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LevelFrame)->ArgName("without")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime();

// The one-off work: painting the city's map picture when the level loads.
void BM_PaintCityMap(benchmark::State& state) {
  const auto city = ShippedCityData();
  if (!city) {
    state.SkipWithError("no city");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(Tarvello::PaintCityMap(*city).texture.get());
}
BENCHMARK(BM_PaintCityMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
