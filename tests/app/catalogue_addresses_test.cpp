// Every template address in the shipped catalogue resolves once the game has registered its
// templates as its scenes do: cars, showroom models, rims, passengers and courses.
#include <gtest/gtest.h>

#include <string>

#include "profile/catalogue.h"
#include "scenes/level_scene.h"
#include "scenes/player_cars.h"
#include "support/headless_engine.h"

namespace {

TEST_F(EngineTest, EveryCatalogueAddressResolves) {
  LevelScene::RegisterTemplates();
  PlayerCarTemplates::RegisterShowroom();
  const Catalogue& c = Catalogue::Shipped();
  std::vector<std::string> addresses;
  for (size_t i = 0; i < c.playerCars.cars.size(); ++i) {
    addresses.push_back(c.playerCars.cars[i]);
    addresses.push_back(PlayerCarTemplates::kShowroomAddress + std::to_string(i) + ".prefab");
  }
  addresses.insert(addresses.end(), c.rimData.objs.begin(), c.rimData.objs.end());
  addresses.insert(addresses.end(), c.charData.chars.begin(), c.charData.chars.end());
  for (const Level& level : c.levelData.levels) addresses.push_back(level.levelPrefab);
  for (const std::string& address : addresses) EXPECT_TRUE(engine.HasTemplate(address)) << address;
}

}  // namespace
