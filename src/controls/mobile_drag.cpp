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
  // Kept until the next event: a finger resting mid-drag keeps the camera turning.
  orbitX = e.delta.x;
  orbitY = e.delta.y;
}

void MobileDrag::OnEndDrag(PointerEventData&) {
  orbitX = 0;
  orbitY = 0;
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
