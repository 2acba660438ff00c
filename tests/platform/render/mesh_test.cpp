// Meshes: the primitives' sizes and winding, built meshes, normals and submeshes.
#include <gtest/gtest.h>

#include <string>

#include "platform/render/render.h"

namespace {

TEST(MeshTest, PrimitivesHaveTheUsualSizesAndFaceOutwards) {
  struct Case {
    PrimitiveType type;
    Vector3 size;
    int segments = 0;  // the usual detail
  };
  // Coarser round ones keep the box (and so the silhouette's extent) of the usual ones; a count
  // that is no multiple of 4 would lose the widest points of the sphere and capsule.
  for (const Case c : {Case{PrimitiveType::Cube, {1, 1, 1}}, Case{PrimitiveType::Quad, {1, 1, 0}},
                       Case{PrimitiveType::Plane, {10, 0, 10}}, Case{PrimitiveType::Cylinder, {1, 2, 1}},
                       Case{PrimitiveType::Sphere, {1, 1, 1}}, Case{PrimitiveType::Capsule, {1, 2, 1}},
                       Case{PrimitiveType::Sphere, {1, 1, 1}, 8}, Case{PrimitiveType::Capsule, {1, 2, 1}, 8},
                       Case{PrimitiveType::Cylinder, {1, 2, 1}, 12}, Case{PrimitiveType::Sphere, {1, 1, 1}, 6},
                       Case{PrimitiveType::Capsule, {1, 2, 1}, 3}, Case{PrimitiveType::Cube, {1, 1, 1}, 8}}) {
    const auto mesh = c.segments ? Mesh::Primitive(c.type, c.segments) : Mesh::Primitive(c.type);
    SCOPED_TRACE(mesh->name + " " + std::to_string(c.segments));
    if (c.segments) {
      EXPECT_LE(mesh->triangles().size(), Mesh::Primitive(c.type)->triangles().size());
      EXPECT_EQ(Mesh::Primitive(c.type, c.segments), mesh) << "made once, shared";
    }
    EXPECT_NEAR(Vector3::Distance(mesh->bounds().size(), c.size), 0, 1e-3);
    EXPECT_NEAR(mesh->bounds().center.magnitude(), 0, 1e-4);
    const auto& v = mesh->vertices();
    ASSERT_EQ(mesh->normals().size(), v.size());
    ASSERT_EQ(mesh->uv().size(), v.size());
    const auto t = mesh->triangles();
    ASSERT_FALSE(t.empty());
    // Corners clockwise as seen from where the normals point: what the camera draws as front.
    for (std::size_t i = 0; i < t.size(); i += 3) {
      const Vector3 face = Vector3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
      ASSERT_GT(Vector3::Dot(face, mesh->normals()[t[i]]), 0) << "triangle " << i / 3;
    }
  }
  EXPECT_TRUE(Mesh::Quad()->normals()[0] == Vector3::back) << "a quad faces a camera looking down +Z";
  EXPECT_EQ(Mesh::Primitive(PrimitiveType::Sphere, 24), Mesh::Sphere()) << "the usual detail is the usual mesh";
}

TEST(MeshTest, BuiltMeshesGetNormalsBoundsAndSubmeshes) {
  Mesh m;
  m.SetVertices({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {0, 0, 5}, {0, 1, 5}, {1, 1, 5}});
  m.SetTriangles({0, 1, 2});
  m.SetTriangles({3, 5, 4}, 1);
  m.RecalculateNormals();
  EXPECT_EQ(m.subMeshCount(), 2);
  EXPECT_TRUE(m.normals()[0] == Vector3::back);
  EXPECT_TRUE(m.normals()[3] == Vector3::forward);
  EXPECT_EQ(m.triangles(), (std::vector<int>{0, 1, 2, 3, 5, 4}));
  EXPECT_EQ(m.SubmeshRange(1), (std::pair<int, int>{3, 3}));
  EXPECT_TRUE(m.bounds().max() == Vector3(2, 2, 5));
  EXPECT_TRUE(m.bounds().min() == Vector3::zero);
  const Bounds moved = m.bounds().Transformed(Matrix4x4::TRS({1, 0, 0}, Quaternion::Euler(0, 90, 0), Vector3::one));
  EXPECT_TRUE(moved.size() == Vector3(5, 2, 2));
}

}  // namespace
