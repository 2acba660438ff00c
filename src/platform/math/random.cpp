#include <cmath>
#include <random>

#include "platform/math/math.h"

namespace {

// Built on first use, so other start-up code may draw numbers safely. The mapping from raw
// 32-bit draws is our own (not std::uniform_*_distribution) so a seed gives the same numbers
// with every standard library, phones included.
std::mt19937& Generator() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

std::uint32_t Draw() { return static_cast<std::uint32_t>(Generator()()); }

}  // namespace

void Random::InitState(std::uint32_t seed) { Generator().seed(seed); }

float Random::value() { return static_cast<float>(Draw() / 4294967295.0); }

float Random::Range(float min, float max) { return std::lerp(min, max, value()); }

int Random::Range(int min, int max) {
  if (max <= min) return min;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
  const std::uint64_t offset = (static_cast<std::uint64_t>(Draw()) * span) >> 32;
  return static_cast<int>(min + static_cast<std::int64_t>(offset));
}

Vector2 Random::insideUnitCircle() {
  const float angle = value() * 2.0f * Mathf::PI;
  const float radius = std::sqrt(value());
  return {radius * std::cos(angle), radius * std::sin(angle)};
}

Vector3 Random::onUnitSphere() {
  // Uniform height and uniform angle cover a sphere's surface evenly.
  const float z = Range(-1.0f, 1.0f);
  const float angle = value() * 2.0f * Mathf::PI;
  const float r = std::sqrt(Mathf::Max(0.0f, 1.0f - z * z));
  return {r * std::cos(angle), r * std::sin(angle), z};
}

Vector3 Random::insideUnitSphere() {
  const Vector3 direction = onUnitSphere();
  return direction * std::cbrt(value());
}
