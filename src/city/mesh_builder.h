#pragma once
// Accumulates flat-shaded geometry (boxes, quads, polygons, prisms) into one mesh with several
// submeshes, and the matching triangles for a static collider.
#include <memory>
#include <vector>

#include "platform/math/math.h"

class Mesh;

// Where a piece goes: its local geometry is rotated, then moved to origin.
struct Placement {
  Vector3 origin;
  Quaternion rotation = Quaternion::identity;
  Vector3 Apply(const Vector3& p) const { return origin + rotation * p; }
};

class MeshBuilder {
 public:
  explicit MeshBuilder(int submeshes = 1) : triangles_(submeshes) {}

  // A convex polygon (corners in order around it) facing `normal`, one uv per corner.
  void Polygon(int submesh, const std::vector<Vector3>& corners, const Vector3& normal,
               const std::vector<Vector2>& uvs, Color32 colour);
  // A quad with the same uv at every corner (plain colour from a solid part of the texture).
  void FlatQuad(int submesh, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                const Vector3& normal, Vector2 uv, Color32 colour);
  // An axis-aligned box in the placement's frame, every corner at `uv`; `bottom` adds the
  // underside.
  void Box(int submesh, const Vector3& lo, const Vector3& hi, Vector2 uv, Color32 colour, const Placement& at = {},
           bool bottom = false);
  // An upright prism (or frustum, radius r0 at y0 to r1 at y1) of `sides` around the
  // placement's origin, closed on top.
  void Prism(int submesh, float r0, float r1, float y0, float y1, int sides, Vector2 uv, Color32 colour,
             const Placement& at = {});
  // A flat-shaded ball of `radius` at centre (a tree crown).
  void Ball(int submesh, const Vector3& centre, float radius, Vector2 uv, Color32 colour);

  int vertexCount() const { return static_cast<int>(vertices_.size()); }
  // The mesh, with every submesh (empty ones too, so materials keep their places).
  std::shared_ptr<Mesh> Build(const char* name);

 private:
  std::vector<Vector3> vertices_, normals_;
  std::vector<Vector2> uvs_;
  std::vector<Color32> colours_;
  std::vector<std::vector<int>> triangles_;
};

// Triangles of a static collider.
class CollisionBuilder {
 public:
  // A box in the placement's frame (no underside: nothing reaches it).
  void Box(const Vector3& lo, const Vector3& hi, const Placement& at = {});
  void Triangle(const Vector3& a, const Vector3& b, const Vector3& c);
  bool empty() const { return triangles_.empty(); }
  std::vector<Vector3>& vertices() { return vertices_; }
  std::vector<int>& triangles() { return triangles_; }

 private:
  std::vector<Vector3> vertices_;
  std::vector<int> triangles_;
};
