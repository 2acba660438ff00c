#pragma once
// The city as data: the road grid, blocks, buildings, props, boundary walls, junctions, the lane
// graph and the kerbside stopping spots. tools/citygen writes it to content/city/city.json.
//
// Coordinates: metres, +X east, +Z north, y = 0 on the road surface; yaw in degrees from +Z
// towards +X (the heading of Quaternion::Euler(0, yaw, 0)).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/traffic/traffic.h"

// A facade finish: its look ("brick", "stone", "glass", "painted", "concrete", "plain") and colour.
struct CityFacade {
  std::string name;
  std::string style;
  std::vector<float> color;  // r, g, b in 0..1

  template <class V>
  void Visit(V& v) {
    v("name", name);
    v("style", style);
    v("color", color);
  }
};

// A city block inside its kerb line: "buildings", "park", "plaza", or "edge" (the strips of
// buildings along the outer ring road). Convex corners are rounded with `radius`.
struct CityBlock {
  std::string kind = "buildings";
  float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  float radius = 0;

  template <class V>
  void Visit(V& v) {
    v("kind", kind);
    v("x0", x0);
    v("z0", z0);
    v("x1", x1);
    v("z1", z1);
    v("r", radius);
  }
};

// An axis-aligned box standing on y: centre x/z, size w (along X) by d (along Z), height h.
// Buildings carry their block and facade; a box with y > 0 sits on another one (a setback
// tower, a roof plant room).
struct CityBuilding {
  int block = 0;
  int facade = 0;
  float x = 0, z = 0, w = 0, d = 0, y = 0, h = 0;

  template <class V>
  void Visit(V& v) {
    v("b", block);
    v("f", facade);
    v("x", x);
    v("z", z);
    v("w", w);
    v("d", d);
    v("y", y);
    v("h", h);
  }
};

// Street furniture: kind "lamp", "tree", "bench", "bin", "cone" or "fountain", standing on the
// pavement (or a park's lawn) of its block, facing yaw.
struct CityProp {
  std::string kind;
  int block = 0;
  float x = 0, z = 0, yaw = 0;

  template <class V>
  void Visit(V& v) {
    v("k", kind);
    v("b", block);
    v("x", x);
    v("z", z);
    v("yaw", yaw);
  }
};

// A boundary wall: axis-aligned box from the ground up.
struct CityWall {
  float x = 0, z = 0, w = 0, d = 0, h = 0;

  template <class V>
  void Visit(V& v) {
    v("x", x);
    v("z", z);
    v("w", w);
    v("d", d);
    v("h", h);
  }
};

// Where two roads meet; in/out list the lane nodes that enter and leave it.
struct CityJunction {
  float x = 0, z = 0;
  std::vector<int> in, out;

  template <class V>
  void Visit(V& v) {
    v("x", x);
    v("z", z);
    v("in", in);
    v("out", out);
  }
};

// A kerbside stopping spot: a car standing at (x, z) heading yaw is in its lane, close to the
// kerb; (px, pz) is the pavement beside it, where a passenger waits. edge/s locate it on the
// lane graph (s metres along the edge).
struct CityStop {
  std::string id;
  float x = 0, z = 0, yaw = 0;
  float px = 0, pz = 0;
  int edge = 0;
  float s = 0;

  template <class V>
  void Visit(V& v) {
    v("id", id);
    v("x", x);
    v("z", z);
    v("yaw", yaw);
    v("px", px);
    v("pz", pz);
    v("edge", edge);
    v("s", s);
  }
};

struct CityData {
  static constexpr int kVersion = 1;

  int version = 0;
  std::uint32_t seed = 0;
  float laneWidth = 3.5f;      // one lane each way
  float pavementWidth = 3.f;
  float kerbHeight = 0.15f;
  float stopLine = 8.f;        // lane ends this far from a junction's centre
  std::vector<float> roadsX;   // centre lines of the north-south roads
  std::vector<float> roadsZ;   // centre lines of the east-west roads
  float minX = 0, minZ = 0, maxX = 0, maxZ = 0;  // inside faces of the boundary walls
  std::vector<std::string> engel;  // kinds tagged as course obstacles: "building", "wall", prop kinds
  std::vector<CityFacade> facades;
  std::vector<CityBlock> blocks;
  std::vector<CityBuilding> buildings;
  std::vector<CityProp> props;
  std::vector<CityWall> walls;
  std::vector<CityJunction> junctions;
  LaneGraphData lanes;
  std::vector<CityStop> stops;

  float roadWidth() const { return 2.f * laneWidth; }
  // Whether things of this kind carry the obstacle tag.
  bool IsObstacle(const std::string& kind) const;
  // The stopping spot with this id, or nullptr.
  const CityStop* FindStop(const std::string& id) const;

  template <class V>
  void Visit(V& v) {
    v("version", version);
    v("seed", seed);
    v("laneWidth", laneWidth);
    v("pavementWidth", pavementWidth);
    v("kerbHeight", kerbHeight);
    v("stopLine", stopLine);
    v("roadsX", roadsX);
    v("roadsZ", roadsZ);
    v("minX", minX);
    v("minZ", minZ);
    v("maxX", maxX);
    v("maxZ", maxZ);
    v("engel", engel);
    v("facades", facades);
    v("blocks", blocks);
    v("buildings", buildings);
    v("props", props);
    v("walls", walls);
    v("junctions", junctions);
    v("lanes", lanes);
    v("stops", stops);
  }
};

// How far the city is seen (content/city/view.json): the cameras' far plane, the fog
// (exponential squared, in RenderSettings; nothing is drawn where it is whole) and how far street
// furniture (lamps, bins, benches, cones, fountains) is drawn, 0 for as far as the camera sees.
struct CityView {
  float farClipPlane = 700.f;
  bool fog = false;
  std::vector<float> fogColor{0.80f, 0.86f, 0.92f};
  float fogDensity = 0.004f;
  float furnitureDistance = 0.f;

  template <class V>
  void Visit(V& v) {
    v("farClipPlane", farClipPlane);
    v("fog", fog);
    v("fogColor", fogColor);
    v("fogDensity", fogDensity);
    v("furnitureDistance", furnitureDistance);
  }
};

// The shipped view, read once; the defaults above (logged) when the file is missing or broken.
const CityView& ShippedCityView();

// Reads a city file; false with a reason for a missing or malformed file, a version other than
// CityData::kVersion or indices that point nowhere.
bool LoadCityData(const std::string& path, CityData& out, std::string* error = nullptr);
// The shipped city (content/city/city.json), read once and kept; nullptr (logged) when broken.
std::shared_ptr<const CityData> ShippedCityData();
