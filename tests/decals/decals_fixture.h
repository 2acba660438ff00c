#pragma once
// A decal controller as the menu scene sets it up: the shipped UV areas and categories, the
// gesture component beside it, started. Images load from content/decals.
#include <string>

#include "decals/decal_layer.h"
#include "decals/decal_touch.h"
#include "decals/decals_controller.h"
#include "platform/assets/assets.h"
#include "platform/render/render.h"
#include "profile/catalogue.h"
#include "support/headless_engine.h"

class DecalsTest : public EngineTest {
 protected:
  DecalsTest() {
    GameObject* go = GameObject::Create("DecalsController");
    touch = go->AddComponent<DecalSystem::DecalTouch>();
    dc = go->AddComponent<DecalSystem::DecalsController>();
    dc->categoryData = Catalogue::Shipped().categoryData;
    DecalSystem::DecalsController::LoadAreas(dc->uvAreas);
    dc->Init();
  }

  // The layers of area k, oldest first.
  const std::vector<std::shared_ptr<DecalSystem::DecalLayer>>& Layers(int k) { return dc->uvAreas[k].layers; }
  std::string DesignPath(int car) { return dc->GetSavePath() + "/636f6e666967" + std::to_string(car) + ".sv"; }
  // Every pending image load done and handed over.
  void Settle() {
    Assets::WaitAll();
    Step();
  }

  DecalSystem::DecalsController* dc = nullptr;
  DecalSystem::DecalTouch* touch = nullptr;
};
