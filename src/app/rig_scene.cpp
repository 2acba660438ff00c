/*
 * Builds a test scene around one car that can hover or run on its wheels, and drives it from the
 * keyboard. Build places the city, or a plain ground without one, then the car, a chase camera and
 * the help overlay, and links them by reference. RigKeys reads the keys each frame and, depending
 * on floatingCar, either pushes the body and sets a wanted heading or fills in the wheel inputs.
 * The start pose serves both the car and the camera, so it is settled before either is made.
 */
#include "app/rig_scene.h"

#include <cmath>

#include "city/city.h"
#include "controls/testrig/car_physics.h"
#include "controls/testrig/cgui.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/vehicle/vehicle.h"
#include "scenes/player_cars.h"

namespace {

// Build uses this both to lift the car at the start and as its levitationHeight, so the two stay
// equal.
constexpr float kHoverHeight = 2.5f;

// The keys of the help overlay, wired to the rig's car.
class RigKeys : public Component {
 public:
  // Build sets this and help just after adding the component. Update tests them separately, so F1
  // and R work without a car.
  Ref<CarPhysics> car;
  Ref<CGUI> help;
  float thrust = 9.f;      // m/s^2 while W or S is held
  float turnRate = 90.f;   // degrees per second while A or D is held
  float jumpSpeed = 6.f;   // m/s upwards

 protected:
  // The rig starts with the driver in: the hover on, heading along the street.
  void Start() override {
    if (!car) return;
    car->StartEngine();
    car->horizontalForward = car->transform()->forward();
  }

  void Update() override {
    if (Input::GetKeyDown(KeyCode::F1) && help) help->showHelp = !help->showHelp;
    if (Input::GetKeyDown(KeyCode::R)) {
      Engine::Current().LoadScene(RigScene::kBuildIndex);
      // Leaving here keeps the other keys of this frame from acting on the car of the scene being
      // reloaded.
      return;
    }
    CarPhysics* physics = car;
    if (!physics) return;
    Rigidbody* body = physics->GetComponent<Rigidbody>();
    CarInput* input = physics->GetComponent<CarInput>();
    CarUserControlCustom* control = physics->control;
    if (Input::GetKeyDown(KeyCode::E)) physics->StartEngine();
    if (Input::GetKeyDown(KeyCode::Q)) physics->OffEngine();
    if (Input::GetKeyDown(KeyCode::F)) physics->floatingCar = !physics->floatingCar;
    // Opposite keys cancel out: W with S gives 0, as does D with A below.
    const float ahead = (Input::GetKey(KeyCode::W) ? 1.f : 0.f) - (Input::GetKey(KeyCode::S) ? 1.f : 0.f);
    const float turn = (Input::GetKey(KeyCode::D) ? 1.f : 0.f) - (Input::GetKey(KeyCode::A) ? 1.f : 0.f);
    Vector3 flat = physics->transform()->forward();
    flat.y = 0;
    // Dropping y keeps thrust level when the car pitches. A car pointing straight up or down
    // leaves almost no length to normalize, so world forward stands in.
    flat = flat.sqrMagnitude() > 1e-6f ? flat.normalized() : Vector3::forward;

    if (physics->floatingCar) {
      // Clears gas and steering left over from driving on the wheels, so a key held while F is
      // pressed does not stay applied in the hover.
      if (input) input->forwardGas = input->reverseGas = input->steering = 0.f;
      if (!physics->engineOn || !body) return;
      // The hover turns the car toward horizontalForward; the keys swing it round.
      physics->isMove = true;
      // The wanted heading is set a fixed angle off the present one: with turnRate 90, D gives 90
      // * 0.25 = 22.5 degrees and A gives -22.5. It is worked out afresh from flat each frame, so
      // the lead does not add up while the key is held.
      physics->horizontalForward = Quaternion::Euler(0, turn * turnRate * 0.25f, 0) * flat;
      if (turn == 0.f) physics->horizontalForward = flat;
      if (ahead != 0.f) body->AddForce(flat * (ahead * thrust), ForceMode::Acceleration);
      // A velocity change ignores mass and is not spread over time, so one press adds jumpSpeed
      // once.
      if (Input::GetKeyDown(KeyCode::Space)) body->AddForce(Vector3::up * jumpSpeed, ForceMode::VelocityChange);
    } else if (input) {
      // On the wheels the rig's steering value is held over by the keys and re-centres itself.
      if (control && turn != 0.f) control->steering = turn;
      input->steering = control ? control->steering : turn;
      // Gas and reverse are all or nothing, and both stay 0 while the engine is off.
      input->forwardGas = physics->engineOn && ahead > 0.f ? 1.f : 0.f;
      input->reverseGas = physics->engineOn && ahead < 0.f ? 1.f : 0.f;
      input->handbrake = control ? control->handbrake : 0.f;
    }
    if (Input::GetMouseButtonDown(0)) Fire(physics->transform(), body);
  }

 private:
  // A ball shot ahead of the car; it removes itself after five seconds.
  static void Fire(Transform* from, Rigidbody* carBody) {
    GameObject* ball = CreatePrimitive(PrimitiveType::Sphere, "Projectile");
    ball->transform()->SetPosition(from->position() + from->forward() * 3.f + Vector3::up * 1.2f);
    ball->transform()->SetLocalScale(Vector3::one * 0.4f);
    ball->GetComponent<MeshRenderer>()->material()->SetColor(Color{1.f, 0.35f, 0.1f});
    ball->AddComponent<SphereCollider>();
    auto* body = ball->AddComponent<Rigidbody>();
    body->mass = 2.f;
    // The car's own velocity is added so the shot keeps its speed relative to the car: at 10 m/s
    // ahead, the ball leaves at 40 m/s forward. Without a body the car counts as standing still.
    body->SetVelocity((carBody ? carBody->velocity() : Vector3::zero) + from->forward() * 30.f + Vector3::up * 2.f);
    ball->AddComponent<Projectile>();
  }
};

// Follows the car from behind and above, smoothly.
class RigCamera : public Component {
 public:
  Ref<GameObject> target;
  float distance = 9.f, height = 4.f;

 protected:
  void LateUpdate() override {
    if (!target) return;
    const Transform* t = target->transform();
    Vector3 flat = t->forward();
    flat.y = 0;
    if (flat.sqrMagnitude() < 1e-6f) flat = Vector3::forward;
    const Vector3 wanted = t->position() - flat.normalized() * distance + Vector3::up * height;
    // The camera closes a share of the gap each frame: at 1/60 s that is 5/60, about 8%. The clamp
    // makes a frame of 0.2 s or longer land on the wanted point instead of overshooting.
    const float k = Mathf::Clamp01(Time::deltaTime * 5.f);
    transform()->SetPosition(Vector3::Lerp(transform()->position(), wanted, k));
    // Uses the position just set, so the view stays aimed one unit above the car's origin even
    // while the camera lags.
    transform()->SetRotation(Quaternion::LookRotation(t->position() + Vector3::up * 1.f - transform()->position()));
  }
};

}  // namespace

void RigScene::Build() {
  City::Register();
  GameObject* cityObject = Instantiate("City");
  const City* city = cityObject ? cityObject->GetComponent<City>() : nullptr;
  Vector3 position{0, 0, 0};
  Quaternion rotation = Quaternion::identity;
  // Without a city, or with one that has no stops, the pose stays at the origin with no rotation.
  if (city && !city->data().stops.empty()) city->StopPose(city->data().stops.front().id, position, rotation);
  if (!city) {
    GameObject* ground = CreatePrimitive(PrimitiveType::Cube, "Ground");
    // The cube is 1 high and centred at -0.5, so its top lies at y = 0, level with the default
    // start position.
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->transform()->SetLocalScale({400, 1, 400});
    ground->AddComponent<BoxCollider>();
    GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({50, -30, 0});
  }

  PlayerCarTemplates::Register();
  GameObject* car = Instantiate("Car0", position + Vector3{0, kHoverHeight, 0}, rotation);
  auto* control = car->AddComponent<CarUserControlCustom>();
  auto* physics = car->AddComponent<CarPhysics>();
  physics->levitationHeight = kHoverHeight;
  physics->floatingCar = true;
  physics->controlStandart = control;
  physics->visual = GameObject::Create("Visual");

  GameObject* eye = GameObject::Create("Main Camera");
  eye->tag = "MainCamera";
  auto* camera = eye->AddComponent<Camera>();
  camera->fieldOfView = 60.f;
  City::ApplyView(*camera);
  // Starts the camera close to where RigCamera will want it, so the view does not sweep in from
  // the origin. With the stop at y = 0 it begins at height 5 and eases up to 2.5 + 4 = 6.5.
  eye->transform()->SetPositionAndRotation(position - rotation * Vector3::forward * 9.f + Vector3::up * 5.f, rotation);
  eye->AddComponent<RigCamera>()->target = car;

  GameObject* overlay = GameObject::Create("Help");
  auto* help = overlay->AddComponent<CGUI>();
  help->showHelp = true;
  auto* keys = overlay->AddComponent<RigKeys>();
  keys->car = physics;
  keys->help = help;
}
