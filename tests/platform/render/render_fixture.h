#pragma once
// One offscreen context for the whole test program; each test gets a fresh engine that draws into
// a small frame buffer, and helpers to build a scene and read pixels back.
#include <cstdlib>
#include <string>

#include "platform/render/render.h"
#include "support/headless_engine.h"

class RenderTest : public EngineTest {
 public:
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 120;

  void SetUp() override {
    if (!Display::Open(kWidth, kHeight, true, "render tests")) GTEST_SKIP() << "no OpenGL context here";
    Display::HandleResize(kWidth, kHeight);
  }

  // A camera at `position` looking down +Z that clears to `background`.
  static Camera* AddCamera(Vector3 position = {0, 0, -10}, Color background = Color::black) {
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->transform()->SetPosition(position);
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = background;
    return cam;
  }

  // A quad or cube with a material of its own.
  static MeshRenderer* AddObject(PrimitiveType type, Vector3 position, const std::string& shader, Color color,
                                 Vector3 scale = Vector3::one) {
    GameObject* go = CreatePrimitive(type);
    go->transform()->SetPosition(position);
    go->transform()->SetLocalScale(scale);
    auto* r = go->GetComponent<MeshRenderer>();
    auto m = std::make_shared<Material>(Shader::Find(shader));
    m->SetColor(color);
    r->SetSharedMaterial(m);
    return r;
  }

  static Light* AddSun(Vector3 euler, LightShadows shadows = LightShadows::Soft) {
    auto* sun = GameObject::Create("Sun")->AddComponent<Light>();
    sun->transform()->SetEulerAngles(euler);
    sun->shadows = shadows;
    return sun;
  }

  // A pixel of RenderTexture::active (the frame buffer when none), read the way game code does.
  static Color32 ReadPixel(int x, int y, RenderTexture* from = nullptr) {
    RenderTexture* previous = RenderTexture::active;
    RenderTexture::active = from;
    Texture2D t(1, 1);
    t.ReadPixels({static_cast<float>(x), static_cast<float>(y), 1, 1}, 0, 0);
    RenderTexture::active = previous;
    return t.GetPixels32()[0];
  }
};

// Channels within `tolerance` of each other.
inline ::testing::AssertionResult Near(Color32 actual, Color32 expected, int tolerance = 1) {
  const int d[4] = {actual.r - expected.r, actual.g - expected.g, actual.b - expected.b, actual.a - expected.a};
  for (int v : d)
    if (std::abs(v) > tolerance)
      return ::testing::AssertionFailure()
             << "(" << +actual.r << "," << +actual.g << "," << +actual.b << "," << +actual.a << ") is not within "
             << tolerance << " of (" << +expected.r << "," << +expected.g << "," << +expected.b << "," << +expected.a
             << ")";
  return ::testing::AssertionSuccess();
}
