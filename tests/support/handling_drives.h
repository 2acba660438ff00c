#pragma once
// Scripted test drives that measure a car's handling on flat ground, shared by the handling
// tests and bench/handling_bench. Each drive builds a fresh car with `make` at the origin, facing
// +z, on a large ground box the caller provides, and steps the current engine at 60 frames a
// second while a script writes the car's input values, as the driving controls do.
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/core.h"
#include "platform/vehicle/vehicle.h"

namespace handling_drives {

struct Figures {
  float toFifty = 0;       // s, 0 to 50 km/h at full gas
  float topSpeed = 0;      // km/h after 60 s at full gas
  float stopFromFifty = 0; // m, 50 km/h to a stop with the brake
  float coastLoss = 0;     // km/h lost in 1 s off the gas at 25 km/h
  float turnAtThirty = 0;  // s, a 90 degree turn at full lock holding 30 km/h
  float reachAtThirty = 0; // m, how far that turn carries the car along its first heading
  float reachAtFifty = 0;  // m, the same holding 50 km/h
  float yawFullLock = 0;   // degrees turned in 1 s from 50 km/h at full lock, off the gas
  float yawHandbrake = 0;  // the same with the handbrake pulled
};

class Driver {
 public:
  explicit Driver(std::function<GameObject*()> make) : make_(std::move(make)) {}

  Figures MeasureAll() {
    Figures f;
    New();
    f.toFifty = Run(20, [&] { input_->forwardGas = 1; return Kmh() < 50; });
    float top = 0;
    Run(60 - f.toFifty, [&] { top = std::max(top, Kmh()); return true; });
    f.topSpeed = top;

    New();
    Run(20, [&] { input_->forwardGas = 1; return Kmh() < 50; });
    input_->forwardGas = 0;
    const Vector3 from = body_->position();
    Run(10, [&] { input_->brake = 1; return Kmh() > 0.5f; });
    f.stopFromFifty = Vector3::Distance(from, body_->position());

    New();
    Run(20, [&] { input_->forwardGas = 1; return Kmh() < 25; });
    const float before = Kmh();
    input_->forwardGas = 0;
    Run(1, [] { return true; });
    f.coastLoss = before - Kmh();

    const auto turn = [&](float kmh, float* time, float* reach) {
      New();
      Run(15, [&] { Cruise(kmh); return Kmh() < kmh - 0.5f; });
      Run(1, [&] { Cruise(kmh); return true; });
      const float z0 = body_->position().z;
      const float t = Run(10, [&] {
        Cruise(kmh);
        input_->steering = 1;
        return Heading() < 90.f;
      });
      if (time) *time = t;
      if (reach) *reach = body_->position().z - z0;
    };
    turn(30, &f.turnAtThirty, &f.reachAtThirty);
    turn(50, nullptr, &f.reachAtFifty);

    for (int handbrake = 0; handbrake < 2; ++handbrake) {
      New();
      Run(20, [&] { input_->forwardGas = 1; return Kmh() < 50; });
      input_->forwardGas = 0;
      const float start = Heading();
      Run(1, [&] {
        input_->steering = 1;
        input_->handbrake = static_cast<float>(handbrake);
        return true;
      });
      (handbrake ? f.yawHandbrake : f.yawFullLock) = Mathf::DeltaAngle(start, Heading());
    }
    Clear();
    return f;
  }

  // The car of the last drive.
  CarController* controller() const { return controller_; }

 private:
  void Clear() {
    if (car_) Object::DestroyImmediate(car_);
    car_ = nullptr;
  }
  void New() {
    Clear();
    car_ = make_();
    car_->transform()->SetPositionAndRotation(Vector3{0, 0.05f, 0}, Quaternion::identity);
    controller_ = car_->GetComponent<CarController>();
    input_ = car_->GetComponent<CarInput>();
    body_ = car_->GetComponent<Rigidbody>();
    for (int i = 0; i < 60; ++i) Engine::Current().Step(1.f / 60.f);  // onto its springs
  }
  // Frames of 1/60 s while `script` returns true, at most `seconds`; returns the time run.
  float Run(float seconds, const std::function<bool()>& script) {
    float t = 0;
    while (t < seconds - 1e-4f && script()) {
      Engine::Current().Step(1.f / 60.f);
      t += 1.f / 60.f;
    }
    return t;
  }
  void Cruise(float kmh) {
    const float error = kmh - Kmh();
    input_->forwardGas = Mathf::Clamp01(error * 0.3f);
    input_->brake = error < -3.f ? 0.5f : 0.f;
  }
  float Kmh() const { return controller_->speedKmh(); }
  float Heading() const {  // degrees, positive to the right of +z
    const Vector3 f = body_->rotation() * Vector3::forward;
    return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
  }

  std::function<GameObject*()> make_;
  GameObject* car_ = nullptr;
  CarController* controller_ = nullptr;
  CarInput* input_ = nullptr;
  Rigidbody* body_ = nullptr;
};

}  // namespace handling_drives
