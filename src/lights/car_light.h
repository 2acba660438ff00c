#pragma once
// One lamp of a car: a light whose intensity follows the car's state (brake input, the driving
// panel's gear, always on for park lamps) and a lens flare whose brightness follows the level
// camera's angle and distance. The lamp's own mesh glows with the light's intensity.
#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"
#include "platform/vehicle/vehicle.h"

class CarLight : public Component {
 public:
  enum class LightType { HeadLight, BrakeLight, ReverseLight, Indicator, ParkLight, HighBeamHeadLight, External };
  using Step = void (CarLight::*)();

  Ref<CarController> carController;  // found among the parents at the first frame
  Ref<Light> _light;
  Ref<::LensFlare> lensFlare;
  Ref<Camera> mainCamera;            // the level's camera, taken on first need
  bool isLeftOrRight = false;        // true on the car's left side (local x not above 0)
  std::vector<Step> lightTypeDelegate;
  float defaultIntensity = 0.f;      // 0: the light's scene intensity, taken when enabled
  float flareBrightness = 1.f;
  float finalFlareBrightness = 0.f;
  LightType lightType = LightType::HeadLight;
  float inertia = 1.f;
  std::shared_ptr<Flare> flare;      // for a lens flare that has none
  int refreshRate = 30;              // flare updates per second
  float refreshTimer = 0.f;
  // The lamp mesh that glows; the renderer on the lamp's object unless set.
  Ref<MeshRenderer> glowRenderer;

  void Init();
  void CheckRotation();
  void CheckLensFlare();
  void CheckLeftOrRight();
  void LensFlare();
  void Lighting(float input);
  void Lighting(float input, float range, float spotAngle);

  void Headlight();
  void Brakelight();
  void ReverseLight();
  void Indicator();
  void Parklight();
  void HighbeamHeadlight();

 protected:
  void OnEnable() override;
  void Start() override;
  void Update() override;

 private:
  void Glow();
  float shownGlow_ = -1.f;
};
