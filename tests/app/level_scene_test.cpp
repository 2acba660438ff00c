// The level scene as the game builds it: the finish zone holds every car that stands on its pad,
// and no car that sticks half out of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "level/character.h"
#include "level/game_manager.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle.h"
#include "profile/catalogue.h"
#include "profile/save_manager.h"
#include "scenes/level_scene.h"
#include "support/headless_engine.h"

using Tarvello::GameManager;

namespace {

class LevelSceneTest : public EngineTest {
 protected:
  void SetUp() override {
    engine.RegisterScene(0, "menu", [] {});
    engine.RegisterScene(LevelScene::kBuildIndex, "level", [] { LevelScene::Build(Catalogue::Shipped()); });
    GameObject* store = GameObject::Create("SaveManager");
    store->AddComponent<SaveManager>()->carDatas = Catalogue::Shipped().carDatas;
  }

  GameManager* Load(int level, int car) {
    SaveManager::instance->selectedLevel = level;
    SaveManager::instance->ownedCarIndex = car;
    engine.LoadScene(LevelScene::kBuildIndex);
    Step();
    return GameManager::instance;
  }
};

// Half the extent of a car's solid colliders, across (x) and along (z), in the car's axes.
Vector2 HalfFootprint(GameObject* car) {
  Vector2 half;
  for (BoxCollider* box : car->GetComponentsInChildren<BoxCollider>(true)) {
    if (box->isTrigger) continue;
    const Vector3 c = car->transform()->InverseTransformPoint(box->transform()->TransformPoint(box->center));
    half.x = std::max(half.x, std::fabs(c.x) + box->size.x * 0.5f);
    half.y = std::max(half.y, std::fabs(c.z) + box->size.z * 0.5f);
  }
  return half;
}

// Half the pad's visible size, across and along.
Vector2 HalfPad(GameObject* zone) {
  for (int i = 0; i < zone->transform()->childCount(); ++i) {
    const Transform* child = zone->transform()->GetChild(i);
    if (child->gameObject()->name == "Pad") return {child->localScale().x * 0.5f, child->localScale().z * 0.5f};
  }
  return {};
}

TEST_F(LevelSceneTest, EveryCarStandingOnThePadFinishesAndNoneHalfOutside) {
  struct Offset {
    float across, along;  // of the room the car has on the pad (1: touching its edge), or of the pad
    bool onPad;
  };
  // On the pad: corners, edges and middle. Off it: the car's middle over an end or a side.
  const Offset offsets[] = {
      {0, 0, true},     {0, 1, true},      {0, -1, true},    {1, 0, true},   {-1, 0, true},
      {1, 1, true},     {-1, -1, true},    {0.5f, -0.5f, true},
      {0, 1, false},    {0, -1, false},    {1, 0, false},    {-1, 0, false},
  };
  for (int carIndex = 0; carIndex < 9; ++carIndex) {
    GameManager* gm = Load(1, carIndex);
    ASSERT_TRUE(gm && gm->currentCar && gm->finish);
    GameObject* car = gm->currentCar->gameObject();
    Rigidbody* body = gm->carRigidbody;
    ASSERT_TRUE(body);
    const Vector2 car2 = HalfFootprint(car), pad = HalfPad(gm->finish);
    ASSERT_GT(pad.y, car2.y) << "car " << carIndex << " fits on the pad";
    const Transform* zone = gm->finish->transform();
    // The passenger waits elsewhere: no pick-up moves the zone away.
    if (gm->character) gm->character->GetComponent<Rigidbody>()->SetPositionAndRotation({0, 0, 0}, Quaternion::identity);
    for (const Offset& o : offsets) {
      // A car on the pad keeps 2 cm inside its edges; one off it has its middle over the edge.
      const float x = o.onPad ? o.across * (pad.x - car2.x - 0.02f) : o.across * pad.x;
      const float z = o.onPad ? o.along * (pad.y - car2.y - 0.02f) : o.along * pad.y;
      // Out of the zone first, so that every trigger reports the car entering.
      body->SetPositionAndRotation(zone->TransformPoint({0, 0.4f, -30.f}), zone->rotation());
      body->SetVelocity(Vector3::zero);
      Step(5);
      EXPECT_FALSE(gm->finishFront || gm->finishBack);
      body->SetPositionAndRotation(zone->TransformPoint({x, 0.4f, z}), zone->rotation());
      body->SetVelocity(Vector3::zero);
      body->SetAngularVelocity(Vector3::zero);
      Step(40);
      const Vector3 local = zone->InverseTransformPoint(car->transform()->position());
      EXPECT_NEAR(local.z, z, 0.1f) << "car " << carIndex << " stays where it was put";
      EXPECT_EQ(gm->finishFront && gm->finishBack, o.onPad)
          << "car " << carIndex << " at " << x << ", " << z << ": front " << gm->finishFront << ", back "
          << gm->finishBack;
    }
  }
}

}  // namespace
