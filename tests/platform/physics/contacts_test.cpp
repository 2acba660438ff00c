/*
 * Runs small physics scenes and compares the calls that ContactLog records with the expected
 * sequence. Contact calls come while Step or Run advances frames, so each log is attached before
 * the first frame of its scene. Trigger tests mostly slide a kinematic probe through a zone, and
 * collision tests let a dynamic box fall onto the ground. Repeated stays collapse into one log
 * line, so the expected lists do not depend on how many frames a contact lasts.
 */
#include "physics_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// A kinematic probe on a body, moved step by step along x.
class ContactsTest : public PhysicsTest {
 protected:
  GameObject* Probe(Vector3 start) {
    // The positive mass is what makes Box add the Rigidbody that the next line looks up.
    auto* go = Box("Probe", start, {1, 1, 1}, 1.f);
    go->GetComponent<Rigidbody>()->isKinematic = true;
    return go;
  }
  void Slide(GameObject* probe, float dx, int frames) {
    auto* rb = probe->GetComponent<Rigidbody>();
    for (int i = 0; i < frames; ++i) {
      // Each target builds on the position reached so far, so every move is followed by a step of
      // its own.
      rb->MovePosition(rb->position() + Vector3{dx, 0, 0});
      Step(1);
    }
  }
};

TEST_F(ContactsTest, TriggerReportsEnterStayExitToBothSides) {
  auto* zone = Trigger("Zone", {0, 0, 0}, {2, 2, 2});
  auto* zoneLog = zone->AddComponent<ContactLog>();
  auto* probe = Probe({-3, 0, 0});
  auto* probeLog = probe->AddComponent<ContactLog>();
  Slide(probe, 0.1f, 90);  // from x = -3 to about +1.5: in at -1.5, out at +1.5
  EXPECT_EQ(zoneLog->lines, (Lines{"TriggerEnter Probe", "TriggerStay Probe", "TriggerExit Probe"}));
  EXPECT_EQ(probeLog->lines, (Lines{"TriggerEnter Zone", "TriggerStay Zone", "TriggerExit Zone"}));
  // 90 steps of 0.1 add up to 9, so the probe ends near x = 6, clear of the zone.
  EXPECT_GT(probe->transform()->position().x, 1.5f);
}

TEST_F(ContactsTest, ChildTriggerOfABodyReportsToItsObjectAndTheBodysObject) {
  auto* zone = Trigger("Zone", {0, 0, 0}, {2, 2, 2});
  auto* probe = Probe({-5, 0, 0});
  auto* door = GameObject::Create("Door", probe->transform());
  door->transform()->SetLocalPosition({2, 0, 0});
  auto* doorTrigger = door->AddComponent<BoxCollider>();
  doorTrigger->isTrigger = true;
  auto* doorLog = door->AddComponent<ContactLog>();
  auto* probeLog = probe->AddComponent<ContactLog>();
  auto* zoneLog = zone->AddComponent<ContactLog>();
  // 26 steps bring the probe to x = -2.4 with its front face at -1.9, short of the zone's face at
  // -1, while the door's centre is at -0.4, inside the zone.
  Slide(probe, 0.1f, 26);  // the door, 2 ahead, reaches the zone; the probe does not
  // The door has no Rigidbody of its own; its collider belongs to the body on its parent.
  EXPECT_EQ(doorTrigger->attachedRigidbody(), probe->GetComponent<Rigidbody>());
  EXPECT_EQ(doorLog->lines, (Lines{"TriggerEnter Zone", "TriggerStay Zone"}));
  EXPECT_EQ(probeLog->lines, (Lines{"TriggerEnter Zone", "TriggerStay Zone"}));
  // The zone is handed the collider that touched it, so it logs Door and not the body's object
  // Probe.
  EXPECT_EQ(zoneLog->lines, (Lines{"TriggerEnter Door", "TriggerStay Door"}));
}

TEST_F(ContactsTest, LeavingByDestroyOrDeactivationStillReportsTheExit) {
  enum class Leave { Destroy, Deactivate, DisableCollider };
  for (Leave how : {Leave::Destroy, Leave::Deactivate, Leave::DisableCollider}) {
    auto* zone = Trigger("Zone", {0, 0, 0}, {4, 4, 4});
    auto* zoneLog = zone->AddComponent<ContactLog>();
    // The probe starts inside the zone, so the enter call comes without any movement.
    auto* probe = Probe({0, 0, 0});
    probe->tag = "Player";
    std::string tagSeen;
    struct TagReader : Component {
      std::string* out;
      // The tag is read inside the callback itself, so the collider passed in must still lead to
      // its object even after Destroy was called on it.
      void OnTriggerExit(Collider* c) override { *out = c->gameObject()->tag; }
    };
    zone->AddComponent<TagReader>()->out = &tagSeen;
    Step(3);
    if (how == Leave::Destroy) Object::Destroy(probe);
    if (how == Leave::Deactivate) probe->SetActive(false);
    if (how == Leave::DisableCollider) probe->GetComponent<BoxCollider>()->SetEnabled(false);
    Step(3);
    EXPECT_EQ(zoneLog->lines, (Lines{"TriggerEnter Probe", "TriggerStay Probe", "TriggerExit Probe"}))
        << static_cast<int>(how);
    EXPECT_EQ(tagSeen, "Player") << "the leaving object is still readable";
    Object::Destroy(zone);
    // The next pass builds objects with the same names in the same place, so this pass's must go
    // first; in the Destroy case the probe has gone already.
    if (how != Leave::Destroy) Object::Destroy(probe);
    Step(1);
  }
}

TEST_F(ContactsTest, CollisionEnterCarriesTheOtherObjectTagVelocityAndContacts) {
  auto* ground = Ground("engel");
  auto* groundLog = ground->AddComponent<ContactLog>();
  auto* box = Box("Box", {0, 3, 0}, {1, 1, 1}, 1.f);
  auto* boxLog = box->AddComponent<ContactLog>();
  // The box's underside starts 2.5 m up and lands after about 0.7 s, which leaves time for the
  // contact to come to rest.
  Run(1.5f);
  ASSERT_FALSE(boxLog->collisions.empty());
  // This refers into the log's vector, which a further CollisionEnter could reallocate, so it is
  // read before the box is launched again below.
  const Collision& hit = boxLog->collisions.front();
  EXPECT_EQ(hit.gameObject()->tag, "engel");
  // The ground was made without mass and so has no Rigidbody to report.
  EXPECT_EQ(hit.rigidbody, nullptr);
  // Falling 2.5 m: about 7 m/s. The ground, seen from the box, comes up at it.
  EXPECT_NEAR(hit.relativeVelocity.y, std::sqrt(2.f * 9.81f * 2.5f), 0.3f);
  ASSERT_GT(hit.contactCount(), 0);
  EXPECT_TRUE(Vector3::Angle(hit.contacts[0].normal, Vector3::up) < 1.f) << "normal from the ground to the box";
  EXPECT_NEAR(hit.contacts[0].point.y, 0.f, 0.1f);  // the first step overlaps a little
  EXPECT_GT(hit.impulse.y, 0.f);
  EXPECT_EQ(boxLog->lines, (Lines{"CollisionEnter Ground", "CollisionStay Ground"})) << "resting contact stays";

  ASSERT_FALSE(groundLog->collisions.empty());
  EXPECT_EQ(groundLog->collisions.front().rigidbody, box->GetComponent<Rigidbody>());
  // Each side gets the normal pointing towards itself, so the ground sees the reverse of what the
  // box sees.
  EXPECT_LT(groundLog->collisions.front().contacts[0].normal.y, -0.99f);

  box->GetComponent<Rigidbody>()->SetVelocity({0, 5, 0});
  Run(0.2f);
  EXPECT_EQ(boxLog->lines.back(), "CollisionExit Ground");
}

TEST_F(ContactsTest, ContactsNameTheChildColliderOfACompoundBody) {
  Ground();
  auto* body = Box("Body", {0, 2, 0}, {1, 0.5f, 1}, 1.f);
  auto* foot = GameObject::Create("Foot", body->transform());
  // The sphere reaches from 0.5 to 1 below the body's centre and the box only to 0.25, so the foot
  // lands first and the body rests at y = 1.
  foot->transform()->SetLocalPosition({0, -0.75f, 0});
  foot->AddComponent<SphereCollider>()->radius = 0.25f;
  auto* footLog = foot->AddComponent<ContactLog>();
  auto* bodyLog = body->AddComponent<ContactLog>();
  Run(1.f);
  ASSERT_FALSE(footLog->collisions.empty());
  EXPECT_EQ(footLog->collisions.front().contacts[0].thisCollider, foot->GetComponent<SphereCollider>());
  EXPECT_EQ(bodyLog->lines.front(), "CollisionEnter Ground") << "the body's object hears its children";
  EXPECT_NEAR(body->GetComponent<Rigidbody>()->position().y, 0.75f + 0.25f, 0.03f) << "stands on its foot";
}

TEST_F(ContactsTest, IgnoredLayersPassThroughEachOther) {
  for (bool ignore : {false, true}) {
    auto* ground = Ground();
    ground->layer = 9;
    auto* box = Box("Box", {0, 2, 0}, {1, 1, 1}, 1.f);
    box->layer = 8;
    auto* log = box->AddComponent<ContactLog>();
    // The setting belongs to the pair of layers, not to these objects, so each pass sets it
    // explicitly. The check below asks with the layers swapped, since the order must not matter.
    Physics::IgnoreLayerCollision(8, 9, ignore);
    Run(1.f);
    // After 1 s an unhindered fall from y = 2 ends near -2.9, while a box held by the ground rests
    // at 0.5.
    EXPECT_EQ(box->GetComponent<Rigidbody>()->position().y < 0.f, ignore);
    EXPECT_EQ(log->lines.empty(), ignore);
    EXPECT_EQ(Physics::GetIgnoreLayerCollision(9, 8), ignore);
    Object::Destroy(ground);
    Object::Destroy(box);
    Step(1);
  }
}

TEST_F(ContactsTest, StaticAndKinematicCollidersDoNotReportCollisionsWithEachOther) {
  Ground();
  auto* probe = Probe({0, 0.4f, 0});  // sunk into the ground
  auto* log = probe->AddComponent<ContactLog>();
  // The probe overlaps the ground by 0.1 the whole way, so silence here is not for want of
  // contact: neither side is a dynamic body.
  Slide(probe, 0.02f, 20);
  EXPECT_TRUE(log->lines.empty());
}

}  // namespace
