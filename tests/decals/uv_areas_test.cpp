// The shipped UV areas against the generated car bodies: a new decal must land on painted body
// faces of every car (not on the windows, not off the body), or the player sees a sliver of it.
#include <gtest/gtest.h>

#include <string>

#include "decals/decals_controller.h"
#include "garage/car_model_data.h"
#include "platform/core/core.h"
#include "platform/render/render.h"
#include "platform/storage/storage.h"

namespace {

using DecalSystem::UVArea;

struct Tri {
  Vector2 a, b, c;
};

// The paint faces of a body as triangles in layout coordinates (y down).
std::vector<Tri> PaintTriangles(const CarModelData& body) {
  std::vector<Tri> out;
  for (const MeshData& m : body.meshes) {
    if (m.material != "paint") continue;
    auto at = [&m](int k) { return Vector2{m.uv[2 * k], 1.f - m.uv[2 * k + 1]}; };
    for (std::size_t i = 0; i + 2 < m.triangles.size(); i += 3)
      out.push_back({at(m.triangles[i]), at(m.triangles[i + 1]), at(m.triangles[i + 2])});
  }
  return out;
}

bool Inside(Vector2 p, const Tri& t) {
  auto side = [](Vector2 p1, Vector2 p2, Vector2 p3) {
    return (p1.x - p3.x) * (p2.y - p3.y) - (p2.x - p3.x) * (p1.y - p3.y);
  };
  const float d1 = side(p, t.a, t.b), d2 = side(p, t.b, t.c), d3 = side(p, t.c, t.a);
  return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

// Share of a 9 x 9 grid over `r` that falls on paint.
float OnPaint(const Rect& r, const std::vector<Tri>& paint) {
  int hits = 0;
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 9; ++j) {
      const Vector2 p{r.x + r.width * (i + 0.5f) / 9, r.y + r.height * (j + 0.5f) / 9};
      for (const Tri& t : paint)
        if (Inside(p, t)) {
          ++hits;
          break;
        }
    }
  return hits / 81.f;
}

TEST(UVAreasOnTheBodies, NewDecalsLandOnThePaintOfEveryCar) {
  std::vector<UVArea> areas;
  ASSERT_TRUE(DecalSystem::DecalsController::LoadAreas(areas));
  ASSERT_EQ(areas.size(), 3u);
  // The sides' defaults lie wholly on the door panels, under the window line; the bonnet of the
  // van is short, so the top's default may reach past it a little.
  const std::pair<std::string, float> least[] = {{"right", 1.f}, {"top", 0.66f}, {"left", 1.f}};
  for (int car = 0; car < 9; ++car) {
    CarModelData body;
    std::string error;
    ASSERT_TRUE(Json::ReadFile(Paths::ContentPath("cars/car" + std::to_string(car) + ".json"), body, &error)) << error;
    const auto paint = PaintTriangles(body);
    for (std::size_t k = 0; k < areas.size(); ++k) {
      EXPECT_EQ(areas[k].name, least[k].first);
      EXPECT_GE(OnPaint(areas[k].defaultDecalRect, paint), least[k].second) << body.name << ", area " << areas[k].name;
      const Rect& a = areas[k].rect;
      const Rect& d = areas[k].defaultDecalRect;
      EXPECT_TRUE(d.x >= a.x && d.y >= a.y && d.x + d.width <= a.x + a.width && d.y + d.height <= a.y + a.height)
          << "the default decal of " << areas[k].name << " lies inside its area";
    }
  }
}

}  // namespace
