// UV areas, layers and the controller's stacking, selection and images.
#include <gtest/gtest.h>

#include "decals_fixture.h"

namespace {

using namespace DecalSystem;

TEST(UVAreaTest, DefaultsAndRatio) {
  // The default decal is a square of 0.08 centred on the layout: 0.46 + 0.08 / 2 = 0.5.
  UVArea a(4, "door");
  EXPECT_NEAR(a.defaultDecalRect.x, 0.46f, 1e-6f);
  EXPECT_NEAR(a.defaultDecalRect.y, 0.46f, 1e-6f);
  EXPECT_NEAR(a.defaultDecalRect.width, 0.08f, 1e-6f);
  EXPECT_NEAR(a.defaultDecalRect.height, 0.08f, 1e-6f);
  EXPECT_EQ(a.GetId(), 4);
  EXPECT_FLOAT_EQ(a.GetRatio(), 1.f);
  // The ratio is height over width, 0.2 / 0.8 = 0.25.
  a.rect = {0, 0, 0.8f, 0.2f};
  EXPECT_FLOAT_EQ(a.GetRatio(), 0.25f);
  // The capture has to exist before the call whose message it checks. An empty area answers null
  // and logs its own name.
  LogCapture log;
  EXPECT_EQ(a.GetTopLayer(), nullptr);
  EXPECT_TRUE(log.Has(Log::Level::Info, "door"));
  EXPECT_EQ(a.GetBottomLayer(), nullptr);
}

TEST_F(DecalsTest, InitBuildsTheRenderSetUpOnce) {
  dc->Init();
  int cameras = 0;
  for (auto* cam : Object::FindObjectsOfType<Camera>(true)) cameras += cam->gameObject()->name == "CameraDiffuse";
  EXPECT_EQ(cameras, 1);
  GameObject* layers = GameObject::Find("CameraDiffuse/Layers");
  ASSERT_NE(layers, nullptr);
  // The camera sees one unit from top to bottom (half height 0.5), so this offset puts the layers'
  // origin at the top left corner. Layer positions then run right with x and down with negative y.
  EXPECT_TRUE(layers->transform()->localPosition() == Vector3(-0.5f, 0.5f, 0));
  ASSERT_EQ(layers->transform()->childCount(), 3);
  // The containers stand in the same order as uvAreas, one for each area, and start without
  // layers.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(layers->transform()->GetChild(k)->gameObject()->name, dc->uvAreas[k].name);
    EXPECT_TRUE(Layers(k).empty());
  }
  EXPECT_EQ(dc->GetCurrentArea(), &dc->uvAreas[0]);
  Camera* cam = dc->decalCamera();
  EXPECT_TRUE(cam->orthographic);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 0.5f);
  // 256 is 1 << 8, the bit of object layer 8, on which the decal quads are placed.
  EXPECT_EQ(cam->cullingMask, 256);
  EXPECT_EQ(dc->renderTarget()->width(), 1024);
}

TEST_F(DecalsTest, NewestLayerIsNearestAndIndicesCloseUpAfterARemoval) {
  dc->SetCurrentCategory(0);
  DecalLayer* a = dc->AddLayer(0);
  DecalLayer* b = dc->AddLayer(1);
  DecalLayer* c = dc->AddLayer(2);
  ASSERT_EQ(Layers(0).size(), 3u);
  EXPECT_EQ(Layers(0)[0].get(), a) << "the list keeps the oldest first";
  EXPECT_EQ(Layers(0)[2].get(), c);
  EXPECT_EQ(dc->uvAreas[0].GetTopLayer(), c);
  // Index and list order run opposite ways: the index counts from the newest, which is 0 and lies
  // at depth 1. Each older layer is 0.01 further back, so `a`, first in the list, has index 2 and
  // depth 1.02.
  const std::pair<DecalLayer*, int> expected[] = {{c, 0}, {b, 1}, {a, 2}};
  for (auto [layer, index] : expected) {
    EXPECT_EQ(layer->GetIndex(), index);
    EXPECT_NEAR(layer->GetPosition().z, 1.f + 0.01f * index, 1e-6f);
  }
  EXPECT_EQ(dc->GetCurrentLayer(), c) << "adding selects the new layer";
  EXPECT_EQ(touch->decal.get(), c->obj1_Diffuse.get());
  EXPECT_TRUE(touch->canGetInput);

  dc->SetCurrentLayer(1);
  EXPECT_EQ(dc->GetCurrentLayer(), b);
  // Removing leaves nothing selected, and the layers behind move up: `a` goes from index 2 to 1
  // and from depth 1.02 to 1.01, while `c` in front stays.
  dc->RemoveCurrentLayer();
  EXPECT_EQ(dc->GetCurrentLayer(), nullptr);
  ASSERT_EQ(Layers(0).size(), 2u);
  EXPECT_EQ(c->GetIndex(), 0);
  EXPECT_EQ(a->GetIndex(), 1);
  EXPECT_NEAR(c->GetPosition().z, 1.00f, 1e-6f);
  EXPECT_NEAR(a->GetPosition().z, 1.01f, 1e-6f);

  dc->SetCurrentLayer(7);
  EXPECT_EQ(dc->GetCurrentLayer(), nullptr) << "an index that matches no layer selects none";
  // A layer is selected again first, otherwise the null after SetCurrentArea would prove nothing.
  dc->SetCurrentLayer(0);
  dc->SetCurrentArea(0);
  EXPECT_EQ(dc->GetCurrentLayer(), nullptr) << "even the area already current clears the layer";
}

TEST_F(DecalsTest, NewLayerTakesTheAreaDefaultsAndItsClipRectangle) {
  UVArea& area = dc->uvAreas[1];
  // The area is changed before the layer is added, so that the layer's clip rectangle is made from
  // these numbers.
  area.rect = {0.1f, 0.2f, 0.3f, 0.4f};
  dc->SetCurrentArea(1);
  dc->SetCurrentCategory(0);
  DecalLayer* l = dc->AddLayer(3);
  // The clip holds the area's top left corner, measured from the centre of the layout with y up,
  // then its size: x = 0.1 - 0.5 = -0.4 and y = 0.5 - 0.2 = 0.3.
  const Vector4 clip = l->material()->GetVector("_Rect");
  EXPECT_NEAR(clip.x, -0.4f, 1e-6f);
  EXPECT_NEAR(clip.y, 0.3f, 1e-6f);
  EXPECT_NEAR(clip.z, 0.3f, 1e-6f);
  EXPECT_NEAR(clip.w, 0.4f, 1e-6f);
  const Vector2 centre = area.defaultDecalRect.center();
  EXPECT_NEAR(l->GetPosition().x, centre.x, 1e-6f);
  // Layout y runs down and the quad's y runs up, hence the changed sign.
  EXPECT_NEAR(l->GetPosition().y, -centre.y, 1e-6f);
  EXPECT_FLOAT_EQ(l->GetWidth(), area.defaultDecalRect.width);
  EXPECT_FLOAT_EQ(l->GetHeight(), area.defaultDecalRect.height);
  EXPECT_EQ(l->name, "NewLayer");
  EXPECT_EQ(l->obj1_Diffuse->name, "NewLayer_Diffuse");
  EXPECT_EQ(l->obj1_Diffuse->layer, 8);
  // With a material of its own, a layer's clip, flips and image do not reach the others. This call
  // also pushes `l` one place back, which is why the depth below is compared with l->position.z
  // and not with a constant.
  EXPECT_NE(l->material(), dc->AddLayer(3)->material()) << "no two layers share a material";

  // This coordinate has y running up from the bottom edge, so 0.75 becomes 0.75 - 1 = -0.25. The
  // depth is kept.
  l->SetPositionByCoordinate({0.25f, 0.75f});
  EXPECT_TRUE(l->GetPosition() == Vector3(0.25f, -0.25f, l->position.z));
}

TEST_F(DecalsTest, SideAreasTurnNewDecalsByNameUnlessTheAreaSaysOtherwise) {
  dc->SetCurrentCategory(0);
  // Without a turn of its own an area goes by its name: left 270, right 90, others 0. A given turn
  // wins even when it is 0, which is why the field is optional and 0 does not stand for "not set".
  struct Case {
    std::string name;
    std::optional<float> turn;
    float angle;
  } cases[] = {{"left", std::nullopt, 270}, {"right", std::nullopt, 90}, {"top", std::nullopt, 0},
               {"left", 0.f, 0}, {"right", 0.f, 0}};
  for (const Case& c : cases) {
    std::vector<UVArea> areas{UVArea(0, c.name)};
    areas[0].newDecalTurn = c.turn;
    GameObject* container = GameObject::Create(c.name);
    DecalLayer layer(areas[0], dc->categoryData.categories[0], "DecalLayer", container->transform(), Color::white, 0);
    EXPECT_NEAR(layer.GetRotation(), c.angle, 1e-3f) << c.name;
    // GetRotation reads the turn, while the `rotation` field stays at 0.
    EXPECT_FLOAT_EQ(layer.rotation, 0.f) << "the turn is not recorded";
  }
}

TEST_F(DecalsTest, FlipsSetTheImageTiling) {
  dc->SetCurrentCategory(0);
  DecalLayer* l = dc->AddLayer(0);
  l->FlipHorizontally(true);
  l->FlipVertically(true);
  // A flip is a tiling of -1 on its axis, and each axis is set without disturbing the other.
  EXPECT_TRUE(l->material()->mainTextureScale() == Vector2(-1, -1));
  l->FlipHorizontally(false);
  EXPECT_TRUE(l->material()->mainTextureScale() == Vector2(1, -1));
  EXPECT_FALSE(l->flippedH);
  EXPECT_TRUE(l->flippedV);
}

TEST_F(DecalsTest, ImagesRescaleToTheirShapeOnlyWhenAskedTo) {
  dc->SetCurrentCategory(0);
  DecalLayer* l = dc->AddLayer(0);
  const float w = l->GetWidth(), h = l->GetHeight();
  // The shorter side becomes 0.1 and the longer follows the image's shape: 200 x 100 gives 0.2 by
  // 0.1. A square image leaves the size as it was.
  struct Case {
    int pw, ph;
    float w, h;
  } cases[] = {{200, 100, 0.2f, 0.1f}, {100, 300, 0.1f, 0.3f}, {128, 128, w, h}};
  for (const Case& c : cases) {
    l->SetWidth(w);
    l->SetHeight(h);
    l->OnLoadedTexture(std::make_shared<Texture2D>(c.pw, c.ph));
    EXPECT_NEAR(l->GetWidth(), c.w, 1e-6f) << c.pw << "x" << c.ph;
    EXPECT_NEAR(l->GetHeight(), c.h, 1e-6f) << c.pw << "x" << c.ph;
    // The scaled load may have changed the width, so it is put back before checking that the other
    // call leaves it alone.
    l->SetWidth(w);
    l->OnLoadedTextureNotScaled(std::make_shared<Texture2D>(c.pw, c.ph));
    EXPECT_FLOAT_EQ(l->GetWidth(), w);
  }
}

TEST_F(DecalsTest, ShippedImagesArriveAndAWideOneTakesItsShape) {
  // Category 5 holds wide stripes (512 x 128): shorter side 0.1.
  const int stripes = 5;
  // Guards the category number: if the order of the categories changes, the test stops here and
  // not at a puzzling size.
  ASSERT_EQ(dc->categoryData.categories[stripes].name, "Stripes");
  dc->SetCurrentCategory(stripes);
  DecalLayer* l = dc->AddLayer(0);
  dc->SetCurrentLayerImage(dc->categoryData.categories[stripes], 0);
  Settle();
  ASSERT_NE(l->texture, nullptr);
  EXPECT_EQ(l->material()->mainTexture(), l->texture);
  // 512 / 128 = 4, so the long side is 4 * 0.1.
  EXPECT_NEAR(l->GetWidth(), 0.4f, 1e-5f);
  EXPECT_NEAR(l->GetHeight(), 0.1f, 1e-5f);
}

TEST_F(DecalsTest, AMissingImageIsLoggedAndChangesNothing) {
  DecalCategory ghost;
  ghost.name = "NoSuchCategory";
  dc->SetCurrentCategory(0);
  DecalLayer* l = dc->AddLayer(0);
  // The layer's own image must land first; arriving later, it would change the texture and look
  // like an effect of the missing one.
  Settle();
  auto before = l->texture;
  const float w = l->GetWidth();
  LogCapture log;
  dc->SetCurrentLayerImage(ghost, 3);
  Settle();
  EXPECT_TRUE(log.Has(Log::Level::Error, "no sprite in sheet here."));
  EXPECT_EQ(l->texture, before);
  EXPECT_FLOAT_EQ(l->GetWidth(), w);
}

TEST_F(DecalsTest, ALoadLandingAfterItsLayerIsGoneDoesNothing) {
  dc->SetCurrentCategory(0);
  dc->AddLayer(0);
  // The layer goes before Settle lets its load finish, so the image lands with nobody to take it.
  dc->RemoveCurrentLayer();
  Settle();  // must not touch the freed layer (the sanitizer build would say so)
  EXPECT_TRUE(Layers(0).empty());
}

TEST_F(DecalsTest, LayersOfOneImageShareItAndItStillArrivesAfterTheCall) {
  dc->SetCurrentCategory(0);
  // Three asking while the image is on its way (one of them gone before it lands), then one more
  // once it is there.
  DecalLayer* a = dc->AddLayer(2);
  DecalLayer* gone = dc->AddLayer(2);
  DecalLayer* b = dc->AddLayer(2);
  // RemoveCurrentLayer acts on the selection, and that is `b`, the layer added last.
  dc->SetCurrentLayer(gone);
  dc->RemoveCurrentLayer();
  DecalLayer* other = dc->AddLayer(3);
  Settle();
  ASSERT_NE(a->texture, nullptr);
  EXPECT_EQ(b->texture, a->texture) << "one image, read once";
  EXPECT_NE(other->texture, a->texture);
  EXPECT_EQ(b->material()->mainTexture(), a->texture);
  DecalLayer* late = dc->AddLayer(2);
  EXPECT_EQ(late->texture, nullptr) << "never inside the call, as a load";
  Settle();
  EXPECT_EQ(late->texture, a->texture);

  // Once no layer shows it, it is let go and read again for the next layer.
  std::weak_ptr<Texture2D> held = a->texture;
  // The weak pointer does not keep the image alive, so it expires once the layers have let go. The
  // layer pointers taken above must not be used after this call.
  dc->Reset();
  Step();
  EXPECT_TRUE(held.expired());
  DecalLayer* again = dc->AddLayer(2);
  Settle();
  ASSERT_NE(again->texture, nullptr);
  EXPECT_EQ(again->texture->width(), 256);
}

}  // namespace
