// Materials: property semantics, per-renderer copies, the paint's decal slot and the decal clipping
// shader the decal editor draws with.
#include "render_fixture.h"

namespace {

using MaterialTest = RenderTest;
using MaterialProperties = EngineTest;  // no drawing: works without a context

TEST_F(MaterialProperties, RendererCopiesItsSharedMaterialOnFirstUse) {
  auto shared = std::make_shared<Material>(Shader::Find("Standard"));
  auto* a = CreatePrimitive(PrimitiveType::Cube)->GetComponent<MeshRenderer>();
  auto* b = CreatePrimitive(PrimitiveType::Cube)->GetComponent<MeshRenderer>();
  a->SetSharedMaterial(shared);
  b->SetSharedMaterial(shared);
  // The first material() call swaps a private copy into a's slot, so the red set below reaches
  // neither the shared original nor b, and sharedMaterial() on a returns the copy from then on.
  auto own = a->material();
  EXPECT_NE(own, shared);
  EXPECT_EQ(a->material(), own) << "one copy, made once";
  own->SetColor(Color::red);
  EXPECT_TRUE(shared->color() == Color::white);
  EXPECT_EQ(a->sharedMaterial(), own);
  EXPECT_EQ(b->sharedMaterial(), shared);
}

TEST_F(MaterialProperties, ShadersDeclareTheirPropertiesAndDefaults) {
  Material paint(Shader::Find("Standard"));
  EXPECT_TRUE(paint.HasProperty("_DecalTex"));
  EXPECT_FLOAT_EQ(paint.GetFloat("_Glossiness"), 0.5f);
  EXPECT_FALSE(Material(Shader::Find("Unlit")).HasProperty("_DecalTex"));

  auto wrap = std::make_shared<Texture2D>(4, 4);
  paint.SetTexture("_DecalTex", wrap);
  EXPECT_EQ(paint.GetTexture("_DecalTex"), wrap);
  paint.SetTexture("_DecalTex", nullptr);
  EXPECT_EQ(paint.GetTexture("_DecalTex"), nullptr) << "wrap 0 leaves no texture";

  // A scale set by property name and mainTextureScale are the same value; setting it leaves the
  // offset at zero, and copying the material carries it along.
  paint.SetTextureScale("_MainTex", {-1, 1});
  EXPECT_TRUE(paint.mainTextureScale() == Vector2(-1, 1));
  EXPECT_TRUE(paint.GetTextureOffset("_MainTex") == Vector2::zero);
  Material copy(paint);
  EXPECT_TRUE(copy.mainTextureScale() == Vector2(-1, 1));

  // Changing the shader also changes the material's render queue to the one the new shader draws
  // in.
  paint.SetShader(Shader::Find("Tarvello/Decal Clipping"));
  EXPECT_EQ(paint.renderQueue, RenderQueue::Transparent);
  EXPECT_EQ(Shader::PropertyToID("_Rect"), Shader::PropertyToID("_Rect"));

  LogCapture log;
  EXPECT_EQ(Shader::Find("Legacy/Nothing"), nullptr);
  EXPECT_TRUE(log.Has(Log::Level::Error, "Legacy/Nothing"));
}

TEST_F(MaterialTest, DecalTexDrawsOverThePaintByItsAlpha) {
  // A decal of colour c and alpha a looks like paint mixed towards c by a, lighting included.
  AddCamera();
  AddSun({40, 30, 0});
  auto paint = AddObject(PrimitiveType::Quad, {0, 0, 0}, "Standard", Color::red, {4, 4, 1})->sharedMaterial();
  // Metal and gloss make the lighting depend strongly on the base colour, so a decal mixed in
  // after lighting instead of before would show up as a difference.
  paint->SetFloat("_Metallic", 0.6f);
  paint->SetFloat("_Glossiness", 0.8f);
  struct Case {
    bool hasDecal;
    Color decal;
    Color equivalentPaint;
  };
  // Alpha is 128 / 255 because the texel holds 8 bits; the Lerp below uses the same fraction,
  // giving about (0.498, 0, 0.502).
  const Color blue = Color::blue, half{0, 0, 1, 128 / 255.f};
  for (const Case c : {Case{false, {}, Color::red}, Case{true, Color::clear, Color::red}, Case{true, blue, blue},
                       Case{true, half, Color::Lerp(Color::red, blue, 128 / 255.f)}}) {
    auto decal = std::make_shared<Texture2D>(1, 1);
    decal->SetPixel(0, 0, c.decal);
    decal->Apply();
    // The previous round left its equivalent paint here, so red has to be restored before the
    // decal is drawn over it.
    paint->SetColor(Color::red);
    paint->SetTexture("_DecalTex", c.hasDecal ? decal : nullptr);
    Step();
    // Read before the next Step, which draws the reference frame into the same buffer.
    const Color32 withDecal = ReadPixel(kWidth / 2, kHeight / 2);
    paint->SetColor(c.equivalentPaint);
    paint->SetTexture("_DecalTex", nullptr);
    Step();
    EXPECT_TRUE(Near(withDecal, ReadPixel(kWidth / 2, kHeight / 2), 2)) << "decal alpha " << c.decal.a;
  }
}

// The decal editor's set-up: an orthographic camera of half height 0.5 at the origin drawing
// layer 8 into a square target without depth, on demand.
class DecalCameraTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so without this check the target
    // would be created with no context.
    if (IsSkipped()) return;
    target = std::make_shared<RenderTexture>(64, 64, 0);
    camera = GameObject::Create("CameraDiffuse")->AddComponent<Camera>();
    camera->orthographic = true;
    // The square view spans -0.5 to 0.5 over 64 pixels, so world x lands at pixel 32 + 64x.
    camera->orthographicSize = 0.5f;
    camera->nearClipPlane = 0;
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color::clear;
    // 256 is 1 << 8, the bit of the layer that AddLayer puts its quads on.
    camera->cullingMask = 256;
    camera->targetTexture = target;
    camera->SetEnabled(false);
  }

  std::shared_ptr<Material> AddLayer(Vector3 position, Color color, Vector3 scale = Vector3::one) {
    MeshRenderer* r = AddObject(PrimitiveType::Quad, position, "Tarvello/Decal Clipping", color, scale);
    r->gameObject()->layer = 8;
    return r->sharedMaterial();
  }

  Color32 Pixel(int x, int y) { return ReadPixel(x, y, target.get()); }

  std::shared_ptr<RenderTexture> target;
  Camera* camera = nullptr;
};

TEST_F(DecalCameraTest, DecalClippingDropsEverythingOutsideRect) {
  // Rect (left, top, width, height) = (-0.25, 0.25, 0.5, 0.25): pixels x 16..47, y 32..47.
  auto m = AddLayer({0, 0, 1}, {1, 0.5f, 0, 1}, {2, 2, 1});
  // Left is 32 - 16 = 16 and right 32 + 16 = 48, exclusive; top is 48, exclusive, and bottom 32,
  // with rows counted upwards. The quad is scaled to overfill the view, so these edges come from
  // the rect and not from its outline.
  m->SetVector("_Rect", {-0.25f, 0.25f, 0.5f, 0.25f});
  camera->Render();
  const Color32 tint{255, 128, 0, 255}, none{0, 0, 0, 0};
  struct Case {
    int x, y;
    Color32 expected;
  };
  // Each edge is tested by its last pixel inside and the first one outside.
  for (const Case c : {Case{16, 40, tint}, Case{47, 40, tint}, Case{20, 32, tint}, Case{20, 47, tint},
                       Case{15, 40, none}, Case{48, 40, none}, Case{20, 31, none}, Case{20, 48, none}})
    EXPECT_TRUE(Near(Pixel(c.x, c.y), c.expected)) << c.x << "," << c.y;
}

TEST_F(DecalCameraTest, NegativeTilingMirrorsTheImage) {
  auto image = std::make_shared<Texture2D>(2, 1);
  // Point filtering keeps each half a solid colour, with no blend across the middle.
  image->filterMode = FilterMode::Point;
  image->SetPixel(0, 0, Color::red);
  image->SetPixel(1, 0, Color::green);
  image->Apply();
  auto m = AddLayer({0, 0, 1}, Color::white);
  m->SetMainTexture(image);
  // Pixel 10 samples u = 10.5 / 64, about 0.16; with tiling -1 that becomes -0.16, which repeats
  // to 0.84, the green texel.
  for (float tiling : {1.f, -1.f}) {
    m->SetTextureScale("_MainTex", {tiling, 1});
    camera->Render();
    const Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255};
    EXPECT_TRUE(Near(Pixel(10, 32), tiling > 0 ? red : green)) << "tiling " << tiling;
    EXPECT_TRUE(Near(Pixel(54, 32), tiling > 0 ? green : red)) << "tiling " << tiling;
  }
}

// With no depth buffer the last quad drawn wins, so the farther one must be drawn first; drawing
// in creation order would leave red on top.
TEST_F(DecalCameraTest, NearerLayersCoverFartherOnesWithoutADepthBuffer) {
  AddLayer({0, 0, 1.00f}, Color::green);  // the newest layer, nearest, made first here
  AddLayer({0, 0, 1.01f}, Color::red);
  camera->Render();
  EXPECT_TRUE(Near(Pixel(32, 32), {0, 255, 0, 255}));
}

}  // namespace
