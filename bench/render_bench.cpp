// Rendering offscreen at 1280x720: a lit city block of ~800 boxes with shadows, the same without
// shadows, the decal editor's save path (1024 x 1024 read-back into floats, PNG encode) and the
// upscale of a half render scale.
//
// llvmpipe takes LP_NUM_THREADS rasteriser threads; unless set, this uses one per core (CI: 2).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/render/render.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// Blocks of buildings between streets, a ground plane, the sun, and a camera at chase height
// looking down a street.
struct CityBlock {
  explicit CityBlock(LightShadows shadows) {
    Random::InitState(42);
    auto* cam = GameObject::Create("Main Camera")->AddComponent<Camera>();
    cam->gameObject()->tag = "MainCamera";
    cam->transform()->SetPosition({18.75f, 3.2f, -58});  // in a street, behind where a car would be
    cam->transform()->LookAt({18.75f, 1.5f, -30});
    cam->farClipPlane = 400;
    auto* sun = GameObject::Create("Sun")->AddComponent<Light>();
    sun->transform()->SetEulerAngles({50, -35, 0});
    sun->shadows = shadows;
    RenderSettings::fog = true;

    GameObject* ground = CreatePrimitive(PrimitiveType::Plane, "Ground");
    ground->transform()->SetLocalScale({30, 1, 30});
    ground->GetComponent<MeshRenderer>()->material()->SetColor({0.35f, 0.36f, 0.37f});

    const Color palette[] = {{0.85f, 0.82f, 0.75f}, {0.70f, 0.45f, 0.35f}, {0.55f, 0.60f, 0.68f},
                             {0.92f, 0.90f, 0.86f}, {0.45f, 0.48f, 0.45f}, {0.80f, 0.65f, 0.45f}};
    // 10 x 10 blocks of 8 buildings, streets 6 units wide.
    for (int bx = 0; bx < 10; ++bx)
      for (int bz = 0; bz < 10; ++bz)
        for (int i = 0; i < 8; ++i) {
          const float x = (bx - 5) * 24.0f + (i % 4) * 4.5f, z = (bz - 3) * 16.0f + (i / 4) * 5.0f;
          const float height = Random::Range(4.0f, 26.0f);
          GameObject* b = CreatePrimitive(PrimitiveType::Cube, "Building");
          b->transform()->SetPosition({x, height * 0.5f, z});
          b->transform()->SetLocalScale({4.0f, height, 4.5f});
          auto m = b->GetComponent<MeshRenderer>()->material();
          m->SetColor(palette[Random::Range(0, 6)]);
          m->SetFloat("_Glossiness", 0.25f);
          ++buildings;
        }
  }
  int buildings = 0;
};

// Draws one frame and waits for the GPU, so the time is the frame's real cost.
void Frame(Engine& engine) {
  engine.Step(1.f / 60.f);
  Texture2D pixel(1, 1);
  pixel.ReadPixels({0, 0, 1, 1}, 0, 0);
}

void RunCity(benchmark::State& state, LightShadows shadows) {
  Engine engine;
  if (!Display::Open(kWidth, kHeight, true)) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  CityBlock city(shadows);
  for (int i = 0; i < 60; ++i) Frame(engine);  // llvmpipe compiles shaders on first use
  for (auto _ : state) Frame(engine);
  state.counters["buildings"] = city.buildings;
  state.counters["drawCalls"] = Graphics::drawCalls();
  state.counters["batches"] = Graphics::batches();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// What stretching the scene to the frame costs at a render scale of a half: a camera that only
// clears, so the UI pass's time is the upscale.
void BM_RenderScaleUpscale(benchmark::State& state) {
  Engine engine;
  if (!Display::Open(kWidth, kHeight, true)) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  Graphics::SetRenderScale(0.5f);
  GameObject::Create("Camera")->AddComponent<Camera>()->clearFlags = CameraClearFlags::SolidColor;
  for (int i = 0; i < 30; ++i) Frame(engine);
  Graphics::SetPassTiming(true);
  double ms = 0;
  for (auto _ : state) {
    Frame(engine);
    ms += Graphics::passMilliseconds(Graphics::Pass::UI);
  }
  Graphics::SetPassTiming(false);
  Graphics::SetRenderScale(1.f);
  state.counters["upscale_ms"] = ms / static_cast<double>(state.iterations());
}

void BM_CityBlockFrame(benchmark::State& state) { RunCity(state, LightShadows::Soft); }
void BM_CityBlockFrameHardShadows(benchmark::State& state) { RunCity(state, LightShadows::Hard); }
void BM_CityBlockFrameNoShadows(benchmark::State& state) { RunCity(state, LightShadows::None); }

// The decal save path: draw the decal target once, read it into a float texture, encode a PNG.
void BM_DecalReadBackAndEncode(benchmark::State& state) {
  Engine engine;
  if (!Display::Open(kWidth, kHeight, true)) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  const int side = 1024;
  auto target = std::make_shared<RenderTexture>(side, side, 0);
  auto* cam = GameObject::Create("CameraDiffuse")->AddComponent<Camera>();
  cam->orthographic = true;
  cam->orthographicSize = 0.5f;
  cam->nearClipPlane = 0;
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::clear;
  cam->cullingMask = 1 << 8;
  cam->targetTexture = target;
  cam->SetEnabled(false);
  for (int i = 0; i < 6; ++i) {
    GameObject* q = CreatePrimitive(PrimitiveType::Quad);
    q->layer = 8;
    q->transform()->SetLocalPosition({-0.3f + 0.12f * i, 0.1f * (i % 3) - 0.1f, 1.0f + 0.01f * i});
    q->transform()->SetLocalScale({0.2f, 0.15f, 1});
    auto m = std::make_shared<Material>(Shader::Find("Tarvello/Decal Clipping"));
    m->SetColor(Color::HSVToRGB(i / 6.0f, 0.8f, 0.9f));
    m->SetVector("_Rect", {-0.4f, 0.3f, 0.8f, 0.6f});
    q->GetComponent<MeshRenderer>()->SetSharedMaterial(m);
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    cam->Render();
    RenderTexture::active = target.get();
    Texture2D copy(side, side, TextureFormat::RGBAFloat);
    copy.ReadPixels({0, 0, static_cast<float>(side), static_cast<float>(side)}, 0, 0);
    copy.Apply();
    RenderTexture::active = nullptr;
    bytes = copy.EncodeToPNG().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["pngBytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_CityBlockFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_CityBlockFrameHardShadows)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_CityBlockFrameNoShadows)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_DecalReadBackAndEncode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderScaleUpscale)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

int main(int argc, char** argv) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  setenv("LP_NUM_THREADS", std::to_string(std::min(cores, 16u)).c_str(), 0);
  Log::SetEcho(false);
  benchmark::Initialize(&argc, argv);
  benchmark::AddCustomContext("LP_NUM_THREADS", std::getenv("LP_NUM_THREADS"));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
