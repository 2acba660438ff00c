// The game's entry: command line, engine, display, input, scenes, frame loop.
#include <chrono>
#include <csignal>
#include <memory>
#include <cstdio>
#include <random>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/decal_demo.h"
#include "app/desktop_bindings.h"
#include "app/drive_scene.h"
#include "app/rig_scene.h"
#include "app/autopilot.h"
#include "app/shopper.h"
#include "app/input_script.h"
#include "app/script_fields.h"
#include "app/options.h"
#include "menu/main_menu.h"
#include "menu/settings.h"
#include "platform/assets/assets.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/localization/localization.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "profile/catalogue.h"
#include "profile/constants.h"
#include "profile/save_manager.h"
#include "scenes/decal_editor_screen.h"
#include "scenes/level_scene.h"
#include "scenes/menu_scene.h"
#include "scenes/render_quality.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// Presses the menu's Play a second after the menu appears.
struct PressPlay : Component {
  void Start() override { Invoke([] {
    if (MainMenu* menu = Object::FindObjectOfType<MainMenu>()) menu->CallAction("Play");
  }, 1.f); }
};

// Quits when the back key goes down, where no menu asks first.
struct BackKeyQuit : Component {
  void Update() override {
    if (Input::GetKeyDown(KeyCode::Escape)) Engine::Current().Quit();
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = ParseOptions(args, &error);
  if (!options) {
    std::fprintf(stderr, "citytaxi: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs((OptionsHelp("citytaxi") + "\n" + ScriptHelp()).c_str(), stdout);
    return 0;
  }
  // A script that does not parse stops the run before anything starts.
  std::unique_ptr<InputScript> script;
  if (!options->input.empty()) {
    std::string scriptError;
    script = InputScript::Load(options->input, &scriptError);
    if (!script) {
      std::fprintf(stderr, "citytaxi: %s\n", scriptError.c_str());
      return 2;
    }
    RegisterGameFields();
  }
  if (!options->dataDir.empty()) Paths::SetPersistentDataPath(options->dataDir);
  // Every random draw of the game comes from this seed; the log names it so a run can be repeated.
  const std::uint32_t seed = options->seed ? *options->seed : std::random_device{}();
  Random::InitState(seed);
  Log::Info("Random seed " + std::to_string(seed) + " (repeat with --seed " + std::to_string(seed) + ")");
  if (!options->language.empty()) Device::SetSystemLanguage(options->language);

  std::string catalogueError;
  auto catalogue = Catalogue::Load(&catalogueError);
  if (!catalogue) {
    std::fprintf(stderr, "citytaxi: the content is broken: %s\n", catalogueError.c_str());
    return 1;
  }
  // Without the profile password no save can be read, and every save would be lost.
  if (const std::string problem = Constants::PasswordProblem(Paths::ContentPath("config/profile.json")); !problem.empty()) {
    std::fprintf(stderr, "citytaxi: the content is broken: %s\n", problem.c_str());
    return 1;
  }

  // Offscreen there is nobody to hear: skip probing sound cards.
  if (options->headless) setenv("SDL_AUDIODRIVER", "dummy", 0);

  Engine engine;
  RenderQuality::Shipped().Apply();
  if (options->events)
    GameEvent::SetSink([](const std::string& json) {
      std::fputs(json.c_str(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    });
  Display::SetGLES(options->gles);
  // A run that draws nothing and looks at nothing makes no context: no GL driver is loaded, and
  // meshes and textures stay descriptions. A screenshot or an input script (which may take one, or
  // render a design) still needs one for the frames it looks at, and so does a run that saves a
  // decal design (its picture is drawn by the GPU).
  const bool drawsNothing = options->noRender && options->screenshot.empty() && !script && !options->decalDemo &&
                            options->importDesign.empty();
  if (drawsNothing) {
    Display::OpenWithoutDrawing(options->width, options->height);
  } else if (!Display::Open(options->width, options->height, options->headless)) {
    std::fprintf(stderr, "citytaxi: no OpenGL context could be made (see the log above)\n");
    return 1;
  }
  Input::Install();
  Input::SetResizeHandler(Display::HandleResize);
  Graphics::SetRenderScale(options->renderScale > 0 ? options->renderScale : Settings::StoredRenderScale());

  if (LocalizationManager* loc = LocalizationManager::Instance()) {
    const std::string language = Device::SystemLanguage();
    loc->SetLanguage(language == "Unknown" ? "English" : language);
  }
  // The autopilot presses Play the first time the menu shows, as a player would.
  bool menuPlayPressed = !options->autoplay;
  bool designImported = options->importDesign.empty();
  engine.RegisterScene(MenuScene::kBuildIndex, "menu", [&] {
    MenuScene::Build(*catalogue);
    if (!designImported) {
      designImported = true;
      const int car = options->car >= 0 ? options->car : SaveManager::instance ? SaveManager::instance->OwnedCarIndex() : 0;
      std::string why;
      if (!DecalEditorScreen::ImportDesign(options->importDesign, car, &why)) {
        Log::Error("The design code was not imported: " + why);
        GameEvent("designImportFailed").Add("car", car).Add("error", why).Emit();
      }
    }
    if (options->decalDemo) {
      GameObject::Create("Decal Demo")->AddComponent<DecalDemo>();
    } else if (options->autoplay && options->shop) {
      // Every menu visit spends what it can, then plays on.
      GameObject::Create("Autoplay Shop")->AddComponent<Shopper>()->prices = catalogue->priceData;
    } else if (!menuPlayPressed) {
      menuPlayPressed = true;
      GameObject::Create("Autoplay Menu")->AddComponent<PressPlay>();
    }
  });
  engine.RegisterScene(LevelScene::kBuildIndex, "level", [&] {
    LevelScene::Build(*catalogue);
    // Keys and a gamepad press the driving panel's buttons once the level shows it.
    GameObject::Create("Desktop Bindings")->AddComponent<DesktopBindings>();
  });
  engine.RegisterScene(DriveScene::kBuildIndex, "drive", [] {
    DriveScene::Build();
    GameObject::Create("BackKey")->AddComponent<BackKeyQuit>();
  });
  engine.RegisterScene(RigScene::kBuildIndex, "rig", [] { RigScene::Build(); });
  engine.LoadScene(0);
  if (options->drive) engine.LoadScene(DriveScene::kBuildIndex);
  if (options->rig) engine.LoadScene(RigScene::kBuildIndex);
  if (options->level > 0 && SaveManager::instance) {
    SaveManager::instance->selectedLevel = options->level;
    engine.LoadScene(LevelScene::kBuildIndex);
  }
  if (options->noRender) Display::SetDrawing(false);
  if (options->autoplay) {
    // From the menu the run goes round once: play, win, back to the menu.
    std::string then = options->then;
    if (then.empty() && options->level <= 0) then = "menu";
    Autopilot* pilot = Autopilot::Install(then);
    if (options->shop)
      pilot->shopNow = [&catalogue] {
        return SaveManager::instance && NextPurchase(*SaveManager::instance, catalogue->priceData).has_value();
      };
  }

  if (script) script->Start();

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  const bool headless = Display::IsHeadless();
  const bool fixedStep = headless || options->noRender;
  if (options->frames < 0 && !script)
    Log::Info(headless ? "Running offscreen with no window; press Ctrl+C to stop (or pass --frames N)."
                       : "Close the window or press Escape to quit.");

  // Offscreen or without drawing, each frame is a fixed 1/60 s of game time, as fast as the machine
  // goes; an open-ended offscreen run that draws keeps to 60 frames a second. A window that draws
  // runs on the wall clock, an open-ended one no faster than its display shows frames.
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  auto next = last;
  const auto frameTime = std::chrono::microseconds(16667);
  bool lastFrameDrawn = false;
  for (int frame = 0; !g_stop && !engine.quitRequested() && (options->frames < 0 || frame < options->frames); ++frame) {
    float dt = 1.f / 60.f;
    if (!fixedStep) {
      auto now = Clock::now();
      dt = std::chrono::duration<float>(now - last).count();
      last = now;
    }
    // The last frame of a bounded run is drawn, so a screenshot shows it.
    if (options->noRender && options->frames >= 0 && frame == options->frames - 1) Display::SetDrawing(true);
    lastFrameDrawn = Display::IsDrawing();
    // A fixed-step run never races the loader: what a frame asked for is there by the next, so a
    // seeded run repeats frame for frame however busy the machine is.
    if (fixedStep) Assets::WaitAll();
    engine.Step(dt);
    // A script sets the pace itself: its runs go as fast as the machine allows.
    if (options->frames < 0 && !script && !options->noRender) {
      if (headless) {
        std::this_thread::sleep_until(next += frameTime);
      } else if (const int hz = Display::FrameRateCap(); hz > 0) {
        // A frame late by more than one interval starts the count afresh instead of racing to catch up.
        const auto now = Clock::now();
        const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
        next = std::max(next + interval, now - interval);
        std::this_thread::sleep_until(next);
      }
    }
  }
  int status = 0;
  if (!options->screenshot.empty()) {
    // Whatever ended the run (the autopilot, a script, a signal), the picture is of the game as
    // it stands: a frame of no time is drawn when the last one was not.
    if (!lastFrameDrawn) {
      Display::SetDrawing(true);
      engine.Step(0.f);
    }
    if (!Display::SaveScreenshot(options->screenshot)) {
      std::fprintf(stderr, "citytaxi: the screenshot %s could not be written\n", options->screenshot.c_str());
      status = 1;
    }
  }
  if (script && script->failed()) status = 3;
  // Offscreen nobody reads the warning: a lost save fails the run.
  if (headless && SaveManager::failedSaves > 0) {
    Log::Error(std::to_string(SaveManager::failedSaves) + " profile save(s) failed in this run.");
    if (status == 0) status = 4;
  }
  Log::Info("Stopped after " + std::to_string(Time::frameCount) + " frames.");
  Display::Close();
  return status;
}
