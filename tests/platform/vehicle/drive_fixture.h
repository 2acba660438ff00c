#pragma once
// A car of the standard city setup on a flat ground box, and a scripted driver: each frame a
// script writes the car's input values, as the driving controls do.
#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/vehicle/vehicle.h"
#include "support/headless_engine.h"

class DriveTest : public EngineTest {
 protected:
  DriveTest() {
    Physics::gravity = {0.f, -9.81f, 0.f};
    ground = GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {4000, 1, 4000};
    car = BuildCar(CarSetup{}, Vector3::zero, Quaternion::identity);
    controller = car->GetComponent<CarController>();
    input = car->GetComponent<CarInput>();
    body = car->GetComponent<Rigidbody>();
    Settle();
  }

  void Settle() { Step(60); }  // one second to sit on its springs

  // Runs frames of 1/60 s while `script` returns true, at most `seconds`; returns the time run.
  float Drive(float seconds, const std::function<bool(float t)>& script) {
    float t = 0;
    while (t < seconds - 1e-4f) {
      if (!script(t)) break;
      Step(1);
      t += 1.f / 60.f;
    }
    return t;
  }
  // Holds a speed with the gas and the brake, like a driver would.
  void Cruise(float kmh) {
    const float error = kmh - controller->speedKmh();
    input->forwardGas = Mathf::Clamp01(error * 0.3f);
    input->brake = error < -3.f ? 0.5f : 0.f;
  }
  float Heading() const {  // degrees, positive to the right of +z
    const Vector3 f = body->rotation() * Vector3::forward;
    return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
  }
  float YawRate() const { return body->angularVelocity().y * Mathf::Rad2Deg; }  // degrees/s, + turning right
  int WheelsOnGround() const {
    int n = 0;
    for (const CarWheel& w : controller->wheels) n += w.collider->isGrounded;
    return n;
  }

  GameObject* ground;
  GameObject* car;
  CarController* controller;
  CarInput* input;
  Rigidbody* body;
};
