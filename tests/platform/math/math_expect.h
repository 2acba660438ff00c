/*
 * Lets the math tests compare float-based values within a tolerance and print them readably when a
 * check fails. Each Near overload tests its components with math_expect::Close and hands the
 * combined verdict to Compare, which builds the GoogleTest result; SameRotation does the same with
 * an angle in degrees. Compare formats both values through PrintToString, which finds the PrintTo
 * overloads by argument-dependent lookup, so they must stay in the same namespace as the math
 * types.
 */
#pragma once
// Failure output and tolerant comparisons for the math tests.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "platform/math/math.h"

inline void PrintTo(const Vector2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
inline void PrintTo(const Vector3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline void PrintTo(const Vector4& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
inline void PrintTo(const Quaternion& q, std::ostream* os) {
  *os << "q(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline void PrintTo(const Color& c, std::ostream* os) {
  *os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
// The channels are widened to int because an ostream writes a byte-sized value as a character: 65
// would appear as the letter A.
inline void PrintTo(const Color32& c, std::ostream* os) {
  *os << "rgba32(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ", " << int{c.a} << ")";
}

namespace math_expect {

// T is deduced from both values, so actual and expected must have exactly the same type.
// Formatting happens only on failure.
template <typename T>
::testing::AssertionResult Compare(bool ok, const T& actual, const T& expected) {
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ::testing::PrintToString(actual) << " != expected "
                                       << ::testing::PrintToString(expected);
}

// The bound is inclusive, so a tolerance of 0 still accepts equal finite values. A NaN on either
// side fails, and so do two equal infinities, because their difference is NaN.
inline bool Close(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }

}  // namespace math_expect

// Component-wise within tolerance.
inline ::testing::AssertionResult Near(Vector2 actual, Vector2 expected, float tolerance = 1e-5f) {
  using math_expect::Close;
  return math_expect::Compare(Close(actual.x, expected.x, tolerance) && Close(actual.y, expected.y, tolerance), actual,
                              expected);
}
inline ::testing::AssertionResult Near(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
  using math_expect::Close;
  return math_expect::Compare(Close(actual.x, expected.x, tolerance) && Close(actual.y, expected.y, tolerance) &&
                                  Close(actual.z, expected.z, tolerance),
                              actual, expected);
}
inline ::testing::AssertionResult Near(Vector4 actual, Vector4 expected, float tolerance = 1e-5f) {
  using math_expect::Close;
  return math_expect::Compare(Close(actual.x, expected.x, tolerance) && Close(actual.y, expected.y, tolerance) &&
                                  Close(actual.z, expected.z, tolerance) && Close(actual.w, expected.w, tolerance),
                              actual, expected);
}
inline ::testing::AssertionResult Near(Color actual, Color expected, float tolerance = 1e-5f) {
  using math_expect::Close;
  return math_expect::Compare(Close(actual.r, expected.r, tolerance) && Close(actual.g, expected.g, tolerance) &&
                                  Close(actual.b, expected.b, tolerance) && Close(actual.a, expected.a, tolerance),
                              actual, expected);
}
// The same rotation (q or -q) within a tolerance in degrees.
inline ::testing::AssertionResult SameRotation(Quaternion actual, Quaternion expected, float degrees = 0.01f) {
  return math_expect::Compare(Quaternion::Angle(actual, expected) <= degrees, actual, expected);
}
