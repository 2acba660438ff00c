// Cameras drawing scenes: lighting, culling, draw order, projection, transparency, batching,
// shadows and flares, checked on pixels read back from the GPU.
#include "render_fixture.h"

namespace {

using CameraTest = RenderTest;
using CameraMath = EngineTest;
constexpr int kWidth = RenderTest::kWidth, kHeight = RenderTest::kHeight;

const Color32 kBlack{0, 0, 0, 255};

// The ground's green where a shadow should fall (or should not) against the lit ground beside it.
void ExpectShadowAt(Camera* cam, Vector3 where, Vector3 lit, bool shadowed) {
  const Vector3 s = cam->WorldToScreenPoint(where), l = cam->WorldToScreenPoint(lit);
  const int a = RenderTest::ReadPixel(static_cast<int>(s.x), static_cast<int>(s.y)).g;
  const int b = RenderTest::ReadPixel(static_cast<int>(l.x), static_cast<int>(l.y)).g;
  if (shadowed)
    EXPECT_LT(a, b * 3 / 4) << "shadowed " << a << ", lit " << b;
  else
    EXPECT_NEAR(a, b, 3);
}

TEST_F(CameraTest, LitCubeShowsItsColourAndTheBackgroundShowsAtTheCorner) {
  AddCamera({0, 0, -10}, {0.1f, 0.2f, 0.3f, 1});
  AddSun({50, -30, 0});
  AddObject(PrimitiveType::Cube, {0, 0, 0}, "Standard", {0.8f, 0.1f, 0.1f});
  Step();
  const Color32 centre = ReadPixel(kWidth / 2, kHeight / 2);
  EXPECT_GT(centre.r, 120);
  EXPECT_LT(centre.g, centre.r / 2);
  EXPECT_LT(centre.b, centre.r / 2);
  EXPECT_TRUE(Near(ReadPixel(0, 0), {26, 51, 77, 255}));
  EXPECT_TRUE(Near(ReadPixel(kWidth - 1, kHeight - 1), {26, 51, 77, 255}));
}

// A face towards the sun takes its light and one turned from it does not, however the mesh is
// turned, mirrored or stretched (a mesh turned from the sun as a whole is drawn without it).
TEST_F(CameraTest, OnlyFacesTurnedFromTheSunGoWithoutIt) {
  AddCamera({0, 0, -5});
  Light* sun = AddSun({0, 0, 0}, LightShadows::None);
  MeshRenderer* quad = AddObject(PrimitiveType::Quad, {0, 0, 0}, "Standard", Color::white);  // faces the camera
  struct Case {
    const char* name;
    Vector3 euler, scale;
  };
  for (const Case& c : {Case{"as it is", {0, 0, 0}, {1, 1, 1}}, Case{"turned", {0, 30, 0}, {1, 1, 1}},
                        Case{"mirrored", {0, 0, 0}, {-1, 1, 1}}, Case{"stretched", {0, 0, 20}, {3, 0.5f, 1}}}) {
    SCOPED_TRACE(c.name);
    quad->transform()->SetEulerAngles(c.euler);
    quad->transform()->SetLocalScale(c.scale);
    sun->transform()->SetEulerAngles({0, 0, 0});  // shining from behind the camera onto the face
    Step();
    const Color32 lit = ReadPixel(kWidth / 2, kHeight / 2);
    sun->transform()->SetEulerAngles({0, 180, 0});  // from behind the quad
    Step();
    const Color32 shade = ReadPixel(kWidth / 2, kHeight / 2);
    EXPECT_GT(lit.g, shade.g + 60);
    EXPECT_GT(shade.g, 20) << "the ambient light";
  }
}

TEST_F(CameraTest, AShellSeenFromInsideShowsOnlyWhenDoubleSided) {
  // A camera inside a lit cube, as the driver's eye inside a car's body.
  for (bool doubleSided : {false, true}) {
    SCOPED_TRACE(doubleSided ? "double-sided" : "culled");
    Camera* cam = AddCamera({0, 0, 0}, Color::black);
    cam->nearClipPlane = 0.05f;
    AddSun({50, -30, 0});
    MeshRenderer* shell = AddObject(PrimitiveType::Cube, {0, 0, 0}, "Standard", {0.8f, 0.8f, 0.1f});
    shell->transform()->SetLocalScale({3, 3, 3});
    shell->material()->doubleSided = doubleSided;
    Step();
    const Color32 centre = ReadPixel(kWidth / 2, kHeight / 2);
    EXPECT_EQ(centre.r > 20 || centre.g > 20, doubleSided);
    for (const char* name : {"Camera", "Cube", "Sun"})
      if (GameObject* go = GameObject::Find(name)) Object::DestroyImmediate(go);
  }
}

TEST_F(CameraTest, CullingMaskHidesLayersItLeavesOut) {
  struct Case {
    int mask;
    bool visible;
  };
  for (const Case c : {Case{1 << 8, true}, Case{~(1 << 8), false}, Case{-1, true}, Case{0, false}}) {
    Camera* cam = AddCamera();
    cam->cullingMask = c.mask;
    AddObject(PrimitiveType::Quad, {0, 0, 0}, "Unlit", Color::white)->gameObject()->layer = 8;
    Step();
    EXPECT_TRUE(Near(ReadPixel(kWidth / 2, kHeight / 2), c.visible ? Color32{255, 255, 255, 255} : kBlack))
        << "mask " << c.mask;
    for (GameObject* go : {GameObject::Find("Camera"), GameObject::Find("Quad")}) Object::DestroyImmediate(go);
  }
}

TEST_F(CameraTest, HigherDepthDrawsLater) {
  // The world camera clears to blue and sees a green quad; the overlay camera clears only depth
  // and sees a red quad on layer 9 at the left.
  Camera* world = AddCamera({0, 0, -10}, Color::blue);
  world->cullingMask = ~(1 << 9);
  Camera* overlay = AddCamera({0, 0, -10});
  overlay->clearFlags = CameraClearFlags::Depth;
  overlay->cullingMask = 1 << 9;
  AddObject(PrimitiveType::Quad, {0, 0, 0}, "Unlit", Color::green);
  AddObject(PrimitiveType::Quad, {-3, 0, 0}, "Unlit", Color::red)->gameObject()->layer = 9;
  const int left = kWidth / 2 - static_cast<int>(3 * kHeight / 2 / (10 * std::tan(30 * Mathf::Deg2Rad)));

  world->depth = 0;
  overlay->depth = 1;
  Step();
  EXPECT_TRUE(Near(ReadPixel(kWidth / 2, kHeight / 2), {0, 255, 0, 255}));
  EXPECT_TRUE(Near(ReadPixel(left, kHeight / 2), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(ReadPixel(2, 2), {0, 0, 255, 255}));

  overlay->depth = -1;  // the world camera now clears over it
  Step();
  EXPECT_TRUE(Near(ReadPixel(left, kHeight / 2), {0, 0, 255, 255}));
}

TEST_F(CameraTest, OrthographicSizeMapsWorldUnitsToExactPixels) {
  // 64 x 32 pixels with a half height of 16: one world unit is one pixel, origin at the centre.
  auto target = std::make_shared<RenderTexture>(64, 32, 24);
  Camera* cam = AddCamera();
  cam->orthographic = true;
  cam->orthographicSize = 16;
  cam->targetTexture = target;
  AddObject(PrimitiveType::Quad, {-27, -10, 0}, "Unlit", Color::white, {10, 6, 1});  // x -32..-22, y -13..-7
  Step();
  const Color32 white{255, 255, 255, 255};
  struct Case {
    int x, y;
    Color32 expected;
  };
  for (const Case c : {Case{0, 3, white}, Case{9, 8, white}, Case{10, 5, kBlack}, Case{5, 9, kBlack},
                       Case{5, 2, kBlack}})
    EXPECT_TRUE(Near(ReadPixel(c.x, c.y, target.get()), c.expected)) << c.x << "," << c.y;
  EXPECT_TRUE(cam->WorldToScreenPoint({-32, -16, 0}) == Vector3(0, 0, 10));
  EXPECT_TRUE(cam->ScreenToWorldPoint({64, 32, 10}) == Vector3(32, 16, 0));
}

// Conversions need no context: the screen size alone sets them.
TEST_F(CameraMath, ScreenAndWorldPointsConvertBothWays) {
  const int width = Screen::width, height = Screen::height;
  Screen::width = kWidth;
  Screen::height = kHeight;
  Camera* cam = RenderTest::AddCamera({1, 2, -5});
  cam->transform()->SetEulerAngles({10, 20, 0});
  cam->fieldOfView = 50;
  for (const Vector3 p : {Vector3{0, 0, 0}, Vector3{3, -1, 7}, Vector3{-2, 4, 12}}) {
    const Vector3 screen = cam->WorldToScreenPoint(p);
    EXPECT_GT(screen.z, 0);
    const Vector3 back = cam->ScreenToWorldPoint(screen);
    EXPECT_NEAR(Vector3::Distance(back, p), 0, 1e-3) << p.x << "," << p.y << "," << p.z;
  }
  const Ray centre = cam->ScreenPointToRay({kWidth / 2.f, kHeight / 2.f, 0});
  EXPECT_NEAR(Vector3::Angle(centre.direction, cam->transform()->forward()), 0, 0.01);
  EXPECT_NEAR(cam->WorldToViewportPoint(centre.GetPoint(8)).x, 0.5f, 1e-4);
  EXPECT_FLOAT_EQ(cam->aspect(), static_cast<float>(kWidth) / kHeight);
  Screen::width = width;
  Screen::height = height;
}

TEST_F(CameraTest, TransparentObjectsBlendFromFarToNear) {
  // Red over black, then blue over that, whichever was made first.
  for (bool nearFirst : {true, false}) {
    AddCamera();
    const Color red{1, 0, 0, 0.5f}, blue{0, 0, 1, 0.5f};
    if (nearFirst) AddObject(PrimitiveType::Quad, {0, 0, 0}, "Unlit/Transparent", blue);
    AddObject(PrimitiveType::Quad, {0, 0, 1}, "Unlit/Transparent", red);
    if (!nearFirst) AddObject(PrimitiveType::Quad, {0, 0, 0}, "Unlit/Transparent", blue);
    Step();
    EXPECT_TRUE(Near(ReadPixel(kWidth / 2, kHeight / 2), {64, 0, 128, 255}, 2)) << "near first " << nearFirst;
    Object::DestroyImmediate(GameObject::Find("Camera"));
    while (GameObject* q = GameObject::Find("Quad")) Object::DestroyImmediate(q);
  }
}

TEST_F(CameraTest, ObjectsDifferingOnlyInColourShareADrawCallAndOffscreenOnesCostNone) {
  AddCamera();
  auto shared = std::make_shared<Material>(Shader::Find("Unlit"));
  for (int i = 0; i < 10; ++i) {
    GameObject* go = CreatePrimitive(PrimitiveType::Quad);
    go->transform()->SetPosition({-4.5f + i, 0, 0});
    auto* r = go->GetComponent<MeshRenderer>();
    r->SetSharedMaterial(shared);
    r->material()->SetColor(i % 2 ? Color::red : Color::green);  // own copies, one batch
  }
  CreatePrimitive(PrimitiveType::Quad)->transform()->SetPosition({0, 0, -20});  // behind the camera
  CreatePrimitive(PrimitiveType::Quad)->transform()->SetPosition({100, 0, 0});  // off to the side
  Step();
  EXPECT_EQ(Graphics::drawCalls(), 1);
  Camera* cam = Camera::allCameras()[0];
  for (int i : {0, 1}) {
    const Vector3 s = cam->WorldToScreenPoint({-4.5f + i, 0, 0});
    EXPECT_TRUE(Near(ReadPixel(static_cast<int>(s.x), static_cast<int>(s.y)),
                     i % 2 ? Color32{255, 0, 0, 255} : Color32{0, 255, 0, 255}));
  }
  auto textured = std::make_shared<Material>(*shared);
  textured->SetMainTexture(std::make_shared<Texture2D>(1, 1));
  CreatePrimitive(PrimitiveType::Quad)->GetComponent<MeshRenderer>()->SetSharedMaterial(textured);
  Step();
  EXPECT_EQ(Graphics::drawCalls(), 2) << "another texture needs another call";
}

TEST_F(CameraTest, NothingIsDrawnPastItsCullDistanceOrWhereTheFogIsWhole) {
  // A quad 30 m ahead fills the middle of the view; the counters say what was sent.
  Camera* cam = AddCamera({0, 0, -10}, Color::black);
  MeshRenderer* quad = AddObject(PrimitiveType::Quad, {0, 0, 20}, "Unlit", Color::red, {20, 20, 1});
  const struct {
    float cullDistance;
    bool fog;
    float fogDensity;
    bool drawn;
  } cases[] = {
      {0, false, 0, true},  {40, false, 0, true},     {25, false, 0, false},
      {0, true, 0.02f, true}, {0, true, 0.1f, false},  // whole from 23.5 m
      {40, true, 0.1f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cull " << c.cullDistance << " fog " << c.fog << " " << c.fogDensity);
    quad->cullDistance = c.cullDistance;
    RenderSettings::fog = c.fog;
    RenderSettings::fogDensity = c.fogDensity;
    Step();
    EXPECT_EQ(Graphics::triangles(Graphics::Pass::Opaque) > 0, c.drawn);
    EXPECT_EQ(ReadPixel(kWidth / 2, kHeight / 2).r > 100, c.drawn);
  }
  // An orthographic camera sees no fog distance.
  cam->orthographic = true;
  Step();
  EXPECT_GT(Graphics::triangles(Graphics::Pass::Opaque), 0);
}

TEST_F(CameraTest, WhatAnOccluderHidesWholeIsNotSent) {
  // A wall (a drawn cube with an occluder box of its size) 10 m ahead hides a red cube behind
  // it; the counters say what was sent.
  Camera* cam = AddCamera({0, 0, -10}, Color::black);
  MeshRenderer* wall = AddObject(PrimitiveType::Cube, {0, 0, 0}, "Unlit", Color::blue, {8, 6, 1});
  wall->gameObject()->AddComponent<Occluder>()->boxes = {Bounds(Vector3::zero, Vector3::one)};
  MeshRenderer* behind = AddObject(PrimitiveType::Cube, {0, 0, 10}, "Unlit", Color::red);
  const long wallTriangles = 12;
  const struct {
    const char* what;
    Vector3 at;       // of the red cube
    Vector3 camera;
    int wallLayer;
    bool occlusion;
    bool hidden;
    bool wallEnabled = true;
    float wallCull = 0;
  } cases[] = {
      {"behind the wall", {0, 0, 10}, {0, 0, -10}, 0, true, true},
      {"culling off", {0, 0, 10}, {0, 0, -10}, 0, false, false},
      {"peeking past its edge", {8.3f, 0, 10}, {0, 0, -10}, 0, true, false},
      {"just not peeking", {7.4f, 0, 10}, {0, 0, -10}, 0, true, true},
      {"in front of it", {0, 0, -3}, {0, 0, -10}, 0, true, false},
      {"on a layer the camera does not draw", {0, 0, 10}, {0, 0, -10}, 5, true, false},
      {"seen from inside the box", {0, 0, 10}, {0, 0, 0}, 0, true, false},
      {"the wall not drawn", {0, 0, 10}, {0, 0, -10}, 0, true, false, false},
      {"the wall past its cull distance", {0, 0, 10}, {0, 0, -10}, 0, true, false, true, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    behind->transform()->SetPosition(c.at);
    cam->transform()->SetPosition(c.camera);
    wall->gameObject()->layer = c.wallLayer;
    wall->SetEnabled(c.wallEnabled);
    wall->cullDistance = c.wallCull;
    cam->cullingMask = ~(1 << 5);
    RenderSettings::occlusionCulling = c.occlusion;
    Step();
    const bool wallDrawn = c.wallLayer == 0 && c.wallEnabled && c.wallCull == 0;
    const long sent = Graphics::triangles(Graphics::Pass::Opaque) - (wallDrawn ? wallTriangles : 0);
    EXPECT_EQ(sent == 0, c.hidden) << sent << " triangles of the red cube";
  }
  RenderSettings::occlusionCulling = true;
}

TEST_F(CameraTest, RenderScaleDrawsTheSceneSmallerUnderAFullSizeUi) {
  // Stripes one pixel wide, in the 3D scene (a quad filling an orthographic view, a texel per
  // pixel) and in the UI over the upper half of the frame.
  auto stripes = std::make_shared<Texture2D>(kWidth, 1, TextureFormat::RGBA32, false);
  stripes->filterMode = FilterMode::Point;
  for (int x = 0; x < kWidth; ++x) stripes->SetPixel(x, 0, x % 2 ? Color::white : Color::black);
  stripes->Apply();
  Camera* cam = AddCamera({0, 0, -10});
  cam->orthographic = true;
  cam->orthographicSize = kHeight / 2.f;
  MeshRenderer* quad = AddObject(PrimitiveType::Quad, {0, 0, 0}, "Unlit", Color::white, {kWidth, kHeight, 1});
  quad->material()->SetMainTexture(stripes);
  const int ui = engine.AddSystem(Engine::Stage::Render, [&] {
    UIBatch::Begin(kWidth, kHeight);
    const Color32 w{255, 255, 255, 255};
    const float x1 = kWidth, y0 = kHeight / 2.f, y1 = kHeight;
    const UIVertex v[4] = {{{0, y0}, {0, 0}, w}, {{0, y1}, {0, 1}, w}, {{x1, y1}, {1, 1}, w}, {{x1, y0}, {1, 0}, w}};
    UIBatch::Draw(stripes.get(), v, 4);
    UIBatch::End();
  }, 500);
  // Whether a whole row of the full-size frame, read back, alternates pixel by pixel.
  auto sharp = [](int y) {
    Texture2D row(kWidth, 1);
    row.ReadPixels({0, static_cast<float>(y), static_cast<float>(kWidth), 1}, 0, 0);
    const auto p = row.GetPixels32();
    int steps = 0;
    for (int x = 0; x + 1 < kWidth; ++x) steps += std::abs(p[x].r - p[x + 1].r) > 200;
    return steps > kWidth * 9 / 10;
  };
  for (float scale : {1.f, 0.5f, 1.f}) {
    SCOPED_TRACE(testing::Message() << "render scale " << scale);
    Graphics::SetRenderScale(scale);
    Step();
    EXPECT_TRUE(sharp(kHeight * 3 / 4)) << "the UI is drawn at full size";
    EXPECT_EQ(sharp(kHeight / 4), scale == 1.f) << "the scene is drawn at the render scale";
    EXPECT_TRUE(Near(ReadPixel(kWidth - 1, kHeight / 4), {255, 255, 255, 255}, 40)) << "stretched to the frame's edge";
  }
  engine.RemoveSystem(ui);
  Graphics::SetRenderScale(0.1f);
  EXPECT_EQ(Graphics::renderScale(), Graphics::kMinRenderScale);
  Graphics::SetRenderScale(1.f);
}

TEST_F(CameraTest, WhatNoCameraCoversStartsBlackEveryFrameAfterAShadowMap) {
  // The sun's shadow map is drawn before the frame's own target; the black start must still
  // cover what the camera, cut to the left half, no longer draws.
  Camera* cam = AddCamera({0, 0, -10}, Color::blue);
  AddSun({60, 0, 0});
  AddObject(PrimitiveType::Plane, {0, -1, 0}, "Standard", Color::gray);
  AddObject(PrimitiveType::Cube, {0, 0, 0}, "Standard", Color::white);
  Step();
  EXPECT_TRUE(Near(ReadPixel(kWidth - 2, kHeight - 2), {0, 0, 255, 255}));
  cam->rect = Rect{0, 0, 0.5f, 1};
  Step();
  EXPECT_TRUE(Near(ReadPixel(2, kHeight - 2), {0, 0, 255, 255}));
  EXPECT_TRUE(Near(ReadPixel(kWidth - 2, kHeight - 2), kBlack));
}

TEST_F(CameraTest, DirectionalLightCastsShadowsOnTheGround) {
  // Light falls down and towards +z; a cube held above the ground shades it at z ~ 0.1..1.6.
  for (LightShadows mode : {LightShadows::Soft, LightShadows::None}) {
    Camera* cam = AddCamera({0, 10, 0});
    cam->transform()->SetEulerAngles({90, 0, 0});
    AddSun({60, 0, 0}, mode);
    AddObject(PrimitiveType::Plane, {0, 0, 0}, "Standard", Color::gray);
    AddObject(PrimitiveType::Cube, {0, 1.5f, 0}, "Standard", Color::white);
    Step();
    const Vector3 shaded = cam->WorldToScreenPoint({0, 0, 1.3f}), lit = cam->WorldToScreenPoint({2.5f, 0, 1.3f});
    const int a = ReadPixel(static_cast<int>(shaded.x), static_cast<int>(shaded.y)).g;
    const int b = ReadPixel(static_cast<int>(lit.x), static_cast<int>(lit.y)).g;
    if (mode == LightShadows::None)
      EXPECT_NEAR(a, b, 3);
    else
      EXPECT_LT(a, b * 3 / 4) << "shadowed " << a << ", lit " << b;
    for (const char* n : {"Camera", "Sun", "Plane", "Cube"}) Object::DestroyImmediate(GameObject::Find(n));
  }
}

TEST_F(CameraTest, AShadowStandInCastsInsteadOfTheMesh) {
  // Light falls down and towards +z; an object held above the ground at x = 0 would shade it at
  // z ~ 0.1..1.6. Its stand-in decides: a cube casts that shadow whatever is drawn, a speck none.
  auto speck = std::make_shared<Mesh>(*Mesh::Cube());
  std::vector<Vector3> small = speck->vertices();
  for (Vector3& v : small) v = v * 0.01f;
  speck->SetVertices(std::move(small));
  struct Case {
    const char* name;
    bool isStatic;  // static casters go into the baked map, moving ones into the frame's map
    bool cubeStandsIn;
  };
  for (const Case& c : {Case{"moving, cube stand-in", false, true}, Case{"moving, speck stand-in", false, false},
                        Case{"static, cube stand-in", true, true}, Case{"static, speck stand-in", true, false}}) {
    SCOPED_TRACE(c.name);
    Camera* cam = AddCamera({0, 10, 0});
    cam->transform()->SetEulerAngles({90, 0, 0});
    AddSun({60, 0, 0});
    AddObject(PrimitiveType::Plane, {0, 0, 0}, "Standard", Color::gray)->gameObject()->isStatic = true;
    // The drawn mesh is the other one of the two.
    MeshRenderer* object = AddObject(PrimitiveType::Cube, {0, 1.5f, 0}, "Standard", Color::white);
    object->gameObject()->isStatic = c.isStatic;
    if (c.cubeStandsIn) {
      object->GetComponent<MeshFilter>()->mesh = speck;
      object->shadowMesh = Mesh::Cube();
    } else {
      object->shadowMesh = speck;
    }
    Step();
    ExpectShadowAt(cam, {0, 0, 1.3f}, {2.5f, 0, 1.3f}, c.cubeStandsIn);
    for (const char* n : {"Camera", "Sun", "Plane", "Cube"}) Object::DestroyImmediate(GameObject::Find(n));
  }
}

TEST_F(CameraTest, TheFramesShadowMapDrawnHereMatchesTheDriversOwn) {
  // A moving caster whose mesh keeps its arrays has its shadow map drawn on the CPU; one whose
  // mesh keeps no copy falls back to the driver's. Both must give the same picture. Only faces
  // turned away from the sun cast (a one-sided quad facing it casts nothing), a mirroring scale
  // turns the winding over, and the map must sit where its shadows fall.
  const Vector3 sunEuler{60, 20, 0};
  struct Case {
    const char* name;
    PrimitiveType type;
    Vector3 euler, scale;
    bool casts;
    bool turned = false;  // turned round its own up axis
  };
  for (const Case& c : {Case{"cube", PrimitiveType::Cube, {0, 0, 0}, {1, 1, 1}, true},
                        Case{"tilted box", PrimitiveType::Cube, {25, 40, 15}, {1.5f, 0.6f, 1}, true},
                        Case{"mirrored box", PrimitiveType::Cube, {10, -30, 0}, {-1, 1, 1}, true},
                        Case{"quad facing the sun", PrimitiveType::Quad, sunEuler, {1.5f, 1.5f, 1}, false},
                        Case{"quad turned away", PrimitiveType::Quad, sunEuler, {1.5f, 1.5f, 1}, true, true},
                        Case{"mirrored quad facing the sun", PrimitiveType::Quad, sunEuler, {-1.5f, 1.5f, 1}, false},
                        Case{"mirrored quad turned away", PrimitiveType::Quad, sunEuler, {-1.5f, 1.5f, 1}, true, true}}) {
    SCOPED_TRACE(c.name);
    std::vector<Color32> frames[2];
    for (int driverMap = 0; driverMap < 2; ++driverMap) {
      Camera* cam = AddCamera({0, 10, 0});
      cam->transform()->SetEulerAngles({90, 0, 0});
      Light* sun = AddSun(sunEuler);
      AddObject(PrimitiveType::Plane, {0, 0, 0}, "Standard", Color::gray)->gameObject()->isStatic = true;
      MeshRenderer* object = AddObject(c.type, {0, 3, 0}, "Standard", Color::white, c.scale);
      object->transform()->SetRotation(Quaternion::Euler(c.euler) * Quaternion::Euler(0, c.turned ? 180.f : 0.f, 0));
      if (driverMap) {
        auto drawnOnly = std::make_shared<Mesh>(*object->GetComponent<MeshFilter>()->mesh);
        drawnOnly->UploadMeshData(true);
        ASSERT_FALSE(drawnOnly->isReadable());
        object->shadowMesh = drawnOnly;
      }
      Step();
      Texture2D t(kWidth, kHeight);
      t.ReadPixels({0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight)}, 0, 0);
      frames[driverMap] = t.GetPixels32();
      // Where the ray from the sun through the object's centre meets the ground, against the lit ground.
      const Vector3 down = sun->transform()->forward();
      ExpectShadowAt(cam, Vector3{0, 3, 0} + down * (3 / -down.y), {3.5f, 0, -3}, c.casts);
      for (const char* n : {"Camera", "Sun", "Plane", "Cube", "Quad"})
        if (GameObject* go = GameObject::Find(n)) Object::DestroyImmediate(go);
    }
    ASSERT_EQ(frames[0].size(), frames[1].size());
    int differing = 0, worst = 0;
    for (std::size_t i = 0; i < frames[0].size(); ++i) {
      const Color32 a = frames[0][i], b = frames[1][i];
      const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
      worst = std::max(worst, d);
      if (d > 2) ++differing;
    }
    // A texel's depth may round the other way here and there; a wrong cull or offset shades areas.
    EXPECT_LE(differing, 4) << "worst difference " << worst;
  }
}

TEST_F(CameraTest, StaticCastersAreBakedOnceAndMovingOnesShadeEveryFrame) {
  // Light falls down and towards +z. A static cube at x = -3 and a moving one at x = 0, both held
  // above a static ground, shade it at z ~ 0.1..1.6; the ground at x = 2.5 is lit.
  Camera* cam = AddCamera({0, 10, 0});
  cam->transform()->SetEulerAngles({90, 0, 0});
  Light* sun = AddSun({60, 0, 0});
  AddObject(PrimitiveType::Plane, {0, 0, 0}, "Standard", Color::gray)->gameObject()->isStatic = true;
  AddObject(PrimitiveType::Cube, {-3, 1.5f, 0}, "Standard", Color::white)->gameObject()->isStatic = true;
  MeshRenderer* moving = AddObject(PrimitiveType::Cube, {0, 1.5f, 0}, "Standard", Color::white);
  auto green = [&](Vector3 p) {
    const Vector3 s = cam->WorldToScreenPoint(p);
    return ReadPixel(static_cast<int>(s.x), static_cast<int>(s.y)).g;
  };
  const int bakes = Graphics::shadowBakes();
  Step();
  EXPECT_EQ(Graphics::shadowBakes(), bakes + 1);
  const int lit = green({2.5f, 0, 1.3f});
  EXPECT_LT(green({-3, 0, 1.3f}), lit * 3 / 4) << "under the static cube";
  EXPECT_LT(green({0, 0, 1.3f}), lit * 3 / 4) << "under the moving cube";

  // The moving cube's shadow follows it; the static one is not drawn again.
  moving->transform()->SetPosition({2.5f, 1.5f, 0});
  Step();
  Step();
  EXPECT_EQ(Graphics::shadowBakes(), bakes + 1);
  EXPECT_LT(green({2.5f, 0, 1.3f}), lit * 3 / 4) << "the moving cube's shadow moved with it";
  EXPECT_GT(green({0, 0, 1.3f}), lit - 4) << "and left the ground it shaded";
  EXPECT_LT(green({-3, 0, 1.3f}), lit * 3 / 4) << "the baked shadow stays";

  // Turning the sun bakes again: the static shadow now falls towards -z.
  sun->transform()->SetEulerAngles({60, 180, 0});
  Step();
  EXPECT_EQ(Graphics::shadowBakes(), bakes + 2);
  EXPECT_GT(green({-3, 0, 1.3f}), lit - 4);
  EXPECT_LT(green({-3, 0, -1.3f}), lit * 3 / 4);
}

TEST_F(CameraTest, LensFlareGlowsUnlessDarkOrHidden) {
  struct Case {
    float brightness;
    bool occluded;
    bool glows;
  };
  for (const Case c : {Case{1, false, true}, Case{0, false, false}, Case{1, true, false}}) {
    AddCamera();
    auto* lamp = GameObject::Create("Lamp")->AddComponent<LensFlare>();
    lamp->transform()->SetPosition({0, 0, 5});
    lamp->brightness = c.brightness;
    lamp->color = Color::yellow;
    if (c.occluded) AddObject(PrimitiveType::Cube, {0, 0, 0}, "Unlit", Color::black, {3, 3, 1});
    Step();
    const Color32 p = ReadPixel(kWidth / 2, kHeight / 2);
    if (c.glows) {
      EXPECT_GT(p.r, 200);
      EXPECT_LT(p.b, 60);
    } else {
      EXPECT_TRUE(Near(p, kBlack)) << "brightness " << c.brightness << " occluded " << c.occluded;
    }
    for (const char* n : {"Camera", "Lamp", "Cube"})
      if (GameObject* go = GameObject::Find(n)) Object::DestroyImmediate(go);
  }
}

TEST_F(CameraTest, SpotLightsLightTheGroundInTheirConeAndRangeOnly) {
  // No sun, no ambient: a red spot 2 m above a grey ground, pointing down, lights a disc; a light
  // with an empty culling mask or out of range lights nothing.
  struct Case {
    int mask;
    float height;
    bool lit;
  };
  RenderSettings::ambientIntensity = 0;
  for (const Case c : {Case{-1, 2, true}, Case{0, 2, false}, Case{-1, 12, false}}) {
    Camera* cam = AddCamera({0, 10, 0});
    cam->transform()->SetEulerAngles({90, 0, 0});
    AddObject(PrimitiveType::Plane, {0, 0, 0}, "Standard", Color::gray);
    auto* lamp = GameObject::Create("Lamp")->AddComponent<Light>();
    lamp->type = LightType::Spot;
    lamp->color = Color::red;
    lamp->range = 10;
    lamp->spotAngle = 60;
    lamp->cullingMask = c.mask;
    lamp->transform()->SetPosition({0, c.height, 0});
    lamp->transform()->SetEulerAngles({90, 0, 0});
    Step();
    const Vector3 under = cam->WorldToScreenPoint({0, 0, 0}), aside = cam->WorldToScreenPoint({3.5f, 0, 0});
    const Color32 centre = ReadPixel(static_cast<int>(under.x), static_cast<int>(under.y));
    const Color32 outside = ReadPixel(static_cast<int>(aside.x), static_cast<int>(aside.y));
    if (c.lit) {
      EXPECT_GT(centre.r, 60);
      EXPECT_LT(centre.g, 10);
    } else {
      EXPECT_LT(centre.r, 10) << "mask " << c.mask << " height " << c.height;
    }
    EXPECT_LT(outside.r, 10) << "outside the cone";
    for (const char* n : {"Camera", "Plane", "Lamp"}) Object::DestroyImmediate(GameObject::Find(n));
  }
}

// A lamp near a ground far bigger than its reach, as a car's lamp on the city's ground: the lamp
// adds light exactly where its cone and range say, the rest of the ground is drawn as without it
// (no hole, no seam), whether the camera stands inside the lamp's range or not.
TEST_F(CameraTest, ALampOnABigGroundLightsItsFootprintAndLeavesTheRestAsItWas) {
  struct Case {
    const char* name;
    Vector3 camera, cameraEuler, lamp, lampEuler;
    LightType type;
    bool pointBeside = false;  // a point lamp 1.2 m to the lamp's side too, as a brake lamp by a reverse lamp
  };
  const Case cases[] = {
      {"reverse lamp towards a chase camera", {0, 2.5f, -6}, {15, 0, 0}, {0, 0.6f, -1.5f}, {0, 180, 0}, LightType::Spot},
      {"spot ahead, pointing away", {0, 2, 0}, {20, 0, 0}, {1, 0.8f, 6}, {10, 20, 0}, LightType::Spot},
      {"point light off to the side", {0, 2, 0}, {10, 0, 0}, {5, 1, 18}, {0, 0, 0}, LightType::Point},
      {"reverse lamp with a brake lamp beside it", {0, 2.5f, -6}, {15, 0, 0}, {0, 0.6f, -1.5f}, {0, 180, 0},
       LightType::Spot, true},
  };
  RenderSettings::ambientIntensity = 0.4f;
  const float range = 7, angle = 100, intensity = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Camera* cam = AddCamera(c.camera, Color::blue);
    cam->transform()->SetEulerAngles(c.cameraEuler);
    MeshRenderer* ground = AddObject(PrimitiveType::Plane, {0, 0, 0}, "Standard", Color::gray, {40, 1, 40});
    ground->sharedMaterial()->SetFloat("_Glossiness", 0);
    auto frame = [] {
      Texture2D t(kWidth, kHeight);
      t.ReadPixels({0, 0, kWidth, kHeight}, 0, 0);
      return t.GetPixels32();
    };
    Step();
    const std::vector<Color32> dark = frame();
    auto* lamp = GameObject::Create("Lamp")->AddComponent<Light>();
    lamp->type = c.type;
    lamp->color = Color::red;
    lamp->intensity = intensity;
    lamp->range = range;
    lamp->spotAngle = angle;
    lamp->transform()->SetPosition(c.lamp);
    lamp->transform()->SetEulerAngles(c.lampEuler);
    const Vector3 besidePos = c.lamp + Vector3{1.2f, 0, 0};
    if (c.pointBeside) {
      auto* brake = GameObject::Create("Brake")->AddComponent<Light>();
      brake->type = LightType::Point;
      brake->color = Color::red;
      brake->intensity = intensity;
      brake->range = range;
      brake->transform()->SetPosition(besidePos);
    }
    Step();
    const std::vector<Color32> lit = frame();
    int litPixels = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const Color32 a = dark[y * kWidth + x], b = lit[y * kWidth + x];
        // The lamp's light on the ground at this pixel, as the shader works it out.
        const Ray ray = cam->ScreenPointToRay({x + 0.5f, y + 0.5f, 0});
        float expected = 0;
        if (ray.direction.y < 0) {
          const Vector3 p = ray.GetPoint(-ray.origin.y / ray.direction.y), d = c.lamp - p;
          const float fall = std::max(1 - d.sqrMagnitude() / (range * range), 0.f);
          const Vector3 l = d.normalized();
          float cone = 1;
          if (c.type == LightType::Spot) {
            const float outer = std::cos(Mathf::Deg2Rad * angle * 0.5f), inner = std::cos(Mathf::Deg2Rad * angle * 0.4f);
            cone = std::clamp((Vector3::Dot(-l, lamp->transform()->forward()) - outer) / (inner - outer), 0.f, 1.f);
          }
          expected = intensity * fall * fall * cone * std::max(l.y, 0.f);
          if (c.pointBeside) {
            const Vector3 e = besidePos - p;
            const float f = std::max(1 - e.sqrMagnitude() / (range * range), 0.f);
            expected += intensity * f * f * std::max(e.normalized().y, 0.f);
          }
        }
        ASSERT_TRUE(Near({0, b.g, b.b, 255}, {0, a.g, a.b, 255})) << "at " << x << "," << y;
        if (expected > 0.08f) {
          ASSERT_GT(b.r, a.r + 4) << "unlit at " << x << "," << y << ", expected " << expected;
          ++litPixels;
        } else if (expected == 0) {
          ASSERT_NEAR(b.r, a.r, 1) << "lit at " << x << "," << y;
        }
      }
    EXPECT_GT(litPixels, 50);
    for (const char* n : {"Camera", "Plane", "Lamp", "Brake"})
      if (GameObject* o = GameObject::Find(n)) Object::DestroyImmediate(o);
  }
}

// A lawn a centimetre above the pavement, seen low along the street: where a lamp reaches the
// lawn and not the pavement, the lawn is drawn in two parts and the second pushed back, and it
// must still win over the pavement under it (pushed back by the slope, it vanished there).
TEST_F(CameraTest, ASurfaceDrawnInPartsStaysOnTopOfTheOneJustUnderIt) {
  Camera* cam = AddCamera({0, 1.2f, -2}, Color::blue);
  cam->transform()->SetEulerAngles({4, 0, 0});
  cam->farClipPlane = 300;
  // The pavement from z = 5 on, the lawn on it from z = 0 to 30; the lamp near the lawn's start.
  AddObject(PrimitiveType::Plane, {0, 0, 105}, "Standard", Color::gray, {20, 1, 20});
  AddObject(PrimitiveType::Plane, {0, 0.012f, 15}, "Standard", Color::green, {2, 1, 3});
  auto* lamp = GameObject::Create("Lamp")->AddComponent<Light>();
  lamp->type = LightType::Point;
  lamp->range = 3;
  lamp->intensity = 2;
  lamp->transform()->SetPosition({0, 0.5f, 0});
  Step();
  Texture2D t(kWidth, kHeight);
  t.ReadPixels({0, 0, kWidth, kHeight}, 0, 0);
  const std::vector<Color32> frame = t.GetPixels32();
  int lawn = 0, grey = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Ray ray = cam->ScreenPointToRay({x + 0.5f, y + 0.5f, 0});
      if (ray.direction.y >= 0) continue;
      const Vector3 p = ray.GetPoint(-ray.origin.y / ray.direction.y);
      // On the lawn, past the lamp's reach, not at its edges.
      if (std::fabs(p.x) > 9 || p.z < 6 || p.z > 28) continue;
      const Color32 c = frame[y * kWidth + x];
      ++(c.g > c.r + 20 ? lawn : grey);
    }
  EXPECT_GT(lawn, 200);
  EXPECT_EQ(grey, 0) << "pavement showing through the lawn";
}

// The lit shading's quality settings take effect on the next frame: without specular the sun's
// highlight on a glossy ground goes, without the sky's reflection a mirror shows the horizon's
// colour where it showed the sky's zenith.
TEST_F(CameraTest, QualitySettingsDropTheHighlightAndTheSkyInReflections) {
  RenderSettings::ambientIntensity = 0.2f;
  RenderSettings::skyColor = Color::blue;
  RenderSettings::horizonColor = Color::red;
  Camera* cam = AddCamera({0, 4, -4});
  cam->transform()->SetEulerAngles({45, 0, 0});
  Light* sun = AddSun({45, 180, 0});  // shining towards the camera, so the ground mirrors it
  sun->shadows = LightShadows::None;
  MeshRenderer* ground = AddObject(PrimitiveType::Plane, {0, 0, 0}, "Standard", Color::gray);
  ground->sharedMaterial()->SetFloat("_Glossiness", 0.9f);
  const int x = kWidth / 2, y = kHeight / 2;
  Step();
  const Color32 full = ReadPixel(x, y);
  RenderSettings::specular = false;
  Step();
  const Color32 dull = ReadPixel(x, y);
  EXPECT_LT(dull.g + 40, full.g) << "the highlight is gone";
  sun->intensity = 0;  // the reflection alone: the sky above is blue, the horizon red
  RenderSettings::specular = true;
  Step();
  const Color32 sky = ReadPixel(x, y);
  RenderSettings::skyReflection = false;
  Step();
  const Color32 horizon = ReadPixel(x, y);
  EXPECT_GT(sky.b, sky.r);
  EXPECT_GT(horizon.r, horizon.b);
}

// Matte materials are drawn with the horizon's colour for the whole sky: for them the sky's
// reflection is too faint to show, while a metal of the same gloss still shows it.
TEST_F(CameraTest, OnlyMatteMaterialsDoWithoutTheSkyInReflections) {
  struct Case {
    float metallic, gloss;
    bool skyShows;
  };
  for (const Case c : {Case{0.f, 0.f, false}, Case{0.f, 0.25f, false}, Case{1.f, 0.25f, true}, Case{0.f, 0.9f, true}}) {
    SCOPED_TRACE(testing::Message() << "metallic " << c.metallic << ", gloss " << c.gloss);
    RenderSettings::ambientIntensity = 0.2f;
    RenderSettings::skyColor = Color::blue;
    RenderSettings::horizonColor = Color::red;
    RenderSettings::skyReflection = true;
    Camera* cam = AddCamera({0, 4, -4});
    cam->transform()->SetEulerAngles({45, 0, 0});
    MeshRenderer* ground = AddObject(PrimitiveType::Plane, {0, 0, 0}, "Standard", Color::gray);
    ground->sharedMaterial()->SetFloat("_Metallic", c.metallic);
    ground->sharedMaterial()->SetFloat("_Glossiness", c.gloss);
    Step();
    const Color32 sky = ReadPixel(kWidth / 2, kHeight / 2);
    RenderSettings::skyReflection = false;
    Step();
    const Color32 horizon = ReadPixel(kWidth / 2, kHeight / 2);
    if (c.skyShows) {
      EXPECT_GT(sky.b, horizon.b + 3);
    } else {
      EXPECT_NEAR(sky.b, horizon.b, 1);
      EXPECT_NEAR(sky.r, horizon.r, 1);
    }
    RenderSettings::skyReflection = true;
    for (const char* n : {"Camera", "Plane"})
      if (GameObject* o = GameObject::Find(n)) Object::DestroyImmediate(o);
  }
}

TEST_F(CameraTest, EmissionShowsTheColourWithoutAnyLight) {
  RenderSettings::ambientIntensity = 0;
  AddCamera();
  MeshRenderer* lamp = AddObject(PrimitiveType::Cube, {0, 0, 0}, "Standard", {1, 0.1f, 0.05f});
  lamp->sharedMaterial()->SetFloat("_Glossiness", 0);
  Step();
  EXPECT_LT(ReadPixel(kWidth / 2, kHeight / 2).r, 20);
  lamp->sharedMaterial()->SetFloat("_Emission", 1);
  Step();
  const Color32 on = ReadPixel(kWidth / 2, kHeight / 2);
  EXPECT_GT(on.r, 230);
  EXPECT_LT(on.g, 60);
}

TEST_F(CameraTest, FramesAreSkippedWhileDrawingIsOff) {
  Camera* cam = AddCamera({0, 0, -10}, Color::red);
  Step();
  Display::SetDrawing(false);
  cam->backgroundColor = Color::green;
  Step();
  const Color32 kept = ReadPixel(5, 5);
  Display::SetDrawing(true);
  EXPECT_TRUE(Near(kept, {255, 0, 0, 255})) << "the last drawn frame stays";
  Step();
  EXPECT_TRUE(Near(ReadPixel(5, 5), {0, 255, 0, 255}));
}

}  // namespace

namespace {

TEST_F(CameraTest, MeshesAndTexturesDrawnAfterTheirCpuCopiesAreFreed) {
  AddCamera();
  // A quad whose mesh keeps no arrays and whose texture keeps no pixels once uploaded.
  MeshRenderer* r = AddObject(PrimitiveType::Quad, {0, 0, 0}, "Unlit", Color::white);
  auto mesh = std::make_shared<Mesh>(*Mesh::Quad());
  const int vertices = mesh->vertexCount();
  mesh->UploadMeshData(true);
  r->GetComponent<MeshFilter>()->mesh = mesh;
  auto texture = std::make_shared<Texture2D>(2, 2);
  texture->SetPixels32(std::vector<Color32>(4, {0, 200, 0, 255}));
  texture->Apply(true);
  r->sharedMaterial()->SetMainTexture(texture);
  Step();
  EXPECT_TRUE(Near(ReadPixel(kWidth / 2, kHeight / 2), {0, 200, 0, 255}));
  EXPECT_FALSE(mesh->isReadable());
  EXPECT_TRUE(mesh->vertices().empty());
  EXPECT_EQ(mesh->vertexCount(), vertices) << "what the renderer and tests count stays";
  EXPECT_EQ(mesh->subMeshCount(), 1);
  EXPECT_FALSE(texture->isReadable());
  EXPECT_TRUE(texture->GetRawTextureData().empty());
  EXPECT_TRUE(texture->GetPixels32().empty()) << "reads give nothing rather than stale pixels";
  texture->SetPixel(0, 0, Color::red);  // ignored, not a write into freed memory
  EXPECT_EQ(texture->width(), 2);
  // Pixels given again make it readable again.
  texture->Reinitialize(1, 1, TextureFormat::RGBA32, false);
  texture->SetPixel(0, 0, Color::red);
  EXPECT_TRUE(texture->isReadable());
  EXPECT_EQ(texture->GetPixels32(), (std::vector<Color32>{{255, 0, 0, 255}}));
}

}  // namespace
