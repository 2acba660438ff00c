#pragma once
// The city in the scene: CityBuilder turns the city data into static scene objects (ground,
// pavements, per block a collider, chunks of buildings and the street furniture, walls, the sun); City is the component on
// their root that levels ask for the data, the lane graph and the stopping spots.
#include <memory>
#include <string_view>

#include "city/city_data.h"
#include "platform/core/core.h"
#include "platform/render/render.h"
#include "platform/traffic/traffic.h"

class City : public Component {
 public:
  // Registers the template "City": the shipped city (content/city/city.json).
  static void Register();

  // Sets a camera's far plane and the scene's fog to the city's view (content/city/view.json).
  static void ApplyView(Camera& camera, const CityView& view = ShippedCityView());

  // The data the city was built from.
  const CityData& data() const { return *data_; }
  // The lane graph of the city, built on first use; hand it to a TrafficSystem with SetGraph.
  std::shared_ptr<const LaneGraph> lanes() const;
  // A stopping spot's pose: on the road at kerb side, heading along its lane; false (outputs
  // untouched) for an unknown id.
  bool StopPose(std::string_view id, Vector3& position, Quaternion& rotation) const;
  // The pavement beside a stopping spot, where a passenger waits.
  bool StopKerb(std::string_view id, Vector3& position) const;

 private:
  friend class CityBuilder;
  std::shared_ptr<const CityData> data_;
  mutable std::shared_ptr<const LaneGraph> lanes_;
};

class CityBuilder {
 public:
  explicit CityBuilder(std::shared_ptr<const CityData> data, CityView view = ShippedCityView())
      : data_(std::move(data)), view_(std::move(view)) {}

  // Builds the city under parent (the scene root when nullptr) and returns its root "City".
  GameObject* Build(Transform* parent = nullptr) const;

 private:
  void BuildGround(Transform* root) const;
  void BuildPavements(Transform* root) const;
  struct Parts;  // what the blocks share: materials and the furniture meshes
  void BuildBlock(int block, Transform* root, Parts& parts) const;
  void BuildWalls(Transform* root) const;
  void BuildSun(Transform* root) const;
  static void MarkStatic(Transform* t);

  std::shared_ptr<const CityData> data_;
  CityView view_;
};
