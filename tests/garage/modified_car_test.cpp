// The level's player car wears the player's saved parts, built as the level scene builds it.
#include <gtest/gtest.h>

#include "level/game_manager.h"
#include "platform/render/render.h"
#include "platform/vehicle/vehicle.h"
#include "profile/catalogue.h"
#include "profile/save_manager.h"
#include "scenes/level_scene.h"
#include "support/headless_engine.h"

namespace {

// Loads the level with chosen parts in the player's profile and checks what the spawned car wears.
// SetUp registers the scenes and creates the SaveManager, Drive fills in a car's slot and then
// loads the level, and Named fetches a material to compare with the catalogue. The profile must be
// filled before the load, because the car is dressed from it as the level starts.
class ModifiedCarTest : public EngineTest {
 protected:
  void SetUp() override {
    engine.RegisterScene(0, "menu", [] {});
    engine.RegisterScene(LevelScene::kBuildIndex, "level", [] { LevelScene::Build(Catalogue::Shipped()); });
    GameObject* store = GameObject::Create("SaveManager");
    store->AddComponent<SaveManager>()->carDatas = Catalogue::Shipped().carDatas;
  }
  // Returns the level's current car two frames after the load, or null when the level has made
  // none, so callers assert on it first.
  GameObject* Drive(int car, int rim, int colour, int window, int wrap) {
    SaveManager* sm = SaveManager::instance;
    CarDataSlots& slot = sm->carDatas.carDataSlots[car];
    slot.isCarUnlocked = true;
    slot.rimIndex = rim;
    slot.carColorIndex = colour;
    slot.windowIndex = window;
    slot.wrapIndex = wrap;
    sm->ownedCarIndex = car;
    sm->selectedLevel = 1;
    engine.LoadScene(LevelScene::kBuildIndex);
    Step(2);
    auto* gm = Tarvello::GameManager::instance.get();
    return gm && gm->currentCar ? gm->currentCar->gameObject() : nullptr;
  }
  // Gives the shared material itself, not a copy, so two results can be compared by pointer. A
  // path that is not found gives null.
  static Material* Named(GameObject* car, const char* object) {
    Transform* t = car->transform()->Find(object);
    return t ? t->gameObject()->GetComponent<MeshRenderer>()->sharedMaterial().get() : nullptr;
  }
};

TEST_F(ModifiedCarTest, TheLevelCarWearsTheSavedRimsColoursAndWrap) {
  const Catalogue& shipped = Catalogue::Shipped();
  // The five indices all differ, so a part read from the wrong field of the slot would show up.
  GameObject* car = Drive(4, 2, 5, 1, 3);
  ASSERT_NE(car, nullptr);
  auto* controller = car->GetComponent<CarController>();
  ASSERT_EQ(controller->wheels.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    Transform* rim = controller->wheels[k].visual->Find("Rim2(Clone)");
    ASSERT_NE(rim, nullptr) << "wheel " << k;
    // Entries 0 and 2 are the left wheels: their rims are turned round to face out.
    const float yaw = rim->localEulerAngles().y;
    EXPECT_NEAR(yaw, (k == 0 || k == 2) ? 180.f : 0.f, 0.01f) << "wheel " << k;
  }
  Material* paint = Named(car, "Model/Body");
  Material* glass = Named(car, "Model/Glass");
  ASSERT_TRUE(paint && glass);
  EXPECT_EQ(paint->color(), shipped.carColorData.colors[5]);
  EXPECT_FLOAT_EQ(paint->GetFloat("_Metallic"), 0.6f);
  EXPECT_FLOAT_EQ(paint->GetFloat("_Glossiness"), 0.8f);
  EXPECT_EQ(glass->color(), shipped.windowColorData.colors[1]);
  EXPECT_FLOAT_EQ(glass->GetFloat("_Metallic"), 0.8f);
  EXPECT_FLOAT_EQ(glass->GetFloat("_Glossiness"), 0.9f);
  ASSERT_NE(paint->GetTexture("_DecalTex"), nullptr);
  EXPECT_EQ(paint->GetTexture("_DecalTex")->width(), 512);
  // The door the passenger opens is the body's own, painted as the body.
  EXPECT_EQ(Named(car, "Model/PassengerDoorHinge/PassengerDoor"), paint);
}

TEST_F(ModifiedCarTest, WrapZeroLeavesTheDecalSlotEmpty) {
  GameObject* car = Drive(0, 0, 0, 0, 0);
  ASSERT_NE(car, nullptr);
  Material* paint = Named(car, "Model/Body");
  ASSERT_NE(paint, nullptr);
  EXPECT_EQ(paint->GetTexture("_DecalTex"), nullptr);
}

}  // namespace
