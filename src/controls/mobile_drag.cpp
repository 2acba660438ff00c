#include "controls/mobile_drag.h"

#include "controls/camera_controller.h"

MobileDrag::MobileDrag() {
  RegisterAction("NextCam", [this] { NextCam(); });
}

void MobileDrag::Start() {
  orbitX = 0;
  orbitY = 0;
  nextCamIndex = 0;
}

void MobileDrag::OnDrag(PointerEventData& e) {
  // The movement of this frame: several events add up, and a finger resting mid-drag moves
  // nothing (a frame without an event reads no movement).
  if (dragFrame_ != Time::frameCount) orbitX = orbitY = 0;
  dragFrame_ = Time::frameCount;
  orbitX += e.delta.x;
  orbitY += e.delta.y;
}

void MobileDrag::OnEndDrag(PointerEventData&) {
  orbitX = 0;
  orbitY = 0;
}

void MobileDrag::OnDisable() {
  // Hidden, it hears no end of the drag.
  orbitX = 0;
  orbitY = 0;
}

Vector2 MobileDrag::Movement() const {
  return dragFrame_ == Time::frameCount ? Vector2{orbitX, orbitY} : Vector2::zero;
}

void MobileDrag::NextCam() {
  if (camController) camController->Reset();
  switch (nextCamIndex) {
    case 0:
      nextCamIndex = 1;
      break;
    case 1:
      nextCamIndex = 2;
      break;
    case 2:
      nextCamIndex = 0;
      break;
    default:
      nextCamIndex = 1;
      break;
  }
}
