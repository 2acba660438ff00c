// Occlusion in the shipped city as the game builds it: from the street, what the buildings hide
// is not sent to the GPU, and the pictures come out the same as when everything is drawn.
#include <vector>

#include "city/city.h"
#include "platform/physics/physics.h"
#include "platform/render/render_fixture.h"

namespace {

class CityOcclusionTest : public RenderTest {
 protected:
  static constexpr int kW = 640, kH = 360;

  void SetUp() override {
    RenderTest::SetUp();
    if (IsSkipped()) return;
    Display::HandleResize(kW, kH);
    City::Register();
    city = Instantiate("City");
    Step();
  }
  void TearDown() override { RenderSettings::occlusionCulling = true; }

  std::vector<Color32> Picture(bool occlusion, long& triangles) {
    RenderSettings::occlusionCulling = occlusion;
    Step();
    triangles = Graphics::triangles(Graphics::Pass::Opaque) + Graphics::triangles(Graphics::Pass::Transparent);
    Texture2D t(kW, kH);
    t.ReadPixels({0, 0, static_cast<float>(kW), static_cast<float>(kH)}, 0, 0);
    return t.GetPixels32();
  }

  GameObject* city = nullptr;
};

TEST_F(CityOcclusionTest, WhatTheBuildingsHideIsLeftOutAndThePictureIsTheSame) {
  const CityData& data = city->GetComponent<City>()->data();
  ASSERT_GT(data.junctions.size(), 8u);
  Camera* cam = AddCamera();
  cam->clearFlags = CameraClearFlags::Skybox;
  cam->farClipPlane = 700;
  long drawn = 0, all = 0;
  int views = 0;
  // From junctions and from half way along the streets out of them, at a driver's and a
  // chasing camera's height and over the roofs, looking along the street, across it at a slant
  // and down at it.
  for (std::size_t k = 0; k < data.junctions.size(); k += data.junctions.size() / 6) {
    const CityJunction& j = data.junctions[k];
    for (float yaw : {0.f, 90.f, 200.f, 305.f})
      for (const Vector3 eye : {Vector3{0, 1.5f, 0}, Vector3{12, 4.5f, 0}, Vector3{0, 45, 0}}) {
        SCOPED_TRACE(testing::Message() << "junction " << k << " yaw " << yaw << " height " << eye.y);
        const Quaternion turn = Quaternion::Euler(eye.y > 40 ? 25.f : 4.f, yaw, 0);
        cam->transform()->SetPositionAndRotation(Vector3{j.x, 0, j.z} + turn * Vector3{0, 0, -eye.x} + Vector3::up * eye.y,
                                                 turn);
        long with = 0, without = 0;
        const std::vector<Color32> a = Picture(true, with), b = Picture(false, without);
        ASSERT_EQ(a.size(), b.size());
        // What an occluder hid wrongly shows as a patch; a crack in a seam between touching
        // buildings as a pixel here and there, through which shows whatever lies behind (the sky
        // when that is left out). The seams are sealed: not a pixel may differ.
        auto same = [&](int x, int y) {
          return x < 0 || y < 0 || x >= kW || y >= kH || Near(a[y * kW + x], b[y * kW + x], 0);
        };
        int differ = 0, patches = 0;
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x) {
            if (same(x, y)) continue;
            ++differ;
            patches += !(same(x - 1, y) && same(x + 1, y)) && !(same(x, y - 1) && same(x, y + 1));
          }
        EXPECT_EQ(patches, 0) << "pixels that an occluder hid wrongly";
        EXPECT_EQ(differ, 0) << "pixels seen through cracks";
        EXPECT_LE(with, without);
        drawn += with, all += without, ++views;
      }
  }
  EXPECT_GT(views, 40);
  EXPECT_LT(drawn * 10, all * 7) << "from the street most of the city is behind the nearest blocks";
}

}  // namespace
