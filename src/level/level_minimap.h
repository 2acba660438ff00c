#pragma once
// The level's side of the minimap: the picture of the city's static streets (painted once), the
// route along the lane graph (the courses' route planner) from the player's car to the current target (the passenger, then
// the drop-off), and the markers of the passenger and the traffic cars.
#include <memory>
#include <vector>

#include "city/city_data.h"
#include "platform/minimap/minimap.h"
#include "platform/traffic/traffic.h"

namespace Tarvello {

// The streets seen from above: asphalt, pavements, blocks, parks, building roofs; `area` is the
// world rectangle (x, z) the texture covers, a road's width beyond the boundary walls.
struct CityMapPicture {
  std::shared_ptr<Texture2D> texture;
  Rect area;
};
// A metre a pixel: both maps show it at about that scale (the small one 170 m in ~200 px, the
// large one the whole city in ~620 px), so it is sampled without minifying, out of 1 MB.
CityMapPicture PaintCityMap(const CityData& city, float pixelsPerMetre = 1.f);

// Distance on the ground (x, z) from p to the polyline, and the index of the nearest segment.
float DistanceToRoute(const std::vector<Vector3>& route, Vector3 p, std::size_t* segment = nullptr);

// Keeps the renderer's route from the car to the target and the markers of the level's people
// and traffic. Reads the level manager each frame; without one it does nothing.
class LevelMinimap : public Component {
 public:
  std::shared_ptr<const LaneGraph> lanes;
  float offRouteDistance = 12.f;  // metres off the route before it is planned again
  float scanInterval = 1.f;       // seconds between looks for new traffic cars
  Color passengerColor{1.f, 0.4f, 0.85f, 1.f};
  Color trafficColor{0.85f, 0.87f, 0.9f, 1.f};

  // How many times the route was planned (a new target, or the car left it).
  int plans = 0;

 protected:
  void Update() override;

 private:
  void MarkPeople();
  void KeepRoute();
  Ref<GameObject> passengerMarker_;
  std::vector<Vector3> planned_;
  Vector3 plannedTarget_;
  bool havePlan_ = false;
  float scanTimer_ = 0.f;
};

}  // namespace Tarvello
