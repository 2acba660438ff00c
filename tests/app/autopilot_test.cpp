// The autopilot: a whole level played in the level scene, stops that sit inside the finish zone,
// yielding to cars standing on its path, and the result panel's buttons.
#include "app/autopilot.h"

#include <gtest/gtest.h>

#include <optional>

#include "city/city.h"
#include "level/character.h"
#include "level/character_interaction.h"
#include "level/courses.h"
#include "level/game_manager.h"
#include "platform/physics/physics.h"
#include "platform/traffic/traffic.h"
#include "platform/vehicle/vehicle.h"
#include "profile/catalogue.h"
#include "profile/save_manager.h"
#include "scenes/level_scene.h"
#include "support/headless_engine.h"

using Tarvello::GameManager;

namespace {

// Records every game event, for the order of a level's steps.
struct Events {
  Events() {
    GameEvent::SetSink([this](const std::string& json) { lines.push_back(json); });
  }
  ~Events() { GameEvent::SetSink(nullptr); }
  bool Has(const std::string& name) const {
    for (const std::string& l : lines)
      if (l.find("\"event\":\"" + name + "\"") != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;
};

class LevelRun : public EngineTest {
 protected:
  void SetUp() override {
    std::string error;
    catalogue = Catalogue::Load(&error);
    ASSERT_TRUE(catalogue) << error;
    engine.RegisterScene(0, "menu", [] {});
    engine.RegisterScene(LevelScene::kBuildIndex, "level", [this] { LevelScene::Build(*catalogue); });
    if (!engine.HasTemplate("Level01")) Tarvello::Courses::Register();
    GameObject* store = GameObject::Create("SaveManager");
    store->AddComponent<SaveManager>()->carDatas = catalogue->carDatas;
  }

  // Loads level N with car `car` and an autopilot; steps until it is done or `seconds` pass.
  Autopilot* Play(int level, int car = 0, std::string then = "", float seconds = 260.f) {
    SaveManager::instance->selectedLevel = level;
    SaveManager::instance->ownedCarIndex = car;
    engine.LoadScene(LevelScene::kBuildIndex);
    Autopilot* pilot = Autopilot::Install(std::move(then));
    pilot->quitWhenDone = false;
    for (int i = 0; i < static_cast<int>(seconds * 60.f) && pilot->phase() != Autopilot::Phase::Done; ++i) {
      Step();
      if (getenv("TRACE") && i % atoi(getenv("TRACE")) == 0) {
        GameManager* gm = GameManager::instance;
        CarController* c = gm ? gm->currentCar.get() : nullptr;
        CarInput* in = gm ? gm->vehicleInput.get() : nullptr;
        if (c && in) {
          Vector3 p = c->transform()->position();
          std::printf("t=%5.1f phase=%d pos=(%.1f,%.2f,%.1f) v=%.2f rem=%.1f along=%.2f lat=%.2f gas=%.2f brake=%.2f steer=%.2f ff=%d fb=%d in=%d yield=%d vel=%.4f\n",
                      i / 60.f, (int)pilot->phase(), p.x, p.y, p.z, c->speed(), pilot->driver().remaining(),
                      pilot->driver().alongError(), pilot->driver().lateralError(), in->forwardGas, in->brake, in->steering, gm->finishFront,
                      gm->finishBack, Tarvello::CharacterInteraction::isInsideTrigger, pilot->driver().yieldingTo() != nullptr, gm->carRigidbody ? gm->carRigidbody->velocity().y : -1.f);
          if (TrafficCar* y = pilot->driver().yieldingTo()) {
            Vector3 q = y->transform()->position(), f = y->transform()->forward();
            std::printf("   yield to (%.1f,%.1f) fwd=(%.2f,%.2f) v=%.2f edge=%d s=%.1f\n", q.x, q.z, f.x, f.z, y->speed(), y->edge(), y->distanceOnEdge());
          }
        }
      }
    }
    return pilot;
  }

  std::optional<Catalogue> catalogue;
  Events events;
};

TEST_F(LevelRun, PlaysTheFirstLevelThroughToSuccess) {
  Autopilot* pilot = Play(getenv("LEVEL") ? atoi(getenv("LEVEL")) : 1);
  EXPECT_EQ(pilot->phase(), Autopilot::Phase::Done);
  for (const char* step : {"levelStart", "pickup", "handover", "dropoff", "success"}) EXPECT_TRUE(events.Has(step)) << step;
  EXPECT_FALSE(events.Has("failure"));
  for (const auto& l : events.lines) std::printf("%s\n", l.c_str());
}

}  // namespace
