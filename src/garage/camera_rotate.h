#pragma once
// The showroom camera: orbits a target at a damped distance. Dragging (the primary button, which a
// touch presses too) turns the view unless the pointer is over a UI widget; Alt+Ctrl with the
// middle button, the mouse wheel, or two fingers pinching, zoom; releasing the secondary button nudges the idle
// turn. The view-change operations ease the orbit angles to a given view, and the camera follows
// them at once.
#include "platform/core/core.h"

class CameraRotate : public Component {
 public:
  Ref<GameObject> targetObject;
  Vector3 targetOffset;
  Vector3 targetOffsetNormal;
  float averageDistance = 5;
  float maxDistance = 20;
  float minDistance = 5;
  float xSpeed = 100;
  float ySpeed = 100;
  int yMinLimit = 0;
  int yMaxLimit = 50;
  float zoomDampening = 5;
  float rotateOnOff = 1;
  float xDeg = 0;
  float yDeg = 0;
  float currentDistance = 5;
  float desiredDistance = 5;
  Quaternion currentRotation;
  Quaternion desiredRotation;
  Quaternion rotation;
  Vector3 position;
  float idleTimer = 0;
  float idleSmooth = 0;
  bool rotateEnabled = true;  // clear in the decal editor: drags, pinches and the wheel leave the camera

  static float ClampAngle(float angle, float min, float max);
  // Whether the pointer (mouse or first touch) is over a UI widget.
  static bool IsPointerOverUI();

  // Eases back to the normal three-quarter view and restores the normal offset.
  void EnableRotation();
  // Eases to pitch rot.x, yaw rot.y.
  void SetPosition(Vector3 rot);
  // Jumps to pitch rot.x, yaw rot.y with this offset.
  void SetPosition(Vector3 rot, Vector3 offset);
  // Eases to the view for the decal editor; the top view shifts the camera sideways.
  void SetDecalPosition(Vector3 rot, bool isTop);

  void Init();

 protected:
  void Start() override { Init(); }
  void LateUpdate() override;

 private:
  void EaseTo(float x, float y);
  void EaseStep();
  bool easing_ = false;  // a view change is being shown
};
