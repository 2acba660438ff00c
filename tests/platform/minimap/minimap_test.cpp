// The minimap: highlight lists, and pictures drawn by its cameras (map turned with the object,
// item icons at their places, the highlight ring, the route and the compass arrow).
#include "platform/minimap/minimap.h"

#include <functional>

#include "platform/render/render_fixture.h"
#include "platform/ui/ui.h"

namespace {

using MinimapLists = EngineTest;

TEST_F(MinimapLists, HighlightListsFindAddRemoveAndForgetDestroyedItems) {
  auto* a = GameObject::Create("A")->AddComponent<MinimapItem>();
  auto* b = GameObject::Create("B")->AddComponent<MinimapItem>();
  MinimapItemList list;
  EXPECT_EQ(list.IndexOf(a), -1);
  list.Add(a);
  list.Add(b);
  EXPECT_EQ(list.IndexOf(b), 1);
  list.Remove(a);
  EXPECT_EQ(list.IndexOf(b), 0);
  EXPECT_FALSE(list.Contains(a));
  Object::DestroyImmediate(b->gameObject());
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(MinimapItem::All(), std::vector<MinimapItem*>{a});
}

// A 64 x 64 map at one pixel per metre around the origin: west half red, east half blue.
class MinimapDraw : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    if (IsSkipped()) return;
    auto* holder = GameObject::Create("Minimap");
    map = holder->AddComponent<MinimapRenderer>();
    const Color32 px[2] = {Color{1, 0, 0, 1}, Color{0, 0, 1, 1}};
    map->mapTexture = std::make_shared<Texture2D>(2, 1, TextureFormat::RGBA32, px);
    map->mapTexture->filterMode = FilterMode::Point;
    map->mapTexture->wrapMode = TextureWrapMode::Clamp;
    map->mapArea = {-32, -32, 64, 64};
    cam = GameObject::Create("Camera")->AddComponent<MinimapCamera>();
    cam->viewSize = 64;
    cam->renderTarget = std::make_shared<RenderTexture>(64, 64, 0);
  }
  Color32 At(int x, int y) { return ReadPixel(x, y, cam->renderTarget.get()); }
  MinimapItem* Item(Vector3 at, Color color, float size = 6) {
    auto* item = GameObject::Create("Item")->AddComponent<MinimapItem>();
    item->transform()->SetPosition(at);
    item->color = color;
    item->size = {size, size, size};
    item->icon = MinimapIcon::Square;
    return item;
  }

  MinimapRenderer* map = nullptr;
  MinimapCamera* cam = nullptr;
};

TEST_F(MinimapDraw, MapTurnsSoTheObjectsHeadingPointsUp) {
  // Probes 24 m ahead (4 m left of the axis) and 24 m right (4 m back).
  struct Case {
    float yaw;
    bool rotate;
    bool aheadEast, rightEast;
  };
  for (const Case c : {Case{0, true, false, true}, Case{90, true, true, false}, Case{90, false, false, true},
                       Case{180, true, true, false}, Case{270, true, false, true}}) {
    cam->rotateWithObject = c.rotate;
    cam->transform()->SetEulerAngles({0, c.yaw, 0});
    Step();
    const Color32 red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    EXPECT_TRUE(Near(At(28, 56), c.aheadEast ? blue : red)) << "yaw " << c.yaw << " rotate " << c.rotate;
    EXPECT_TRUE(Near(At(56, 28), c.rightEast ? blue : red)) << "yaw " << c.yaw << " rotate " << c.rotate;
  }
}

TEST_F(MinimapDraw, ItemsLandAtTheirPlacesHighlightedWithARingAndTheRouteOnTheMap) {
  MinimapItem* plain = Item({-20, 0, 0}, Color::green);
  MinimapItem* marked = Item({12, 0, 12}, Color::white);
  map->itemsToHighlight.Add(marked);
  map->route = {{-24, 0, -20}, {24, 0, -20}};
  map->routeColor = Color::yellow;
  map->routeWidth = 4;
  Step();
  EXPECT_TRUE(Near(At(32 - 20, 32), {0, 255, 0, 255}));
  EXPECT_TRUE(Near(At(32 + 12, 32 + 12), {255, 255, 255, 255}));
  const Color32 ring = At(32 + 12 + 4, 32 + 12);
  EXPECT_GT(ring.r, 200);
  EXPECT_GT(ring.g, 150);
  EXPECT_LT(ring.b, 80);
  EXPECT_TRUE(Near(At(32, 12), Color32(Color::yellow))) << "the route across the bottom";
  // Icons of size 6 m stay inside their square: 5 m beside the plain one is map again.
  EXPECT_TRUE(Near(At(32 - 25, 32), {255, 0, 0, 255}));
  (void)plain;
}

TEST_F(MinimapDraw, ManyItemsAndALongRouteStayAFewDrawCalls) {
  // Icons of one kind and the route's pieces each share a texture and are drawn in runs: the map,
  // the route's band, its joints with the discs, the squares, the ring with the highlighted disc.
  for (int i = 0; i < 30; ++i) Item({-28.f + 2 * i, 0, 10.f * (i % 3) - 10}, Color::white, 2);
  for (int i = 0; i < 5; ++i) Item({-20.f + 10 * i, 0, 20}, Color::green, 3)->icon = MinimapIcon::Disc;
  map->itemsToHighlight.Add(Item({0, 0, -25}, Color::white, 4));
  map->itemsToHighlight.Items()[0]->icon = MinimapIcon::Disc;
  for (int i = 0; i <= 40; ++i) map->route.push_back({-30.f + 1.5f * i, 0, -15.f + (i % 2)});
  Step();
  EXPECT_EQ(Graphics::drawCalls(), 5);
}

TEST_F(MinimapDraw, CompassPointsAtHighlightedItemsBeyondTheView) {
  auto* compass = map->gameObject()->AddComponent<MinimapCompass>();
  MinimapItem* far = Item({200, 0, 0}, Color::white);
  compass->itemsToHighlight.Add(far);
  Step();
  // An arrow in the highlight colour at the right edge, half way up; nothing at the left.
  bool seen = false;
  for (int x = 48; x < 64; ++x) seen = seen || At(x, 32).g > 150;
  EXPECT_TRUE(seen);
  EXPECT_TRUE(Near(At(4, 32), {255, 0, 0, 255}));
}

// A camera's target is drawn again only when its picture changes: an item or the camera moving
// by a pixel, the camera turning, a highlight, a colour; not for what moves less than that.
TEST_F(MinimapDraw, TheTargetIsDrawnAgainOnlyWhenItsPictureChanges) {
  MinimapItem* item = Item({-20, 0, 0}, Color::green);
  Step();
  ASSERT_EQ(cam->draws(), 1);
  Step();
  EXPECT_EQ(cam->draws(), 1) << "nothing changed";
  item->transform()->SetPosition({-19.9f, 0, 0});  // a tenth of a pixel
  cam->transform()->SetPosition({0, 0, 0.05f});
  Step();
  EXPECT_EQ(cam->draws(), 1) << "less than a quarter of a pixel";
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"the item moved a pixel", [&] { item->transform()->SetPosition({-18.9f, 0, 0}); }},
      {"the camera moved a pixel", [&] { cam->transform()->SetPosition({0, 0, 1.05f}); }},
      {"the camera turned", [&] { cam->transform()->SetEulerAngles({0, 2, 0}); }},
      {"the item is highlighted", [&] { map->itemsToHighlight.Add(item); }},
      {"the item's colour", [&] { item->color = Color::white; }},
      {"a new target", [&] { cam->renderTarget = std::make_shared<RenderTexture>(64, 64, 0); }},
  };
  int draws = cam->draws();
  for (const Change& c : changes) {
    c.make();
    Step();
    EXPECT_EQ(cam->draws(), ++draws) << c.what;
    Step();
    EXPECT_EQ(cam->draws(), draws) << c.what << ", then nothing";
  }
  EXPECT_TRUE(Near(At(32 - 19, 31), {255, 255, 255, 255})) << "the last picture is in the new target";
}

// The small map's view draws the camera's picture straight into the UI: the same picture as the
// camera's render target, cut at the view's edges, and nothing while the camera is disabled.
TEST_F(MinimapDraw, AViewOnTheUIShowsThePictureOfTheTargetClippedToItsRectangle) {
  auto* canvasObject = GameObject::Create("Canvas");
  canvasObject->AddComponent<CanvasScaler>()->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
  RectTransform* root = canvasObject->AddComponent<Canvas>()->rectTransform();
  RectTransform* box = RectTransform::Create("View", root);
  box->SetAnchorsAndPivot({0, 0});
  box->SetAnchoredPosition({40, 20, 0});
  box->SetSizeDelta({64, 64});
  auto* view = box->gameObject()->AddComponent<MinimapView>();
  view->camera = cam;
  Item({-20, 0, 0}, Color::green);
  map->itemsToHighlight.Add(Item({12, 0, 12}, Color::white));
  Item({31, 0, -10}, Color::green, 10);  // half beyond the view's right edge
  map->route = {{-24, 0, -20}, {24, 0, -20}};
  map->routeColor = Color::yellow;
  map->routeWidth = 4;
  cam->transform()->SetEulerAngles({0, 30, 0});
  Step();
  auto screen = [&](Vector2 p) { return ReadPixel(40 + static_cast<int>(p.x), 20 + static_cast<int>(p.y)); };
  auto target = [&](Vector2 p) { return At(static_cast<int>(p.x), static_cast<int>(p.y)); };
  const Vector2 green = cam->WorldToMap({-20, 0, 0}), marked = cam->WorldToMap({12, 0, 12});
  ASSERT_TRUE(Near(target(green), {0, 255, 0, 255}));
  // The map on both sides, the item, the highlighted one and its ring, the route.
  for (const Vector2 p : {Vector2{8, 32}, Vector2{56, 40}, green, marked, marked + Vector2{4, 0},
                          cam->WorldToMap({0, 0, -20}), Vector2{5, 60}})
    EXPECT_TRUE(Near(screen(p), target(p), 3)) << "at " << p.x << ", " << p.y;
  EXPECT_TRUE(Near(ReadPixel(40 + 66, 20 + static_cast<int>(cam->WorldToMap({31, 0, -10}).y)), {0, 0, 0, 255}))
      << "the item is cut at the view's edge";

  cam->renderTarget = nullptr;  // the view needs none
  Step();
  EXPECT_TRUE(Near(screen(green), {0, 255, 0, 255}));
  cam->SetEnabled(false);
  Step();
  EXPECT_TRUE(Near(screen(green), {0, 0, 0, 255})) << "a disabled camera shows nothing";
}

}  // namespace
