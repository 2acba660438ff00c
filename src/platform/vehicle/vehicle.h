#pragma once
// The drivable car, on Bullet's raycast vehicle: the controller with its wheel list, the standard
// input values the driving controls write, engine and horn sound, the brake and reverse glow
// objects, the camera's view points, and a builder for a complete car.
//
// Every physics step the car's input component hands its five values to the controller through
// CarInput::Map; the controller turns throttle, brake, steering and handbrake into wheel forces.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"

namespace vehicle_detail {
class Chassis;
}

// Suspension and tyre of one wheel. It sits at the top of the wheel's travel: with the spring
// fully out the wheel's centre hangs suspensionDistance below this object.
class WheelCollider : public Component {
 public:
  float radius = 0.32f;
  float suspensionDistance = 0.3f;   // metres of travel
  float suspensionSpring = 30000.f;  // newtons per metre
  float suspensionDamper = 3000.f;   // newton seconds per metre
  float friction = 1.3f;             // grip: the tyre holds at most friction times its load

  // Written by the car after each step.
  struct Hit {
    Vector3 point;
    Vector3 normal;
    Collider* collider = nullptr;
    float force = 0.f;         // suspension force, newtons
    float forwardSlip = 0.f;   // m/s along the tyre while the wheel is locked
    float sidewaysSlip = 0.f;  // m/s across the tyre (positive to the right)
  };
  bool isGrounded = false;
  Hit hit;
  float steerAngle = 0.f;  // degrees, positive to the right
  float rpm = 0.f;
  float suspensionLength = 0.f;  // from this object down to the wheel's centre
};

// One entry of the wheel list.
struct CarWheel {
  WheelCollider* collider = nullptr;
  Transform* visual = nullptr;  // under the car; moved to the wheel's centre, steered and spinning
  bool steer = false;
  bool drive = false;
  bool handbrake = false;
};

class CarController : public Component {
 public:
  CarController();
  ~CarController() override;

  // 0 front left, 1 front right, 2 rear left, 3 rear right.
  std::vector<CarWheel> wheels;

  // Handling; defaults are a city car of about 1200 kg.
  float maxMotorForce = 4400.f;      // newtons at the driven wheels together
  float topSpeed = 100.f;            // km/h
  float reverseTopSpeed = 25.f;      // km/h
  float maxBrakeForce = 10000.f;     // newtons over all wheels
  float brakeBalance = 0.6f;         // front share of the brake force
  float handbrakeForce = 6000.f;     // newtons over the handbrake wheels
  float handbrakeGrip = 0.35f;       // grip left on the handbrake wheels at full handbrake
  float maxSteerAngle = 35.f;        // degrees, at walking pace
  float steerGrip = 0.85f;           // faster, the lock is cut so the turn asks at most this many g
                                     // (the handbrake lifts the cut: the tail is meant to come round)
  float steerSpeed = 180.f;          // degrees per second the front wheels turn
  float airDrag = 0.35f;             // newtons per (m/s)^2
  float rollingResistance = 0.012f;  // share of the car's weight
  float engineBraking = 1.5f;        // m/s^2 the car slows by with the gas and brake lifted
  float rollInfluence = 0.1f;        // 0: cornering forces do not roll the body
  float resetLift = 0.5f;            // metres a reset raises the car
  int wheelLayerMask = Physics::DefaultRaycastLayers;

  // Inputs, read at every step.
  float throttleInput = 0.f;   // -1 full reverse .. 1 full forward
  float brakeInput = 0.f;      // 0..1; 0.1 or more lights the brake lamps
  float steerInput = 0.f;      // -1 full left .. 1 full right (clamped)
  float handbrakeInput = 0.f;  // 0..1

  Rigidbody* rigidbody() const;
  // Signed speed along the car's forward axis, m/s (negative while rolling backwards).
  float speed() const;
  float speedKmh() const { return speed() * 3.6f; }

  // Sets the car upright where it stands, heading kept, resetLift higher, stopped.
  void ResetCar();

  // The first point on the segment from..to that is not the car's own, or `to` when clear.
  Vector3 RaycastIgnoringCar(const Vector3& from, const Vector3& to, int layerMask) const;
  // How far a sphere travels from origin along direction before it touches something that is
  // not the car; maxDistance when nothing is in the way.
  float SphereCastIgnoringCar(const Vector3& origin, const Vector3& direction, float radius, float maxDistance,
                              int layerMask) const;

 protected:
  void FixedUpdate() override;
  void OnDisable() override;

 private:
  friend class vehicle_detail::Chassis;
  void BeforeStep(float dt);
  void AfterStep(float dt);
  std::unique_ptr<vehicle_detail::Chassis> chassis_;
  std::vector<float> spin_;  // visual wheel angles, degrees
  float steer_ = 0.f;        // current front wheel angle, degrees
};

// What the controller is told for one step.
struct CarCommand {
  float throttle = 0.f;
  float brake = 0.f;
  float steer = 0.f;
  float handbrake = 0.f;
};

// The five input values of the driving controls, each kept until written again.
class CarInput : public Component {
 public:
  float forwardGas = 0.f;
  float reverseGas = 0.f;
  float steering = 0.f;
  float handbrake = 0.f;
  float brake = 0.f;

  // The mapping the controls rely on, for a car at `forwardSpeed` m/s: reverse gas above 0.1
  // drives backwards; else forward gas above 0.1 drives forwards, or brakes a car still rolling
  // backwards faster than 0.1 m/s; else the brake value brakes.
  CarCommand Map(float forwardSpeed) const;

 protected:
  void FixedUpdate() override;
};

// Engine sound that follows the speed, and the horn.
class CarAudio : public Component {
 public:
  Ref<AudioSource> engineSource;  // plays a looped engine clip
  Ref<AudioSource> hornSource;
  std::shared_ptr<AudioClip> hornClip;
  float idlePitch = 0.8f;
  float topPitch = 2.f;  // at the controller's top speed
  float idleVolume = 0.35f;
  float fullVolume = 1.f;  // at full throttle or top speed

  // Computed each frame from the car's speed and throttle.
  float enginePitch() const { return pitch_; }
  float engineVolume() const { return volume_; }

  bool IsHornPlaying() const;
  void StopHorn();
  void PlayHorn();  // once

 protected:
  void Update() override;

 private:
  float pitch_ = 0.8f;
  float volume_ = 0.35f;
};

// The glow objects of the brake and reverse lamps, switched by the driving controls.
class CarEffects : public Component {
 public:
  Ref<GameObject> brakeLightObject;
  Ref<GameObject> reverseLightObject;
  void SetBrakeLight(bool on) {
    if (brakeLightObject) brakeLightObject->SetActive(on);
  }
  void SetReverseLight(bool on) {
    if (reverseLightObject) reverseLightObject->SetActive(on);
  }
};

// Where the cameras look from and at, for this car.
class CarView : public Component {
 public:
  Transform* lookAtPoint = nullptr;
  Transform* driverViewPoint = nullptr;  // the driver's eye, inside the car
  Transform* frontViewPoint = nullptr;
  float viewDistance = 6.f;
  float viewHeight = 2.f;
  float viewMinHeight = 7.f;
};

// One car's handling, as designers give it in content/cars/handling.json (one record per car
// index): what the garage shows as the car's stats and what ApplyTo gives the car.
struct CarHandling {
  std::string name;
  float engineForce = 4400.f;  // newtons at the driven wheels
  float brakeForce = 10000.f;  // newtons over all wheels
  float topSpeed = 100.f;      // km/h
  float steerAngle = 35.f;     // degrees of lock at walking pace
  float grip = 1.3f;           // tyre friction; the lock at speed asks at most kCorneringShare of it

  static constexpr float kCorneringShare = 0.95f;

  template <class V>
  void Visit(V& v) {
    v("name", name);
    v("engineForce", engineForce);
    v("brakeForce", brakeForce);
    v("topSpeed", topSpeed);
    v("steerAngle", steerAngle);
    v("grip", grip);
  }
  // Sets the car's controller and tyres to these figures.
  void ApplyTo(CarController& car) const;
};

// The handling table of content/cars/handling.json, read once; records that break a rule
// (a figure not above 0) are logged and leave that car at the defaults. Empty when the file is
// missing or broken.
const std::vector<CarHandling>& ShippedCarHandling();
// The record of a car index; the defaults for an index the table does not have.
CarHandling CarHandlingFor(int index);

// Shape of a car made by BuildCar. The car's origin is on the ground between its wheels.
struct CarSetup {
  std::string name = "Car";
  Vector3 bodySize{1.75f, 1.2f, 4.1f};  // width, height and length of the body's box
  float bodyClearance = 0.3f;           // from the ground to the box
  float cabinHeight = 0.45f;            // a narrower box on top, shown only
  float wheelRadius = 0.32f;
  float wheelWidth = 0.22f;
  float wheelbase = 2.55f;
  float track = 1.5f;
  float mass = 1200.f;
  Color color{0.95f, 0.75f, 0.1f};
};

// A complete drivable car: body with collider, rigid body, four wheels (front ones steer and
// drive, rear ones take the handbrake), controller, input, audio, effects and view components.
GameObject* BuildCar(const CarSetup& setup, const Vector3& position, const Quaternion& rotation);

// Gives the car's object and every object under it that carries a collider this tag.
void TagCarColliders(GameObject* car, std::string_view tag);
