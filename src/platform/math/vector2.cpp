/*
 * Helpers that step, measure and shorten 2D vectors, each testing squared lengths first so that
 * zero-length or short input returns early.
 */
#include "platform/math/math.h"

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
  const Vector2 toTarget = target - current;
  const float sqrDistance = toTarget.sqrMagnitude();
  // Returning the target here keeps a positive step from overshooting. A negative delta skips the
  // test and moves away from the target.
  if (sqrDistance == 0.0f || (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta)) {
    return target;
  }
  return current + toTarget / std::sqrt(sqrDistance) * maxDistanceDelta;
}

float Vector2::Angle(Vector2 from, Vector2 to) {
  if (from.sqrMagnitude() * to.sqrMagnitude() < 1e-30f) return 0.0f;
  // atan2 keeps small and near-180 angles exact where acos of the dot would not.
  return std::atan2(Mathf::Abs(from.x * to.y - from.y * to.x), Dot(from, to)) * Mathf::Rad2Deg;
}

Vector2 Vector2::ClampMagnitude(Vector2 vector, float maxLength) {
  return vector.sqrMagnitude() > maxLength * maxLength ? vector.normalized() * maxLength : vector;
}
