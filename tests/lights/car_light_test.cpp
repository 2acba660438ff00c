// Car lamps: the type rules with their fade, set-up turning and flare adding, the flare's angle,
// distance and refresh rate, the side rule and the lamps' failure rules.
#include "lights/car_light.h"

#include <cmath>

#include "controls/control_ui.h"
#include "support/headless_engine.h"

namespace {

using T = CarLight::LightType;
constexpr float kDt = 0.02f;

class CarLightTest : public EngineTest {
 protected:
  CarLightTest() {
    Physics::gravity = {0.f, -9.81f, 0.f};
    GameObject* ground = GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {100, 1, 100};
    car = BuildCar(CarSetup{}, Vector3::zero, Quaternion::identity);
    input = car->GetComponent<CarInput>();
  }

  // A lamp under `parent` at a local position with its light (scene intensity 1), a lens flare
  // unless told otherwise, and its CarLight.
  CarLight* Lamp(T type, Vector3 at, Transform* parent, bool withFlare = true, Quaternion rot = Quaternion::identity) {
    GameObject* go = GameObject::Create("Lamp", parent);
    go->transform()->SetLocalPosition(at);
    go->transform()->SetLocalRotation(rot);
    auto* light = go->AddComponent<Light>();
    light->type = LightType::Spot;
    light->intensity = 1.f;
    if (withFlare) go->AddComponent<LensFlare>()->brightness = 0.f;
    auto* l = go->AddComponent<CarLight>();
    l->lightType = type;
    return l;
  }
  CarLight* Lamp(T type, Vector3 at = {0.5f, 1, -2}) { return Lamp(type, at, car->transform()); }

  Camera* Viewer(Vector3 at) {
    auto* cam = GameObject::Create("Viewer")->AddComponent<Camera>();
    cam->transform()->SetPosition(at);
    return cam;
  }

  void Frames(int n) { Step(n, kDt); }
  static float Intensity(CarLight* l) { return l->_light->intensity; }

  GameObject* car;
  CarInput* input;
};

TEST_F(CarLightTest, EachTypeLightsOnlyInItsStateFadingInAndGoingOffAtOnce) {
  struct Case {
    T type;
    float brake;
    bool reverse;
    bool on;
  };
  const Case cases[] = {
      {T::BrakeLight, 0.1f, false, true},   {T::BrakeLight, 0.09f, false, false},
      {T::ReverseLight, 0.f, true, true},   {T::ReverseLight, 0.f, false, false},
      {T::ParkLight, 0.f, false, true},     {T::HeadLight, 1.f, true, false},
      {T::HighBeamHeadLight, 1.f, true, false}, {T::Indicator, 1.f, true, false},
      {T::External, 1.f, true, false},
  };
  auto* panel = GameObject::Create("Panel")->AddComponent<ControlUI>();
  for (const Case& c : cases) {
    CarLight* lamp = Lamp(c.type);
    input->brake = c.brake;
    panel->gear = c.reverse;
    Frames(1);  // the lamp finds its car
    Frames(1);
    const float first = Intensity(lamp);
    Frames(30);
    SCOPED_TRACE(static_cast<int>(c.type));
    EXPECT_EQ(lamp->defaultIntensity, 1.f);
    if (c.on) {
      // Each frame closes a share dt * inertia * 20 of the gap: 0.4 at 50 Hz.
      EXPECT_GT(first, 0.f);
      EXPECT_LT(first, 0.8f);
      EXPECT_NEAR(Intensity(lamp), 1.f, 1e-3f);
    } else {
      EXPECT_EQ(Intensity(lamp), 0.f);
    }
    if (c.on && c.type != T::ParkLight) {
      input->brake = 0.f;
      panel->gear = false;
      Frames(1);
      EXPECT_EQ(Intensity(lamp), 0.f) << "goes off in one frame";
    }
    Object::DestroyImmediate(lamp->gameObject());
  }
}

TEST_F(CarLightTest, HeadLampsGetTheirRangeAndCone) {
  CarLight* head = Lamp(T::HeadLight, {0.5f, 1, 2});
  CarLight* high = Lamp(T::HighBeamHeadLight, {-0.5f, 1, 2});
  Frames(3);
  EXPECT_EQ(head->_light->range, 30.f);
  EXPECT_EQ(head->_light->spotAngle, 60.f);
  EXPECT_EQ(high->_light->range, 200.f);
  EXPECT_EQ(high->_light->spotAngle, 45.f);
}

TEST_F(CarLightTest, SetUpTurnsLampsToFaceOutOfTheirEndAndAddsAMissingFlareThatStaysDark) {
  const Quaternion back = Quaternion::Euler(0, 180, 0);
  CarLight* rearForward = Lamp(T::ParkLight, {0.5f, 1, -2}, car->transform(), false);
  CarLight* frontBackward = Lamp(T::ParkLight, {0.5f, 1, 2}, car->transform(), true, back);
  CarLight* rearBackward = Lamp(T::ParkLight, {0.5f, 1, -2}, car->transform(), true, back);
  Viewer({0.5f, 1, -6});
  Frames(1);
  EXPECT_GT(Vector3::Dot(rearForward->transform()->forward(), Vector3::back), 0.99f);
  EXPECT_GT(Vector3::Dot(frontBackward->transform()->forward(), Vector3::forward), 0.99f);
  EXPECT_GT(Vector3::Dot(rearBackward->transform()->forward(), Vector3::back), 0.99f);
  // The flare added at set-up is not the one the lamp drives: it stays at brightness 0.
  auto* added = rearForward->GetComponent<LensFlare>();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(rearForward->lensFlare.get(), nullptr);
  rearForward->mainCamera = rearBackward->mainCamera = GameObject::Find("Viewer")->GetComponent<Camera>();
  Frames(20);
  EXPECT_EQ(added->brightness, 0.f);
  EXPECT_GT(rearBackward->lensFlare->brightness, 0.f);
}

TEST_F(CarLightTest, LeftOrRightIsTheSignOfTheLampsXInTheCar) {
  for (const auto& [x, left] : {std::pair{-0.6f, true}, std::pair{0.f, true}, std::pair{0.6f, false}}) {
    CarLight* lamp = Lamp(T::ParkLight, {x, 1, -2});
    Frames(1);
    EXPECT_EQ(lamp->isLeftOrRight, left) << x;
    Object::DestroyImmediate(lamp->gameObject());
  }
}

TEST_F(CarLightTest, FlareFollowsDistanceAndAngleAtItsRefreshRate) {
  // A lamp in front of a car held still, facing +z, at full intensity at once.
  car->GetComponent<Rigidbody>()->isKinematic = true;
  GameObject* holder = GameObject::Create("Holder", car->transform());
  holder->transform()->SetLocalPosition({0, 1, 3});
  CarLight* lamp = Lamp(T::ParkLight, Vector3::zero, holder->transform());
  lamp->inertia = 100.f;
  const Vector3 origin = lamp->transform()->position();
  auto place = [&](Camera* cam, float distance, float degrees) {
    cam->transform()->SetPosition(origin + Quaternion::Euler(0, degrees, 0) * Vector3::forward * distance);
  };
  Camera* cam = Viewer(Vector3::zero);
  place(cam, 4.f, 50.f);
  lamp->mainCamera = cam;
  // Timer 0 -> 0.02 -> 0.04 (> 1/30): the third frame computes and restarts the timer at dt.
  Frames(3);
  EXPECT_NEAR(lamp->finalFlareBrightness, 1.f / 6.f, 1e-3f);
  EXPECT_NEAR(lamp->lensFlare->brightness, 1.f / 6.f, 1e-3f);
  EXPECT_FLOAT_EQ(lamp->refreshTimer, kDt);

  // Moved between refreshes: the old value holds for a frame, then follows.
  place(cam, 8.f, 20.f);
  Frames(1);
  EXPECT_NEAR(lamp->lensFlare->brightness, 1.f / 6.f, 1e-3f);
  Frames(1);
  EXPECT_NEAR(lamp->finalFlareBrightness, (4.f / 8.f) * (240.f / 300.f) / 3.f, 1e-3f);

  // Seen exactly along the lamp's axis the previous value stays.
  const float before = lamp->finalFlareBrightness;
  cam->transform()->SetPosition(origin + Vector3::forward * 2.f);
  Frames(2);
  EXPECT_FLOAT_EQ(lamp->finalFlareBrightness, before);
}

TEST_F(CarLightTest, LampsWithoutCarCameraOrPanelStayQuiet) {
  // Outside a car: inert, its light stays at 0.
  GameObject* loose = GameObject::Create("Loose");
  CarLight* stray = Lamp(T::ParkLight, Vector3::zero, loose->transform());
  // No camera anywhere: the flare keeps its brightness.
  CarLight* park = Lamp(T::ParkLight, {0.5f, 1, -2});
  // No driving panel: reverse stays off.
  CarLight* reverse = Lamp(T::ReverseLight, {-0.5f, 1, -2});
  Frames(1);
  park->lensFlare->brightness = 0.25f;
  Frames(20);
  EXPECT_EQ(stray->carController.get(), nullptr);
  EXPECT_EQ(Intensity(stray), 0.f);
  EXPECT_TRUE(stray->lightTypeDelegate.empty());
  EXPECT_GT(Intensity(park), 0.9f);
  EXPECT_EQ(park->lensFlare->brightness, 0.25f);
  EXPECT_EQ(park->refreshTimer, 0.f) << "the refresh waits for a camera";
  EXPECT_EQ(Intensity(reverse), 0.f);
}

TEST_F(CarLightTest, TheLampMeshGlowsWithTheLight) {
  GameObject* box = CreatePrimitive(PrimitiveType::Cube, "BrakeBox", car->transform());
  box->transform()->SetLocalPosition({0.5f, 1, -2});
  box->AddComponent<Light>()->intensity = 2.f;
  auto* lamp = box->AddComponent<CarLight>();
  lamp->lightType = T::BrakeLight;
  auto* renderer = box->GetComponent<MeshRenderer>();
  Frames(2);
  EXPECT_EQ(renderer->material()->GetFloat("_Emission"), 0.f);
  input->brake = 1.f;
  Frames(30);
  const float lit = renderer->material()->GetFloat("_Emission");
  EXPECT_GT(lit, 1.f);
  input->brake = 0.f;
  Frames(2);
  EXPECT_EQ(renderer->material()->GetFloat("_Emission"), 0.f);
}

}  // namespace
