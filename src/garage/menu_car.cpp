/*
 * Reads the car index from the model's name and copies the wheels out of the model's car
 * controller.
 */
#include "garage/menu_car.h"

#include <charconv>

#include "platform/vehicle/vehicle.h"

// "7 (Clone)" is cut to "7" and gives 7; "7a" gives 0 because the whole remainder must be digits.
int MenuCar::IndexFromName(std::string_view name) {
  name = name.substr(0, name.find('('));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  int value = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
  return ec == std::errc() && end == name.data() + name.size() ? value : 0;
}

void MenuCar::Awake() {
  // The controller lists left before right, the record right before left, hence the crossed
  // indices.
  if (auto* car = GetComponent<CarController>(); car && car->wheels.size() >= 4) {
    FR = car->wheels[1].visual;
    FL = car->wheels[0].visual;
    RR = car->wheels[3].visual;
    RL = car->wheels[2].visual;
    wc = {car->wheels[1].collider, car->wheels[0].collider, car->wheels[3].collider, car->wheels[2].collider};
  }
  index = IndexFromName(gameObject()->name);
}
