// Traffic around a parked player: the free-drive scene as the game builds it (city, 90 cars, the
// player's car at a kerbside stop in its lane) run for 333 s of game time with nothing pressed.
// Reports the cars standing still at the end, those that have stood for 30 s or more, and the
// longest any car stood. Arg 0 turns passing off (cars wait behind the parked car for good),
// arg 1 is the game's setting. One iteration is the whole run.
//   jam_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>

#include "app/drive_scene.h"
#include "platform/core/core.h"
#include "platform/traffic/traffic.h"

namespace {

void BM_ParkedPlayerFreeDrive(benchmark::State& state) {
  Log::SetEcho(false);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const bool passing = state.range(0) != 0;
  constexpr float kSeconds = 333.f, kFrame = 1.f / 60.f, kStill = 0.1f;
  for (auto _ : state) {
    Engine engine;
    engine.RegisterScene(DriveScene::kBuildIndex, "drive", [] { DriveScene::Build(); });
    engine.LoadScene(DriveScene::kBuildIndex);
    auto* traffic = Object::FindObjectOfType<TrafficSystem>();
    if (!traffic) {
      state.SkipWithError("no traffic in the free-drive scene");
      return;
    }
    if (!passing) traffic->passAfter = Mathf::Infinity;
    engine.Step(kFrame);
    const std::vector<TrafficCar*> cars = traffic->cars();
    std::vector<float> still(cars.size(), 0.f);
    float longest = 0.f;
    for (float t = 0.f; t < kSeconds; t += kFrame) {
      engine.Step(kFrame);
      for (std::size_t i = 0; i < cars.size(); ++i) {
        still[i] = cars[i]->speed() < kStill ? still[i] + kFrame : 0.f;
        longest = std::max(longest, still[i]);
      }
    }
    state.counters["cars"] = static_cast<double>(cars.size());
    state.counters["stopped"] = static_cast<double>(std::count_if(still.begin(), still.end(), [](float s) { return s > 0.f; }));
    state.counters["stopped30s"] = static_cast<double>(std::count_if(still.begin(), still.end(), [](float s) { return s >= 30.f; }));
    state.counters["longest_s"] = longest;
  }
}

BENCHMARK(BM_ParkedPlayerFreeDrive)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
