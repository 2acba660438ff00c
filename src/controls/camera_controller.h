#pragma once
// The level's chase camera rig, with three views chosen by the drag surface's view index:
// 0 follows the car from behind (damped turn, lean with the car's slide, kept out of walls by a
// sphere test), 1 sits at the driver's view point with a small look-around, 2 sits on the hood.
// The rig is this component's object; its camera is a child (the pivot) that takes the lean.
#include "controls/mobile_drag.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/vehicle/vehicle.h"

namespace Tarvello {

class CameraController : public Component {
 public:
  Ref<CarController> playerCar;
  Ref<Rigidbody> playerRigid;  // its velocity feeds lean and pitch
  float playerSpeed = 0.f;     // km/h, for the automatic orbit return
  Ref<Camera> cam;
  Ref<GameObject> pivot;                                    // the camera's own object
  int collisionMask = ~(1 << Physics::IgnoreRaycastLayer);  // -5: every layer but 2
  float orbitX = 0.f;                                       // yaw turned by horizontal drags
  float orbitY = 0.f;                                       // pitch turned by vertical drags
  float minOrbitY = -20.f;
  float maxOrbitY = 80.f;
  float orbitXSpeed = 7.5f;
  float orbitYSpeed = 5.f;
  float orbitResetTimer = 0.f;
  Quaternion currentRotation = Quaternion::identity;  // damped follow rotation
  Quaternion wantedRotation = Quaternion::identity;   // car rotation turned by the orbit
  float currentHeight = 0.f;
  float wantedHeight = 0.f;
  float TPSTiltAngle = 0.f;  // lean from the car's sideways slide
  float targetFieldOfView = 60.f;
  Vector3 targetPosition;
  float TPSDistance = 6.f;  // replaced by the car's view distance
  float TPSHeight = 2.f;    // replaced by the car's view height
  float TPSHeightDamping = 10.f;
  float TPSRotationDamping = 5.f;
  float TPSTiltMaximum = 15.f;
  float TPSTiltMultiplier = 2.f;
  float TPSYawAngle = 0.f;    // fixed roll offset
  float TPSPitchAngle = 7.f;  // replaced by the car's minimum view height
  bool TPSFreeRotation = false;
  float TPSMinimumFOV = 50.f;
  float TPSMaximumFOV = 70.f;
  Vector3 collisionPos;                            // decays to zero
  Quaternion collisionRot = Quaternion::identity;  // decays to identity
  Ref<Camera> m_camera;
  Ref<MobileDrag> m_drag;
  Vector3 upVector{0.f, 0.25f, 0.f};  // the sphere test starts this far above the car's origin
  Ref<GameObject> interiorTarget;     // the car's driver view point
  Ref<GameObject> frontViewTarget;    // the car's front view point
  Ref<CarView> vehicleView;
  float orbitSmooth = 10.f;
  Quaternion orbitRotation = Quaternion::identity;  // look-around of the interior view

  // Automatic orbit return: after this many seconds above this speed with no drag, the follow
  // view swings back behind the car.
  float orbitReturnSpeed = 10.f;  // km/h
  float orbitReturnDelay = 2.f;   // seconds

  // Finds the camera, the car and its view data.
  void Initialize();
  // Puts the rig back to rest: no orbit, no lean, camera object at its rest pose, no parent.
  void Reset();

  // The views, each run once per frame for the current view index.
  void Tps(Transform* self);
  void Orbit();
  void InteriorCam(GameObject* target);
  void Orbit2();
  void HoodCam(GameObject* target);

 protected:
  void Start() override { Initialize(); }
  void LateUpdate() override;

 private:
  static constexpr float kEaseIn = 12.f;  // per second, toward a nearer obstacle distance
  static constexpr float kEaseOut = 2.f;  // per second, back out
  static constexpr float kInteriorNearPlane = 0.05f;  // metres, in the interior view
  float sceneNearPlane_ = 0.f;  // the camera's own near plane while the interior view replaces it
  float startTime_ = 0.f;
  float obstacleDistance_ = -1.f;  // eased distance from the sphere test's origin, -1 before the first
};

}  // namespace Tarvello
