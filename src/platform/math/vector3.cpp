/*
 * Stepping, angle, projection and smoothing helpers for 3D vectors. They keep no state; SmoothDamp
 * carries its velocity from call to call in a variable the caller owns. ProjectOnPlane builds on
 * Project, so a near-zero normal projects to zero there and leaves the vector whole.
 */
#include "platform/math/math.h"

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
  const Vector3 toTarget = target - current;
  const float sqrDistance = toTarget.sqrMagnitude();
  // The zero test also guards the division below, which a negative delta would otherwise reach
  // with no distance.
  if (sqrDistance == 0.0f || (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta)) {
    return target;
  }
  return current + toTarget / std::sqrt(sqrDistance) * maxDistanceDelta;
}

float Vector3::Angle(Vector3 from, Vector3 to) {
  if (from.sqrMagnitude() * to.sqrMagnitude() < 1e-30f) return 0.0f;
  // atan2 keeps small and near-180 angles exact where acos of the dot would not.
  return std::atan2(Cross(from, to).magnitude(), Dot(from, to)) * Mathf::Rad2Deg;
}

Vector3 Vector3::ClampMagnitude(Vector3 vector, float maxLength) {
  return vector.sqrMagnitude() > maxLength * maxLength ? vector.normalized() * maxLength : vector;
}

Vector3 Vector3::Project(Vector3 vector, Vector3 onNormal) {
  const float sqrMag = Dot(onNormal, onNormal);
  if (sqrMag < Mathf::Epsilon) return zero;
  // onNormal may have any length, as its square is divided out: {3, 4, 0} on {2, 0, 0} gives 6 / 4
  // = 1.5, hence {3, 0, 0}.
  return onNormal * (Dot(vector, onNormal) / sqrMag);
}

Vector3 Vector3::ProjectOnPlane(Vector3 vector, Vector3 planeNormal) { return vector - Project(vector, planeNormal); }

Vector3 Vector3::Reflect(Vector3 inDirection, Vector3 inNormal) {
  // inNormal must have unit length. {1, -1, 0} off {0, 1, 0} has a dot of -1 and leaves as {1, 1,
  // 0}.
  return inDirection - 2.0f * Dot(inNormal, inDirection) * inNormal;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime, float maxSpeed,
                            float deltaTime) {
  // Same spring as Mathf::SmoothDamp, solved on the whole vector so the speed limit is a length.
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float k = omega * deltaTime;
  const float decay = 1.0f / (1.0f + k + 0.48f * k * k + 0.235f * k * k * k);

  const Vector3 originalTarget = target;
  Vector3 change = current - target;
  const float maxChange = maxSpeed * smoothTime;
  if (change.sqrMagnitude() > maxChange * maxChange) change = change.normalized() * maxChange;
  target = current - change;

  const Vector3 temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * decay;
  Vector3 output = target + (change + temp) * decay;

  // A positive dot means the output lies beyond the target as seen from the start.
  if (Dot(originalTarget - current, output - originalTarget) > 0.0f) {
    output = originalTarget;
    currentVelocity = zero;
  }
  return output;
}
