/*
 * Checks how a Transform keeps its local and world poses in step while objects are moved,
 * reparented and reordered. The tests build small hierarchies with GameObject::Create, write
 * through one space and read back through the other. Poses come out of float rotations and are
 * compared with Near, while indices, parents and child pointers must match exactly.
 */
#include "support/headless_engine.h"

namespace {

::testing::AssertionResult Near(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  // The tolerance is on the length of the difference, not on single components. A NaN on either
  // side makes the comparison false and so counts as a mismatch.
  if ((a - b).magnitude() <= eps) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

using TransformTest = EngineTest;

TEST_F(TransformTest, WorldPoseComposesParentRotationAndScale) {
  auto* parent = GameObject::Create("p");
  parent->transform()->SetPosition({10, 0, 0});
  parent->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
  parent->transform()->SetLocalScale({2, 2, 2});
  auto* child = GameObject::Create("c", parent->transform());
  child->transform()->SetLocalPosition({0, 0, 1});  // one unit ahead of the parent, scaled by 2
  // Scale, then rotation, then position: (0, 0, 1) becomes (0, 0, 2), the yaw turns it to (2, 0,
  // 0), and the parent's position makes it (12, 0, 0).
  EXPECT_TRUE(Near(child->transform()->position(), {12, 0, 0}));
  EXPECT_TRUE(Near(child->transform()->forward(), Vector3::right));
  EXPECT_TRUE(Near(child->transform()->lossyScale(), {2, 2, 2}));

  child->transform()->SetPosition({10, 4, 0});
  // The way back: the world offset (0, 4, 0) lies on the yaw axis, so just the division by 2
  // changes it.
  EXPECT_TRUE(Near(child->transform()->localPosition(), {0, 2, 0}));
  EXPECT_TRUE(Near(parent->transform()->InverseTransformPoint({10, 4, 0}), {0, 2, 0}));
  EXPECT_TRUE(Near(parent->transform()->TransformDirection(Vector3::forward), Vector3::right));

  child->transform()->SetRotation(Quaternion::identity);
  // A world identity needs the parent's yaw undone, which is -90 degrees and reads back as 270.
  EXPECT_TRUE(Near(child->transform()->localEulerAngles(), {0, 270, 0}));
  Matrix4x4 m = child->transform()->localToWorldMatrix();
  EXPECT_TRUE(Near(m.MultiplyPoint3x4({0, 0, 0}), child->transform()->position()));
}

TEST_F(TransformTest, SetParentKeepsWorldPoseOrLocalPose) {
  auto* a = GameObject::Create("a");
  a->transform()->SetPosition({5, 0, 0});
  a->transform()->SetEulerAngles({0, 45, 0});
  auto* b = GameObject::Create("b");
  b->transform()->SetPosition({1, 1, 1});
  b->transform()->SetParent(a->transform());  // world stays
  EXPECT_TRUE(Near(b->transform()->position(), {1, 1, 1}));
  auto* c = GameObject::Create("c");
  c->transform()->SetLocalPosition({1, 0, 0});
  c->transform()->SetParent(a->transform(), false);  // local stays
  EXPECT_TRUE(Near(c->transform()->localPosition(), {1, 0, 0}));
  // With the 45 degree yaw of a, this is about (5.71, 0, -0.71).
  EXPECT_TRUE(Near(c->transform()->position(), a->transform()->TransformPoint({1, 0, 0})));

  LogCapture log;
  // c is already a child of a, so the call must leave a at the root and log an error.
  a->transform()->SetParent(c->transform());  // a cycle is refused
  EXPECT_EQ(a->transform()->parent(), nullptr);
  EXPECT_TRUE(log.Has(Log::Level::Error, "descendant"));
}

TEST_F(TransformTest, SiblingOrderAndPaths) {
  auto* p = GameObject::Create("p");
  auto* x = GameObject::Create("x", p->transform());
  auto* y = GameObject::Create("y", p->transform());
  auto* z = GameObject::Create("z", p->transform());
  EXPECT_EQ(z->transform()->GetSiblingIndex(), 2);
  // The children go from x y z to z x y here, then z y x, and finally y z x.
  z->transform()->SetAsFirstSibling();
  EXPECT_EQ(p->transform()->GetChild(0), z->transform());
  EXPECT_EQ(p->transform()->GetChild(1), x->transform());
  x->transform()->SetAsLastSibling();
  EXPECT_EQ(p->transform()->GetChild(2), x->transform());
  y->transform()->SetSiblingIndex(0);
  EXPECT_EQ(y->transform()->GetSiblingIndex(), 0);
  auto* deep = GameObject::Create("deep", y->transform());
  EXPECT_EQ(p->transform()->Find("y/deep"), deep->transform());
  EXPECT_EQ(p->transform()->Find("y/none"), nullptr);
  EXPECT_TRUE(deep->transform()->IsChildOf(*p->transform()));
  EXPECT_EQ(deep->transform()->root(), p->transform());
}

TEST_F(TransformTest, ReparentingUnderInactiveParentDisables) {
  struct Counter : Component {
    int enables = 0, disables = 0;
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
  };
  auto* off = GameObject::Create("off");
  off->SetActive(false);
  auto* go = GameObject::Create("go");
  auto* c = go->AddComponent<Counter>();
  go->transform()->SetParent(off->transform());
  // The object's own active flag is never touched; the inactive parent alone disables the
  // component. The enable from AddComponent is the first of the two counted below.
  EXPECT_EQ(c->disables, 1);
  go->transform()->SetParent(nullptr);
  EXPECT_EQ(c->enables, 2);
}

TEST_F(TransformTest, RotateAroundAndLookAt) {
  auto* go = GameObject::Create("go");
  go->transform()->SetPosition({1, 0, 0});
  go->transform()->RotateAround(Vector3::zero, Vector3::up, 90);
  // A positive turn about up takes right to back, just as it takes forward to right.
  EXPECT_TRUE(Near(go->transform()->position(), {0, 0, -1}));
  go->transform()->LookAt(Vector3{0, 0, 5});
  EXPECT_TRUE(Near(go->transform()->forward(), Vector3::forward));
  // From z = -1, two units along forward end at z = 1.
  go->transform()->Translate(Vector3::forward * 2.f);
  EXPECT_TRUE(Near(go->transform()->position(), {0, 0, 1}));
}

}  // namespace
