#include "app/drive_scene.h"

#include <cmath>

#include "app/desktop_bindings.h"
#include "city/city.h"
#include "controls/camera_controller.h"
#include "controls/control_canvas.h"
#include "platform/render/render.h"
#include "platform/traffic/traffic.h"
#include "platform/vehicle/vehicle.h"
#include "scenes/player_cars.h"

namespace {

// A kerbside stop near the middle of the city, a short way before a junction, so the first
// view looks across the busiest crossing.
bool StartPose(const City& city, Vector3& position, Quaternion& rotation) {
  const auto lanes = city.lanes();
  const CityStop* best = nullptr;
  float bestScore = Mathf::Infinity;
  for (const CityStop& stop : city.data().stops) {
    if (!lanes || stop.edge < 0 || stop.edge >= lanes->edgeCount()) continue;
    const float ahead = lanes->Length(stop.edge) - stop.s;
    const float score = std::fabs(ahead - 30.f) + 0.1f * std::hypot(stop.x, stop.z);
    if (score < bestScore) bestScore = score, best = &stop;
  }
  return best && city.StopPose(best->id, position, rotation);
}

// Broken city content: a plain ground with a few boxes, so there is still something to drive.
void BuildFallbackGround() {
  GameObject* ground = CreatePrimitive(PrimitiveType::Cube, "Ground");
  ground->transform()->SetPosition({0, -0.5f, 0});
  ground->transform()->SetLocalScale({600, 1, 600});
  ground->AddComponent<BoxCollider>();
  ground->GetComponent<MeshRenderer>()->material()->SetColor(Color{0.32f, 0.34f, 0.37f});
  for (int i = 0; i < 8; ++i) {
    GameObject* box = CreatePrimitive(PrimitiveType::Cube, "Box");
    box->transform()->SetPosition({(i % 4 - 1.5f) * 24.f, 1.5f, 30.f + (i / 4) * 30.f});
    box->transform()->SetLocalScale({4, 3, 4});
    box->AddComponent<BoxCollider>();
  }
  GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({50, -30, 0});
}

}  // namespace

void DriveScene::Build() {
  City::Register();
  Traffic::Register();
  GameObject* cityObject = Instantiate("City");
  const City* city = cityObject ? cityObject->GetComponent<City>() : nullptr;

  Vector3 position{0, 0, 0};
  Quaternion rotation = Quaternion::identity;
  if (!city || !StartPose(*city, position, rotation)) {
    Log::Error("The city is missing; driving on a plain ground");
    BuildFallbackGround();
    city = nullptr;
  }

  // The starter taxi of the level scene, so a free drive feels like a level.
  PlayerCarTemplates::Register();
  Instantiate("Car0", position + Vector3{0, 0.1f, 0}, rotation);

  if (city && city->lanes()) {
    auto* traffic = GameObject::Create("Traffic")->AddComponent<TrafficSystem>();
    traffic->carCount = kTrafficCars;
    traffic->SetGraph(city->lanes());
  }

  // The rig follows; its child camera takes the lean and the collision offsets.
  GameObject* rig = GameObject::Create("Camera Rig");
  rig->transform()->SetPositionAndRotation(position + rotation * Vector3{0, 3, -7}, rotation);
  auto* chase = rig->AddComponent<Tarvello::CameraController>();
  GameObject* eye = GameObject::Create("Main Camera", rig->transform());
  eye->tag = "MainCamera";
  auto* camera = eye->AddComponent<Camera>();
  camera->fieldOfView = 70.f;  // the chase view's widest setting (TPSMaximumFOV)
  camera->nearClipPlane = 0.3f;
  City::ApplyView(*camera);

  ControlCanvas controls = ControlCanvas::Build();
  controls.drag->camController = chase;
  chase->m_drag = controls.drag;

  GameObject::Create("Desktop Bindings")->AddComponent<DesktopBindings>();
}
