// Handling of the nine cars as the game builds them ("Car0".."Car8" with content/cars/handling.json)
// on flat ground: 0-50 km/h, top speed, 50-0 km/h braking distance, speed lost in 1 s off the gas,
// a 90 degree turn at full lock holding 30 km/h (time, and how far it carries the car along its
// first heading), the same reach at 50 km/h, and the yaw in 1 s at full lock from 50 km/h without
// and with the handbrake. The figures are simulated, not timings of this machine.
//   handling_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "platform/physics/physics.h"
#include "scenes/player_cars.h"
#include "support/handling_drives.h"

namespace {

void BM_CarHandling(benchmark::State& state) {
  Log::SetEcho(false);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const int index = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Engine engine;
    Physics::gravity = {0.f, -9.81f, 0.f};
    GameObject* ground = GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {6000, 1, 6000};
    PlayerCarTemplates::Register();
    handling_drives::Driver driver([index] { return Instantiate("Car" + std::to_string(index)); });
    const handling_drives::Figures f = driver.MeasureAll();
    state.counters["0-50_s"] = f.toFifty;
    state.counters["top_kmh"] = f.topSpeed;
    state.counters["50-0_m"] = f.stopFromFifty;
    state.counters["coast_kmh/s"] = f.coastLoss;
    state.counters["turn30_s"] = f.turnAtThirty;
    state.counters["reach30_m"] = f.reachAtThirty;
    state.counters["reach50_m"] = f.reachAtFifty;
    state.counters["yaw_deg"] = f.yawFullLock;
    state.counters["yawHB_deg"] = f.yawHandbrake;
  }
}

BENCHMARK(BM_CarHandling)->DenseRange(0, 8)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
