// Profile save and load as the storage module does them: the game data record and a nine-car
// car data record, through the encoding alone and through the store (atomic write with fsync).
// Run: storage_bench [--benchmark_filter=...]; BENCH_DATA_DIR picks the folder written to.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/storage/storage.h"
#include "profile/game_data.h"

namespace {

// A profile well into the game.
GameData Veteran() {
  GameData gd;
  gd.ownedCarIndex = 3;
  gd.playerMoney = 1250300;
  gd.unlockedLevel = 42;
  return gd;
}




// Varies the cars by index so the records are not all alike: car 3 is unlocked with colour 3 and
// rim 3, while car 8 is locked, with colour 8 % 8 = 0 and rim 8.
CarDatas NineCars() {
  CarDatas cars;
  for (int i = 0; i < 9; ++i) {
    CarDataSlots car;
    car.isCarUnlocked = i % 3 == 0;
    car.carColorIndex = i % 8;
    car.rimIndex = i % 10;
    // The list sizes match the moduli above, 8 colours and 10 rims, so the indexing below stays in
    // range.
    car.carColors.assign(8, false);
    car.windows.assign(8, false);
    car.wraps.assign(10, false);
    car.rims.assign(10, false);
    car.carColors[0] = car.windows[0] = car.wraps[0] = car.rims[0] = true;
    car.carColors[i % 8] = car.rims[i % 10] = true;
    cars.carDataSlots.push_back(car);
  }
  return cars;
}

constexpr const char* kPassword = "h4rb0r27";

// Creates the folder if needed, parents included; one left from an earlier run is reused.
std::string Folder() {
  const char* dir = std::getenv("BENCH_DATA_DIR");
  std::filesystem::path path = dir ? dir : std::filesystem::temp_directory_path() / "storage-bench";
  std::filesystem::create_directories(path);
  return path.string();
}

// Times the JSON writing together with the encoding, since both run on every pass.
template <class T>
void EncodeRecord(benchmark::State& state, T record) {
  for (auto _ : state) {
    ProfileCodec::Result file = ProfileCodec::Encode(Json::Write(record), kPassword);
    benchmark::DoNotOptimize(file.data);
  }
  // Encoded once more outside the timed loop, just to report the size.
  state.counters["file_bytes"] =
      static_cast<double>(ProfileCodec::Encode(Json::Write(record), kPassword).data.size());
}

// Encodes once up front, so the loop times only decoding and JSON parsing.
template <class T>
void DecodeRecord(benchmark::State& state, T record) {
  const std::string file = ProfileCodec::Encode(Json::Write(record), kPassword).data;
  for (auto _ : state) {
    // A new record each pass, so nothing read earlier carries over.
    T loaded{};
    bool ok = Json::Read(ProfileCodec::Decode(file, kPassword).data, loaded);
    benchmark::DoNotOptimize(ok);
  }
}

// Every pass saves under the same name, so passes after the first save over an existing record.
template <class T>
void SaveRecord(benchmark::State& state, T record) {
  SaveFileStore store(Folder());
  store.SetPassword(kPassword);
  for (auto _ : state) {
    if (!store.Save("bench", record)) state.SkipWithError("save failed");
  }
}

// Saves the record before timing starts, with the same password, so the loop times loading alone.
template <class T>
void LoadRecord(benchmark::State& state, T record) {
  SaveFileStore store(Folder());
  store.SetPassword(kPassword);
  if (!store.Save("bench", record)) state.SkipWithError("save failed");
  for (auto _ : state) {
    T loaded{};
    bool ok = store.Load("bench", loaded);
    benchmark::DoNotOptimize(ok);
  }
}

// The second argument becomes part of the benchmark's name, as in EncodeRecord/game_data, which
// the filter can match. The record is built before the timed loop starts.
BENCHMARK_CAPTURE(EncodeRecord, game_data, Veteran());
BENCHMARK_CAPTURE(DecodeRecord, game_data, Veteran());
BENCHMARK_CAPTURE(EncodeRecord, car_data_9_cars, NineCars());
BENCHMARK_CAPTURE(DecodeRecord, car_data_9_cars, NineCars());
BENCHMARK_CAPTURE(SaveRecord, game_data, Veteran());
BENCHMARK_CAPTURE(LoadRecord, game_data, Veteran());
BENCHMARK_CAPTURE(SaveRecord, car_data_9_cars, NineCars());
BENCHMARK_CAPTURE(LoadRecord, car_data_9_cars, NineCars());

}  // namespace

BENCHMARK_MAIN();
