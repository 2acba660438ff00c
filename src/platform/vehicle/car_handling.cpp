/*
 * Reads the handling table from the content once, swaps unusable records for defaults, and copies
 * a record's figures onto a car's controller and tyres. CarHandlingFor looks an index up in the
 * cached table and returns a copy, whose ApplyTo then changes the car.
 */
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/storage/storage.h"
#include "platform/vehicle/vehicle.h"

namespace {

struct HandlingFile {
  std::vector<CarHandling> cars;
  template <class V>
  void Visit(V& v) {
    v("cars", cars);
  }
};

bool Sound(const CarHandling& h) {
  for (float f : {h.engineForce, h.brakeForce, h.topSpeed, h.steerAngle, h.grip})
    if (!std::isfinite(f) || f <= 0.f) return false;
  return true;
}

}  // namespace

void CarHandling::ApplyTo(CarController& car) const {
  car.maxMotorForce = engineForce;
  car.maxBrakeForce = brakeForce;
  car.topSpeed = topSpeed;
  car.maxSteerAngle = steerAngle;
  // Keeps the turn just under what the tyres hold: the default grip of 1.3 gives 1.3 * 0.95 =
  // 1.235 g.
  car.steerGrip = grip * kCorneringShare;
  for (CarWheel& w : car.wheels)
    if (w.collider) w.collider->friction = grip;
}

const std::vector<CarHandling>& ShippedCarHandling() {
  static const std::vector<CarHandling> table = [] {
    HandlingFile file;
    std::string error;
    const std::string path = Paths::ContentPath("cars/handling.json");
    if (!Json::ReadFile(path, file, &error)) {
      Log::Error("Car handling: " + error);
      return std::vector<CarHandling>{};
    }
    for (std::size_t i = 0; i < file.cars.size(); ++i)
      if (!Sound(file.cars[i])) {
        Log::Error(path + ": car " + std::to_string(i) + " needs every figure above 0; it drives with the defaults");
        // The record keeps its place and its name, so the cars after it keep their indices.
        file.cars[i] = CarHandling{file.cars[i].name};
      }
    return file.cars;
  }();
  return table;
}

CarHandling CarHandlingFor(int index) {
  const auto& table = ShippedCarHandling();
  return index >= 0 && static_cast<std::size_t>(index) < table.size() ? table[index] : CarHandling{};
}
