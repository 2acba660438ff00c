/*
 * Assembles a drivable car from a setup's measurements and can tag its colliders afterwards. The
 * root object carries the rigidbody and the driving, sound, light and view components; child
 * objects hold the shapes, wheels, sound sources and camera points, and are then wired into those
 * components. Heights are measured from the root's origin, which lies at ground level when the car
 * rests on its springs.
 */
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/vehicle/vehicle.h"

namespace {

GameObject* Child(const char* name, Transform* parent, const Vector3& localPosition) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform()->SetLocalPosition(localPosition);
  return go;
}

GameObject* Shape(PrimitiveType type, const char* name, Transform* parent, const Vector3& localPosition,
                  const Vector3& scale, const Color& color, bool unlit = false) {
  GameObject* go = CreatePrimitive(type, name, parent);
  go->transform()->SetLocalPosition(localPosition);
  go->transform()->SetLocalScale(scale);
  auto material = go->GetComponent<MeshRenderer>()->material();
  if (unlit) material->SetShader(Shader::Find("Unlit"));
  material->SetColor(color);
  return go;
}

}  // namespace

GameObject* BuildCar(const CarSetup& s, const Vector3& position, const Quaternion& rotation) {
  Engine& engine = Engine::Current();
  // Must be paired with EndConstruction below, so an early return added in between would leave
  // construction open.
  engine.BeginConstruction();
  GameObject* car = GameObject::Create(s.name);
  Transform* root = car->transform();
  root->SetPositionAndRotation(position, rotation);
  const Vector3 size = s.bodySize;
  const float bodyMiddle = s.bodyClearance + size.y * 0.5f;
  const float top = s.bodyClearance + size.y;

  auto* rb = car->AddComponent<Rigidbody>();
  rb->mass = s.mass;
  rb->angularDrag = 0.1f;
  // Low and a little forward, as in a front-engined car.
  rb->centerOfMass = {0.f, s.bodyClearance + size.y * 0.2f, 0.1f * s.wheelbase};

  GameObject* body = Child("Body", root, {0, bodyMiddle, 0});
  body->AddComponent<BoxCollider>()->size = size;
  Shape(PrimitiveType::Cube, "Shell", body->transform(), Vector3::zero, size, s.color);
  // Placed relative to the body's middle so that its base rests on the shell: with a shell 0.6
  // high and a cabin 0.5 high the centre is at 0.55 and the base at 0.3, the shell's top.
  Shape(PrimitiveType::Cube, "Cabin", body->transform(), {0, (size.y + s.cabinHeight) * 0.5f, -0.1f * size.z},
        {size.x * 0.85f, s.cabinHeight, size.z * 0.5f}, Color{0.15f, 0.18f, 0.22f});

  auto* controller = car->AddComponent<CarController>();
  const WheelCollider defaults;
  // How far one spring gives under a quarter of the weight: 1200 kg on a spring of 30000 gives
  // about 0.1. The wheels below keep the default spring, so changing it there would leave the car
  // resting higher or lower.
  const float sag = s.mass * 9.81f / 4.f / defaults.suspensionSpring;
  const float hang = s.wheelRadius + defaults.suspensionDistance - sag;  // wheels touch the ground at rest
  const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  // Front pair first, left before right. CarController takes the wheelbase from wheels 0 and 2, so
  // one must be a front wheel and the other a rear one.
  for (int i = 0; i < 4; ++i) {
    const bool front = i < 2;
    const float x = (i % 2 == 0 ? -0.5f : 0.5f) * s.track;
    const float z = (front ? 0.5f : -0.5f) * s.wheelbase;
    GameObject* wheel = Child(names[i], root, {x, hang, z});
    auto* collider = wheel->AddComponent<WheelCollider>();
    collider->radius = s.wheelRadius;
    // Starts at full droop; CarController then moves and turns this object after each physics
    // step.
    GameObject* visual = Child("Visual", wheel->transform(), {0, -defaults.suspensionDistance, 0});
    GameObject* tyre = Shape(PrimitiveType::Cylinder, "Tyre", visual->transform(), Vector3::zero,
                             {2 * s.wheelRadius, s.wheelWidth * 0.5f, 2 * s.wheelRadius}, Color{0.08f, 0.08f, 0.08f});
    // Lays the cylinder's axis along the axle. The turn is on the tyre because the controller
    // overwrites the rotation of its parent.
    tyre->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    // The front wheels steer and drive, the rear ones take the handbrake.
    controller->wheels.push_back({collider, visual->transform(), front, front, !front});
  }

  car->AddComponent<CarInput>();

  auto* audio = car->AddComponent<CarAudio>();
  auto* engineSound = Child("EngineSound", root, {0, bodyMiddle, 0.4f * size.z})->AddComponent<AudioSource>();
  engineSound->loop = true;
  auto* horn = Child("Horn", root, {0, bodyMiddle, 0.45f * size.z})->AddComponent<AudioSource>();
  horn->playOnAwake = false;
  audio->engineSource = engineSound;
  audio->hornSource = horn;

  auto* effects = car->AddComponent<CarEffects>();
  // The lamps are 0.03 deep, so centring them 0.02 behind the body leaves a 0.005 gap and their
  // faces never coincide with the shell's.
  const float rear = -0.5f * size.z - 0.02f;
  GameObject* brakeGlow = Shape(PrimitiveType::Cube, "BrakeGlow", root, {0, s.bodyClearance + size.y * 0.75f, rear},
                                {size.x * 0.9f, 0.12f, 0.03f}, Color{1.f, 0.1f, 0.05f}, true);
  GameObject* reverseGlow = Shape(PrimitiveType::Cube, "ReverseGlow", root, {0, s.bodyClearance + size.y * 0.55f, rear},
                                  {size.x * 0.3f, 0.08f, 0.03f}, Color::white, true);
  brakeGlow->SetActive(false);
  reverseGlow->SetActive(false);
  effects->brakeLightObject = brakeGlow;
  effects->reverseLightObject = reverseGlow;

  auto* view = car->AddComponent<CarView>();
  view->lookAtPoint = Child("LookAt", root, {0, top, 0})->transform();
  // The driver's eye: in the left seat, a little behind the middle, at about three quarters of the
  // car's height, so the roof is above it and the hood is seen over the dashboard.
  const float roof = top + s.cabinHeight;
  view->driverViewPoint =
      Child("DriverView", root, {-0.22f * s.track, s.bodyClearance + 0.72f * (roof - s.bodyClearance), -0.05f * size.z})
          ->transform();
  view->frontViewPoint = Child("FrontView", root, {0, top - 0.1f, 0.3f * size.z})->transform();
  view->viewDistance = 1.9f * size.z;  // frames the whole car with the street ahead
  view->viewHeight = top + s.cabinHeight;

  engine.EndConstruction();
  return car;
}

void TagCarColliders(GameObject* car, std::string_view tag) {
  if (!car) return;
  car->tag = std::string(tag);
  // The body's collider sits on a child object, so the root's tag alone would not mark it.
  for (Collider* c : car->GetComponentsInChildren<Collider>(true)) c->gameObject()->tag = std::string(tag);
}
