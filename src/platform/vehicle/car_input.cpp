/*
 * Turns the stored gas, brake, steering and handbrake values into one command per physics step and
 * writes it to the car's controller.
 */
#include "platform/core/game_object.h"
#include "platform/vehicle/vehicle.h"

CarCommand CarInput::Map(float forwardSpeed) const {
  CarCommand c;
  c.steer = steering;
  c.handbrake = handbrake;
  // Reverse gas wins when both gases are pressed; the brake value counts only when neither exceeds
  // 0.1.
  if (reverseGas > 0.1f) {
    c.throttle = -reverseGas;
  } else if (forwardGas > 0.1f) {
    // Still rolling backwards: the forward gas brakes first.
    if (forwardSpeed >= -0.1f)
      c.throttle = forwardGas;
    else
      c.brake = forwardGas;
  } else {
    c.brake = brake;
  }
  return c;
}

void CarInput::FixedUpdate() {
  CarController* car = GetComponent<CarController>();
  if (!car) return;
  const CarCommand c = Map(car->speed());
  car->throttleInput = c.throttle;
  car->brakeInput = c.brake;
  car->steerInput = c.steer;
  car->handbrakeInput = c.handbrake;
}
