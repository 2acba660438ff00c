#pragma once
// Placing the current decal with fingers: one finger drags it across the decal texture, two pinch
// it larger or smaller (both sides, or one when a lock is on) and twist it. Finger movement in
// screen pixels becomes the same number of pixels of the decal camera's picture, with the screen's
// axes turned onto the texture by the view's authored turn. On a desktop the mouse is finger 0 and Ctrl adds a mirrored finger 1 (input
// module); the mouse wheel pinches.
#include "platform/core/core.h"
#include "platform/input/input.h"

class Camera;

namespace DecalSystem {

class DecalTouch : public Component {
 public:
  Ref<GameObject> decal;  // the quad being placed; set by the controller
  float camSpeed = 0;     // authored, unused
  float minScale = 0.02f;  // a pinch keeps each changed side within these, in texture sides
  float maxScale = 2.f;
  bool canGetInput = false;
  FingerFilter Use;  // every finger except those that went down over the UI
  Ref<::Camera> Camera;  // the decal camera, found by name at the first frame
  float Sensitivity = 1.f;  // exponent of the pinch factor, multiplier of finger movement
  float Dampening = -1.f;   // authored, unused
  float Inertia = 0.f;      // authored, unused
  // Pinch factor per wheel notch on a desktop (0 turns the wheel off).
  float wheelPinch = 1.1f;
  // Per view (left, top, right): degrees by which a screen movement is turned onto the texture.
  // -90, 90, 90 suit side strips standing on end; the car bodies' layout lays them flat (0, 0, 0).
  float viewDragTurns[3] = {-90.f, 90.f, 90.f};

  void SetScaleX(bool setVal) { isOnlyX = setVal; }
  void SetScaleY(bool setVal) { isOnlyY = setVal; }
  bool IsOnlyX() const { return isOnlyX; }
  bool IsOnlyY() const { return isOnlyY; }
  void LeftView() { viewType = 0; }
  void TopView() { viewType = 1; }
  void RightView() { viewType = 2; }
  int ViewType() const { return viewType; }

  // One gesture step from a finger list (the frame's step feeds it the filter's fingers).
  void Gesture(const FingerList& fingers, float wheelNotches = 0.f);

 protected:
  void Start() override;
  void Update() override;
  // Turns the decal about its own z axis (the decal camera's view axis).
  virtual void Rotate(float twistDegrees);

 private:
  // Moves the decal by a delta in the decal camera's pixels.
  void Translate(Vector2 screenDelta);

  bool isOnlyX = false;
  bool isOnlyY = false;
  float clampedScaleX = 0;
  float clampedScaleY = 0;
  unsigned char viewType = 0;  // 0 left, 1 top, 2 right
};

}  // namespace DecalSystem
