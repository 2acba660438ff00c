// The passenger templates: every catalogue name builds a passenger that stands, looks unlike the
// others and renders as a person. Set PASSENGERS_PNG_DIR to keep the pictures.
#include <cstdlib>
#include <filesystem>
#include <set>
#include <tuple>

#include "level/character.h"
#include "level/character_interaction.h"
#include "level/passengers.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "profile/catalogue.h"
#include "support/headless_engine.h"

namespace Tarvello {
namespace {

class PassengersTest : public EngineTest {
 protected:
  PassengersTest() {
    Physics::gravity = {0, -9.81f, 0};
    auto* ground = GameObject::Create("Ground")->AddComponent<BoxCollider>();
    ground->size = {200, 1, 200};
    // The box is 1 high and centred at -0.5, so its top face lies at y = 0, the height the
    // passengers are placed at.
    ground->transform()->SetPosition({0, -0.5f, 0});
    Passengers::Register();
  }

  // Built as the level builds it: at the origin, then its parent moved to the start marker.
  static Character* Place(int index, Vector3 position, float yaw) {
    GameObject* made = Instantiate(Passengers::TemplateName(index), Vector3::zero, Quaternion::identity);
    Character* c = made->GetComponentInChildren<Character>();
    // The pose goes to the parent, not to the Character, so the character keeps its own local pose
    // below it.
    c->transform()->parent()->SetPositionAndRotation(position, Quaternion::Euler(0, yaw, 0));
    return c;
  }

  // The box around every mesh of the passenger's model.
  static Bounds ModelBounds(const Character* c) {
    Bounds b;
    // The first box is copied, not merged. Merging it with the default Bounds would mix that box's
    // own corners into the result.
    bool first = true;
    for (MeshRenderer* r : c->animator->gameObject()->GetComponentsInChildren<MeshRenderer>()) {
      const Bounds m = r->bounds();
      if (first) b = m;
      else b.SetMinMax(Vector3::Min(b.min(), m.min()), Vector3::Max(b.max(), m.max()));
      first = false;
    }
    return b;
  }
};

TEST_F(PassengersTest, EveryCatalogueNameBuildsAPassengerBelowAParent) {
  const auto& names = Catalogue::Shipped().charData.chars;
  ASSERT_GE(names.size(), 5u);
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_TRUE(engine.HasTemplate(names[i]));
    // Starts capturing just before the passenger is built, so the error count at the end of the
    // loop covers this name only: its building and the checks on it.
    LogCapture log;
    GameObject* made = Instantiate(names[i]);
    Character* c = made->GetComponentInChildren<Character>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->transform()->parent(), made->transform()) << "the level moves this parent to the start marker";
    EXPECT_EQ(c->gameObject()->tag, "character");
    EXPECT_NE(c->GetComponent<Rigidbody>(), nullptr);
    EXPECT_NE(c->GetComponent<Collider>(), nullptr);
    EXPECT_EQ(c->interaction.get(), c->GetComponent<CharacterInteraction>());
    ASSERT_TRUE(c->animator);
    EXPECT_TRUE(c->animatorMovement);
    for (const char* state : {"Idle", "Walk", "GetIn", "Seated", "GetOut", "Hit"})
      EXPECT_NE(c->animator->controller()->FindState(state), nullptr) << state;
    EXPECT_EQ(log.Count(Log::Level::Error), 0) << "every joint the clips move exists";
  }
}

TEST_F(PassengersTest, PassengersLookDifferent) {
  using Rgb = std::tuple<int, int, int>;
  std::vector<std::set<Rgb>> palettes;
  std::vector<float> heights, widths;
  for (int i = 0; i < Passengers::kCount; ++i) {
    // Yaw 0 keeps the figure square to the world axes. The bounds are axis-aligned, so size().x is
    // its true width only while it is not turned.
    Character* c = Place(i, {3.f * i, 0, 0}, 0);
    std::set<Rgb> colours;
    for (MeshRenderer* r : c->animator->gameObject()->GetComponentsInChildren<MeshRenderer>()) {
      const Color32 k = r->sharedMaterial()->color();
      colours.insert({k.r, k.g, k.b});
    }
    palettes.push_back(colours);
    const Bounds b = ModelBounds(c);
    heights.push_back(b.size().y);
    widths.push_back(b.size().x);
  }
  for (int a = 0; a < Passengers::kCount; ++a)
    for (int b = a + 1; b < Passengers::kCount; ++b) {
      int shared = 0;
      // On a set, count gives 0 or 1, so the sum is the number of exact colours both wear. Two in
      // common pass and three fail; a shade one step away in one channel counts as different.
      for (const Rgb& k : palettes[a]) shared += palettes[b].count(k);
      EXPECT_LE(shared, 2) << "passengers " << a << " and " << b << " share their clothes";
      EXPECT_TRUE(std::abs(heights[a] - heights[b]) > 0.03f || std::abs(widths[a] - widths[b]) > 0.05f)
          << "passengers " << a << " and " << b << " have one figure";
    }
}

TEST_F(PassengersTest, EachStandsOnTheGroundAndStaysUprightWhileWaiting) {
  for (int i = 0; i < Passengers::kCount; ++i) {
    SCOPED_TRACE(Passengers::TemplateName(i));
    Character* c = Place(i, {4.f * i, 0, 2}, 45.f * i);
    Step(150);
    const Transform* root = c->transform();
    EXPECT_LT(Vector3::Distance(root->position(), {4.f * i, 0, 2}), 0.03f);
    EXPECT_GT(Vector3::Dot(root->up(), Vector3::up), 0.999f);
    const Bounds b = ModelBounds(c);
    EXPECT_NEAR(b.min().y, 0.f, 0.04f) << "feet on the ground";
    EXPECT_GT(b.max().y, 1.5f);
    EXPECT_LT(b.max().y, 2.0f);
  }
}

TEST_F(PassengersTest, CoarseRoundPartsKeepTheFigure) {
  for (int i = 0; i < Passengers::kCount; ++i) {
    SCOPED_TRACE(Passengers::TemplateName(i));
    Character* c = Place(i, {4.f * i, 0, 2}, 30.f * i);
    Step(20);
    // Measured before the meshes are swapped. No Step runs between the two measurements, so the
    // pose is the same and the difference comes from mesh detail alone.
    const Bounds coarse = ModelBounds(c);
    std::size_t triangles = 0, usual = 0;
    // The same body with every round part at the primitives' usual detail.
    for (MeshRenderer* r : c->animator->gameObject()->GetComponentsInChildren<MeshRenderer>()) {
      // A reference to the filter's own mesh pointer: assigning to it below changes the live
      // model, which the second ModelBounds then measures.
      auto& mesh = r->GetComponent<MeshFilter>()->mesh;
      triangles += mesh->triangles().size() / 3;
      // Parts are recognised by mesh name, so a coarse mesh has to carry the name of its usual
      // primitive. A mesh with another name stays as it is and adds the same number to both
      // totals.
      for (PrimitiveType t : {PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder, PrimitiveType::Cube})
        if (mesh->name == Mesh::Primitive(t)->name) mesh = Mesh::Primitive(t);
      usual += mesh->triangles().size() / 3;
    }
    const Bounds fine = ModelBounds(c);
    EXPECT_LT(Vector3::Distance(coarse.min(), fine.min()), 0.005f);
    EXPECT_LT(Vector3::Distance(coarse.max(), fine.max()), 0.005f);
    // The coarse body must have less than a quarter of the usual triangles: 1000 against 4001
    // passes, against 4000 fails.
    EXPECT_LT(triangles * 4, usual) << "drawn and cast into the shadows every frame it is in view";
  }
}

// ---- pictures ----------------------------------------------------------------------------------

class PassengerPictureTest : public PassengersTest {
 protected:
  // Runs after the fixture constructor, so the ground and the templates already exist. The skip
  // returns from here and the test body does not run, so camera can stay null without being used.
  void SetUp() override {
    if (!Display::Open(960, 540, true)) GTEST_SKIP() << "no offscreen OpenGL context";
    Display::HandleResize(960, 540);
    GameObject* plane = CreatePrimitive(PrimitiveType::Plane, "Street");
    plane->transform()->SetLocalScale({4, 1, 4});
    Paint(plane, {0.42f, 0.43f, 0.45f});
    auto* sun = GameObject::Create("Sun")->AddComponent<Light>();
    sun->transform()->SetEulerAngles({50, -35, 0});
    camera = GameObject::Create("Camera")->AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::Skybox;
    camera->fieldOfView = 40.f;
    camera->SetEnabled(false);  // drawn only for the pictures: software rendering is slow
  }

  static void Paint(GameObject* go, Color c) {
    auto m = std::make_shared<Material>(Shader::Find("Standard"));
    m->SetColor(c);
    go->GetComponent<MeshRenderer>()->SetSharedMaterial(m);
  }
  static GameObject* Block(Transform* parent, Vector3 position, Vector3 size, Color c) {
    GameObject* go = CreatePrimitive(PrimitiveType::Cube, "Block", parent);
    go->transform()->SetLocalPosition(position);
    go->transform()->SetLocalScale(size);
    Paint(go, c);
    return go;
  }

  // A yellow box taxi, kinematic, origin on the ground, with its kerb-side front door on a hinge.
  struct Taxi {
    GameObject* car;
    DoorInteraction* door;
    Transform* hinge;
  };
  static Taxi AddTaxi(Vector3 position, float yaw) {
    GameObject* car = GameObject::Create("Taxi");
    car->transform()->SetPositionAndRotation(position, Quaternion::Euler(0, yaw, 0));
    car->AddComponent<Rigidbody>()->isKinematic = true;
    auto* body = car->AddComponent<BoxCollider>();
    body->size = {1.9f, 1.4f, 4.2f};
    body->center = {0, 0.9f, 0};
    const Color yellow{0.98f, 0.78f, 0.1f}, glass{0.16f, 0.2f, 0.26f};
    Block(car->transform(), {0, 0.62f, 0}, {1.9f, 0.7f, 4.2f}, yellow);
    Block(car->transform(), {0, 1.25f, -0.2f}, {1.7f, 0.56f, 2.2f}, glass);
    Block(car->transform(), {0, 1.55f, -0.2f}, {1.72f, 0.06f, 2.22f}, yellow);
    Block(car->transform(), {0, 1.66f, -0.1f}, {0.5f, 0.16f, 0.22f}, {0.95f, 0.95f, 0.9f});
    for (float x : {-0.9f, 0.9f})
      for (float z : {-1.35f, 1.35f}) {
        GameObject* wheel = CreatePrimitive(PrimitiveType::Cylinder, "Wheel", car->transform());
        wheel->transform()->SetLocalPosition({x, 0.34f, z});
        // The cylinder stands along y, so the turn about z lays its axle across the car. A scale
        // of 0.68 makes the radius 0.34, equal to the height of its centre, so the wheel just
        // touches the ground.
        wheel->transform()->SetLocalEulerAngles({0, 0, 90});
        wheel->transform()->SetLocalScale({0.68f, 0.13f, 0.68f});
        Paint(wheel, {0.08f, 0.08f, 0.08f});
      }
    Transform* hinge = GameObject::Create("Door", car->transform())->transform();
    // The hinge sits at the door's front edge: the panel below is 1.1 long and centred 0.55 behind
    // it, which puts its middle at DoorLayout's door z. At x = 0.98 the 0.04 thick panel starts at
    // 0.96, just clear of the body side at 0.95.
    hinge->SetLocalPosition({0.98f, 0.25f, DoorLayout{}.door.z + 0.55f});
    Block(hinge, {0, 0.36f, -0.55f}, {0.04f, 0.72f, 1.1f}, yellow * 0.92f);
    Block(hinge, {0, 0.98f, -0.6f}, {0.03f, 0.5f, 0.95f}, glass);
    return {car, DoorInteraction::AddTo(car->transform(), hinge), hinge};
  }

  void LookFrom(Vector3 eye, Vector3 at) {
    camera->transform()->SetPosition(eye);
    camera->transform()->LookAt(at);
  }

  // Renders a frame, reads it back and keeps it as a PNG when asked to.
  void Shoot(const std::string& name) {
    // The camera is on for one Step, so each picture also advances the simulation by that step.
    camera->SetEnabled(true);
    Step();
    camera->SetEnabled(false);
    if (const char* dir = std::getenv("PASSENGERS_PNG_DIR")) {
      std::filesystem::create_directories(dir);
      Display::SaveScreenshot(std::string(dir) + "/" + name + ".png");
    }
    frame = std::make_unique<Texture2D>(Screen::width, Screen::height);
    RenderTexture::active = nullptr;
    frame->ReadPixels({0, 0, float(Screen::width), float(Screen::height)}, 0, 0);
  }
  // Projects with the camera as it stands now but reads the last frame shot, so the camera must
  // not move between Shoot and At. The point has to be in view, and the colour is that of whatever
  // is nearest along that line of sight.
  Color32 At(Vector3 world) const {
    const Vector3 s = camera->WorldToScreenPoint(world);
    return Color32(frame->GetPixel(int(s.x), int(s.y)));
  }
  static bool Near(Color32 a, Color b, int tolerance) {
    const Color32 k = Color32(b);
    return std::abs(a.r - k.r) <= tolerance && std::abs(a.g - k.g) <= tolerance && std::abs(a.b - k.b) <= tolerance;
  }
  // The lit colour a surface shows is its own colour scaled: compare the channel ratios.
  static bool SameHue(Color32 a, Color b) {
    // Yellow {0.98, 0.78, 0.1} has shares of about 0.53, 0.42 and 0.05, and the same paint at half
    // light, (125, 100, 13), gives nearly the same shares. The small additions keep black from
    // dividing by zero.
    const float sa = a.r + a.g + a.b + 1.f, sb = b.r + b.g + b.b + 1e-3f;
    return std::abs(a.r / sa - b.r / sb) < 0.08f && std::abs(a.g / sa - b.g / sb) < 0.08f &&
           std::abs(a.b / sa - b.b / sb) < 0.08f;
  }

  Camera* camera = nullptr;
  std::unique_ptr<Texture2D> frame;
};

TEST_F(PassengerPictureTest, FivePassengersSideBySide) {
  std::vector<Character*> people;
  for (int i = 0; i < Passengers::kCount; ++i) people.push_back(Place(i, {-3.2f + 1.6f * i, 0, 0}, 180.f));
  LookFrom({0, 1.3f, -7.5f}, {0, 0.95f, 0});
  Step(50);
  Shoot("passengers_lineup");
  // Each passenger's chest shows its clothes and its face its skin.
  for (Character* c : people) {
    Transform* spine = c->animator->transform()->Find("Hips/Spine");
    Transform* head = c->animator->transform()->Find("Hips/Spine/Neck/Head");
    // The -0.2 in z moves the sample from the joint towards the camera, to the front of the chest.
    // The colour to expect comes from child 0 of the joint, so that child has to carry the mesh.
    const Vector3 chest = spine->position() + Vector3{0, 0.25f, -0.2f};
    auto* torso = spine->GetChild(0)->gameObject()->GetComponent<MeshRenderer>();
    EXPECT_TRUE(SameHue(At(chest), torso->sharedMaterial()->color())) << c->transform()->parent()->gameObject()->name;
    auto* face = head->GetChild(0)->gameObject()->GetComponent<MeshRenderer>();
    EXPECT_TRUE(SameHue(At(head->position() + Vector3{0, 0.09f, -0.15f}), face->sharedMaterial()->color()))
        << c->transform()->parent()->gameObject()->name;
  }
}

TEST_F(PassengerPictureTest, WalkingToTheTaxiThenInsideAndRunOver) {
  const Taxi taxi = AddTaxi({0, 0, 0}, 0.f);
  Character* c = Place(3, {4.2f, 0, -1.2f}, -60.f);
  LookFrom({7.5f, 2.6f, 5.5f}, {1.6f, 0.8f, 0.f});
  Step(30);
  // The goal is whatever closestInteractiveObject holds after the 30 steps, so the taxi must be in
  // the scene before them.
  c->StartGoToInteraction(c->interaction->closestInteractiveObject);
  taxi.door->frontLeftDoor->Play(DoorInteraction::kDoorIn);  // already open for the picture
  Step(50);
  Shoot("passenger_walking");
  EXPECT_TRUE(c->animator->IsInState("Walk"));
  // Fails only if all three channels are within 10 of the street's paint, about (107, 110, 115),
  // as they could be if no passenger were drawn there.
  EXPECT_FALSE(Near(At(c->animator->transform()->Find("Hips/Spine")->position() + Vector3{0, 0.3f, 0}),
                    Color{0.42f, 0.43f, 0.45f}, 10));

  ASSERT_TRUE([&] {
    // Stops as soon as the passenger is inside and gives up after 300 steps. The assert then ends
    // the test, as the later pictures need a passenger in the taxi.
    for (int i = 0; i < 300 && !Character::isInsideCar; ++i) Step();
    return Character::isInsideCar;
  }());
  LookFrom({5.5f, 2.2f, -4.5f}, {1.2f, 0.9f, 0.3f});  // from behind the open door
  Step(50);
  Shoot("passenger_getting_in");
  // Allows up to 120 steps to reach the state in which an interrupt can be given, ahead of the
  // InterruptInteraction call below.
  for (int i = 0; i < 120 && !c->interaction->canGiveCommandInterrupt; ++i) Step();
  Step(20);
  LookFrom({7.5f, 2.6f, 5.5f}, {1.6f, 0.8f, 0.f});
  Shoot("passenger_seated");
  // Seated inside, the passenger is hidden by the taxi: the door spot shows the taxi's side.
  EXPECT_TRUE(SameHue(At(taxi.car->transform()->TransformPoint({0.95f, 0.6f, -0.6f})), {0.98f, 0.78f, 0.1f}));

  c->InterruptInteraction();
  Step(80);
  Shoot("passenger_getting_out");
  for (int i = 0; i < 300 && !c->canControl; ++i) Step();
  Step(10);
  Shoot("passenger_out");

  Character* other = Place(1, {3.5f, 0, 3.5f}, -120.f);
  bool hit = false;
  // The lambda holds the local flag by reference, so setting hit later is all it takes to report
  // the hit. The 10 steps before that run with no hit reported.
  other->interaction->levelReportsHit = [&] { return hit; };
  Step(10);
  hit = true;
  Step(90);
  LookFrom({6.5f, 2.2f, 7.5f}, {3.5f, 0.3f, 3.5f});
  Shoot("passenger_hit");
  EXPECT_FALSE(Near(At(other->animator->transform()->Find("Hips/Spine")->position() + Vector3{0, 0.0f, 0}),
                    Color{0.42f, 0.43f, 0.45f}, 10));
}

}  // namespace
}  // namespace Tarvello
