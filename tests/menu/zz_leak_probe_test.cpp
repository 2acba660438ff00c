/*
 * Draws three offscreen frames of one UI setup picked by the MODE environment variable, then reads
 * back part of the screen. Its sole assertion is that the display opens.
 */
#include <cstdlib>
#include "support/headless_engine.h"
#include "ui_demo_scene.h"
namespace {
class Probe : public EngineTest {};
TEST_F(Probe, P) {
  ASSERT_TRUE(Display::Open(1280, 720, true));
  // Unset or non-numeric MODE gives 0, an empty scene; values above 8 leave just a canvas with a
  // bare rectangle.
  const int mode = std::atoi(std::getenv("MODE") ? std::getenv("MODE") : "0");
  if (mode >= 1) {
    GameObject* go = GameObject::Create("c");
    RectTransform* root = go->AddComponent<Canvas>()->rectTransform();
    RectTransform* r = RectTransform::Create("i", root);
    if (mode == 1) r->gameObject()->AddComponent<Image>();
    if (mode == 2) r->gameObject()->AddComponent<Text>()->text = "Hello";
    if (mode == 3) { auto t = std::make_shared<Texture2D>(1, 64); t->Apply(); r->gameObject()->AddComponent<RawImage>()->texture = t; }
    if (mode == 4) ui_demo::Build();
    if (mode == 5) { auto* im = r->gameObject()->AddComponent<Image>(); im->sprite = UIAtlas::Load("ui/panel.png", {20,20,20,20}); }
    if (mode == 6) { auto* im = r->gameObject()->AddComponent<Image>(); im->sprite = UIAtlas::Load("ui/disc.png"); im->type = Image::Type::Filled; im->fillAmount = 0.35f; }
    if (mode == 7) { r->SetSizeDelta({1280, 720}); r->gameObject()->AddComponent<Image>(); }
    if (mode == 8) { for (int i = 0; i < 50; ++i) { RectTransform* q = RectTransform::Create("i", root); q->SetAnchoredPosition({i * 10.f, 0, 0}); q->gameObject()->AddComponent<Text>()->text = "Hello world " + std::to_string(i); } }
  }
  Step(3);
  // READ is the side of the square to read, with the height capped at 720: 64 reads 64 x 64, the
  // default 1280 x 720.
  const int n = std::atoi(std::getenv("READ") ? std::getenv("READ") : "1280");
  Texture2D frame(n, n > 720 ? 720 : n);
  frame.ReadPixels(Rect{0, 0, float(n), float(n > 720 ? 720 : n)}, 0, 0);
}
}
