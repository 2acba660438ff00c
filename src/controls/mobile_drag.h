#pragma once
// The drag surface of the level's canvas: a drag orbits the chase camera, NextCam (the camera
// button) cycles its three views. The view index lives here.
#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace Tarvello {
class CameraController;
}

class MobileDrag : public Component, public IDragHandler, public IEndDragHandler {
 public:
  MobileDrag();

  float orbitX = 0.f;  // drag movement in screen pixels of the last frame that had one
  float orbitY = 0.f;
  int nextCamIndex = 0;  // 0 follow, 1 interior, 2 hood
  Ref<Tarvello::CameraController> camController;

  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  // This frame's drag movement in pixels; zero in a frame without drag events.
  Vector2 Movement() const;
  // Resets the rig and goes on to the next view: 0, 1, 2, 0, ...
  void NextCam();

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  int dragFrame_ = -1;
};
