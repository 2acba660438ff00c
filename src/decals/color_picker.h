#pragma once
// Hue, saturation and value sliders over gradient backgrounds that preview what each slider would
// give. A slider move recomputes the colour and raises onColorChanged; setting the colour from
// outside moves the sliders (hue, then saturation, then value), each changed one raising its event.
#include <memory>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace DecalSystem {

class ColorPicker : public Component {
 public:
  Ref<Slider> sliderH, sliderS, sliderV;
  // Low and high ends of the saturation and value gradients (V1 stays black).
  Ref<Image> backgroundS1, backgroundS2, backgroundV1, backgroundV2;
  UIEvent<Color> onColorChanged;

  Color CurrentColor() const { return currentColor; }
  void CurrentColor(Color c);

  // The pictures the sliders lie on, drawn once per run: a rainbow across the hues, and a ramp
  // from transparent to opaque white that an end colour tints over the other.
  static std::shared_ptr<Sprite> HueSprite();
  static std::shared_ptr<Sprite> RampSprite();

 protected:
  void Start() override;

 private:
  void OnHueChanged(float hue);
  void OnSaturationChanged(float sat);
  void OnValueChanged(float val);
  void UpdateCurrentColor();
  void SetColor(Color c);
  float H() const { return sliderH ? sliderH->value() : 0.f; }
  float S() const { return sliderS ? sliderS->value() : 0.f; }
  float V() const { return sliderV ? sliderV->value() : 1.f; }
  static void Tint(Image* image, Color c) {
    if (image) image->color = c;
  }

  Color currentColor = Color::white;
  bool hooked_ = false;
};

}  // namespace DecalSystem
