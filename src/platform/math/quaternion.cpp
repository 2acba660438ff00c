#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "platform/math/math.h"

namespace {

Quaternion AboutUnitAxis(float degrees, Vector3 unitAxis) {
  const float half = degrees * Mathf::Deg2Rad * 0.5f;
  const float s = std::sin(half);
  return {unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, std::cos(half)};
}

Quaternion Negated(Quaternion q) { return {-q.x, -q.y, -q.z, -q.w}; }

// Degrees in [0, 360), also after rounding to float.
float WrapDegrees(double degrees) {
  double wrapped = std::fmod(degrees, 360.0);
  if (wrapped < 0.0) wrapped += 360.0;
  const float result = static_cast<float>(wrapped);
  return result >= 360.0f ? 0.0f : result;
}

}  // namespace

Quaternion Quaternion::Euler(float x, float y, float z) {
  return AboutUnitAxis(y, Vector3::up) * AboutUnitAxis(x, Vector3::right) * AboutUnitAxis(z, Vector3::forward);
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis) {
  const Vector3 unit = axis.normalized();
  return unit.sqrMagnitude() == 0.0f ? identity : AboutUnitAxis(angle, unit);
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards) {
  const Vector3 z = forward.normalized();
  if (z.sqrMagnitude() == 0.0f) return identity;
  const Vector3 x = Vector3::Cross(upwards, z).normalized();
  // Looking along the up hint leaves no roll to honour: take the shortest turn from forward.
  if (x.sqrMagnitude() == 0.0f) return FromToRotation(Vector3::forward, z);
  const Vector3 y = Vector3::Cross(z, x);
  const glm::quat q =
      glm::quat_cast(glm::mat3(glm::vec3(x.x, x.y, x.z), glm::vec3(y.x, y.y, y.z), glm::vec3(z.x, z.y, z.z)));
  return Normalize({q.x, q.y, q.z, q.w});
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  const Vector3 f = from.normalized();
  const Vector3 t = to.normalized();
  if (f.sqrMagnitude() == 0.0f || t.sqrMagnitude() == 0.0f) return identity;
  const float d = Vector3::Dot(f, t);
  if (d >= 1.0f - 1e-6f) return identity;
  if (d <= -1.0f + 1e-6f) {
    // Opposite directions: any axis perpendicular to from will do.
    Vector3 axis = Vector3::Cross(f, Vector3::up);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(f, Vector3::right);
    return AngleAxis(180.0f, axis);
  }
  // Half-way quaternion: (sin(a) n, 1 + cos(a)) normalises to (sin(a/2) n, cos(a/2)).
  const Vector3 c = Vector3::Cross(f, t);
  return Normalize({c.x, c.y, c.z, 1.0f + d});
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  const Quaternion r = Inverse(a) * b;
  const float s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  return 2.0f * std::atan2(s, Mathf::Abs(r.w)) * Mathf::Rad2Deg;
}

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
  if (Dot(a, b) < 0.0f) b = Negated(b);
  return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  float cosTheta = Dot(a, b);
  if (cosTheta < 0.0f) {
    b = Negated(b);
    cosTheta = -cosTheta;
  }
  // Nearly the same rotation: sin(theta) vanishes and the linear blend is as good.
  if (cosTheta > 1.0f - 1e-6f) return LerpUnclamped(a, b, t);
  const float theta = std::acos(cosTheta);
  const float sinTheta = std::sin(theta);
  const float wa = std::sin((1.0f - t) * theta) / sinTheta;
  const float wb = std::sin(t * theta) / sinTheta;
  return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
  const float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

Vector3 Quaternion::eulerAngles() const {
  // The rotation matrix of rotY * rotX * rotZ has -sin(x) at (1,2), sin(y)cos(x), cos(y)cos(x) at
  // (0,2), (2,2) and sin(z)cos(x), cos(z)cos(x) at (1,0), (1,1). Doubles keep the poles stable.
  const double n = std::sqrt(double{x} * x + double{y} * y + double{z} * z + double{w} * w);
  if (n == 0.0) return Vector3::zero;
  const double qx = x / n, qy = y / n, qz = z / n, qw = w / n;
  const double m00 = 1.0 - 2.0 * (qy * qy + qz * qz);
  const double m01 = 2.0 * (qx * qy - qw * qz);
  const double m02 = 2.0 * (qx * qz + qw * qy);
  const double m10 = 2.0 * (qx * qy + qw * qz);
  const double m11 = 1.0 - 2.0 * (qx * qx + qz * qz);
  const double m12 = 2.0 * (qy * qz - qw * qx);
  const double m22 = 1.0 - 2.0 * (qx * qx + qy * qy);

  const double cosX = std::sqrt(m10 * m10 + m11 * m11);
  const double ex = std::atan2(-m12, cosX);
  double ey = 0.0, ez = 0.0;
  // Within about 0.06 degrees of a pole, float noise swamps y and z apart: only y - z (or y + z)
  // is known, so z is set to 0 and y takes the whole turn.
  if (cosX > 1e-3) {
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    ey = m12 < 0.0 ? std::atan2(m01, m00) : std::atan2(-m01, m00);
  }
  constexpr double kToDegrees = 180.0 / 3.14159265358979323846;
  return {WrapDegrees(ex * kToDegrees), WrapDegrees(ey * kToDegrees), WrapDegrees(ez * kToDegrees)};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
  const Quaternion q = normalized();
  const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  angle = 2.0f * std::atan2(s, q.w) * Mathf::Rad2Deg;
  axis = s > 1e-7f ? Vector3{q.x / s, q.y / s, q.z / s} : Vector3::right;
}
