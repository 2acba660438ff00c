// Simulation cost of a level without rendering: the shipped city (static colliders), the
// player's car driving, and N traffic cars on the lane graph. One iteration is one engine frame
// of one fixed step (0.02 s), so the rate is fixed steps per second; frames of 1/60 s cost a
// little less. Also the time to build the city's objects. Run it on one core: taskset -c 0 ./traffic_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include "city/city.h"
#include "platform/traffic/traffic.h"
#include "platform/vehicle/vehicle.h"

namespace {

struct Level {
  explicit Level(int cars) {
    Log::SetEcho(false);
    City::Register();
    const City* city = Instantiate("City")->GetComponent<City>();
    // The player's car at a stopping spot, driving off in a wide circle.
    Vector3 position;
    Quaternion rotation;
    city->StopPose(city->data().stops[40].id, position, rotation);
    GameObject* player = BuildCar({}, position + Vector3{0, 0.6f, 0}, rotation);
    TagCarColliders(player, "Player");
    input = player->GetComponent<CarInput>();
    input->forwardGas = 0.5f;
    input->steering = 0.15f;
    traffic = GameObject::Create("Traffic")->AddComponent<TrafficSystem>();
    traffic->carCount = cars;
    traffic->SetGraph(city->lanes());
  }
  Engine engine;
  CarInput* input = nullptr;
  TrafficSystem* traffic = nullptr;
};

void Run(benchmark::State& state, float frame) {
  Level level(static_cast<int>(state.range(0)));
  level.engine.StepFrames(120, Time::fixedDeltaTime);  // spawn and settle
  const int steps0 = Time::fixedStepCount;
  for (auto _ : state) level.engine.Step(frame);
  state.counters["cars"] = static_cast<double>(level.traffic->cars().size());
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(Time::fixedStepCount - steps0), benchmark::Counter::kIsRate);
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One fixed step per frame.
void BM_LevelFixedStep(benchmark::State& state) { Run(state, Time::fixedDeltaTime); }
// Frames of 1/60 s, as a headless run plays them.
void BM_LevelFrame60Hz(benchmark::State& state) { Run(state, 1.f / 60.f); }

// Building the city's objects and colliders (one step makes the physics take them in), as a
// level load does; the data is read once and kept.
void BM_CityBuild(benchmark::State& state) {
  Engine engine;
  Log::SetEcho(false);
  City::Register();
  for (auto _ : state) {
    GameObject* city = Instantiate("City");
    engine.Step(Time::fixedDeltaTime);
    state.PauseTiming();
    Object::DestroyImmediate(city);
    engine.Step(Time::fixedDeltaTime);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_CityBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelFixedStep)->Arg(0)->Arg(40)->Arg(80)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_LevelFrame60Hz)->Arg(40)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
