// The level's minimap: the large map switch (M, the back key, item sizes, the camera handed
// over), the highlight component, and the route kept from the car to the finish zone.
#include "level/minimap_panels.h"

#include "city/city.h"
#include "level/game_manager.h"
#include "level/level_minimap.h"
#include "platform/input/input.h"
#include "platform/vehicle/vehicle.h"
#include "support/headless_engine.h"

namespace {

class BigPanelTest : public EngineTest {
 protected:
  BigPanelTest() {
    Input::Install();
    GameObject* holder = GameObject::Create("Minimap");
    renderer = holder->AddComponent<MinimapRenderer>();
    small = GameObject::Create("Small")->AddComponent<MinimapCamera>();
    renderer->cameraToShow = small;
    GameObject* bigObject = GameObject::Create("Big");
    big = bigObject->AddComponent<MinimapCamera>();
    big->renderTarget = std::make_shared<RenderTexture>(8, 8, 0);
    bigObject->SetActive(false);
    panel = GameObject::Create("BigPanel");
    panel->AddComponent<RawImage>();
    panel->SetActive(false);
    panels = holder->AddComponent<MiniMapBigPanel>();
    panels->bigPanel = panel;
    panels->minimapRenderer = renderer;
    panels->rawImage = panel->GetComponent<RawImage>();
    panels->bigMapMinimapCamera = big;
    panels->multiplierItem = 2.f;
    item = GameObject::Create("Item")->AddComponent<MinimapItem>();
    item->size = {3, 4, 5};
    Step();
  }
  void Press(KeyCode key) {
    Input::InjectKey(key, true);
    Step();
    Input::InjectKey(key, false);
    Step();
  }

  MinimapRenderer* renderer;
  MinimapCamera *small, *big;
  GameObject* panel;
  MiniMapBigPanel* panels;
  MinimapItem* item;
};

TEST_F(BigPanelTest, MOpensAndClosesTheLargeMapHandingTheCameraOverAndScalingItems) {
  LogCapture log;
  Press(KeyCode::M);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_TRUE(big->gameObject()->activeSelf());
  EXPECT_FALSE(small->enabled());
  EXPECT_EQ(panels->oldMinimapCamera.get(), small);
  EXPECT_EQ(panels->rawImage->texture, big->renderTarget);
  EXPECT_EQ(item->size, (Vector3{6, 8, 10}));
  Press(KeyCode::M);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(big->gameObject()->activeSelf());
  EXPECT_TRUE(small->enabled());
  EXPECT_EQ(renderer->cameraToShow.get(), small);
  EXPECT_EQ(item->size, (Vector3{3, 4, 5}));
  EXPECT_TRUE(log.Has(Log::Level::Info, "pressed m"));
  EXPECT_TRUE(log.Has(Log::Level::Info, "enable panel"));
  EXPECT_TRUE(log.Has(Log::Level::Info, "disable panel"));
}

TEST_F(BigPanelTest, ClosingAClosedMapOrOpeningAnOpenOneChangesNothing) {
  // The back key closes the map through the level manager; with the map closed nothing happens.
  LogCapture log;
  panels->SetActiveBigPanel(false);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(log.Has(Log::Level::Info, "disable panel"));
  EXPECT_TRUE(log.Has(Log::Level::Info, "set active big"));
  EXPECT_EQ(item->size, (Vector3{3, 4, 5}));
  EXPECT_TRUE(small->enabled());
  panels->SetActiveBigPanel(true);
  panels->SetActiveBigPanel(true);  // already open: sizes are not doubled twice
  EXPECT_EQ(item->size, (Vector3{6, 8, 10}));
  panels->SetActiveBigPanel(false);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(item->size, (Vector3{3, 4, 5}));
}

TEST_F(BigPanelTest, ItemsThatAppearWhileTheMapIsOpenKeepTheirSize) {
  // Dividing every item's size at closing would shrink these; restoring the remembered sizes
  // leaves them alone, with any multiplier (0 included).
  for (float multiplier : {2.f, 0.f}) {
    panels->multiplierItem = multiplier;
    panels->SetActiveBigPanel(true);
    auto* late = GameObject::Create("Late")->AddComponent<MinimapItem>();
    late->size = {7, 7, 7};
    panels->SetActiveBigPanel(false);
    EXPECT_EQ(late->size, (Vector3{7, 7, 7})) << multiplier;
    EXPECT_EQ(item->size, (Vector3{3, 4, 5})) << multiplier;
    Object::DestroyImmediate(late->gameObject());
  }
}

TEST_F(BigPanelTest, HighlightFollowsItsObjectsActiveStateOnBothLists) {
  auto* compass = renderer->gameObject()->AddComponent<MinimapCompass>();
  Step();
  GameObject* marker = GameObject::Create("Marker");
  marker->SetActive(false);
  auto* highlight = marker->AddComponent<MiniMapHighLight>();
  highlight->minimapItem = item;
  renderer->itemsToHighlight.Add(item);  // already there: not added twice
  marker->SetActive(true);
  EXPECT_EQ(renderer->itemsToHighlight.Count(), 1);
  EXPECT_EQ(compass->itemsToHighlight.IndexOf(item), 0);
  marker->SetActive(false);
  EXPECT_FALSE(renderer->itemsToHighlight.Contains(item));
  EXPECT_FALSE(compass->itemsToHighlight.Contains(item));
  // Without an item nothing happens.
  highlight->minimapItem = nullptr;
  marker->SetActive(true);
  EXPECT_EQ(renderer->itemsToHighlight.Count(), 0);
}

// The route on the shipped city: planned from the car to the finish zone, cut behind the car
// as it drives along, planned again when the car leaves it or the zone moves.
TEST(LevelRouteTest, RouteIsPlannedAgainOnlyWhenTheCarLeavesItOrTheTargetMoves) {
  Log::SetEcho(false);
  Engine engine;
  City::Register();
  const City* city = Instantiate("City")->GetComponent<City>();
  const auto& stops = city->data().stops;
  ASSERT_GE(stops.size(), 3u);
  Vector3 start, goal, elsewhere;
  Quaternion startRot, goalRot, elsewhereRot;
  city->StopPose(stops[0].id, start, startRot);
  city->StopPose(stops[stops.size() / 2].id, goal, goalRot);
  city->StopPose(stops.back().id, elsewhere, elsewhereRot);

  GameObject* gmObject = GameObject::Create("GameManager");
  auto* gm = gmObject->AddComponent<Tarvello::GameManager>();  // no catalogue: builds nothing
  gm->SetEnabled(false);
  GameObject* car = BuildCar(CarSetup{}, start, startRot);
  car->GetComponent<Rigidbody>()->isKinematic = true;
  gm->currentCar = car->GetComponent<CarController>();
  gm->finish = GameObject::Create("Finish");
  gm->finish->transform()->SetPositionAndRotation(goal, goalRot);
  auto* map = GameObject::Create("Minimap")->AddComponent<MinimapRenderer>();
  auto* route = map->gameObject()->AddComponent<Tarvello::LevelMinimap>();
  route->lanes = city->lanes();
  engine.StepFrames(1, 1.f / 60.f);

  ASSERT_EQ(route->plans, 1);
  ASSERT_GT(map->route.size(), 5u);
  EXPECT_EQ(map->route.front(), car->transform()->position());
  EXPECT_LT(Vector3::Distance(map->route.back(), goal), 6.f);
  const std::size_t full = map->route.size();

  // Along the route: the line gets shorter and is not planned again.
  car->transform()->SetPosition(map->route[full / 2]);
  engine.StepFrames(1, 1.f / 60.f);
  EXPECT_EQ(route->plans, 1);
  EXPECT_LT(map->route.size(), full * 3 / 4);

  // Off it by far more than offRouteDistance.
  car->transform()->SetPosition(elsewhere);
  engine.StepFrames(1, 1.f / 60.f);
  EXPECT_EQ(route->plans, 2);
  EXPECT_LT(Tarvello::DistanceToRoute(map->route, elsewhere), 1.f);

  // The zone moves (the pick-up happened): a new plan towards it.
  gm->finish->transform()->SetPosition(start);
  engine.StepFrames(1, 1.f / 60.f);
  EXPECT_EQ(route->plans, 3);
  EXPECT_LT(Vector3::Distance(map->route.back(), start), 6.f);

  // No zone shown: no route.
  gm->finish->SetActive(false);
  engine.StepFrames(1, 1.f / 60.f);
  EXPECT_TRUE(map->route.empty());
  Log::SetEcho(true);
}

}  // namespace
