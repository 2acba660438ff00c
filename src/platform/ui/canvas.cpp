/*
 * Keeps the list of enabled canvases and works out how a canvas maps its units to screen pixels.
 * Enabling a canvas adds it to a shared list, and RootCanvases filters and sorts that list afresh
 * at each call, so a changed sortingOrder or parent needs no notice. The scale comes from a
 * CanvasScaler on the same object; the screen size in canvas units and the placement of a root are
 * both derived from it.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ui_overlay.h"

namespace {
std::vector<Canvas*>& Enabled() {
  static std::vector<Canvas*> canvases;
  return canvases;
}
long g_serial = 0;
const bool g_resetHook = [] {
  Engine::AddResetHook([] {
    Enabled().clear();
    g_serial = 0;
  });
  return true;
}();
}  // namespace

void Canvas::Awake() {
  (void)g_resetHook;
  RectTransform::Of(gameObject());
  serial_ = ++g_serial;
}

void Canvas::OnEnable() {
  Enabled().push_back(this);
  UIOverlay::Install();
}

void Canvas::OnDisable() { std::erase(Enabled(), this); }

float Canvas::scaleFactor() const {
  const auto* scaler = GetComponent<CanvasScaler>();
  return scaler && scaler->enabled() ? scaler->ScaleFor(Screen::width, Screen::height) : 1.f;
}

Vector2 Canvas::ScreenSize() const {
  const float s = scaleFactor();
  return {Screen::width / s, Screen::height / s};
}

bool Canvas::isRootCanvas() const {
  for (Transform* t = transform()->parent(); t; t = t->parent())
    if (t->gameObject()->GetComponent<Canvas>()) return false;
  return true;
}

// Size and scale cancel out: at a factor of 2 on a 1600 x 1200 screen the rectangle is 800 x 600
// units, scaled by 2 back to the full screen.
void Canvas::PlaceRoot() const {
  const float s = scaleFactor();
  Transform* t = transform();
  t->SetLocalPosition({Screen::width * 0.5f, Screen::height * 0.5f, 0.f});
  t->SetLocalRotation(Quaternion::identity);
  t->SetLocalScale({s, s, 1.f});
  RectTransform* rt = rectTransform();
  rt->pivot_ = {0.5f, 0.5f};
  rt->anchorMin_ = rt->anchorMax_ = {0.5f, 0.5f};
  rt->sizeDelta_ = ScreenSize();
  rt->anchoredPosition_ = Vector3::zero;
  rt->placedLocal_ = t->localPosition();
  rt->placed_ = true;
}

std::vector<Canvas*> Canvas::RootCanvases() {
  std::vector<Canvas*> out;
  for (Canvas* c : Enabled())
    if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
  std::sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->serial_ < b->serial_;
  });
  return out;
}

float CanvasScaler::ScaleFor(int screenWidth, int screenHeight) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0.f ? scaleFactor : 1.f;
  if (referenceResolution.x <= 0.f || referenceResolution.y <= 0.f || screenWidth <= 0 || screenHeight <= 0) return 1.f;
  // Blend in log space so that matching half-way between a wide and a tall screen is symmetric.
  const float w = std::log2(screenWidth / referenceResolution.x);
  const float h = std::log2(screenHeight / referenceResolution.y);
  // A screen twice the reference width and half its height gives logs 1 and -1; a match of 0.5
  // blends them to 0, a factor of 1.
  return std::exp2(Mathf::Lerp(w, h, matchWidthOrHeight));
}
