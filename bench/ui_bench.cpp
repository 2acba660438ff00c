// The UI demo screen (tests/menu/ui_demo_scene.h) drawn offscreen: the whole frame, the UI pass's
// CPU side and its layout alone, with the draw calls it costs; and a menu of 300 buttons.
//
//   ui_bench [--benchmark_filter=...]   (UI_DEMO_PNG=prefix writes prefix-WxH.png of the screen)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "menu/ui_demo_scene.h"
#include "platform/input/input.h"

namespace {

// Waits for the GPU, so that a timing includes the drawing itself.
void Finish() {
  Texture2D pixel(1, 1);
  RenderTexture::active = nullptr;
  pixel.ReadPixels({0, 0, 1, 1}, 0, 0);
}

// One whole-frame read before timing: without it llvmpipe makes each later one-pixel read (the
// sync after every timed frame) cost hundreds of milliseconds at 2400 x 1080.
void Prime() {
  Texture2D whole(Screen::width, Screen::height);
  RenderTexture::active = nullptr;
  whole.ReadPixels({0, 0, float(Screen::width), float(Screen::height)}, 0, 0);
}

void Counters(benchmark::State& state) {
  state.counters["drawCalls"] = UIOverlay::drawCallsLastFrame();
  state.counters["graphics"] = UIOverlay::graphicsLastFrame();
  state.counters["quads"] = UIOverlay::quadsLastFrame();
}

// The demo screen at rest with PLAY held down, after the slide-in and the shader warm-up.
bool Settle(Engine& engine, benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  if (!Display::Open(w, h, true)) {
    state.SkipWithError("no OpenGL context");
    return false;
  }
  Input::Install();
  ui_demo::Scene s = ui_demo::Build();
  ui_demo::Animate(s);
  engine.StepFrames(100);
  Input::InjectTouch(0, TouchPhase::Began, {Screen::width * 0.5f - 244 * s.canvas->scaleFactor(), 50 * s.canvas->scaleFactor()});
  engine.StepFrames(20);
  Prime();
  if (const char* prefix = std::getenv("UI_DEMO_PNG"))
    Display::SaveScreenshot(std::string(prefix) + "-" + std::to_string(w) + "x" + std::to_string(h) + ".png");
  return true;
}

void BM_UIDemoFrame(benchmark::State& state) {
  Engine engine;
  if (!Settle(engine, state)) return;
  for (auto _ : state) {
    engine.Step(1.f / 60.f);
    Finish();
  }
  Counters(state);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The UI pass on the CPU: layout, text, geometry, batching and handing the draw calls to GL (the
// GPU's share is in the frame time above).
void BM_UIDemoPassCpu(benchmark::State& state) {
  Engine engine;
  if (!Settle(engine, state)) return;
  int n = 0;
  for (auto _ : state) {
    UIOverlay::Draw();
    if (++n % 32 == 0) {
      state.PauseTiming();
      Finish();
      state.ResumeTiming();
    }
  }
  Counters(state);
}

// Only the layout walk that the pass and every raycast start with.
void BM_UIDemoLayout(benchmark::State& state) {
  Engine engine;
  if (!Settle(engine, state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(UIOverlay::CollectGraphics());
}

// 300 buttons with labels on one canvas: 600 graphics.
void BM_UIThreeHundredButtons(benchmark::State& state) {
  Engine engine;
  if (!Display::Open(1280, 720, true)) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  GameObject* go = GameObject::Create("Canvas");
  go->AddComponent<CanvasScaler>()->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
  RectTransform* root = go->AddComponent<Canvas>()->rectTransform();
  auto panel = UIAtlas::Load("ui/panel.png", {20, 20, 20, 20});
  for (int i = 0; i < 300; ++i) {
    RectTransform* r = ui_demo::Pinned(root, "button", {0, 0}, 10.f + (i % 20) * 63, 10.f + (i / 20) * 46, 60, 40);
    ui_demo::Paint(r, ui_demo::kButton, panel, 2.f);
    r->gameObject()->AddComponent<Button>();
    RectTransform* t = ui_demo::Node(r, "label");
    t->Stretch();
    ui_demo::Write(t, "Item " + std::to_string(i), 13, ui_demo::kText, TextAnchor::MiddleCenter);
  }
  engine.StepFrames(30);
  Prime();
  for (auto _ : state) {
    engine.Step(1.f / 60.f);
    Finish();
  }
  Counters(state);
}

}  // namespace

BENCHMARK(BM_UIDemoFrame)->Args({1280, 720})->Args({2400, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UIDemoPassCpu)->Args({1280, 720})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UIDemoLayout)->Args({1280, 720})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_UIThreeHundredButtons)->Unit(benchmark::kMillisecond)->UseRealTime();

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
