/*
 * Registers a scene template that fetches the city data when it is instantiated, and answers
 * queries about the built city from that data. Stop lookups read the data directly, while the lane
 * graph is derived from it and then shared between callers. Without data the lookups return false
 * and the graph is null.
 */
#include "city/city.h"

void City::Register() {
  Engine::Current().RegisterTemplate("City", [] {
    std::shared_ptr<const CityData> data = ShippedCityData();
    if (!data) return GameObject::Create("City");  // broken content: an empty city, the error is logged
    return CityBuilder(std::move(data)).Build();
  });
}

void City::ApplyView(Camera& camera, const CityView& view) {
  camera.farClipPlane = view.farClipPlane;
  RenderSettings::fog = view.fog;
  RenderSettings::fogDensity = view.fogDensity;
  const auto& c = view.fogColor;
  // Any other length leaves the scene's fog colour as it was.
  if (c.size() == 3) RenderSettings::fogColor = Color{c[0], c[1], c[2]};
}

std::shared_ptr<const LaneGraph> City::lanes() const {
  if (!lanes_ && data_) {
    auto graph = std::make_shared<LaneGraph>();
    std::string error;
    // A failed build leaves the cache empty, so the next call tries again.
    if (graph->Build(data_->lanes, &error))
      lanes_ = std::move(graph);
    else
      Log::Error("City lanes: " + error);
  }
  return lanes_;
}

bool City::StopPose(std::string_view id, Vector3& position, Quaternion& rotation) const {
  const CityStop* stop = data_ ? data_->FindStop(std::string(id)) : nullptr;
  if (!stop) return false;
  position = {stop->x, 0.f, stop->z};
  rotation = Quaternion::Euler(0.f, stop->yaw, 0.f);
  return true;
}

bool City::StopKerb(std::string_view id, Vector3& position) const {
  const CityStop* stop = data_ ? data_->FindStop(std::string(id)) : nullptr;
  if (!stop) return false;
  position = {stop->px, data_->kerbHeight, stop->pz};
  return true;
}
