/*
 * Checks raycasts, sphere casts and overlap queries against one scene laid out along z: the
 * trigger zone from 1 to 3, the mover from 4.5 to 5.5 and the wall from 9.5 to 10.5, above a
 * ground whose top is y = 0. The fixture's constructor builds it anew for each test. Most casts
 * start at z = 0 and run along +z, so the expected distance is simply the z of the face they meet.
 * Layer mask, ignore list and trigger flag decide which colliders a query can see.
 */
#include "physics_fixture.h"

namespace {

class QueriesTest : public PhysicsTest {
 protected:
  QueriesTest() {
    Ground();
    wall = Box("Wall", {0, 1, 10}, {4, 2, 1});  // front face at z = 9.5
    mover = Box("Mover", {0, 1, 5}, {1, 1, 1}, 1.f);
    // Kinematic keeps the mover hanging at y = 1 while frames run; gravity would otherwise drop it
    // out of place.
    mover->GetComponent<Rigidbody>()->isKinematic = true;
    zone = Trigger("Zone", {0, 1, 2}, {2, 2, 2});
  }
  GameObject* wall;
  GameObject* mover;
  GameObject* zone;
};

TEST_F(QueriesTest, RayFindsTheFirstColliderSkippingIgnoredBodiesTriggersAndMaskedLayers) {
  struct Case {
    const char* what;
    int layerMask;
    bool ignoreMover;
    bool queryTriggers;
    const char* expected;  // object hit, "" for none
    float distance;
  } cases[] = {
      {"default", Physics::DefaultRaycastLayers, false, false, "Mover", 4.5f},
      {"ignore the mover", Physics::DefaultRaycastLayers, true, false, "Wall", 9.5f},
      {"triggers asked for", Physics::DefaultRaycastLayers, false, true, "Zone", 1.f},
      {"wall's layer masked", ~(1 << 5), true, false, "", 0.f},
  };
  // Layer 5 is the bit that ~(1 << 5) clears in the last case; with the mover ignored as well,
  // nothing is left on the ray.
  wall->layer = 5;
  const Physics::IgnoreList ignoreMover{mover->GetComponent<Rigidbody>()};
  for (const Case& c : cases) {
    RaycastHit hit;
    const bool found = Physics::Raycast({0, 1, 0}, {0, 0, 1}, 50.f, &hit, c.layerMask,
                                        c.ignoreMover ? ignoreMover : Physics::IgnoreList{}, c.queryTriggers);
    ASSERT_EQ(found, *c.expected != 0) << c.what;
    if (!found) continue;
    EXPECT_EQ(hit.collider->gameObject()->name, c.expected) << c.what;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.what;
    // The ray starts at z = 0 with a unit direction along z, so the hit point's z equals the
    // distance.
    EXPECT_NEAR(hit.point.z, c.distance, 1e-3f) << c.what;
    EXPECT_TRUE(Vector3::Angle(hit.normal, Vector3::back) < 0.1f) << c.what;
  }
  EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 4.f)) << "the mover is beyond 4 m";
  RaycastHit down;
  // x = 3 lies outside the wall, the mover and the zone, so only the ground is below.
  ASSERT_TRUE(Physics::Raycast({3, 5, 3}, {0, -1, 0}, 10.f, &down));
  EXPECT_EQ(down.collider->gameObject()->name, "Ground");
  EXPECT_NEAR(down.distance, 5.f, 1e-3f);
}

TEST_F(QueriesTest, SphereCastGivesTheExactDistanceTravelled) {
  const Physics::IgnoreList ignoreMover{mover->GetComponent<Rigidbody>()};
  for (float radius : {0.25f, 0.5f, 1.f}) {
    RaycastHit hit;
    ASSERT_TRUE(
        Physics::SphereCast({0, 1, 0}, radius, {0, 0, 1}, 50.f, &hit, Physics::DefaultRaycastLayers, ignoreMover));
    EXPECT_EQ(hit.collider->gameObject()->name, "Wall");
    // The distance is that of the sphere's centre, which stops one radius before the face: 9.25, 9
    // and 8.5. At radius 1 the sphere also just touches the ground along its way, and that must
    // not count as the hit.
    EXPECT_NEAR(hit.distance, 9.5f - radius, 1e-3f) << radius;
    EXPECT_NEAR(hit.point.z, 9.5f, 1e-3f);
  }
  // A sphere of radius 0.5 needs to travel 9 to reach the wall, so 8 falls short.
  EXPECT_FALSE(
      Physics::SphereCast({0, 1, 0}, 0.5f, {0, 0, 1}, 8.f, nullptr, Physics::DefaultRaycastLayers, ignoreMover));
}

TEST_F(QueriesTest, OverlapSphereListsTouchingColliders) {
  auto names = [](const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (Collider* c : cs) out.push_back(c->gameObject()->name);
    // Sorting keeps the comparison independent of the order in which the query lists colliders.
    std::sort(out.begin(), out.end());
    return out;
  };
  // The sphere ends at z = 4.55, just into the mover, and at y = 0.05, just above the ground. It
  // also reaches into the zone, which is listed only when triggers are asked for.
  EXPECT_EQ(names(Physics::OverlapSphere({0, 1, 3.6f}, 0.95f)), (std::vector<std::string>{"Mover"}));
  EXPECT_EQ(names(Physics::OverlapSphere({0, 1, 3.6f}, 0.95f, Physics::DefaultRaycastLayers, true)),
            (std::vector<std::string>{"Mover", "Zone"}));
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0.4f, 7}, 0.5f)), (std::vector<std::string>{"Ground"}));
}

TEST_F(QueriesTest, QueriesSeeCollidersAddedThisFrameAndMovedOnes) {
  auto* post = Box("Post", {0, 1, 7}, {1, 2, 1});
  RaycastHit hit;
  const Physics::IgnoreList ignoreMover{mover->GetComponent<Rigidbody>()};
  // No step runs between creating the post and this query, so a new collider must be visible at
  // once.
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 50.f, &hit, Physics::DefaultRaycastLayers, ignoreMover));
  EXPECT_EQ(hit.collider->gameObject()->name, "Post");
  post->transform()->SetPosition({0, 1, 8});
  Step(2);
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 50.f, &hit, Physics::DefaultRaycastLayers, ignoreMover));
  EXPECT_NEAR(hit.distance, 7.5f, 1e-3f) << "a moved static collider follows its Transform";
}

TEST_F(QueriesTest, ShortRaysNeverMissBoxesLargeOrSmall) {
  // Wheel rays: short, starting just above a large ground box or a body's box.
  auto* slab = Box("Slab", {0, 10, 0}, {2, 1, 2}, 5.f);
  slab->GetComponent<Rigidbody>()->isKinematic = true;
  int misses = 0;
  for (float z = 5; z < 95; z += 0.37f)
    for (float x = -3; x < 3; x += 0.61f) {
      RaycastHit hit;
      // A miss is either no hit or a wrong distance; || stops at a failed cast, so hit.distance is
      // read only after a hit. The ray is 0.62 long for a drop of 0.5, which leaves little to
      // spare.
      misses += !Physics::Raycast({x, 0.5f, z}, {0, -1, 0}, 0.62f, &hit) || std::fabs(hit.distance - 0.5f) > 1e-4f;
      // The loop ranges are scaled down to about 0.75 and 0.9 either side of the centre, within
      // the slab's half size of 1. Its top is at 10.5, hence the distance 0.4.
      const Vector3 above{x / 4, 10.9f, (z - 50) / 50};
      misses += !Physics::Raycast(above, {0, -1, 0}, 1.f, &hit) || std::fabs(hit.distance - 0.4f) > 1e-4f ||
                hit.collider->gameObject() != slab;
    }
  EXPECT_EQ(misses, 0);
}

TEST_F(QueriesTest, MeshColliderIsSolidAndReportsTheTriangle) {
  auto* ramp = GameObject::Create("Ramp");
  ramp->transform()->SetPosition({20, 0, 0});
  // Two triangles making a 4 x 4 floor at height 1.
  ramp->AddComponent<MeshCollider>()->SetMesh({{-2, 1, -2}, {-2, 1, 2}, {2, 1, 2}, {2, 1, -2}}, {0, 1, 2, 0, 2, 3});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({21, 5, -1}, {0, -1, 0}, 10.f, &hit));
  EXPECT_EQ(hit.collider->gameObject()->name, "Ramp");
  EXPECT_NEAR(hit.distance, 4.f, 1e-3f);
  // Relative to the ramp the ray lands at x = 1, z = -1. The floor's diagonal is x = z, and the
  // second triangle, index 1, covers the side where x is greater.
  EXPECT_EQ(hit.triangleIndex, 1);
  auto* ball = GameObject::Create("Ball");
  ball->transform()->SetPosition({20, 3, 0});
  ball->AddComponent<SphereCollider>();
  ball->AddComponent<Rigidbody>();
  Run(2.f);
  // The ball rests at the floor's height 1 plus its radius 0.5; without a solid mesh it would fall
  // through to the ground.
  EXPECT_NEAR(ball->GetComponent<Rigidbody>()->position().y, 1.5f, 0.05f);
}

}  // namespace
