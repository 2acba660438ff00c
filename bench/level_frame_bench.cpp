// A drawn level frame at 1280 x 720 offscreen, with and without the minimap and the car lamps,
// so their share of the frame shows. The player's car stands braking in reverse gear, so every
// lamp that lights the street is on. CPU time counts every thread of the process (the software
// renderer's too), which a busy machine disturbs far less than the wall time.
// - LampsAndMinimap: the four cases in turn, frame by frame, on one loaded level, so they share the
//   machine's load: each counter is the median frame (ms of CPU) of its case, share_pct what the
//   lamps and the minimap together add to the frame without them; the wall_ counters the same in
//   wall time (the frame waited for on the GPU).
// - LitQuality: the same way, the frame with each lit-quality setting off on its own and all off.
// - LevelFrame/without:N: the same cases as rows (0 everything, 1 no minimap, 2 no lamps, 3
//   neither); with repetitions and random interleaving they alternate run by run.
// The level draws with the shipped quality (content/config/render.json). All of it in one go:
//   level_frame_bench --benchmark_filter='LampsAndMinimap|LitQuality|LevelFrame' --benchmark_repetitions=3
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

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
#include "scenes/render_quality.h"

namespace {

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

// Level 1 loaded once, its car held braking in reverse; the lamps and the minimap switch on and
// off at once, from one frame to the next.
class Level {
 public:
  bool Open() {
    Log::SetEcho(false);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string pattern = (std::filesystem::temp_directory_path() / "citytaxi-bench-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    Paths::SetPersistentDataPath(dir_);
    engine_ = std::make_unique<Engine>();
    RenderQuality::Shipped().Apply();  // as the game draws
    if (!Display::Open(1280, 720, true)) return false;
    const Catalogue& catalogue = Catalogue::Shipped();
    engine_->RegisterScene(0, "profile", [&] {
      GameObject::Create("SaveManager")->AddComponent<SaveManager>()->carDatas = catalogue.carDatas;
    });
    engine_->RegisterScene(1, "level", [&] { LevelScene::Build(catalogue); });
    engine_->LoadScene(0);
    SaveManager::instance->selectedLevel = 1;
    LocalizationManager::Instance()->SetLanguage("English");
    engine_->LoadScene(1);
    smallMap_ = GameObject::Find("MiniMap");
    for (MinimapCamera* c : Object::FindObjectsOfType<MinimapCamera>())
      if (c->enabled()) mapCameras_.emplace_back(c);
    route_ = Object::FindObjectOfType<Tarvello::LevelMinimap>();
    // Lit, faded in and compiled by llvmpipe (it compiles shaders on first use) in every case.
    for (int i = 0; i < 90; ++i) Frame();
    for (int c = 3; c >= 0; --c) {
      Show(c);
      for (int i = 0; i < 10; ++i) Frame();
    }
    return true;
  }

  ~Level() {
    engine_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // One frame held braking in reverse, waited for on the GPU; its CPU time in ms (its wall time
  // in lastWallMs).
  double Frame() {
    if (CarInput* input = Object::FindObjectOfType<CarInput>()) input->brake = 1.f;
    if (ControlUI* panel = ControlUI::instance) panel->gear = true;
    const double start = ProcessCpuMs();
    const auto wallStart = std::chrono::steady_clock::now();
    engine_->Step(1.f / 60.f);
    Texture2D pixel(1, 1);
    pixel.ReadPixels({0, 0, 1, 1}, 0, 0);
    lastWallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    return ProcessCpuMs() - start;
  }
  double lastWallMs = 0;

  // Case 0 everything, 1 no minimap, 2 no lamps, 3 neither.
  void Show(int which) {
    SetMinimap(which == 0 || which == 2);
    SetLamps(which == 0 || which == 1);
  }

 private:
  void SetMinimap(bool on) {
    if (on == minimap_) return;
    minimap_ = on;
    for (const auto& c : mapCameras_)
      if (c) c->SetEnabled(on);
    if (route_) route_->SetEnabled(on);
    if (smallMap_) smallMap_->SetActive(on);
  }

  // Off, as if the car had no lamps; back on as they were, without fading in again.
  void SetLamps(bool on) {
    if (on == lamps_) return;
    lamps_ = on;
    if (!on) {
      saved_.clear();
      for (CarLight* l : Object::FindObjectsOfType<CarLight>()) {
        Saved s{l, l->_light ? l->_light->intensity : 0.f, l->lensFlare ? l->lensFlare->brightness : 0.f,
                l->glowRenderer ? l->glowRenderer->material()->GetFloat("_Emission") : 0.f};
        saved_.push_back(s);
        l->SetEnabled(false);
        if (l->_light) l->_light->SetEnabled(false);
        if (l->lensFlare) l->lensFlare->brightness = 0.f;
        if (l->glowRenderer) l->glowRenderer->material()->SetFloat("_Emission", 0.f);
      }
      return;
    }
    for (const Saved& s : saved_) {
      CarLight* l = s.lamp.get();
      if (!l) continue;
      l->SetEnabled(true);
      if (l->_light) {
        l->_light->SetEnabled(true);
        l->_light->intensity = s.intensity;
      }
      if (l->lensFlare) l->lensFlare->brightness = s.flare;
      if (l->glowRenderer) l->glowRenderer->material()->SetFloat("_Emission", s.emission);
    }
  }

  struct Saved {
    Ref<CarLight> lamp;
    float intensity, flare, emission;
  };
  std::unique_ptr<Engine> engine_;
  std::string dir_;
  Ref<GameObject> smallMap_;
  std::vector<Ref<MinimapCamera>> mapCameras_;
  Ref<Tarvello::LevelMinimap> route_;
  std::vector<Saved> saved_;
  bool minimap_ = true, lamps_ = true;
};

std::unique_ptr<Level> g_level;

Level* OpenLevel(benchmark::State& state) {
  if (!g_level) {
    g_level = std::make_unique<Level>();
    if (!g_level->Open()) {
      g_level.reset();
      state.SkipWithError("no OpenGL context");
    }
  }
  return g_level.get();
}

// Frames of `cases` cases in turn, case by case in each round and the first case of a round
// rotating; the median frame (ms of CPU) of each case, and in `wall` (when given) the median wall
// time. The first frame after a switch is not counted: it pays for the switch.
std::vector<double> MedianFrames(benchmark::State& state, Level& level, int cases, const std::function<void(int)>& show,
                                 std::vector<double>* wall = nullptr) {
  std::vector<std::vector<double>> ms(cases), wallMs(cases);
  int round = 0;
  for (auto _ : state) {
    for (int k = 0; k < cases; ++k) {
      const int c = (k + round) % cases;
      show(c);
      level.Frame();
      ms[c].push_back(level.Frame());
      wallMs[c].push_back(level.lastWallMs);
    }
    ++round;
  }
  auto medians = [](std::vector<std::vector<double>>& all) {
    std::vector<double> median;
    for (auto& v : all) {
      std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
      median.push_back(v[v.size() / 2]);
    }
    return median;
  };
  if (wall) *wall = medians(wallMs);
  show(0);
  return medians(ms);
}

void BM_LampsAndMinimap(benchmark::State& state) {
  Level* level = OpenLevel(state);
  if (!level) return;
  std::vector<double> wall;
  const std::vector<double> m = MedianFrames(state, *level, 4, [&](int c) { level->Show(c); }, &wall);
  state.counters["all_ms"] = m[0];
  state.counters["no_minimap_ms"] = m[1];
  state.counters["no_lamps_ms"] = m[2];
  state.counters["neither_ms"] = m[3];
  state.counters["share_pct"] = (m[0] - m[3]) / m[3] * 100.0;
  state.counters["all_wall_ms"] = wall[0];
  state.counters["neither_wall_ms"] = wall[3];
  state.counters["wall_share_pct"] = (wall[0] - wall[3]) / wall[3] * 100.0;
}
BENCHMARK(BM_LampsAndMinimap)->Unit(benchmark::kMillisecond)->Iterations(40)->MeasureProcessCPUTime();

// The lit shading's quality settings, each off on its own and all off, against all on.
void BM_LitQuality(benchmark::State& state) {
  Level* level = OpenLevel(state);
  if (!level) return;
  const bool specular = RenderSettings::specular, sky = RenderSettings::skyReflection,
             trilinear = RenderSettings::trilinearFiltering;
  const std::vector<double> m = MedianFrames(state, *level, 5, [&](int c) {
    RenderSettings::specular = c != 1 && c != 4;
    RenderSettings::skyReflection = c != 2 && c != 4;
    RenderSettings::trilinearFiltering = c != 3 && c != 4;
  });
  RenderSettings::specular = specular, RenderSettings::skyReflection = sky, RenderSettings::trilinearFiltering = trilinear;
  state.counters["full_ms"] = m[0];
  state.counters["no_specular_ms"] = m[1];
  state.counters["no_sky_reflection_ms"] = m[2];
  state.counters["bilinear_ms"] = m[3];
  state.counters["all_off_ms"] = m[4];
}
BENCHMARK(BM_LitQuality)->Unit(benchmark::kMillisecond)->Iterations(30)->MeasureProcessCPUTime();

void BM_LevelFrame(benchmark::State& state) {
  Level* level = OpenLevel(state);
  if (!level) return;
  level->Show(static_cast<int>(state.range(0)));
  for (int i = 0; i < 3; ++i) level->Frame();
  for (auto _ : state) level->Frame();
  level->Show(0);
  state.counters["drawCalls"] = Graphics::drawCalls();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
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

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  g_level.reset();  // the level and its context go before the program's statics
  benchmark::Shutdown();
  return 0;
}
