#include "scenes/player_cars.h"

#include <string>

#include "decals/decals_controller.h"
#include "garage/car_model.h"
#include "garage/menu_car.h"
#include "garage/modified_car.h"
#include "lights/car_light.h"
#include "platform/character/character.h"
#include "platform/render/render.h"
#include "platform/vehicle/vehicle.h"
#include "profile/catalogue.h"
#include "profile/constants.h"

namespace PlayerCarTemplates {
namespace {

// Body shapes that read as different cars: the starter taxi, then ever bigger or faster ones.
CarSetup Setup(int index) {
  CarSetup s;
  s.name = std::to_string(index);
  switch (index) {
    case 0: s.bodySize = {1.75f, 0.95f, 4.1f}; s.cabinHeight = 0.5f; s.color = {0.97f, 0.77f, 0.08f}; break;  // taxi hatch
    case 1: s.bodySize = {1.6f, 0.95f, 3.5f}; s.cabinHeight = 0.55f; s.wheelbase = 2.2f; s.track = 1.38f;
            s.mass = 950; s.color = {0.25f, 0.65f, 0.9f}; break;                                              // city mini
    case 2: s.bodySize = {1.8f, 0.9f, 4.6f}; s.cabinHeight = 0.48f; s.wheelbase = 2.75f; s.mass = 1350;
            s.color = {0.8f, 0.1f, 0.12f}; break;                                                             // sedan
    case 3: s.bodySize = {1.8f, 1.0f, 4.7f}; s.cabinHeight = 0.55f; s.wheelbase = 2.8f; s.mass = 1450;
            s.color = {0.2f, 0.5f, 0.3f}; break;                                                              // wagon
    case 4: s.bodySize = {1.9f, 1.25f, 4.6f}; s.cabinHeight = 0.6f; s.bodyClearance = 0.42f; s.wheelRadius = 0.38f;
            s.wheelbase = 2.8f; s.track = 1.6f; s.mass = 1800; s.color = {0.18f, 0.2f, 0.24f}; break;         // SUV
    case 5: s.bodySize = {1.85f, 0.75f, 4.4f}; s.cabinHeight = 0.38f; s.bodyClearance = 0.22f; s.wheelbase = 2.6f;
            s.track = 1.58f; s.mass = 1300; s.color = {0.95f, 0.45f, 0.05f}; break;                           // coupe
    case 6: s.bodySize = {1.95f, 1.6f, 4.9f}; s.cabinHeight = 0.25f; s.bodyClearance = 0.38f; s.wheelRadius = 0.36f;
            s.wheelbase = 3.0f; s.track = 1.65f; s.mass = 2000; s.color = {0.92f, 0.92f, 0.9f}; break;        // van
    case 7: s.bodySize = {1.95f, 1.15f, 5.1f}; s.cabinHeight = 0.6f; s.bodyClearance = 0.45f; s.wheelRadius = 0.4f;
            s.wheelbase = 3.1f; s.track = 1.65f; s.mass = 1900; s.color = {0.35f, 0.15f, 0.45f}; break;       // pickup
    default: s.bodySize = {1.9f, 0.95f, 5.6f}; s.cabinHeight = 0.45f; s.wheelbase = 3.4f; s.track = 1.6f;
             s.mass = 2100; s.color = {0.05f, 0.05f, 0.06f}; break;                                          // limousine
  }
  return s;
}

// The light, flare and CarLight of a lamp object. Only the reverse lamps light the street (a spot
// light; each lit lamp costs every pixel it reaches); the others glow and flare (empty culling mask).
void LightLamp(GameObject* lamp, CarLight::LightType type, Color color, float intensity, float range, float angle,
               bool lightsStreet) {
  static const std::shared_ptr<Flare> glow = std::make_shared<Flare>();
  if (auto* renderer = lamp->GetComponent<MeshRenderer>()) renderer->castShadows = false;
  auto* light = lamp->AddComponent<Light>();
  light->type = LightType::Spot;
  light->color = color;
  light->intensity = intensity;
  light->range = range;
  light->spotAngle = angle;
  light->shadows = LightShadows::None;
  light->cullingMask = lightsStreet ? -1 : 0;
  auto* flare = lamp->AddComponent<LensFlare>();
  flare->brightness = 0.f;
  flare->flare = glow;
  auto* carLight = lamp->AddComponent<CarLight>();
  carLight->lightType = type;
  carLight->flare = glow;
  carLight->flareBrightness = 1.5f;
}

// A lamp: a small box on the body with its light.
void Lamp(Transform* car, const char* name, CarLight::LightType type, Vector3 at, Vector3 size, Color color,
          float intensity, float range, float angle, bool lightsStreet) {
  GameObject* lamp = CreatePrimitive(PrimitiveType::Cube, name, car);
  lamp->transform()->SetLocalPosition(at);
  lamp->transform()->SetLocalScale(size);
  lamp->GetComponent<MeshRenderer>()->material()->SetColor(color);
  LightLamp(lamp, type, color, intensity, range, angle, lightsStreet);
}

const Color kBrakeRed{1.f, 0.08f, 0.04f}, kTailRed{0.8f, 0.06f, 0.03f}, kWhite{1.f, 0.97f, 0.9f}, kHead{0.9f, 0.92f, 0.95f};

// Head lamps in front, tail, brake and reverse lamps behind, one of each on either side.
void AddLamps(GameObject* car, const CarSetup& s) {
  using T = CarLight::LightType;
  Transform* root = car->transform();
  const Vector3 b = s.bodySize;
  const float front = 0.5f * b.z + 0.015f, rear = -front;
  const float top = s.bodyClearance + b.y * 0.78f, mid = s.bodyClearance + b.y * 0.6f;
  for (float side : {-1.f, 1.f}) {
    const bool left = side < 0;
    const float outer = side * (0.5f * b.x - 0.2f), inner = side * (0.5f * b.x - 0.5f);
    Lamp(root, left ? "HeadLampL" : "HeadLampR", T::HeadLight, {outer, mid, front}, {0.34f, 0.16f, 0.03f}, kHead, 1.f,
         30.f, 60.f, false);
    Lamp(root, left ? "BrakeLampL" : "BrakeLampR", T::BrakeLight, {outer, top, rear}, {0.3f, 0.12f, 0.03f}, kBrakeRed,
         1.6f, 5.f, 110.f, false);
    Lamp(root, left ? "TailLampL" : "TailLampR", T::ParkLight, {outer, mid, rear}, {0.3f, 0.1f, 0.03f}, kTailRed,
         0.5f, 3.f, 90.f, false);
    Lamp(root, left ? "ReverseLampL" : "ReverseLampR", T::ReverseLight, {inner, mid, rear}, {0.16f, 0.1f, 0.03f},
         kWhite, 1.4f, 7.f, 100.f, true);
  }
}

// The same lights on a generated body's own lamps; the tail lamp is a thin strip under each brake lamp.
void LightBodyLamps(GameObject* car) {
  using T = CarLight::LightType;
  Transform* lamps = car->transform()->Find("Model/Lamps");
  if (!lamps) return;
  for (const char* side : {"L", "R"}) {
    auto lamp = [&](const char* name) {
      Transform* t = lamps->Find(std::string(name) + side);
      return t ? t->gameObject() : nullptr;
    };
    if (GameObject* head = lamp("HeadLamp")) LightLamp(head, T::HeadLight, kHead, 1.f, 30.f, 60.f, false);
    if (GameObject* brake = lamp("BrakeLamp")) {
      LightLamp(brake, T::BrakeLight, kBrakeRed, 1.6f, 5.f, 110.f, false);
      Vector3 at = brake->transform()->localPosition();
      at.y -= 0.09f;
      Lamp(lamps, (std::string("TailLamp") + side).c_str(), T::ParkLight, at, {0.24f, 0.04f, 0.04f}, kTailRed, 0.5f, 3.f,
           90.f, false);
    }
    if (GameObject* reverse = lamp("ReverseLamp")) LightLamp(reverse, T::ReverseLight, kWhite, 1.4f, 7.f, 100.f, true);
  }
}

// A car of the generated body `index`, as a vehicle; the box car of Setup when the body is missing.
// `look` receives the dressing's materials.
GameObject* BuildVehicle(int index, CarModels::Look* look) {
  const CarModelData* body = CarModels::Body(index);
  if (!body) return BuildCar(Setup(index), Vector3::zero, Quaternion::identity);
  CarSetup setup = CarModels::SetupFor(*body, index);
  setup.color = Setup(index).color;
  GameObject* car = BuildCar(setup, Vector3::zero, Quaternion::identity);
  if (!car) return nullptr;
  const Catalogue& catalogue = Catalogue::Shipped();
  const Color glass = catalogue.windowColorData.colors.empty() ? Color{0.15f, 0.18f, 0.22f, 0.55f}
                                                               : catalogue.windowColorData.colors[0];
  *look = CarModels::Dress(car, *body, setup.color, glass);
  return car;
}

GameObject* Build(int index) {
  CarModels::Look look;
  GameObject* car = BuildVehicle(index, &look);
  if (!car) return nullptr;
  // Each car drives as its handling record says.
  if (auto* controller = car->GetComponent<CarController>()) CarHandlingFor(index).ApplyTo(*controller);
  // Seen from the driver's seat the body is a shell around the eye: its inside is drawn, so no
  // street or tyre shows through it.
  for (MeshRenderer* renderer : car->GetComponentsInChildren<MeshRenderer>(true))
    for (const auto& material : renderer->sharedMaterials())
      if (material && material != Material::Default()) material->doubleSided = true;
  // Solid parts carry the player's tag; the boarding triggers added after them do not.
  TagCarColliders(car, Constants::PLAYER_TAG);

  const CarModelData* body = CarModels::Body(index);
  if (body && look.doorHinge && body->door.size() >= 4) {
    // The passenger opens the generated front right door, on the kerb side; the boarding spot is by
    // its middle.
    DoorLayout layout;
    layout.door = {body->door[0], 0.f, 0.5f * (body->door[2] + body->door[3])};
    DoorInteraction::AddTo(car->transform(), look.doorHinge, layout);
  } else {
    const CarSetup setup = Setup(index);
    // The front door the passenger opens, on the kerb side: a thin panel hinged at its front edge.
    DoorLayout layout;
    layout.door = {setup.bodySize.x * 0.5f, 0.f, 0.1f * setup.bodySize.z};
    GameObject* hinge = GameObject::Create("PassengerDoorHinge", car->transform());
    hinge->transform()->SetLocalPosition({setup.bodySize.x * 0.5f + 0.02f, setup.bodyClearance, layout.door.z + 0.5f});
    GameObject* panel = CreatePrimitive(PrimitiveType::Cube, "PassengerDoor", hinge->transform());
    panel->transform()->SetLocalPosition({0.f, setup.bodySize.y * 0.45f, -0.5f});
    panel->transform()->SetLocalScale({0.05f, setup.bodySize.y * 0.85f, 1.0f});
    panel->GetComponent<MeshRenderer>()->material()->SetColor(
        "_Color", Color(setup.color.r * 0.85f, setup.color.g * 0.85f, setup.color.b * 0.85f, 1.f));
    DoorInteraction::AddTo(car->transform(), hinge->transform(), layout);
  }

  // The lamps replace the plain glow bars of the car kit.
  if (auto* effects = car->GetComponent<CarEffects>()) {
    if (effects->brakeLightObject) Object::DestroyImmediate(effects->brakeLightObject.get());
    if (effects->reverseLightObject) Object::DestroyImmediate(effects->reverseLightObject.get());
  }
  if (body) LightBodyLamps(car);
  else AddLamps(car, Setup(index));

  // Dressed with the player's saved parts on its first frame.
  if (look.paint) {
    const Catalogue& catalogue = Catalogue::Shipped();
    auto* dress = car->AddComponent<ModifiedCar>();
    dress->rimData = catalogue.rimData;
    dress->carColorData = catalogue.carColorData;
    dress->windowColorData = catalogue.windowColorData;
    dress->wrapData = catalogue.wrapData;
    dress->carMaterial = look.paint;
    dress->windowMaterial = look.glass;
    dress->carIndex = index;
    // Its decal design shows where no wrap is.
    auto* design = car->AddComponent<DecalSystem::DecalDesignOnCar>();
    design->car = index;
    design->paint = look.paint;
  }
  return car;
}

// A showroom model: the same car on show, not driven (no physics, engine sound, input or lamps).
GameObject* BuildShowroom(int index) {
  CarModels::Look look;
  GameObject* car = BuildVehicle(index, &look);
  if (!car) return nullptr;
  for (auto* rb : car->GetComponentsInChildren<Rigidbody>(true)) rb->isKinematic = true;
  for (auto* audio : car->GetComponentsInChildren<CarAudio>(true)) audio->SetEnabled(false);
  for (auto* input : car->GetComponentsInChildren<CarInput>(true)) input->SetEnabled(false);
  if (auto* effects = car->GetComponent<CarEffects>()) {
    if (effects->brakeLightObject) Object::DestroyImmediate(effects->brakeLightObject.get());
    if (effects->reverseLightObject) Object::DestroyImmediate(effects->reverseLightObject.get());
  }
  car->name = std::to_string(index);
  auto* record = car->AddComponent<MenuCar>();
  record->carPaintMat = look.paint;
  auto* design = car->AddComponent<DecalSystem::DecalDesignOnCar>();
  design->car = index;
  design->paint = look.paint;
  record->windowMat = look.glass;
  return car;
}

}  // namespace

void Register() {
  for (int i = 0; i < 9; ++i)
    Engine::Current().RegisterTemplate("Car" + std::to_string(i), [i] { return Build(i); });
  if (!Engine::Current().HasTemplate("Rim0")) CarModels::RegisterRimTemplates();
}

void RegisterShowroom() {
  for (int i = 0; i < 9; ++i)
    Engine::Current().RegisterTemplate(kShowroomAddress + std::to_string(i) + ".prefab", [i] { return BuildShowroom(i); });
  if (!Engine::Current().HasTemplate("Rim0")) CarModels::RegisterRimTemplates();
}

}  // namespace PlayerCarTemplates
