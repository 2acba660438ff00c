/*
 * Loads the city and its view settings from JSON and keeps one read-only copy of each for the
 * whole run. A load parses into a local object, checks the version, then checks the indices that
 * tie buildings, props, junctions and stops to other lists. The first failed check ends the load
 * with a message that starts with the path.
 */
#include "city/city_data.h"

#include <algorithm>

#include "platform/storage/storage.h"

namespace {

// Returns false in every case, so a check can report and leave in one statement; with a null error
// the text is dropped.
bool Fail(std::string* error, const std::string& path, const std::string& why) {
  if (error) *error = path + ": " + why;
  return false;
}

}  // namespace

bool CityData::IsObstacle(const std::string& kind) const {
  return std::find(engel.begin(), engel.end(), kind) != engel.end();
}

const CityStop* CityData::FindStop(const std::string& id) const {
  // Linear scan, so the first of two equal ids wins. The pointer leads into stops and dangles once
  // that vector changes or the city is destroyed.
  for (const CityStop& s : stops)
    if (s.id == id) return &s;
  return nullptr;
}

bool LoadCityData(const std::string& path, CityData& out, std::string* error) {
  CityData city;
  if (!Json::ReadFile(path, city, error)) return false;
  if (city.version != CityData::kVersion)
    return Fail(error, path, "version " + std::to_string(city.version) + ", expected " +
                                 std::to_string(CityData::kVersion));
  // Valid indices run from 0 to count - 1: with 3 blocks, 2 passes and 3 fails; with none, even 0
  // fails.
  const int blocks = static_cast<int>(city.blocks.size());
  const int facades = static_cast<int>(city.facades.size());
  for (const CityFacade& f : city.facades)
    if (f.color.size() != 3) return Fail(error, path, "facade \"" + f.name + "\" needs three colour channels");
  for (std::size_t i = 0; i < city.buildings.size(); ++i) {
    const CityBuilding& b = city.buildings[i];
    if (b.block < 0 || b.block >= blocks || b.facade < 0 || b.facade >= facades || b.w <= 0 || b.d <= 0 || b.h <= 0)
      return Fail(error, path, "building " + std::to_string(i) + " has a bad block, facade or size");
  }
  for (std::size_t i = 0; i < city.props.size(); ++i)
    if (city.props[i].block < 0 || city.props[i].block >= blocks)
      return Fail(error, path, "prop " + std::to_string(i) + " has a bad block");
  const int nodes = static_cast<int>(city.lanes.nodes.size());
  for (std::size_t i = 0; i < city.junctions.size(); ++i)
    for (const std::vector<int>* list : {&city.junctions[i].in, &city.junctions[i].out})
      for (int n : *list)
        if (n < 0 || n >= nodes) return Fail(error, path, "junction " + std::to_string(i) + " names node " + std::to_string(n));
  const int edges = static_cast<int>(city.lanes.edges.size());
  for (const CityStop& s : city.stops)
    if (s.edge < 0 || s.edge >= edges) return Fail(error, path, "stop \"" + s.id + "\" is on no edge");
  // Reached only after every check, so a failed load leaves the caller's object as it was.
  out = std::move(city);
  return true;
}

std::shared_ptr<const CityData> ShippedCityData() {
  // A failed load is kept as well: later calls return the same null without reading or logging
  // again.
  static const std::shared_ptr<const CityData> city = [] {
    auto data = std::make_shared<CityData>();
    std::string error;
    if (LoadCityData(Paths::ContentPath("city/city.json"), *data, &error)) return std::shared_ptr<const CityData>(data);
    Log::Error(error);
    return std::shared_ptr<const CityData>();
  }();
  return city;
}

const CityView& ShippedCityView() {
  static const CityView view = [] {
    CityView v;
    std::string error;
    if (!Json::ReadFile(Paths::ContentPath("city/view.json"), v, &error)) {
      Log::Error(error);
      // Drops whatever the failed read left behind, so file values and defaults never mix.
      v = CityView{};
    }
    return v;
  }();
  return view;
}
