// Shadows in the shipped city as the game builds it: the buildings' shadows lie on the streets
// where a ray towards the sun meets a building, a car throws its own shadow on the road, and the
// city's baked shadows come out the same every time it is built.
#include <algorithm>
#include <vector>

#include "city/city.h"
#include "platform/physics/physics.h"
#include "platform/render/render_fixture.h"
#include "scenes/player_cars.h"

namespace {

class CityShadowsTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    if (IsSkipped()) return;
    Physics::gravity = {0.f, -9.81f, 0.f};
    City::Register();
    city = Instantiate("City");
    Step();
    sun = city->GetComponentInChildren<Light>();
    ASSERT_NE(sun, nullptr);
    toSun = -(sun->transform()->rotation() * Vector3::forward);
  }

  // A camera looking straight down from `height` on `width` metres of the city round (x, z).
  // Moving casters' shadows show within the shadow distance of the camera.
  Camera* LookDown(float x, float z, float width, float height = 150) {
    Camera* cam = AddCamera({x, height, z}, Color::black);
    cam->transform()->SetEulerAngles({90, 0, 0});
    cam->orthographic = true;
    cam->orthographicSize = width * 0.5f * kHeight / kWidth;
    cam->farClipPlane = 300;
    return cam;
  }

  // Green of the pixels showing these ground points, drawn with the sun's shadows on or off.
  std::vector<int> Greens(Camera* cam, const std::vector<Vector3>& points, bool shadows) {
    sun->shadows = shadows ? LightShadows::Soft : LightShadows::None;
    Step();
    std::vector<int> out;
    for (const Vector3& p : points) {
      const Vector3 s = cam->WorldToScreenPoint(p);
      out.push_back(ReadPixel(static_cast<int>(s.x), static_cast<int>(s.y)).g);
    }
    sun->shadows = LightShadows::Soft;
    return out;
  }

  bool RayToSunBlocked(Vector3 p) const { return Physics::Raycast(p + Vector3::up * 0.05f, toSun, 400.f); }

  // The player's car standing in a junction in the sun, side on to the light, so the roof's
  // shadow falls on the road beside it, not under it; `along` points away from the sun.
  GameObject* CarInTheSun(Vector3& along) {
    const City* c = city->GetComponent<City>();
    Vector3 at;
    bool found = false;
    for (const CityJunction& j : c->data().junctions) {
      at = {j.x, 0, j.z};
      bool clear = true;
      for (float dx = -3; dx <= 3 && clear; dx += 1)
        for (float dz = -3; dz <= 3 && clear; dz += 1) clear = !RayToSunBlocked(at + Vector3{dx, 0, dz});
      if ((found = clear)) break;
    }
    if (!found) return nullptr;
    along = Vector3{-toSun.x, 0, -toSun.z}.normalized();
    const float yaw = std::atan2(along.x, along.z) * Mathf::Rad2Deg + 90;
    PlayerCarTemplates::Register();
    GameObject* car = Instantiate("Car0", at + Vector3::up * 0.3f, Quaternion::Euler(0, yaw, 0));
    Step(60);
    return car;
  }

  // The frame as drawn now, bottom row first.
  static std::vector<Color32> Picture() {
    std::vector<Color32> pixels;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) pixels.push_back(ReadPixel(x, y));
    return pixels;
  }

  // The road surface (not a pavement, lawn or roof) under (x, z).
  static bool OnRoad(float x, float z, float& y) {
    RaycastHit hit;
    if (!Physics::Raycast({x, 200.f, z}, Vector3::down, 400.f, &hit)) return false;
    y = hit.point.y;
    return y < 0.05f;
  }

  GameObject* city = nullptr;
  Light* sun = nullptr;
  Vector3 toSun;
};

TEST_F(CityShadowsTest, BuildingsShadeTheStreetWhereTheirBulkHidesTheSun) {
  // The middle of the city, where the blocks stand tallest.
  const CityData& data = city->GetComponent<City>()->data();
  const float cx = (data.minX + data.maxX) * 0.5f, cz = (data.minZ + data.maxZ) * 0.5f, width = 120;
  Camera* cam = LookDown(cx, cz, width);

  // Street points that are surely in a building's shadow or surely in the sun: a ray towards the
  // sun from the point and from points round it meets a collider, or none does. (Tree crowns and
  // lamp heads have no collider: a few lit points may lie in their shade.)
  std::vector<Vector3> shade, sunlit;
  for (float z = cz - width * 0.35f; z <= cz + width * 0.35f; z += 1.f)
    for (float x = cx - width * 0.45f; x <= cx + width * 0.45f; x += 1.f) {
      float y = 0;
      if (!OnRoad(x, z, y)) continue;
      int blocked = 0;
      for (const Vector2 d : {Vector2{0, 0}, Vector2{0.6f, 0}, Vector2{-0.6f, 0}, Vector2{0, 0.6f}, Vector2{0, -0.6f}})
        blocked += RayToSunBlocked({x + d.x, y, z + d.y});
      if (blocked == 5) shade.push_back({x, y, z});
      if (blocked == 0) sunlit.push_back({x, y, z});
    }
  ASSERT_GT(shade.size(), 30u);
  ASSERT_GT(sunlit.size(), 30u);

  // The ratio of each point's light with shadows to without: well below one in the shade, one
  // in the sun.
  const std::vector<int> shadeOn = Greens(cam, shade, true), shadeOff = Greens(cam, shade, false);
  const std::vector<int> litOn = Greens(cam, sunlit, true), litOff = Greens(cam, sunlit, false);
  int dark = 0, bright = 0;
  for (std::size_t i = 0; i < shade.size(); ++i) dark += shadeOn[i] < shadeOff[i] * 0.8f;
  for (std::size_t i = 0; i < sunlit.size(); ++i) bright += litOn[i] > litOff[i] * 0.93f;
  EXPECT_GT(dark, static_cast<int>(shade.size() * 0.9)) << "of " << shade.size() << " shaded points";
  EXPECT_GT(bright, static_cast<int>(sunlit.size() * 0.9)) << "of " << sunlit.size() << " sunlit points";
}

TEST_F(CityShadowsTest, ACarShadesTheRoadOnTheSideAwayFromTheSun) {
  Vector3 along;
  GameObject* car = CarInTheSun(along);
  ASSERT_NE(car, nullptr) << "no junction in the sun";
  // The road 1.4 m from the car's middle line on the side away from the sun (its flank is at
  // about 0.9 m, its roof's shadow reaches about 1.9 m), and 3 m off on the sun's side.
  const Vector3 middle = car->transform()->position();
  const Vector3 shaded = Vector3{middle.x, 0, middle.z} + along * 1.4f, sunward = Vector3{middle.x, 0, middle.z} - along * 3.f;
  Camera* cam = LookDown(middle.x, middle.z, 16, 20);
  const std::vector<int> with = Greens(cam, {shaded, sunward}, true);
  car->SetActive(false);
  const std::vector<int> without = Greens(cam, {shaded, sunward}, true);
  EXPECT_LT(with[0], without[0] * 0.8f) << "the car's shadow";
  EXPECT_NEAR(with[1], without[1], 3) << "the road on the sun's side of the car";
}

// The road round the car takes the moving casters' shadow map only in a screen rectangle round
// the car's shadow, each pixel shaded once: outside the ground the car and its shadow cover, the
// frame is the one drawn without the car, with a lamp lighting the road there or not.
TEST_F(CityShadowsTest, OnlyTheCarAndItsShadowChangeTheRoadAroundIt) {
  Vector3 along;
  GameObject* car = CarInTheSun(along);
  ASSERT_NE(car, nullptr) << "no junction in the sun";
  const Vector3 middle = car->transform()->position();
  Camera* cam = LookDown(middle.x, middle.z, 16, 20);
  // The ground that the car's box and its shadow can cover, with half a metre round it.
  float x0 = Mathf::Infinity, z0 = Mathf::Infinity, x1 = -Mathf::Infinity, z1 = -Mathf::Infinity;
  for (MeshRenderer* r : car->GetComponentsInChildren<MeshRenderer>()) {
    const Bounds box = r->bounds();
    for (int k = 0; k < 8; ++k) {
      const Vector3 p{k & 1 ? box.max().x : box.min().x, k & 2 ? box.max().y : box.min().y, k & 4 ? box.max().z : box.min().z};
      for (const Vector3 g : {p, p - toSun * (p.y / toSun.y)})
        x0 = std::min(x0, g.x), z0 = std::min(z0, g.z), x1 = std::max(x1, g.x), z1 = std::max(z1, g.z);
    }
  }
  const Vector3 shaded = Vector3{middle.x, 0, middle.z} + along * 1.4f;
  for (bool lamp : {false, true}) {
    SCOPED_TRACE(lamp ? "a lamp lights the road beside the car" : "no lamp");
    GameObject* light = nullptr;
    if (lamp) {
      light = GameObject::Create("Lamp");
      light->transform()->SetPosition(shaded + Vector3::up * 2.f);
      auto* l = light->AddComponent<Light>();
      l->type = LightType::Point;
      l->range = 5;
      l->intensity = 1.5f;
    }
    car->SetActive(true);
    Step(2);
    const std::vector<Color32> with = Picture();
    const Vector3 s = cam->WorldToScreenPoint(shaded);
    const Color32 inShadow = ReadPixel(static_cast<int>(s.x), static_cast<int>(s.y));
    car->SetActive(false);
    Step(2);
    const std::vector<Color32> without = Picture();
    EXPECT_LT(static_cast<int>(inShadow.g), ReadPixel(static_cast<int>(s.x), static_cast<int>(s.y)).g * 0.8f) << "the car's shadow";
    int outside = 0, differ = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const Vector3 g = cam->ScreenToWorldPoint({x + 0.5f, y + 0.5f, 20});
        if (g.x > x0 - 0.5f && g.x < x1 + 0.5f && g.z > z0 - 0.5f && g.z < z1 + 0.5f) continue;
        ++outside;
        differ += !Near(with[y * kWidth + x], without[y * kWidth + x], 2);
      }
    EXPECT_GT(outside, kWidth * kHeight / 2);
    EXPECT_EQ(differ, 0) << "of " << outside << " pixels away from the car and its shadow";
    if (light) Object::DestroyImmediate(light);
  }
}

TEST_F(CityShadowsTest, TheCityIsBakedOnceAndTheSameEveryTime) {
  const CityData& data = city->GetComponent<City>()->data();
  LookDown((data.minX + data.maxX) * 0.5f, (data.minZ + data.maxZ) * 0.5f, 120);
  auto picture = [&] {
    std::vector<Color32> pixels;
    for (int y = 0; y < kHeight; y += 2)
      for (int x = 0; x < kWidth; x += 2) pixels.push_back(ReadPixel(x, y));
    return pixels;
  };
  const int bakes = Graphics::shadowBakes();
  Step(5);
  EXPECT_EQ(Graphics::shadowBakes(), bakes + 1) << "baked on the first frame, kept after";
  const std::vector<Color32> first = picture();

  Object::DestroyImmediate(city);
  city = Instantiate("City");
  Step(2);
  EXPECT_EQ(Graphics::shadowBakes(), bakes + 2) << "a new city is baked anew";
  const std::vector<Color32> second = picture();
  ASSERT_EQ(first.size(), second.size());
  int differ = 0;
  for (std::size_t i = 0; i < first.size(); ++i) differ += !Near(first[i], second[i], 0);
  EXPECT_EQ(differ, 0);
}

}  // namespace
