#pragma once
// The free-drive test rig's car: CarPhysics lets a car hover over the ground with a lift like a
// floating body's, CarUserControlCustom re-centres a steering value at speed-dependent rates and
// reads the handbrake (middle mouse button).
#include "platform/core/core.h"
#include "platform/physics/physics.h"

class CarUserControlCustom : public Component {
 public:
  bool engineOn = false;
  float steering = 0.f;  // -1..1
  float steerTime = 0.6f;  // not read
  float veloSteerTime = 0.04f;  // not read
  float steerReleaseTime = 0.3f;
  float veloSteerReleaseTime = 0.f;
  float steerCorrectionFactor = 4.f;
  float maximumSteerAngle = 35.f;  // degrees
  float handbrake = 0.f;           // 0 or 1
  Ref<Rigidbody> carRigidbody;
  float vertical = 0.f;           // not read
  Ref<Component> characterInput;  // not read

 protected:
  void Awake() override;
  void FixedUpdate() override;
};

class CarPhysics : public Component {
 public:
  Ref<GameObject> visual;  // copies the body's pose each frame
  bool engineOn = false;   // the hover works only while true
  int mask = Physics::DefaultRaycastLayers;  // layers the ground ray hits
  static constexpr float waterDensity = 1000.f;
  float density = 500.f;
  Vector3 localArchimedesForce;  // (0, lift, 0)
  float forceMultiplyer = 0.f;   // not read
  float rotateSmoothness = 1.f;
  float levitationHeight = 2.f;  // below this height above the ground the lift acts
  bool isMove = false;           // the turn direction is flattened to the horizontal
  Vector3 horizontalForward;     // direction the car turns toward
  float fatalSpeed = 0.f;        // not read
  Ref<CarUserControlCustom> controlStandart;
  bool floatingCar = true;
  Vector3 jumpForce;  // not read
  Ref<CarUserControlCustom> control;

  void StartEngine() { engineOn = true; }
  void OffEngine() { engineOn = false; }

  // The force the hover adds this frame for a ground `distance` below the car (none at or above
  // levitationHeight), before the damping term.
  Vector3 LiftAt(float distance) const;

 protected:
  void Awake() override;
  void Update() override;
};

// Removes its object five seconds of game time after its first frame.
class Projectile : public Component {
 public:
  float timer = 0.f;  // seconds left

 protected:
  void Start() override { timer = 5.f; }
  void Update() override;
};
