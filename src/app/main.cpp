// The game's entry: command line, engine, scenes, frame loop.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/options.h"
#include "platform/core/core.h"
#include "profile/catalogue.h"
#include "profile/save_manager.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// Reports the loaded profile once the first frame runs.
struct ProfileReport : Component {
  void Start() override {
    SaveManager* sm = SaveManager::instance;
    if (!sm) return;
    Log::Info("Profile loaded from " + Paths::PersistentDataPath() + ": money " + Format::N0(sm->PlayerMoney()) +
              ", car " + std::to_string(sm->OwnedCarIndex()) + ", unlocked level " +
              std::to_string(sm->UnlockedLevels()));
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
    std::fputs(OptionsHelp("citytaxi").c_str(), stdout);
    return 0;
  }
  if (!options->dataDir.empty()) Paths::SetPersistentDataPath(options->dataDir);
  if (!options->language.empty()) Device::SetSystemLanguage(options->language);

  std::string catalogueError;
  auto catalogue = Catalogue::Load(&catalogueError);
  if (!catalogue) {
    std::fprintf(stderr, "citytaxi: the content is broken: %s\n", catalogueError.c_str());
    return 1;
  }

  Engine engine;
  // The first scene holds the profile store; menu and level scenes come with their subsystems.
  engine.RegisterScene(0, "start", [&] {
    auto* go = GameObject::Create("SaveManager");
    go->AddComponent<SaveManager>()->carDatas = catalogue->carDatas;
    GameObject::Create("ProfileReport")->AddComponent<ProfileReport>();
  });
  engine.LoadScene(0);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  if (options->frames < 0) Log::Info("The engine is running with the profile loaded; press Ctrl+C to stop.");
  // A bounded run goes as fast as it can; an open-ended one keeps to 60 frames a second.
  const auto frameTime = std::chrono::microseconds(16667);
  auto next = std::chrono::steady_clock::now();
  for (int frame = 0; !g_stop && !engine.quitRequested() && (options->frames < 0 || frame < options->frames); ++frame) {
    engine.Step(1.f / 60.f);
    if (options->frames < 0) std::this_thread::sleep_until(next += frameTime);
  }
  Log::Info("Stopped after " + std::to_string(Time::frameCount) + " frames.");
  return 0;
}
