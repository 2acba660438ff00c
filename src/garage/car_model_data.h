#pragma once
// The records of the generated car content (content/cars/, made by tools/cargen): the meshes of
// one car body or of the rim set, and a body's dimensions. Plain data, read with Json::ReadFile.
#include <string>
#include <vector>

// One object of a model: its mesh in flat arrays, the material it wears and where it hangs.
struct MeshData {
  std::string name;
  std::string parent;    // "" for the model's root, else the name of an object made before it
  std::string material;  // "paint", "glass", "trim", "chrome", "tyre", "rim", "headlight", "brakelight", "reverselight"
  std::vector<float> position;  // local position under the parent (3 numbers); vertices are relative to it
  std::vector<float> vertices;  // x, y, z per vertex
  std::vector<float> normals;
  std::vector<float> uv;        // u, v per vertex (paint: the decal texture layout)
  std::vector<float> colors;    // r, g, b, a per vertex; empty for white
  std::vector<int> triangles;
  template <class V> void Visit(V& v) {
    v("name", name);
    v("parent", parent);
    v("material", material);
    v("position", position);
    v("vertices", vertices);
    v("normals", normals);
    v("uv", uv);
    v("colors", colors);
    v("triangles", triangles);
  }
};

// A car body: its shape for the physics and the boarding, and its meshes. The origin is on the
// ground between the four wheels, +z forward.
struct CarModelData {
  std::string name;
  float length = 0, width = 0, height = 0;  // outside dimensions, metres
  float sill = 0;                            // height of the body's underside
  float centerZ = 0;                         // middle of the body along z
  float wheelbase = 0, track = 0, wheelRadius = 0, wheelWidth = 0;
  float mass = 0;
  std::vector<float> door;  // the passenger (front right) door: hinge x, y, z, rear edge z, top y
  std::vector<MeshData> meshes;
  template <class V> void Visit(V& v) {
    v("name", name);
    v("length", length);
    v("width", width);
    v("height", height);
    v("sill", sill);
    v("centerZ", centerZ);
    v("wheelbase", wheelbase);
    v("track", track);
    v("wheelRadius", wheelRadius);
    v("wheelWidth", wheelWidth);
    v("mass", mass);
    v("door", door);
    v("meshes", meshes);
  }
};

// The rims (one mesh each, facing +x, for a tyre of radius `tyreRadius`) and the tyre.
struct RimSetData {
  float tyreRadius = 0;
  float tyreWidth = 0;
  MeshData tyre;
  std::vector<MeshData> rims;
  template <class V> void Visit(V& v) {
    v("tyreRadius", tyreRadius);
    v("tyreWidth", tyreWidth);
    v("tyre", tyre);
    v("rims", rims);
  }
};
