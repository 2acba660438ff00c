#include "controls/arrow_control.h"

bool ArrowControl::right = false;
bool ArrowControl::right2 = false;
bool ArrowControl::left = false;
bool ArrowControl::left2 = false;

namespace {
// The flags outlive scenes, not runs: a new engine starts with none set.
const bool kResetHook =
    (Engine::AddResetHook(
         [] { ArrowControl::right = ArrowControl::right2 = ArrowControl::left = ArrowControl::left2 = false; }),
     true);
}  // namespace

void ArrowControl::Start() {
  right = false;
  left = false;
  vehicleInput = FindObjectOfType<CarInput>();
}

void ArrowControl::Update() {
  if (!vehicleInput) return;
  const float step = kRate * Time::deltaTime;
  float& s = vehicleInput->steering;
  if (left) {
    s -= step;
    if (s < -1) s = -1;
  } else if (left2) {
    s += step;
    if (s > 0) {
      s = 0;
      left2 = false;
    }
  }
  // Independent of the left arrow: both held cancel out, a press during a return doubles it.
  if (right) {
    s += step;
    if (s > 1) s = 1;
  } else if (right2) {
    s -= step;
    if (s < 0) {
      s = 0;
      right2 = false;
    }
  }
}
