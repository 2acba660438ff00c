#pragma once
// A headless engine with input, a flat ground and the player's car on it; helpers to build the
// control canvas and to step with touches.
#include "controls/control_canvas.h"
#include "platform/input/input.h"
#include "platform/vehicle/vehicle.h"
#include "support/headless_engine.h"

class ControlsTest : public EngineTest {
 protected:
  ControlsTest() {
    Screen::width = 1280;
    Screen::height = 720;
    Time::timeScale = 1.f;
    Input::Install();
    Physics::gravity = {0.f, -9.81f, 0.f};
    GameObject* ground = GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {400, 1, 400};
    car = BuildCar(CarSetup{}, Vector3::zero, Quaternion::identity);
    TagCarColliders(car, "Player");
    controller = car->GetComponent<CarController>();
    input = car->GetComponent<CarInput>();
    body = car->GetComponent<Rigidbody>();
    effects = car->GetComponent<CarEffects>();
  }
  ~ControlsTest() override { Time::timeScale = 1.f; }

  // The control canvas with the scheme stored under "control" (none when scheme < 0), run to
  // its first frame.
  ControlCanvas Panel(int scheme) {
    if (scheme >= 0) Prefs::SetInt("control", scheme);
    ControlCanvas c = ControlCanvas::Build();
    Step();
    return c;
  }

  // One frame with a finger going down, moving or coming up at p.
  void Touch(TouchPhase phase, Vector2 p, int finger = 0) {
    Input::InjectTouch(finger, phase, p);
    Step();
  }
  // The centre of a rectangle on the screen.
  static Vector2 Centre(RectTransform* r) {
    Vector3 c[4];
    r->GetWorldCorners(c);
    return {(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f};
  }

  GameObject* car;
  CarController* controller;
  CarInput* input;
  Rigidbody* body;
  CarEffects* effects;
};
