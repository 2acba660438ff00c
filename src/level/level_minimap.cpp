/*
 * Paints a top-down picture of the city into a texture and keeps the minimap's route line and
 * markers in step with the level. The picture needs the city data alone, while the component reads
 * the car, finish and passenger from the level manager on each update, markers first. The planned
 * route is kept between frames and made anew when there is none, the target moves or the car
 * strays; the line given to the renderer is rebuilt from it on each update that has a car and an
 * active finish.
 */
#include "level/level_minimap.h"

#include <algorithm>
#include <cmath>

#include "level/character.h"
#include "level/courses.h"
#include "level/game_manager.h"
#include "platform/vehicle/vehicle.h"

namespace Tarvello {

// ---- the picture -------------------------------------------------------------------------------

CityMapPicture PaintCityMap(const CityData& city, float pixelsPerMetre) {
  const float margin = city.roadWidth();
  const Rect area = Rect::MinMaxRect(city.minX - margin, city.minZ - margin, city.maxX + margin, city.maxZ + margin);
  // When the clamp changes a size, the picture still covers the whole area, because fill scales by
  // w and h, not by pixelsPerMetre.
  const int w = std::clamp(static_cast<int>(std::ceil(area.width * pixelsPerMetre)), 16, 2048);
  const int h = std::clamp(static_cast<int>(std::ceil(area.height * pixelsPerMetre)), 16, 2048);
  const Color32 outside = Color{0.08f, 0.09f, 0.11f, 1}, road = Color{0.27f, 0.29f, 0.33f, 1},
                pavement = Color{0.55f, 0.56f, 0.58f, 1}, lot = Color{0.42f, 0.42f, 0.44f, 1},
                park = Color{0.3f, 0.55f, 0.3f, 1}, plaza = Color{0.62f, 0.6f, 0.55f, 1},
                roof = Color{0.72f, 0.68f, 0.62f, 1};
  std::vector<Color32> px(static_cast<std::size_t>(w) * h, outside);
  // Low edges round down and high edges up, so a partly covered pixel is painted. With area.x
  // -110, width 220 and w 220, x from -10.5 to 10.5 fills columns 99 to 120.
  auto fill = [&](float x0, float z0, float x1, float z1, Color32 c) {
    const int i0 = std::max(0, static_cast<int>((x0 - area.x) / area.width * w));
    const int i1 = std::min(w, static_cast<int>(std::ceil((x1 - area.x) / area.width * w)));
    const int j0 = std::max(0, static_cast<int>((z0 - area.y) / area.height * h));
    const int j1 = std::min(h, static_cast<int>(std::ceil((z1 - area.y) / area.height * h)));
    for (int j = j0; j < j1; ++j) std::fill(px.begin() + j * w + i0, px.begin() + j * w + std::max(i0, i1), c);
  };
  // Later fills paint over earlier ones, so the order matters: the streets are what the blocks
  // leave of this road colour.
  fill(city.minX, city.minZ, city.maxX, city.maxZ, road);
  const float inset = city.pavementWidth;
  for (const CityBlock& b : city.blocks) {
    fill(b.x0, b.z0, b.x1, b.z1, pavement);
    const Color32 inner = b.kind == "park" ? park : b.kind == "plaza" ? plaza : lot;
    fill(b.x0 + inset, b.z0 + inset, b.x1 - inset, b.z1 - inset, inner);
  }
  for (const CityBuilding& b : city.buildings)
    if (b.y <= 0) fill(b.x - b.w * 0.5f, b.z - b.d * 0.5f, b.x + b.w * 0.5f, b.z + b.d * 0.5f, roof);
  auto texture = std::make_shared<Texture2D>(w, h, TextureFormat::RGBA32, false);
  texture->wrapMode = TextureWrapMode::Clamp;
  texture->name = "City Map";
  texture->SetPixels32(px);
  texture->Apply(true);  // only drawn: no CPU copy of the picture once uploaded
  return {texture, area};
}

// ---- the route ---------------------------------------------------------------------------------

float DistanceToRoute(const std::vector<Vector3>& route, Vector3 p, std::size_t* segment) {
  // An empty route returns infinity and leaves *segment untouched, which KeepRoute takes as being
  // off the route.
  float best = Mathf::Infinity;
  for (std::size_t i = 0; i + 1 < route.size(); ++i) {
    const Vector2 a{route[i].x, route[i].z}, b{route[i + 1].x, route[i + 1].z}, q{p.x, p.z};
    const Vector2 ab = b - a;
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    // Position of the nearest point along a to b, held to the segment's ends; a zero-length
    // segment gives 0 instead of a division by zero. For a (0,0), b (10,0), q (4,3), t is 0.4 and
    // the distance 3.
    const float t = len2 > 0 ? std::clamp(((q.x - a.x) * ab.x + (q.y - a.y) * ab.y) / len2, 0.f, 1.f) : 0.f;
    const float d = Vector2::Distance(a + ab * t, q);
    if (d < best) {
      best = d;
      if (segment) *segment = i;
    }
  }
  if (route.size() == 1) best = Vector2::Distance({route[0].x, route[0].z}, {p.x, p.z});
  return best;
}

// ---- the level's markers and route -------------------------------------------------------------

void LevelMinimap::Update() {
  MarkPeople();
  KeepRoute();
}

void LevelMinimap::MarkPeople() {
  GameManager* gm = GameManager::instance;
  if (!gm) return;
  if (!passengerMarker_ && gm->character) {
    GameObject* marker = GameObject::Create("Passenger Marker", gm->character->transform());
    auto* item = marker->AddComponent<MinimapItem>();
    item->color = passengerColor;
    item->size = {13, 13, 13};
    item->order = 2;
    passengerMarker_ = marker;
  }
  // On board, the passenger is where the car is.
  if (passengerMarker_ && passengerMarker_->activeSelf() == gm->passengerOn) passengerMarker_->SetActive(!gm->passengerOn);

  scanTimer_ -= Time::deltaTime;
  if (scanTimer_ > 0) return;
  scanTimer_ = scanInterval;
  for (TrafficCar* car : FindObjectsOfType<TrafficCar>()) {
    // Cars marked by an earlier scan are skipped, so they don't collect a second marker.
    if (car->GetComponent<MinimapItem>()) continue;
    auto* item = car->gameObject()->AddComponent<MinimapItem>();
    item->icon = MinimapIcon::Square;
    item->color = trafficColor;
    item->size = {2.4f, 2.4f, 5.f};
    item->rotateWithObject = true;
  }
}

void LevelMinimap::KeepRoute() {
  GameManager* gm = GameManager::instance;
  MinimapRenderer* map = MinimapRenderer::instance;
  if (!gm || !map || !lanes) return;
  CarController* car = gm->currentCar;
  GameObject* finish = gm->finish;
  // planned_ keeps its old points here, so havePlan_ must be cleared to force a new plan once a
  // target is back.
  if (!car || !finish || !finish->activeInHierarchy()) {
    map->route.clear();
    havePlan_ = false;
    return;
  }
  const Vector3 p = car->transform()->position(), target = finish->transform()->position();
  const Quaternion heading = car->transform()->rotation(), arrival = finish->transform()->rotation();
  std::size_t segment = 0;
  const bool moved = !havePlan_ || Vector3::Distance(target, plannedTarget_) > 1.f;
  if (moved || DistanceToRoute(planned_, p, &segment) > offRouteDistance) {
    planned_ = RoutePoints(*lanes, PlanRoute(*lanes, p, heading, target, arrival), 4.f);
    plannedTarget_ = target;
    havePlan_ = true;
    // The search above may have left an index into the old route, which would cut points off the
    // new one.
    segment = 0;
    ++plans;
  }
  // The line starts at the car and leaves out what is behind it.
  map->route.clear();
  if (planned_.empty()) return;
  map->route.push_back(p);
  // Starts at the end point of the car's segment: with 6 points and segment 2, points 3, 4 and 5
  // follow the car. The min keeps the last point of a one-point plan.
  map->route.insert(map->route.end(), planned_.begin() + static_cast<std::ptrdiff_t>(std::min(segment + 1, planned_.size() - 1)),
                    planned_.end());
}

}  // namespace Tarvello
