// Cost of the physics step without rendering: one player car driving a circle, 40 boxes driving
// lanes (kinematic, moved each step, or dynamic, pushed by velocity) and 500 static boxes in a
// grid of city blocks. One iteration is one engine frame of exactly one fixed step, so the rate
// is fixed steps per second. Run it on one core: taskset -c 0 ./physics_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "platform/core/core.h"
#include "platform/vehicle/vehicle.h"

namespace {

// A box driving up and down a straight lane at 10 m/s.
struct LaneDriver : Component {
  Vector3 start, direction;
  float length = 400.f, travelled = 0.f;
  bool kinematic = true;
  void FixedUpdate() override {
    travelled = std::fmod(travelled + 10.f * Time::fixedDeltaTime, length);
    auto* rb = GetComponent<Rigidbody>();
    if (kinematic)
      rb->MovePosition(start + direction * travelled);
    else
      rb->SetVelocity(direction * 10.f + Vector3{0, rb->velocity().y, 0});
  }
};

struct Scene {
  explicit Scene(bool kinematicTraffic) {
    Log::SetEcho(false);
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // the car's sound sources need no device here
    auto* ground = GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {1200, 1, 1200};
    // 500 buildings in 25 x 20 blocks, 40 m apart, as children of one city object.
    auto* city = GameObject::Create("City");
    for (int i = 0; i < 500; ++i) {
      auto* b = GameObject::Create("Building", city->transform());
      const float height = 6.f + static_cast<float>((i * 7919) % 23);
      b->transform()->SetLocalPosition({(i % 25 - 12) * 40.f, height * 0.5f, (i / 25 - 10) * 40.f});
      b->AddComponent<BoxCollider>()->size = {24, height, 24};
    }
    // 40 traffic boxes in the streets between the blocks.
    for (int i = 0; i < 40; ++i) {
      auto* car = GameObject::Create("Traffic");
      car->tag = "TrafficCar";
      const bool alongZ = i % 2 == 0;
      const float lane = (i / 2 % 10 - 5) * 40.f + 20.f;
      const Vector3 start = alongZ ? Vector3{lane, 0.8f, -200.f} : Vector3{-200.f, 0.8f, lane};
      car->transform()->SetPosition(start);
      car->AddComponent<BoxCollider>()->size = {1.8f, 1.4f, 4.2f};
      auto* rb = car->AddComponent<Rigidbody>();
      rb->mass = 1000.f;
      rb->isKinematic = kinematicTraffic;
      auto* driver = car->AddComponent<LaneDriver>();
      driver->start = start;
      driver->direction = alongZ ? Vector3::forward : Vector3::right;
      driver->travelled = static_cast<float>(i) * 9.f;
      driver->kinematic = kinematicTraffic;
    }
    GameObject* player = BuildCar({}, {20.f, 0.f, 0.f}, Quaternion::identity);
    auto* input = player->GetComponent<CarInput>();
    input->forwardGas = 0.4f;
    input->steering = 0.2f;
  }
  Engine engine;
};

void BM_PhysicsStep(benchmark::State& state) {
  Scene scene(state.range(0) != 0);
  scene.engine.StepFrames(100, Time::fixedDeltaTime);  // settle
  for (auto _ : state) scene.engine.Step(Time::fixedDeltaTime);
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PhysicsStep)->ArgName("kinematic")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
