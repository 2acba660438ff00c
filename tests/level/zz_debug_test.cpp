/*
 * Draws the first five passenger templates in a row on a street plane and saves two screenshots,
 * one near head height and one from the side. It fails without an offscreen display and compares
 * no pixels, so the pictures are for looking at.
 */
#include "level/character.h"
#include "level/passengers.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "support/headless_engine.h"
namespace Tarvello { namespace {
class Dbg : public EngineTest {};
TEST_F(Dbg, Closeups) {
  ASSERT_TRUE(Display::Open(960, 540, true));
  Display::HandleResize(960, 540);
  auto* ground = GameObject::Create("Ground")->AddComponent<BoxCollider>();
  ground->size = {200, 1, 200}; ground->transform()->SetPosition({0, -0.5f, 0});
  Passengers::Register();
  GameObject* plane = CreatePrimitive(PrimitiveType::Plane, "Street");
  plane->transform()->SetLocalScale({4, 1, 4});
  auto* sun = GameObject::Create("Sun")->AddComponent<Light>();
  sun->transform()->SetEulerAngles({50, -35, 0});
  auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
  cam->fieldOfView = 30;
  for (int i = 0; i < 5; ++i) {
    GameObject* m = Instantiate(Passengers::TemplateName(i), Vector3::zero, Quaternion::identity);
    // Yaw 160 turns each figure 20 degrees away from facing straight down -z, the side the camera
    // is on.
    m->GetComponentInChildren<Character>()->transform()->parent()->SetPositionAndRotation({-1.8f + 0.9f * i, 0, 0}, Quaternion::Euler(0, 160, 0));
  }
  cam->transform()->SetPosition({0.3f, 1.6f, -3.2f}); cam->transform()->LookAt({0, 1.3f, 0});
  Step(40);
  Display::SaveScreenshot("/tmp/pshots/dbg_heads.png");
  cam->transform()->SetPosition({2.5f, 1.2f, -2.5f}); cam->transform()->LookAt({0, 0.9f, 0});
  // Draws a frame from the new camera position; without it the screenshot would still show the
  // earlier view.
  Step(1);
  Display::SaveScreenshot("/tmp/pshots/dbg_side.png");
}
}}
