#include "city/city.h"
#include "city/mesh_builder.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "support/headless_engine.h"

namespace {

class CityBuilderTest : public EngineTest {
 protected:
  void SetUp() override {
    data = ShippedCityData();
    ASSERT_TRUE(data);
    City::Register();
    root = Instantiate("City");
    Step(1);
  }
  // What a ray straight down from high above (x, z) lands on.
  RaycastHit Down(float x, float z) {
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({x, 200.f, z}, Vector3::down, 400.f, &hit)) << x << ", " << z;
    return hit;
  }

  std::shared_ptr<const CityData> data;
  GameObject* root = nullptr;
};

TEST_F(CityBuilderTest, DrawnInSmallChunksWithFewMeshesAndFewBodies) {
  auto* city = root->GetComponent<City>();
  ASSERT_NE(city, nullptr);
  EXPECT_EQ(&city->data(), data.get());
  const auto renderers = root->GetComponentsInChildren<MeshRenderer>();
  const auto colliders = root->GetComponentsInChildren<Collider>();
  EXPECT_LE(colliders.size(), data->blocks.size() + 8);
  // Buildings and trees, pavements and markings come in chunks small enough for the renderer to
  // keep only those in view;
  // street furniture shares one mesh per kind (one instanced call) and is drawn only so far.
  std::set<const Mesh*> meshes;
  int vertices = 0, chunks = 0, furniture = 0, ground = 0;
  for (const MeshRenderer* r : renderers) {
    const Mesh* mesh = r->GetComponent<MeshFilter>()->mesh.get();
    if (meshes.insert(mesh).second) vertices += mesh->vertexCount();
    const std::string& name = r->gameObject()->name;
    if (name == "Buildings" || name == "Buildings in shade") {
      ++chunks;
      EXPECT_LT(std::max(r->bounds().size().x, r->bounds().size().z), 100.f) << "a chunk of " << r->transform()->parent()->gameObject()->name;
    } else if (name == "Pavement" || name == "Markings") {
      ++ground;  // a block's pavement (a long one round an edge strip), the markings and lawns of a square
      if (name == "Markings") {
        EXPECT_LT(std::max(r->bounds().size().x, r->bounds().size().z), 100.f);
      }
    } else if (r->transform()->parent()->gameObject()->name.rfind("Block ", 0) == 0) {
      ++furniture;
      EXPECT_EQ(r->cullDistance, ShippedCityView().furnitureDistance) << name;
    }
  }
  EXPECT_GT(chunks, static_cast<int>(data->blocks.size()));
  EXPECT_EQ(furniture, std::count_if(data->props.begin(), data->props.end(), [](const CityProp& p) { return p.kind != "tree"; }));
  EXPECT_GE(ground, static_cast<int>(data->blocks.size()));
  EXPECT_LE(meshes.size(), static_cast<std::size_t>(chunks + ground) + 10);
  EXPECT_LT(vertices, 400000);
  // Every block with buildings is one tagged obstacle with one triangle collider.
  int blocks = 0;
  for (const MeshCollider* c : root->GetComponentsInChildren<MeshCollider>()) {
    const GameObject* go = c->gameObject();
    if (go->name.rfind("Block ", 0) != 0) continue;
    ++blocks;
    EXPECT_EQ(go->tag, "engel") << go->name;
  }
  int built = 0;
  for (std::size_t b = 0; b < data->blocks.size(); ++b)
    built += std::any_of(data->buildings.begin(), data->buildings.end(), [&](const CityBuilding& x) {
      return x.block == static_cast<int>(b);
    }) || std::any_of(data->props.begin(), data->props.end(), [&](const CityProp& p) { return p.block == static_cast<int>(b); });
  EXPECT_EQ(blocks, built);
}

// The walls turned from the city's sun are drawn apart without shadow lookups: every face of
// theirs must face away from the sun (one turned to it would lose its shadows).
TEST_F(CityBuilderTest, BuildingsTakingNoShadowsAreTheWallsTurnedFromTheSun) {
  const Light* sun = nullptr;
  for (const Light* l : root->GetComponentsInChildren<Light>())
    if (l->type == LightType::Directional && (!sun || l->intensity > sun->intensity)) sun = l;
  ASSERT_NE(sun, nullptr);
  const Vector3 toSun = -sun->transform()->forward();
  int shade = 0, lit = 0;
  for (const MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>()) {
    const std::string& name = r->gameObject()->name;
    if (name != "Buildings" && name != "Buildings in shade") continue;
    const bool inShade = name == "Buildings in shade";
    EXPECT_EQ(r->receiveShadows, !inShade);
    const Mesh& mesh = *r->GetComponent<MeshFilter>()->mesh;
    ASSERT_FALSE(mesh.normals().empty());
    for (const Vector3& n : mesh.normals()) {
      const float facing = Vector3::Dot(r->transform()->rotation() * n, toSun);
      if (inShade) {
        ASSERT_LE(facing, 1e-4f) << r->transform()->parent()->gameObject()->name;
      }
    }
    (inShade ? shade : lit) += 1;
  }
  EXPECT_GT(shade, 0);
  EXPECT_GT(lit, 0);
}

// Where touching buildings meet, their faces' edges must end where their neighbours' do: a corner
// lying inside another face's edge (a T-junction) or two corners a few millimetres apart leave
// cracks a pixel wide, through which the sky shows in the middle of the city.
TEST_F(CityBuilderTest, TouchingBuildingsMeetWithoutCracks) {
  int blocks = 0, edges = 0;
  for (int c = 0; c < root->transform()->childCount(); ++c) {
    Transform* block = root->transform()->GetChild(c);
    if (block->gameObject()->name.rfind("Block ", 0) != 0) continue;
    SCOPED_TRACE(block->gameObject()->name);
    // The block's faces' edges that run along an axis, and its corners on each line along one.
    struct Edge {
      Vector3 a, b;
      int axis;
    };
    std::vector<Edge> along;
    std::map<std::tuple<int, float, float>, std::vector<float>> lines;
    auto key = [](int axis, const Vector3& p) { return std::make_tuple(axis, p[(axis + 1) % 3], p[(axis + 2) % 3]); };
    for (const MeshRenderer* r : block->gameObject()->GetComponentsInChildren<MeshRenderer>()) {
      if (r->gameObject()->name != "Buildings") continue;
      const Mesh& mesh = *r->GetComponent<MeshFilter>()->mesh;
      ASSERT_TRUE(mesh.isReadable());
      const std::vector<Vector3>& v = mesh.vertices();
      const std::vector<int> t = mesh.triangles();
      for (std::size_t i = 0; i < t.size(); i += 3)
        for (int e = 0; e < 3; ++e) {
          const Vector3 a = v[t[i + e]], b = v[t[i + (e + 1) % 3]];
          int axis = -1, differ = 0;
          for (int k = 0; k < 3; ++k)
            if (a[k] != b[k]) axis = k, ++differ;
          if (differ == 1) along.push_back({a, b, axis});
        }
      for (const Vector3& p : v)
        for (int axis = 0; axis < 3; ++axis) lines[key(axis, p)].push_back(p[axis]);
    }
    if (along.empty()) continue;
    ++blocks;
    int junctions = 0;
    for (const Edge& e : along) {
      const float lo = std::min(e.a[e.axis], e.b[e.axis]), hi = std::max(e.a[e.axis], e.b[e.axis]);
      for (float x : lines[key(e.axis, e.a)]) junctions += x > lo + 1e-4f && x < hi - 1e-4f;
      ++edges;
    }
    EXPECT_EQ(junctions, 0) << "corners inside an edge";
    // Upright edges a hair apart: the corners of two buildings that should have met.
    std::set<std::pair<float, float>> uprights;
    for (const Edge& e : along)
      if (e.axis == 1) uprights.insert({e.a.x, e.a.z});
    int slits = 0;
    for (auto i = uprights.begin(); i != uprights.end(); ++i)
      for (auto j = std::next(i); j != uprights.end() && j->first - i->first < 0.015f; ++j)
        slits += Mathf::Abs(j->second - i->second) < 0.015f;
    EXPECT_EQ(slits, 0) << "corners a few millimetres apart";
  }
  EXPECT_GT(blocks, 30);
  EXPECT_GT(edges, 10000);
}

// A polygon with corners put into its sides (where neighbours' corners meet them) is cut into
// triangles that keep every such corner: no flat triangle, no triangle side running past a
// corner, the whole area covered once, facing its normal.
TEST(MeshBuilderTest, PolygonsKeepTheCornersPutIntoTheirSides) {
  const Vector3 a{0, 0, 0}, b{0, 3, 0}, c{4, 3, 0}, d{4, 0, 0};
  const struct {
    const char* name;
    std::vector<Vector3> corners;
  } cases[] = {
      {"a plain quad", {a, b, c, d}},
      {"one side split", {a, b, c, {4, 2, 0}, {4, 1, 0}, d}},
      {"two opposite sides split", {a, {0, 1, 0}, {0, 2.5f, 0}, b, c, {4, 2, 0}, d}},
      {"every side split", {a, {0, 1, 0}, b, {2, 3, 0}, c, {4, 1, 0}, d, {3, 0, 0}, {1, 0, 0}}},
      {"a collapsed corner", {a, b, b, c, d}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    MeshBuilder builder;
    builder.Polygon(0, k.corners, Vector3::back, {Vector2{0, 0}}, Color32{255, 255, 255, 255});
    const std::shared_ptr<Mesh> mesh = builder.Build("test");
    const std::vector<Vector3>& v = mesh->vertices();
    const std::vector<int> t = mesh->triangles();
    float area = 0;
    std::set<std::pair<int, int>> sides;
    for (std::size_t i = 0; i < t.size(); i += 3) {
      const Vector3 cross = Vector3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
      EXPECT_GT(cross.magnitude(), 1e-4f) << "a flat triangle";
      EXPECT_GT(Vector3::Dot(cross, Vector3::back), 0.f) << "facing away from its normal";
      area += cross.magnitude() * 0.5f;
      for (int e = 0; e < 3; ++e) {
        const Vector3 p = v[t[i + e]], q = v[t[i + (e + 1) % 3]];
        for (const Vector3& w : v) {
          const bool onLine = w != p && w != q && Vector3::Cross(w - p, q - p).magnitude() < 1e-5f;
          EXPECT_FALSE(onLine && Vector3::Dot(w - p, q - p) > 0 && Vector3::Dot(w - q, p - q) > 0) << "a side runs past a corner";
        }
      }
    }
    EXPECT_NEAR(area, 12.f, 1e-4f);
  }
}

TEST_F(CityBuilderTest, StopsStandOnTheRoadBesideTheKerbAndBuildingsAreObstacles) {
  for (std::size_t i = 0; i < data->stops.size(); i += 7) {
    const CityStop& s = data->stops[i];
    const RaycastHit road = Down(s.x, s.z);
    EXPECT_NEAR(road.point.y, 0.f, 1e-2f) << s.id;
    EXPECT_EQ(road.collider->gameObject()->tag, "Untagged") << s.id;
    const RaycastHit kerb = Down(s.px, s.pz);
    EXPECT_NEAR(kerb.point.y, data->kerbHeight, 1e-2f) << s.id;
    EXPECT_EQ(kerb.collider->gameObject()->name, "Pavements") << s.id;
  }
  for (std::size_t i = 0; i < data->buildings.size(); i += 13) {
    const CityBuilding& b = data->buildings[i];
    const RaycastHit roof = Down(b.x, b.z);
    EXPECT_GE(roof.point.y, data->kerbHeight + b.y + b.h - 1e-2f) << "building " << i;
    EXPECT_EQ(roof.collider->gameObject()->tag, "engel") << "building " << i;
  }
}

TEST_F(CityBuilderTest, StreetsAreClearAndNothingLetsACarFallOrLeave) {
  std::shared_ptr<const LaneGraph> lanes = root->GetComponent<City>()->lanes();
  ASSERT_TRUE(lanes);
  // At car height every lane is free from one junction to the next.
  for (int e = 0; e < lanes->edgeCount(); ++e) {
    if (lanes->Turn(e) != LaneTurn::Lane) continue;
    const Vector3 from = lanes->PointAt(e, 0.f) + Vector3{0, 0.8f, 0};
    EXPECT_FALSE(Physics::Raycast(from, lanes->DirectionAt(e, 0.f), lanes->Length(e))) << "edge " << e;
  }
  // The ground is everywhere, inside the walls and past them.
  for (float x = data->minX - 40.f; x <= data->maxX + 40.f; x += 23.f)
    for (float z = data->minZ - 40.f; z <= data->maxZ + 40.f; z += 23.f) EXPECT_GE(Down(x, z).point.y, -1e-2f);
  // Driving outwards from the ring road runs into obstacles before the city's edge.
  const float midZ = (data->minZ + data->maxZ) * 0.5f, midX = (data->minX + data->maxX) * 0.5f;
  const struct {
    Vector3 from, direction;
  } outwards[] = {{{data->roadsX.back(), 1.f, midZ + 20.f}, Vector3::right},
                  {{data->roadsX.front(), 1.f, midZ + 20.f}, Vector3::left},
                  {{midX + 20.f, 1.f, data->roadsZ.back()}, Vector3::forward},
                  {{midX + 20.f, 1.f, data->roadsZ.front()}, Vector3::back}};
  for (const auto& o : outwards) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(o.from, o.direction, 200.f, &hit));
    EXPECT_EQ(hit.collider->gameObject()->tag, "engel");
  }
}

TEST_F(CityBuilderTest, StopPosesComeFromTheData) {
  const City* city = root->GetComponent<City>();
  const CityStop& s = data->stops[5];
  Vector3 position, kerb;
  Quaternion rotation;
  ASSERT_TRUE(city->StopPose(s.id, position, rotation));
  EXPECT_EQ(position, (Vector3{s.x, 0, s.z}));
  EXPECT_EQ(rotation, Quaternion::Euler(0, s.yaw, 0));
  ASSERT_TRUE(city->StopKerb(s.id, kerb));
  EXPECT_EQ(kerb, (Vector3{s.px, data->kerbHeight, s.pz}));
  EXPECT_FALSE(city->StopPose("no-such-stop", position, rotation));
  EXPECT_EQ(position, (Vector3{s.x, 0, s.z}));
}

}  // namespace
