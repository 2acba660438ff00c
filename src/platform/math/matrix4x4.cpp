/*
 * Builds, combines and inverts 4x4 transforms for column vectors: columns 0 to 2 hold the axes,
 * column 3 the translation, and in a product a * b it is b that acts first. Both projections look
 * along negative z and map the near and far planes to -1 and 1. glm is used just for the inverse.
 */
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "platform/math/math.h"

Matrix4x4 Matrix4x4::Translate(Vector3 v) {
  Matrix4x4 r = identity;
  r.SetColumn(3, {v.x, v.y, v.z, 1.0f});
  return r;
}

Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  // q must have unit length: nothing here divides by it, so another length would distort the axes.
  Matrix4x4 r = identity;
  r.SetColumn(0, {1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f});
  r.SetColumn(1, {2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f});
  r.SetColumn(2, {2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f});
  return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 v) {
  Matrix4x4 r = identity;
  r(0, 0) = v.x;
  r(1, 1) = v.y;
  r(2, 2) = v.z;
  return r;
}

Matrix4x4 Matrix4x4::TRS(Vector3 pos, Quaternion rot, Vector3 scale) {
  Matrix4x4 r = Rotate(rot);
  // Scaling the rotation's columns gives Translate * Rotate * Scale without two full products: a
  // point is scaled, then turned, then moved.
  r.SetColumn(0, r.GetColumn(0) * scale.x);
  r.SetColumn(1, r.GetColumn(1) * scale.y);
  r.SetColumn(2, r.GetColumn(2) * scale.z);
  r.SetColumn(3, {pos.x, pos.y, pos.z, 1.0f});
  return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
  const float f = 1.0f / std::tan(fovYDegrees * Mathf::Deg2Rad * 0.5f);
  Matrix4x4 r;
  r(0, 0) = f / aspect;
  r(1, 1) = f;
  r(2, 2) = (zFar + zNear) / (zNear - zFar);
  r(2, 3) = 2.0f * zFar * zNear / (zNear - zFar);
  // Puts -z into w, so the divide in MultiplyPoint makes distant points shrink towards the centre.
  r(3, 2) = -1.0f;
  return r;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
  Matrix4x4 r = identity;
  r(0, 0) = 2.0f / (right - left);
  r(1, 1) = 2.0f / (top - bottom);
  r(2, 2) = -2.0f / (zFar - zNear);
  r(0, 3) = -(right + left) / (right - left);
  r(1, 3) = -(top + bottom) / (top - bottom);
  r(2, 3) = -(zFar + zNear) / (zFar - zNear);
  return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  const Vector4 v = *this * Vector4{p.x, p.y, p.z, 1.0f};
  return {v.x / v.w, v.y / v.w, v.z / v.w};
}

Matrix4x4 Matrix4x4::inverse() const {
  // Both layouts are column-major, so the floats copy straight across.
  const glm::mat4 g = glm::make_mat4(m);
  // A singular matrix yields a default-constructed one, and the caller gets no other signal.
  if (glm::determinant(g) == 0.0f) return Matrix4x4{};
  const glm::mat4 inv = glm::inverse(g);
  Matrix4x4 r;
  const float* src = glm::value_ptr(inv);
  for (int i = 0; i < 16; ++i) r.m[i] = src[i];
  return r;
}

Matrix4x4 Matrix4x4::transpose() const {
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) r(row, col) = (*this)(col, row);
  return r;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 r;
  for (int col = 0; col < 4; ++col) r.SetColumn(col, a * b.GetColumn(col));
  return r;
}
