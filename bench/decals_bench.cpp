// The decal editor's files: saving a design of 30 layers (the design file, the read-back of the
// 1024 x 1024 target and its PNG), loading it back, and a share code's round trip.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "decals/decal_touch.h"
#include "decals/decals_controller.h"
#include "decals/share_code.h"
#include "platform/assets/assets.h"
#include "platform/core/core.h"
#include "platform/render/render.h"
#include "profile/catalogue.h"

namespace {

using namespace DecalSystem;

// An engine with a controller holding ten layers in each of the three areas, images arrived.
struct Design30 {
  Design30() {
    Log::SetEcho(false);
    folder = (std::filesystem::temp_directory_path() / "citytaxi-decals-bench").string();
    std::filesystem::remove_all(folder);
    Paths::SetPersistentDataPath(folder);
    ok = Display::Open(1280, 720, true);
    GameObject* go = GameObject::Create("DecalsController");
    go->AddComponent<DecalTouch>();
    dc = go->AddComponent<DecalsController>();
    dc->categoryData = Catalogue::Shipped().categoryData;
    DecalsController::LoadAreas(dc->uvAreas);
    dc->Init();
    for (int k = 0; k < 3; ++k) {
      dc->SetCurrentArea(k);
      for (int i = 0; i < 10; ++i) {
        dc->SetCurrentCategory(i % 6);
        DecalLayer* l = dc->AddLayer(i % 4);
        l->SetColor(Color::HSVToRGB(i / 10.f, 0.8f, 1));
        l->SetPosition({0.1f + 0.08f * i, l->GetPosition().y, l->GetPosition().z});
      }
    }
    Assets::WaitAll();
    engine.Step(1 / 60.f);
  }
  ~Design30() {
    Paths::SetPersistentDataPath("");
    std::filesystem::remove_all(folder);
  }
  Engine engine;
  std::string folder;
  bool ok = false;
  DecalsController* dc = nullptr;
};

void BM_SaveDesign30Layers(benchmark::State& state) {
  Design30 d;
  if (!d.ok) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  auto paint = std::make_shared<Material>(Shader::Find("Standard"));
  for (auto _ : state) d.dc->SaveConfiguration(0, paint);
  state.counters["pngBytes"] = static_cast<double>(std::filesystem::file_size(d.folder + "/Tex/0.png"));
}
BENCHMARK(BM_SaveDesign30Layers)->Unit(benchmark::kMillisecond);

// The save's parts: the decal camera's drawing with the read-back of the rows layers reach, and
// the PNG packing of that picture (the sparse packing the save uses, and the general one).
void BM_RenderAndReadBack30Layers(benchmark::State& state) {
  Design30 d;
  if (!d.ok) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  for (auto _ : state) {
    d.dc->decalCamera()->Render();
    benchmark::DoNotOptimize(d.dc->RenderTexture2Texture2D(*d.dc->renderTarget()));
  }
}
BENCHMARK(BM_RenderAndReadBack30Layers)->Unit(benchmark::kMillisecond);

void BM_EncodePng30Layers(benchmark::State& state) {
  Design30 d;
  if (!d.ok) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  d.dc->decalCamera()->Render();
  const auto picture = d.dc->RenderTexture2Texture2D(*d.dc->renderTarget());
  const bool sparse = state.range(0) == 1;
  std::size_t bytes = 0;
  for (auto _ : state) bytes = (sparse ? picture->EncodeToSparsePNG() : picture->EncodeToPNG()).size();
  state.counters["pngBytes"] = static_cast<double>(bytes);
  state.SetLabel(sparse ? "sparse" : "general");
}
BENCHMARK(BM_EncodePng30Layers)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_LoadDesign30Layers(benchmark::State& state) {
  Design30 d;
  d.dc->SaveConfiguration(0, nullptr);
  // The layers rebuilt from the file and their images arrived, as when the editor opens: the last
  // round's layers are gone first, with the images they held (layers of one design share an image).
  for (auto _ : state) {
    state.PauseTiming();
    d.dc->Reset();
    d.engine.Step(1 / 60.f);
    state.ResumeTiming();
    d.dc->LoadConfiguration(0);
    Assets::WaitAll();
    benchmark::DoNotOptimize(d.dc->GetCurrentAreaLayerCount());
  }
}
BENCHMARK(BM_LoadDesign30Layers)->Unit(benchmark::kMillisecond);

void BM_ShareCodeRoundTrip30Layers(benchmark::State& state) {
  Design30 d;
  const std::string text = WriteDesign(d.dc->CurrentDesign());
  std::size_t length = 0;
  for (auto _ : state) {
    const std::string code = ShareCode::Encode(text);
    length = code.size();
    benchmark::DoNotOptimize(ShareCode::Decode(code).ok);
  }
  state.counters["codeChars"] = static_cast<double>(length);
  state.counters["textBytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ShareCodeRoundTrip30Layers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
