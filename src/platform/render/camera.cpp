// Cameras (matrices and screen/world conversions), lights, lens flares and scene settings.
#include <algorithm>

#include "platform/render/gpu.h"

namespace {

// One list per component type, created on first use. It holds the enabled components in the order
// they were enabled and does not own them, so each must take itself out in OnDisable.
template <class T>
std::vector<T*>& Registry() {
  static std::vector<T*> list;
  return list;
}

// Every new engine (a test, a restart) starts from the default lighting and no read-back source.
const bool kResetHook = (Engine::AddResetHook([] {
                           // kDefaults, further down, is initialised after this hook is
                           // registered, so the hook may run only once static initialisation is
                           // over.
                           RenderSettings::Reset();
                           RenderTexture::active = nullptr;
                         }),
                         true);

}  // namespace

// ---- Camera ----------------------------------------------------------------------------------------

Camera* Camera::main() {
  // With several tagged cameras the one enabled first wins; disabled ones are not in the list.
  for (Camera* c : Registry<Camera>())
    if (c->CompareTag("MainCamera")) return c;
  return nullptr;
}

// This is the live list, not a copy: enabling or disabling a camera while looping over it
// invalidates the iterators.
const std::vector<Camera*>& Camera::allCameras() { return Registry<Camera>(); }
void Camera::OnEnable() { Registry<Camera>().push_back(this); }
void Camera::OnDisable() { std::erase(Registry<Camera>(), this); }

void Camera::Render() { pipeline::RenderCamera(*this); }

// Clamps the edges rather than the size, so a part outside the target is cut off: x -0.25 with
// width 0.5 on a target 800 wide gives 0 to 200, not 0 to 400.
Rect Camera::pixelRect() const {
  const float w = static_cast<float>(targetTexture ? targetTexture->width() : Screen::width);
  const float h = static_cast<float>(targetTexture ? targetTexture->height() : Screen::height);
  const float x0 = Mathf::Clamp01(rect.x) * w, y0 = Mathf::Clamp01(rect.y) * h;
  const float x1 = Mathf::Clamp01(rect.x + rect.width) * w, y1 = Mathf::Clamp01(rect.y + rect.height) * h;
  return Rect::MinMaxRect(x0, y0, x1, y1);
}

int Camera::pixelWidth() const { return Mathf::RoundToInt(pixelRect().width); }
int Camera::pixelHeight() const { return Mathf::RoundToInt(pixelRect().height); }

float Camera::aspect() const {
  const Rect r = pixelRect();
  // An empty rectangle gives 1, which keeps the projection free of a division by zero.
  return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  // The camera's scale does not distort the view.
  const Matrix4x4 pose = Matrix4x4::TRS(transform()->position(), transform()->rotation(), Vector3::one);
  // The camera looks along its own +z while OpenGL eye space looks along -z: a point 5 units ahead
  // gets eye z -5.
  return Matrix4x4::Scale({1, 1, -1}) * pose.inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
  const float a = aspect();
  // orthographicSize is half the view's height: 5 with aspect 1.6 shows 16 by 10 units.
  if (orthographic)
    return Matrix4x4::Ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize,
                            nearClipPlane, farClipPlane);
  // A perspective projection breaks down with a near plane at 0, hence the lower limit; the
  // orthographic one takes the value as it is.
  return Matrix4x4::Perspective(fieldOfView, a, std::max(nearClipPlane, 0.001f), farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Vector3 eye = worldToCameraMatrix().MultiplyPoint3x4(world);
  const Vector4 clip = projectionMatrix() * Vector4{eye.x, eye.y, eye.z, 1.0f};
  // In perspective w is 0 for a point in the camera's own plane; a tiny value avoids dividing by
  // zero.
  const float w = clip.w != 0 ? clip.w : 1e-6f;
  // x and y go from -1..1 to 0..1, but z is the distance ahead in world units, not a depth buffer
  // value, as ViewportToWorldPoint expects. It is negative behind the camera.
  return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, -eye.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
  const float a = aspect();
  // Half the view's height at that distance: a 90 degree field of view at z 10 gives 10, so with
  // aspect 2 viewport (1, 0.5) lies 20 to the right and 0 up. In perspective, z 0 gives the
  // camera's position for every x and y.
  const float halfH = orthographic ? orthographicSize : viewport.z * std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
  const Vector3 local{(viewport.x * 2.0f - 1.0f) * halfH * a, (viewport.y * 2.0f - 1.0f) * halfH, viewport.z};
  return transform()->position() + transform()->rotation() * local;
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
  const Rect r = pixelRect();
  // Measured from the camera's own rectangle: with one covering 400 to 800, screen x 600 becomes
  // 0.5. An empty side gives 0.
  return {r.width > 0 ? (screen.x - r.x) / r.width : 0, r.height > 0 ? (screen.y - r.y) / r.height : 0, screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
  const Rect r = pixelRect();
  return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
  const Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
  if (orthographic) return Ray(nearPoint, transform()->forward());
  // The second point lies one unit deeper, so the direction holds even when the near plane is 0
  // and the first point is the camera itself. It is longer than 1 away from the view's centre.
  return Ray(nearPoint, ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane + 1.0f}) - nearPoint);
}

Ray Camera::ScreenPointToRay(Vector3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

// ---- Light, LensFlare ------------------------------------------------------------------------------

const std::vector<Light*>& Light::All() { return Registry<Light>(); }
void Light::OnEnable() { Registry<Light>().push_back(this); }
void Light::OnDisable() { std::erase(Registry<Light>(), this); }

const std::vector<LensFlare*>& LensFlare::All() { return Registry<LensFlare>(); }
void LensFlare::OnEnable() { Registry<LensFlare>().push_back(this); }
void LensFlare::OnDisable() { std::erase(Registry<LensFlare>(), this); }

// ---- RenderSettings --------------------------------------------------------------------------------

namespace {
// The values the header starts with, taken before anything can change them.
struct SettingsSnapshot {
  // A new setting needs both a member here and a line in Reset, or its value carries over into the
  // next engine.
  Color ambientSky = RenderSettings::ambientSkyColor, ambientEquator = RenderSettings::ambientEquatorColor,
        ambientGround = RenderSettings::ambientGroundColor, sky = RenderSettings::skyColor,
        horizon = RenderSettings::horizonColor, ground = RenderSettings::groundColor,
        fogColor = RenderSettings::fogColor;
  float ambientIntensity = RenderSettings::ambientIntensity, fogDensity = RenderSettings::fogDensity,
        shadowDistance = RenderSettings::shadowDistance, contactHeight = RenderSettings::contactShadeHeight,
        contactStrength = RenderSettings::contactShadeStrength, bakedTexel = RenderSettings::bakedShadowTexel;
  bool fog = RenderSettings::fog, specular = RenderSettings::specular, skyReflection = RenderSettings::skyReflection,
       trilinear = RenderSettings::trilinearFiltering, occlusion = RenderSettings::occlusionCulling;
  int shadowResolution = RenderSettings::shadowResolution;
};
const SettingsSnapshot kDefaults;
}  // namespace

void RenderSettings::Reset() {
  ambientSkyColor = kDefaults.ambientSky;
  ambientEquatorColor = kDefaults.ambientEquator;
  ambientGroundColor = kDefaults.ambientGround;
  ambientIntensity = kDefaults.ambientIntensity;
  skyColor = kDefaults.sky;
  horizonColor = kDefaults.horizon;
  groundColor = kDefaults.ground;
  fog = kDefaults.fog;
  fogColor = kDefaults.fogColor;
  fogDensity = kDefaults.fogDensity;
  shadowDistance = kDefaults.shadowDistance;
  shadowResolution = kDefaults.shadowResolution;
  contactShadeHeight = kDefaults.contactHeight;
  contactShadeStrength = kDefaults.contactStrength;
  specular = kDefaults.specular;
  skyReflection = kDefaults.skyReflection;
  trilinearFiltering = kDefaults.trilinear;
  bakedShadowTexel = kDefaults.bakedTexel;
  occlusionCulling = kDefaults.occlusion;
}
