/*
 * Slider events drive everything here: a handler retints the gradients that depend on its slider,
 * recomputes the colour from all three sliders and passes it on. A colour set from outside takes
 * the same path by moving the sliders, so the listeners must be hooked before the first move.
 */
#include "decals/color_picker.h"

#include <cstdint>
#include <vector>

namespace DecalSystem {

void ColorPicker::Start() {
  // SetColor may have run this already; a second hooking would make each move raise onColorChanged
  // twice.
  if (hooked_) return;
  hooked_ = true;
  if (Slider* s = sliderH) s->onValueChanged.AddListener([this](float v) { OnHueChanged(v); });
  if (Slider* s = sliderS) s->onValueChanged.AddListener([this](float v) { OnSaturationChanged(v); });
  if (Slider* s = sliderV) s->onValueChanged.AddListener([this](float v) { OnValueChanged(v); });
}

void ColorPicker::CurrentColor(Color c) {
  // Stands as given if no slider moves; otherwise the handlers replace it with the colour read
  // back from the sliders.
  currentColor = c;
  SetColor(c);
}

void ColorPicker::OnHueChanged(float hue) {
  Tint(backgroundS1, Color::HSVToRGB(hue, 0, V()));
  Tint(backgroundS2, Color::HSVToRGB(hue, 1, V()));
  Tint(backgroundV2, Color::HSVToRGB(hue, S(), 1));
  UpdateCurrentColor();
  onColorChanged.Invoke(currentColor);
}

void ColorPicker::OnSaturationChanged(float sat) {
  // The saturation strip shows both of its ends already, so only the bright end of the value strip
  // changes.
  Tint(backgroundV2, Color::HSVToRGB(H(), sat, 1));
  UpdateCurrentColor();
  onColorChanged.Invoke(currentColor);
}

void ColorPicker::OnValueChanged(float val) {
  Tint(backgroundS1, Color::HSVToRGB(H(), 0, val));
  Tint(backgroundS2, Color::HSVToRGB(H(), 1, val));
  UpdateCurrentColor();
  onColorChanged.Invoke(currentColor);
}

void ColorPicker::UpdateCurrentColor() { currentColor = Color::HSVToRGB(H(), S(), V()); }

void ColorPicker::SetColor(Color c) {
  float h = 0, s = 0, v = 0;
  Color::RGBToHSV(c, h, s, v);
  if (!hooked_) Start();  // set before the first frame: the sliders still raise their events
  if (Slider* sl = sliderH) sl->SetValue(h);
  if (Slider* sl = sliderS) sl->SetValue(s);
  if (Slider* sl = sliderV) sl->SetValue(v);
}

namespace {
std::shared_ptr<Sprite> Strip(Color (*at)(float)) {
  constexpr int w = 128, h = 4;
  std::vector<std::uint8_t> px(w * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Sampled at texel centres: t runs from 0.5 / 128 to 127.5 / 128 and never reaches 0 or 1.
      const Color32 c = at((x + 0.5f) / w);
      std::uint8_t* p = &px[(y * w + x) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  return UIAtlas::Add(Texture2D(w, h, TextureFormat::RGBA32, px.data()), {}, "ColorPickerStrip");
}

// Drawn once per engine: the menu scene is built again after every level.
struct Strips {
  std::shared_ptr<Sprite> hue, ramp;
};
Strips& Cache() {
  static Strips strips;
  // A function static is initialised once, so a single reset hook is registered however often the
  // cache is used.
  static const bool hooked = [] {
    Engine::AddResetHook([] { strips = {}; });
    return true;
  }();
  (void)hooked;
  return strips;
}
}  // namespace

std::shared_ptr<Sprite> ColorPicker::HueSprite() {
  auto& s = Cache().hue;
  if (!s) s = Strip([](float t) { return Color::HSVToRGB(t, 1, 1); });
  return s;
}

std::shared_ptr<Sprite> ColorPicker::RampSprite() {
  auto& s = Cache().ramp;
  if (!s) s = Strip([](float t) { return Color{1, 1, 1, t}; });
  return s;
}

}  // namespace DecalSystem
