/*
 * Two scalar helpers that keep no state: a spring that eases a value towards a target, with a
 * velocity the caller holds between steps, and a rounding to the nearest power of two.
 */
#include <bit>

#include "platform/math/math.h"

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
  // Critically damped spring; the polynomial approximates exp(-omega * deltaTime).
  smoothTime = Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float k = omega * deltaTime;
  const float decay = 1.0f / (1.0f + k + 0.48f * k * k + 0.235f * k * k * k);

  const float originalTarget = target;
  const float maxChange = maxSpeed * smoothTime;
  // Limiting the gap to maxSpeed * smoothTime is what caps the speed; the real target is kept
  // aside for the arrival test.
  const float change = Clamp(current - target, -maxChange, maxChange);
  target = current - change;

  const float temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;

  // Arriving past the target stops on it.
  if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
    output = originalTarget;
    currentVelocity = 0.0f;
  }
  return output;
}

int Mathf::ClosestPowerOfTwo(int value) {
  if (value < 1) return 0;
  // 2^31 does not fit an int, so the result is capped here.
  if (value >= (1 << 30)) return 1 << 30;
  const int next = static_cast<int>(std::bit_ceil(static_cast<unsigned>(value)));
  const int previous = next >> 1;
  // A tie goes up: 6 is 2 away from both 4 and 8 and gives 8, while 5 gives 4.
  return value - previous < next - value ? previous : next;
}
