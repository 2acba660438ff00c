// The UI pass: image geometry, batching by texture, and (offscreen) draw order and clipping.
#include <cmath>

#include "ui_fixture.h"

namespace {

class OverlayTest : public UITest {
 protected:
  Text* Label(RectTransform* parent, const char* s) {
    RectTransform* r = RectTransform::Create("label", parent);
    r->Stretch();
    Text* t = r->gameObject()->AddComponent<Text>();
    t->text = s;
    t->fontSize = 16;
    return t;
  }
  static UIMesh Mesh(Graphic* g) {
    UIMesh mesh;
    g->Populate(mesh, {g->rectTransform()->rect(), g->rectTransform()->localToWorld(), 1.f});
    return mesh;
  }
  // Area covered by a graphic's quads, each drawn as the triangles (0, 1, 2) and (0, 2, 3).
  static float Area(Graphic* g) {
    const UIMesh mesh = Mesh(g);
    float area = 0;
    for (size_t q = 0; q + 3 < mesh.vertices.size(); q += 4)
      for (int k : {1, 2}) {
        const Vector2 a = mesh.vertices[q].position, b = mesh.vertices[q + k].position;
        const Vector2 c = mesh.vertices[q + k + 1].position;
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
      }
    return area;
  }
};

TEST_F(OverlayTest, FilledImagesCoverTheirShareOfTheRectangle) {
  Image* image = ImageBox(root, 100, 100, 200, 200);
  image->rectTransform()->SetPivot({0.5f, 0.5f});
  image->type = Image::Type::Filled;
  struct Case {
    Image::FillMethod method;
    int origin;
    bool clockwise;
    float amount, share;
  } cases[] = {
      {Image::FillMethod::Horizontal, Image::Left, true, 0.3f, 0.3f},
      {Image::FillMethod::Vertical, Image::Top, true, 0.7f, 0.7f},
      {Image::FillMethod::Radial360, Image::Origin360Top, true, 0.125f, 0.125f},
      {Image::FillMethod::Radial360, Image::Origin360Top, true, 0.25f, 0.25f},
      {Image::FillMethod::Radial360, Image::Origin360Bottom, false, 0.5f, 0.5f},
      {Image::FillMethod::Radial360, Image::Origin360Left, true, 0.875f, 0.875f},
      {Image::FillMethod::Radial360, Image::Origin360Right, true, 1.f, 1.f},
      {Image::FillMethod::Radial360, Image::Origin360Right, true, 0.f, 0.f},
  };
  for (const Case& c : cases) {
    image->fillMethod = c.method;
    image->fillOrigin = c.origin;
    image->fillClockwise = c.clockwise;
    image->fillAmount = c.amount;
    EXPECT_NEAR(Area(image), c.share * 200 * 200, 1.f) << int(c.method) << " origin " << c.origin << " amount " << c.amount;
  }
  // A quarter from the top, clockwise, is the top-right quadrant; counter-clockwise the top-left.
  image->fillMethod = Image::FillMethod::Radial360;
  image->fillOrigin = Image::Origin360Top;
  image->fillAmount = 0.25f;
  for (bool clockwise : {true, false}) {
    image->fillClockwise = clockwise;
    for (const UIVertex& v : Mesh(image).vertices) {
      EXPECT_GE(v.position.y, -1e-3f);
      EXPECT_GE(clockwise ? v.position.x : -v.position.x, -1e-3f) << "clockwise " << clockwise;
    }
  }
  // The horizontal fill from the right keeps the right end of the texture too.
  image->fillMethod = Image::FillMethod::Horizontal;
  image->fillOrigin = Image::Right;
  image->fillAmount = 0.5f;
  for (const UIVertex& v : Mesh(image).vertices) EXPECT_GE(v.position.x, -1e-3f);
}

TEST_F(OverlayTest, SlicedImagesKeepTheirBordersWhole) {
  Texture2D pixels(64, 64);
  auto sprite = UIAtlas::Add(pixels, {20, 20, 20, 20}, "test panel");
  ASSERT_NE(sprite, nullptr);
  Image* image = ImageBox(root, 0, 0, 300, 100);
  image->sprite = sprite;
  image->type = Image::Type::Sliced;
  EXPECT_EQ(Mesh(image).vertices.size(), 9u * 4);
  EXPECT_NEAR(Area(image), 300 * 100, 1e-2);
  image->fillCenter = false;
  EXPECT_NEAR(Area(image), 300 * 100 - 260 * 60, 1e-2);
  // Corners keep 20 units and the sprite's corner texels, whatever the size.
  const UIMesh mesh = Mesh(image);
  const Rect uv = sprite->uvRect();
  EXPECT_NEAR(mesh.vertices[2].position.x, 20, 1e-4);  // top-right of the bottom-left corner quad
  EXPECT_NEAR(mesh.vertices[2].uv.x, uv.x + 20.f / sprite->texture->width(), 1e-6);
  image->rectTransform()->SetSizeDelta({30, 100});  // narrower than both borders: they shrink
  EXPECT_NEAR(Mesh(image).vertices[2].position.x, 15, 1e-4);
}

TEST_F(OverlayTest, HundredsOfWidgetsDrawInAHandfulOfCalls) {
  ASSERT_NE(Font::Default(), nullptr);
  // 300 buttons, each a panel with a label: the panels share the UI atlas, the labels the glyph
  // atlas, and no label overlaps another button, so two calls draw all 600 graphics.
  for (int i = 0; i < 300; ++i) {
    Image* panel = ImageBox(root, 10.f + (i % 20) * 63, 10.f + (i / 20) * 46, 60, 40);
    panel->gameObject()->AddComponent<Button>();
    Label(panel->rectTransform(), "Go");
  }
  Step();
  EXPECT_EQ(UIOverlay::graphicsLastFrame(), 600);
  EXPECT_EQ(UIOverlay::drawCallsLastFrame(), 2);

  // A panel over a label over a panel: overlapping graphics keep their order, three calls.
  Image* over = ImageBox(root, 15, 15, 40, 20);
  over->color = Color::red;
  Step();
  EXPECT_EQ(UIOverlay::drawCallsLastFrame(), 3);
  // A raw image draws from its own texture: one call more.
  auto texture = std::make_shared<Texture2D>(4, 4);
  auto* raw = Box(root, 1000, 600, 50, 50)->gameObject()->AddComponent<RawImage>();
  raw->texture = texture;
  Step();
  EXPECT_EQ(UIOverlay::drawCallsLastFrame(), 4);
}

// Offscreen: the pixels of a few overlapping and clipped graphics.
class OverlayPixelsTest : public OverlayTest {
 protected:
  void SetUp() override { ASSERT_TRUE(Display::Open(1280, 720, true)) << "no offscreen OpenGL context"; }
  Color32 At(int x, int y) {
    Texture2D t(1, 1);
    RenderTexture::active = nullptr;
    t.ReadPixels(Rect{float(x), float(y), 1, 1}, 0, 0);
    return Color32(t.GetPixel(0, 0));
  }
};

TEST_F(OverlayPixelsTest, LaterSiblingsDrawOverEarlierOnesAndMasksClip) {
  Image* a = ImageBox(root, 100, 100, 200, 200, "a");
  a->color = Color::red;
  Text* t = Label(a->rectTransform(), "\u2588\u2588\u2588\u2588");  // full blocks: solid glyph pixels
  t->fontSize = 60;
  t->color = Color::green;
  t->alignment = TextAnchor::MiddleCenter;
  Image* b = ImageBox(root, 150, 150, 100, 100, "b");
  b->color = Color::blue;

  RectTransform* view = Box(root, 500, 100, 200, 200, "viewport");
  view->gameObject()->AddComponent<RectMask2D>();
  Image* content = ImageBox(view, -50, -50, 300, 300, "content");
  content->color = Color::white;
  content->rectTransform()->transform()->SetLocalEulerAngles({0, 0, 10});  // crosses the edges slanted

  auto target = std::make_shared<RenderTexture>(64, 64, 0);
  GameObject* camGo = GameObject::Create("camera");
  auto* cam = camGo->AddComponent<Camera>();
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::yellow;
  cam->targetTexture = target;
  cam->cullingMask = 0;
  auto* raw = Box(root, 900, 100, 100, 100, "raw")->gameObject()->AddComponent<RawImage>();
  raw->texture = target;

  Step();
  EXPECT_EQ(At(110, 110), (Color32{255, 0, 0, 255})) << "a";
  EXPECT_EQ(At(200, 200), (Color32{0, 0, 255, 255})) << "b over the text over a";
  EXPECT_EQ(At(140, 200), (Color32{0, 255, 0, 255})) << "the text over a";
  EXPECT_EQ(At(600, 200), (Color32{255, 255, 255, 255})) << "content inside the viewport";
  EXPECT_EQ(At(600, 98), (Color32{0, 0, 0, 255})) << "content below the viewport is cut";
  EXPECT_EQ(At(702, 200), (Color32{0, 0, 0, 255})) << "content right of the viewport is cut";
  EXPECT_EQ(At(698, 200), (Color32{255, 255, 255, 255}));
  EXPECT_EQ(At(950, 150), Color32(Color::yellow)) << "a raw image shows a camera's render texture";
}

}  // namespace

// Where an image is fully opaque the scene under it is not drawn, and nowhere else: the picture is
// the same, the translucent edge still shows the scene through, and images that are not opaque
// (or not upright) hide nothing.
TEST_F(OverlayPixelsTest, OpaqueImagesHideTheSceneOnlyWhereNothingShowsThrough) {
  auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
  cam->transform()->SetPosition({0, 0, -10});
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::yellow;
  GameObject* wall = CreatePrimitive(PrimitiveType::Quad);
  wall->transform()->SetLocalScale({100, 100, 1});
  auto green = std::make_shared<Material>(Shader::Find("Unlit"));
  green->SetColor(Color::green);
  wall->GetComponent<MeshRenderer>()->SetSharedMaterial(green);

  // A 40 x 40 sprite: a ring 5 pixels wide at half opacity round an opaque blue square.
  Texture2D t(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool ring = x < 5 || y < 5 || x >= 35 || y >= 35;
      t.SetPixel(x, y, ring ? Color{1, 1, 1, 0.5f} : Color::blue);
    }
  const std::shared_ptr<Sprite> sprite = UIAtlas::Add(t, {}, "ringed");
  ASSERT_TRUE(sprite);
  Image* image = ImageBox(root, 100, 100, 100, 100, "ringed");  // 2.5 screen pixels a sprite pixel
  image->sprite = sprite;

  UIOverlay::Build();
  ASSERT_EQ(UIBatch::opaqueAreas().size(), 1u);
  const Rect area = UIBatch::opaqueAreas()[0];
  // The opaque square less a sprite pixel each side, which a filtered sample reaches over.
  EXPECT_NEAR(area.xMin(), 115, 0.01f);
  EXPECT_NEAR(area.yMin(), 115, 0.01f);
  EXPECT_NEAR(area.xMax(), 185, 0.01f);
  EXPECT_NEAR(area.yMax(), 185, 0.01f);
  Step();
  EXPECT_TRUE(UIBatch::opaqueAreas().empty()) << "they were for the frame drawn";
  EXPECT_EQ(At(150, 150), Color32(Color::blue));
  const Color32 edge = At(102, 150);  // half white over the green wall, not over the yellow clear
  EXPECT_LT(edge.r, 160);
  EXPECT_GT(edge.g, 240);
  EXPECT_EQ(At(400, 400), Color32(Color::green));

  struct Case {
    const char* name;
    Color color;
    float angle;
    bool plain;  // no sprite: the atlas's white
    bool hides;
  };
  for (const Case& c : {Case{"plain and opaque", Color::red, 0, true, true}, Case{"plain, faint", Color{1, 0, 0, 0.94f}, 0, true, false},
                        Case{"sprite, faint", Color{1, 1, 1, 0.94f}, 0, false, false},
                        Case{"sprite, turned", Color::white, 10, false, false}}) {
    SCOPED_TRACE(c.name);
    image->sprite = c.plain ? nullptr : sprite;
    image->color = c.color;
    image->rectTransform()->transform()->SetLocalEulerAngles({0, 0, c.angle});
    UIOverlay::Build();
    EXPECT_EQ(UIBatch::opaqueAreas().size(), c.hides ? 1u : 0u);
    Step();
    if (c.hides) {
      EXPECT_EQ(At(150, 150), Color32(Color::red));
    }
  }

  // An image of a texture of its own (the minimap's streets) hides all it covers when every
  // pixel of it is opaque, whatever part of the texture it shows; a single clear pixel, or a box
  // too small to pay for its draw, and it hides nothing.
  auto* raw = Box(root, 400, 100, 120, 80, "own texture")->gameObject()->AddComponent<RawImage>();
  raw->uvRect = {0.25f, 0.1f, 0.5f, 0.6f};
  auto own = std::make_shared<Texture2D>(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) own->SetPixel(x, y, Color::blue);
  own->Apply();
  raw->texture = own;
  UIOverlay::Build();
  ASSERT_EQ(UIBatch::opaqueAreas().size(), 1u);
  EXPECT_EQ(UIBatch::opaqueAreas()[0], (Rect{400, 100, 120, 80}));
  Step();
  EXPECT_EQ(At(460, 140), Color32(Color::blue));
  raw->rectTransform()->SetSizeDelta({12, 12});
  UIOverlay::Build();
  EXPECT_TRUE(UIBatch::opaqueAreas().empty()) << "a box under 16 x 16 pixels";
  raw->rectTransform()->SetSizeDelta({120, 80});
  own->SetPixel(7, 7, Color::clear);
  own->Apply();
  UIOverlay::Build();
  EXPECT_TRUE(UIBatch::opaqueAreas().empty()) << "one clear pixel";
  Step();
}

// A clear full-screen image (the camera drag area) is not drawn, yet still takes the touches over
// what lies under it; the picture is the same as without it.
TEST_F(OverlayPixelsTest, ClearGraphicsAreHitTargetsButNotDrawn) {
  Image* panel = ImageBox(root, 100, 100, 200, 200, "panel");
  panel->color = Color::red;
  Step();
  const int quadsBefore = UIOverlay::quadsLastFrame();
  const Color32 before = At(150, 150);

  Image* drag = ImageBox(root, 0, 0, 1280, 720, "drag");
  drag->color = Color(1, 1, 1, 0);
  Step();
  EXPECT_EQ(UIOverlay::quadsLastFrame(), quadsBefore);
  EXPECT_EQ(At(150, 150), before);
  EXPECT_EQ(EventSystem::RaycastTop({150, 150}), drag->gameObject());

  drag->color = Color(1, 1, 1, 0.01f);  // faint but there: drawn
  Step();
  EXPECT_GT(UIOverlay::quadsLastFrame(), quadsBefore);
}


// Images of mixed sizes share the atlas without touching (their padding included) and each shows
// its own pixels; small ones go beside a tall one instead of above it.
TEST_F(OverlayPixelsTest, AtlasPacksMixedSizesApartAndShowsEach) {
  struct Case {
    int w, h;
    Color color;
  };
  const Case cases[] = {{300, 200, Color::red},   {40, 40, Color::green}, {120, 60, Color::blue}, {8, 300, Color::yellow},
                        {500, 30, Color::cyan},   {64, 64, Color::magenta}, {200, 150, Color::white},
                        {90, 90, Color{0.5f, 0.25f, 0, 1}}};
  std::vector<std::shared_ptr<Sprite>> sprites;
  for (const Case& c : cases) {
    Texture2D t(c.w, c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) t.SetPixel(x, y, c.color);
    sprites.push_back(UIAtlas::Add(t, {}, "mixed"));
    ASSERT_TRUE(sprites.back());
  }
  const int height = UIAtlas::texture()->height();
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    const Rect a = sprites[i]->rect;
    EXPECT_GE(a.x, 2);
    EXPECT_GE(a.y, 2);
    EXPECT_LE(a.x + a.width, 1024 - 2);
    EXPECT_LE(a.y + a.height, height - 2);
    for (std::size_t j = 0; j < i; ++j) {
      const Rect b = sprites[j]->rect;
      EXPECT_FALSE(Rect(a.x - 2, a.y - 2, a.width + 4, a.height + 4).Overlaps(Rect(b.x - 2, b.y - 2, b.width + 4, b.height + 4)))
          << "sprites " << i << " and " << j << " touch";
    }
  }
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    Image* image = ImageBox(root, 20 + 150 * float(i), 300, 100, 100, "mixed");
    image->sprite = sprites[i];
  }
  Step();
  for (std::size_t i = 0; i < sprites.size(); ++i)
    EXPECT_EQ(At(70 + 150 * int(i), 350), Color32(cases[i].color)) << "sprite " << i;
}

// The UI atlas uploads from its own pixels and its texture keeps no copy; a loaded image is kept
// nowhere but in the texture (its file is read again); images added later (the atlas growing for
// them) and a new context still show every image.
TEST_F(OverlayPixelsTest, AtlasImagesShowAfterTheAtlasGrowsAndInANewContext) {
  auto solid = [](int w, int h, Color c) {
    Texture2D t(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) t.SetPixel(x, y, c);
    return UIAtlas::Add(t, {}, "solid");
  };
  Image* red = ImageBox(root, 100, 100, 50, 50, "red");
  red->sprite = solid(8, 8, Color::red);
  Step();
  EXPECT_EQ(At(125, 125), (Color32{255, 0, 0, 255}));
  EXPECT_FALSE(UIAtlas::texture()->isReadable()) << "the atlas texture keeps a copy of the pixels";
  const std::size_t kept = UIAtlas::keptBytes();
  Image* disc = ImageBox(root, 500, 100, 64, 64, "disc");
  disc->sprite = UIAtlas::Load("ui/disc.png");
  disc->color = Color::green;
  ASSERT_TRUE(disc->sprite);
  Step();
  EXPECT_EQ(At(532, 132), (Color32{0, 255, 0, 255})) << "the loaded image";
  EXPECT_EQ(UIAtlas::keptBytes(), kept) << "the atlas keeps the pixels of a loaded image once uploaded";
  const int heightBefore = UIAtlas::texture()->height();
  Image* blue = ImageBox(root, 300, 100, 50, 50, "blue");
  blue->sprite = solid(16, 900, Color::blue);  // taller than the atlas was
  Step();
  EXPECT_GT(UIAtlas::texture()->height(), heightBefore);
  EXPECT_EQ(At(125, 125), (Color32{255, 0, 0, 255})) << "after growing";
  EXPECT_EQ(At(325, 125), (Color32{0, 0, 255, 255}));
  const std::size_t keptBeforeClose = UIAtlas::keptBytes();
  Display::Close();
  ASSERT_TRUE(Display::Open(1280, 720, true));
  Step();
  EXPECT_EQ(At(125, 125), (Color32{255, 0, 0, 255})) << "in a new context";
  EXPECT_EQ(At(325, 125), (Color32{0, 0, 255, 255})) << "in a new context";
  EXPECT_EQ(At(532, 132), (Color32{0, 255, 0, 255})) << "the loaded image in a new context";
  EXPECT_EQ(UIAtlas::keptBytes(), keptBeforeClose) << "the loaded image kept after it was read again";
}

// Leaving a scene drops from the atlas the images the next scene does not show, so the texture
// shrinks to what is shown; an image kept moves with its sprite and still draws, and going back
// shows every image again (the loaded ones read again from their files).
TEST_F(OverlayPixelsTest, AtlasDropsTheImagesOfTheSceneLeft) {
  auto canvasRoot = [] {
    GameObject* go = GameObject::Create("Canvas");
    go->AddComponent<CanvasScaler>()->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
    return go->AddComponent<Canvas>()->rectTransform();
  };
  auto disc = [&](RectTransform* r) {
    Image* d = ImageBox(r, 500, 100, 64, 64, "disc");
    d->sprite = UIAtlas::Load("ui/disc.png");
    d->color = Color::green;
  };
  engine.RegisterScene(0, "menu", [&] {
    RectTransform* r = canvasRoot();
    Texture2D red(16, 900);
    for (int y = 0; y < 900; ++y)
      for (int x = 0; x < 16; ++x) red.SetPixel(x, y, Color::red);
    ImageBox(r, 100, 100, 50, 50, "tall")->sprite = UIAtlas::Add(red, {}, "tall");
    Image* wheel = ImageBox(r, 800, 100, 236, 236, "wheel");
    wheel->sprite = UIAtlas::Load("ui/controls/wheel.png");
    wheel->color = Color::blue;
    disc(r);
  });
  engine.RegisterScene(1, "level", [&] { disc(canvasRoot()); });

  engine.LoadScene(0);
  Step();
  const int menuHeight = UIAtlas::texture()->height();
  const std::size_t menuKept = UIAtlas::keptBytes();
  const Color32 wheelPixel = At(918, 218);
  EXPECT_EQ(At(125, 125), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(At(532, 132), (Color32{0, 255, 0, 255}));
  EXPECT_GT(wheelPixel.b, 0) << "the wheel image shows";

  engine.LoadScene(1);
  Step();
  EXPECT_LT(UIAtlas::texture()->height(), menuHeight) << "the menu's images stay in the atlas";
  EXPECT_LT(UIAtlas::keptBytes(), menuKept) << "the pixels of the menu's own image are kept";
  EXPECT_EQ(At(532, 132), (Color32{0, 255, 0, 255})) << "the image both scenes show";
  EXPECT_EQ(At(125, 125), (Color32{0, 0, 0, 255}));

  for (int round = 0; round < 3; ++round) {  // back and forth: the atlas grows no further
    engine.LoadScene(0);
    Step();
    EXPECT_EQ(At(125, 125), (Color32{255, 0, 0, 255})) << "round " << round;
    EXPECT_EQ(At(532, 132), (Color32{0, 255, 0, 255})) << "round " << round;
    EXPECT_EQ(At(918, 218), wheelPixel) << "the wheel read again from its file, round " << round;
    EXPECT_EQ(UIAtlas::texture()->height(), menuHeight) << "round " << round;
    EXPECT_EQ(UIAtlas::keptBytes(), menuKept) << "round " << round;
    engine.LoadScene(1);
    Step();
    EXPECT_EQ(At(532, 132), (Color32{0, 255, 0, 255})) << "round " << round;
  }
}
