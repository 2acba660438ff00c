/*
 * Drives one car lamp frame by frame. OnEnable keeps the light's scene intensity as the full level
 * and darkens the light. Start looks for a car controller among the parents and, if there is one,
 * has Init set up the light, flare and facing and choose the step for the lamp type. Update then
 * runs the flare, that step and the mesh glow, all working from the light's current intensity;
 * without a controller it does nothing.
 */
#include "lights/car_light.h"

#include <cmath>

#include "controls/control_ui.h"
#include "level/game_manager.h"

namespace {
// How bright a lamp mesh shines at full intensity, over its own colour.
constexpr float kGlowGain = 2.5f;
}  // namespace

void CarLight::OnEnable() {
  if (!_light) _light = GetComponent<Light>();
  if (!_light) return;
  // Taken only while it is still 0: on a later enable the light may be dark or part-way through a
  // fade, and that value must not replace the full level.
  if (defaultIntensity == 0.f) defaultIntensity = _light->intensity;
  _light->intensity = 0.f;
}

void CarLight::Start() {
  carController = GetComponentInParent<CarController>();
  if (carController) Init();
}

// Meant to run once per lamp: each call appends a step to lightTypeDelegate, and a second copy
// would fade the light twice a frame.
void CarLight::Init() {
  _light = GetComponent<Light>();
  if (_light) _light->SetEnabled(true);
  lensFlare = GetComponent<::LensFlare>();
  if (lensFlare && _light && _light->flare) _light->flare = nullptr;
  // The game's lamps light the street around the car too (the render module takes the nearest
  // few), so the culling mask the content set stays.
  if (_light) _light->renderMode = LightRenderMode::ForceVertex;
  CheckRotation();
  CheckLensFlare();
  CheckLeftOrRight();
  if (!glowRenderer) glowRenderer = GetComponent<MeshRenderer>();
  switch (lightType) {
    case LightType::HeadLight: lightTypeDelegate.push_back(&CarLight::Headlight); break;
    case LightType::BrakeLight: lightTypeDelegate.push_back(&CarLight::Brakelight); break;
    case LightType::ReverseLight: lightTypeDelegate.push_back(&CarLight::ReverseLight); break;
    case LightType::Indicator: lightTypeDelegate.push_back(&CarLight::Indicator); break;
    case LightType::ParkLight: lightTypeDelegate.push_back(&CarLight::Parklight); break;
    case LightType::HighBeamHeadLight: lightTypeDelegate.push_back(&CarLight::HighbeamHeadlight); break;
    // External lamps get no step, so Update leaves their intensity alone.
    default: break;
  }
}

void CarLight::CheckRotation() {
  if (!carController) return;
  const float z = carController->transform()->InverseTransformPoint(transform()->position()).z;
  // The quaternion's y part is 0 for no turn and 1 for a half turn about Y. A lamp ahead of the
  // car's origin with 1 is reset to face forward; one behind it with 0 is turned round.
  const float q = std::fabs(transform()->localRotation().y);
  if (z > 0.f && q > 0.5f)
    transform()->SetLocalRotation(Quaternion::identity);
  else if (z <= 0.f && q < 0.5f)
    transform()->SetLocalRotation(Quaternion::Euler(0, 180, 0));
}

void CarLight::CheckLensFlare() {
  ::LensFlare* f = GetComponent<::LensFlare>();
  if (!f) {
    f = gameObject()->AddComponent<::LensFlare>();
    f->brightness = 0.f;
    f->color = Color::white;
    f->fadeSpeed = 20.f;
  }
  if (!f->flare) f->flare = flare;
  if (_light) _light->flare = nullptr;
}

void CarLight::CheckLeftOrRight() {
  if (!carController) return;
  isLeftOrRight = carController->transform()->InverseTransformPoint(transform()->position()).x <= 0.f;
}

void CarLight::Update() {
  if (!carController) return;
  // Runs before the step, so the flare uses the intensity left by the previous frame, while Glow
  // below sees this frame's.
  if (lensFlare) LensFlare();
  for (Step step : lightTypeDelegate) (this->*step)();
  Glow();
}

void CarLight::LensFlare() {
  // Frame times add up until they pass 1/refreshRate, about 0.033 s at 30. A rate of 0 or less
  // stops flare updates and avoids the division.
  if (refreshRate <= 0 || refreshTimer <= 1.f / static_cast<float>(refreshRate)) {
    refreshTimer += Time::deltaTime;
    return;
  }
  refreshTimer = 0.f;
  if (!mainCamera && Tarvello::GameManager::instance) mainCamera = Tarvello::GameManager::instance->mainCamera;
  if (!mainCamera || !_light) return;
  const Vector3 lamp = transform()->position();
  const Vector3 eye = mainCamera->transform()->position();
  const float d = Vector3::Distance(lamp, eye);
  bool update = true;
  float a = 1.f;
  if (lightType != LightType::External) {
    // At 30 degrees off the lamp's axis, 4 units away and with flareBrightness 1, the value below
    // is 1 * 0.7 / 3, about 0.23.
    a = Vector3::Angle(transform()->forward(), eye - lamp);
    update = a != 0.f;
  }
  // A camera inside the lamp would divide by zero: keep the last value then.
  if (update && d > 0.f) finalFlareBrightness = (4.f / d) * flareBrightness * ((300.f - 3.f * a) / 300.f) / 3.f;
  lensFlare->brightness = finalFlareBrightness * _light->intensity;
  lensFlare->color = _light->color;
  refreshTimer = Time::deltaTime;
}

// Fades up but cuts off at once below 0.05. With inertia 1 and a 0.02 s frame the factor is 0.4,
// so a light going from 0 to 1 passes 0.4, then 0.64.
void CarLight::Lighting(float input) {
  if (!_light) return;
  if (input >= 0.05f)
    _light->intensity = Mathf::Lerp(_light->intensity, input, Time::deltaTime * inertia * 20.f);
  else
    _light->intensity = 0.f;
}

void CarLight::Lighting(float input, float range, float spotAngle) {
  Lighting(input);
  if (!_light) return;
  _light->range = range;
  _light->spotAngle = spotAngle;
}

void CarLight::Headlight() { Lighting(0.f, 30.f, 60.f); }
void CarLight::HighbeamHeadlight() { Lighting(0.f, 200.f, 45.f); }
void CarLight::Indicator() {}
void CarLight::Parklight() { Lighting(defaultIntensity); }

void CarLight::Brakelight() {
  Lighting(carController && carController->brakeInput >= 0.1f ? defaultIntensity : 0.f);
}

void CarLight::ReverseLight() {
  ControlUI* panel = ControlUI::instance;
  Lighting(panel && panel->gear ? defaultIntensity : 0.f);
}

void CarLight::Glow() {
  if (!glowRenderer || !_light) return;
  const float level = defaultIntensity > 0.f ? Mathf::Clamp01(_light->intensity / defaultIntensity) : 0.f;
  // shownGlow_ starts at -1, outside the 0 to 1 range, so the first call writes the material;
  // later ones write only on a change.
  if (level == shownGlow_) return;
  shownGlow_ = level;
  // Per-instance value: changing it keeps the car's draw calls batched.
  glowRenderer->material()->SetFloat("_Emission", level * kGlowGain);
}
