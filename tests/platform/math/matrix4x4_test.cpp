/*
 * Fixes the conventions of Matrix4x4: storage order, multiplication order, inversion and the
 * projection matrices. Transforms are checked against results computed independently with
 * quaternions and vectors, over the shared Poses table. The projection tests map known corners of
 * the view volume to clip space, and the last test chains a camera pose, a Z flip and a projection
 * the way a renderer would. Changing any of these conventions would break callers that combine
 * matrices or read the raw array.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/math/math.h"
#include "platform/math/math_expect.h"

namespace {

::testing::AssertionResult NearMatrix(const Matrix4x4& actual, const Matrix4x4& expected, float tolerance) {
  // Stops at the first element out of tolerance. The index printed is the flat one: row = i % 4,
  // column = i / 4.
  for (int i = 0; i < 16; ++i) {
    if (std::fabs(actual.m[i] - expected.m[i]) > tolerance) {
      return ::testing::AssertionFailure() << "m[" << i << "] = " << actual.m[i] << ", expected " << expected.m[i];
    }
  }
  return ::testing::AssertionSuccess();
}

struct Pose {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale;
};

const std::vector<Pose>& Poses() {
  // Built on the first call, once tests are running, so the math constants it copies are already
  // initialised. The rows cover identity, uniform scale, uneven scale and a negative scale.
  static const std::vector<Pose> poses = {
      {Vector3::zero, Quaternion::identity, Vector3::one},
      {{1, 2, 3}, Quaternion::Euler(0, 90, 0), {2, 2, 2}},
      {{-5, 0.5f, 40}, Quaternion::Euler(30, -45, 170), {1, 3, 0.5f}},
      {{100, -20, 7}, Quaternion::Euler(-80, 10, 60), {-1, 1, 2}},  // mirrored
  };
  return poses;
}

TEST(Matrix4x4Test, ColumnMajorLayout) {
  Matrix4x4 t = Matrix4x4::Translate({1, 2, 3});
  // Translation fills column 3, which starts at 3 * 4 = 12 in the flat array.
  EXPECT_EQ(t.m[12], 1);
  EXPECT_EQ(t.m[13], 2);
  EXPECT_EQ(t.m[14], 3);
  // Element access takes the row first, then the column, so (3, 2) is in the bottom row and is not
  // part of the translation.
  EXPECT_EQ(t(0, 3), 1);
  EXPECT_EQ(t(2, 3), 3);
  EXPECT_EQ(t(3, 2), 0);
  EXPECT_TRUE(Near(t.GetColumn(3), {1, 2, 3, 1}));

  t.SetColumn(1, {5, 6, 7, 8});
  EXPECT_EQ(t.m[4], 5);
  EXPECT_EQ(t.m[7], 8);
  t(1, 2) = 9;
  EXPECT_EQ(t.m[2 * 4 + 1], 9);

  const Matrix4x4 tt = t.transpose();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(tt(r, c), t(c, r));
}

TEST(Matrix4x4Test, TRSAppliesScaleThenRotationThenTranslation) {
  const Vector3 p{0.5f, -2, 3};
  for (const Pose& pose : Poses()) {
    SCOPED_TRACE(::testing::PrintToString(pose.position));
    const Matrix4x4 m = Matrix4x4::TRS(pose.position, pose.rotation, pose.scale);
    // The reference result avoids matrices altogether: scale, rotate, then add the position.
    const Vector3 expected = pose.rotation * Vector3::Scale(pose.scale, p) + pose.position;
    EXPECT_TRUE(Near(m.MultiplyPoint(p), expected, 1e-4f));
    EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), expected, 1e-4f));
    // A direction takes scale and rotation but no translation, so position is left out of the
    // expected value.
    EXPECT_TRUE(Near(m.MultiplyVector(p), pose.rotation * Vector3::Scale(pose.scale, p), 1e-4f));
    const Matrix4x4 composed =
        Matrix4x4::Translate(pose.position) * Matrix4x4::Rotate(pose.rotation) * Matrix4x4::Scale(pose.scale);
    EXPECT_TRUE(NearMatrix(m, composed, 1e-5f));
  }
}

TEST(Matrix4x4Test, InverseOfTRSGivesIdentity) {
  for (const Pose& pose : Poses()) {
    SCOPED_TRACE(::testing::PrintToString(pose.position));
    const Matrix4x4 m = Matrix4x4::TRS(pose.position, pose.rotation, pose.scale);
    EXPECT_TRUE(NearMatrix(m * m.inverse(), Matrix4x4::identity, 1e-4f));
    EXPECT_TRUE(NearMatrix(m.inverse() * m, Matrix4x4::identity, 1e-4f));
  }
  const Matrix4x4 r = Matrix4x4::Rotate(Quaternion::Euler(10, 20, 30));
  // A pure rotation is orthonormal, so its inverse equals its transpose, which gives a check
  // independent of the product tests.
  EXPECT_TRUE(NearMatrix(r.inverse(), r.transpose(), 1e-6f));
  // Singular: a zero scale cannot be undone.
  EXPECT_TRUE(NearMatrix(Matrix4x4::Scale({1, 0, 1}).inverse(), Matrix4x4{}, 0));
}

TEST(Matrix4x4Test, ProductAppliesRightOperandFirst) {
  const Matrix4x4 a = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 90, 0), Vector3::one);
  const Matrix4x4 b = Matrix4x4::TRS({-4, 0, 2}, Quaternion::Euler(45, 0, 0), {2, 1, 1});
  const Vector3 p{3, -1, 2};
  EXPECT_TRUE(Near((a * b).MultiplyPoint(p), a.MultiplyPoint(b.MultiplyPoint(p)), 1e-4f));
  // a has no perspective part, so w stays 1. The added {0, 0, 0, 1} supplies that w, because
  // widening the Vector3 to Vector4 leaves w at 0.
  EXPECT_TRUE(Near((a * Vector4{p.x, p.y, p.z, 1}), Vector4(a.MultiplyPoint3x4(p)) + Vector4{0, 0, 0, 1}, 1e-5f));
  EXPECT_TRUE(Near(Matrix4x4::Rotate(Quaternion::Euler(90, 0, 0)).MultiplyVector(Vector3::forward), Vector3::down));
}

TEST(Matrix4x4Test, PerspectiveMapsTheFrustumToOpenGLClipSpace) {
  const float fov = 60, aspect = 16.0f / 9.0f, zNear = 0.3f, zFar = 1000;
  const Matrix4x4 p = Matrix4x4::Perspective(fov, aspect, zNear, zFar);
  // Half the height of the near plane: 0.3 * tan(30°) is about 0.173. Multiplied by the aspect
  // ratio it gives half the width.
  const float top = zNear * std::tan(fov * 0.5f * Mathf::Deg2Rad);
  struct Case {
    Vector3 view, ndc;
  };
  // The camera looks down -Z.
  const std::vector<Case> cases = {
      {{0, 0, -zNear}, {0, 0, -1}},
      {{0, 0, -zFar}, {0, 0, 1}},
      {{top * aspect, top, -zNear}, {1, 1, -1}},
      {{-top * aspect * 10, -top * 10, -zNear * 10}, {-1, -1, p.MultiplyPoint({0, 0, -zNear * 10}).z}},
  };
  // The last row is ten times as far away and ten times as wide, so the perspective divide puts it
  // back on the edge at -1. Its z is taken from the matrix itself, so that row really tests only x
  // and y.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.view));
    EXPECT_TRUE(Near(p.MultiplyPoint(c.view), c.ndc, 1e-4f));
  }
  const float mid = p.MultiplyPoint({0, 0, -10}).z;
  EXPECT_GT(mid, -1);
  EXPECT_LT(mid, 1);
}

TEST(Matrix4x4Test, OrthoMapsTheBoxToOpenGLClipSpace) {
  const Matrix4x4 o = Matrix4x4::Ortho(-4, 6, -1, 3, 0.5f, 50);
  // Near and far are positive distances, yet the points have negative z because the view looks
  // down -Z. The box centre checks the offsets: (-4 + 6) / 2 = 1, (-1 + 3) / 2 = 1 and -(0.5 + 50)
  // / 2 = -25.25.
  EXPECT_TRUE(Near(o.MultiplyPoint({-4, -1, -0.5f}), {-1, -1, -1}));
  EXPECT_TRUE(Near(o.MultiplyPoint({6, 3, -50}), {1, 1, 1}));
  EXPECT_TRUE(Near(o.MultiplyPoint({1, 1, -25.25f}), {0, 0, 0}));
}

TEST(Matrix4x4Test, CameraViewMatrixConvention) {
  // The renderer's view matrix: flip Z of the camera's local space so its +Z forward becomes -Z.
  const Vector3 eye{10, 2, -5};
  const Quaternion look = Quaternion::Euler(20, 90, 0);
  // The flip is the left operand, so it acts after the world point has been brought into camera
  // space. Swapping the two would mirror the world instead.
  const Matrix4x4 view = Matrix4x4::Scale({1, 1, -1}) * Matrix4x4::TRS(eye, look, Vector3::one).inverse();
  const Matrix4x4 clip = Matrix4x4::Perspective(60, 1.5f, 0.5f, 200) * view;
  const Vector3 forward = look * Vector3::forward;

  // Points at the near and far distances along the view direction must land on the two ends of
  // clip depth, -1 and 1.
  EXPECT_NEAR(clip.MultiplyPoint(eye + forward * 0.5f).z, -1, 1e-4f);
  EXPECT_NEAR(clip.MultiplyPoint(eye + forward * 200).z, 1, 1e-3f);
  const Vector3 ahead = eye + forward * 10;
  // A point on the view axis must hit the screen centre; z is compared with itself and so leaves
  // only x and y under test.
  EXPECT_TRUE(Near(clip.MultiplyPoint(ahead), {0, 0, clip.MultiplyPoint(ahead).z}, 1e-5f));
  // Not mirrored: the camera's right is +X on screen, its up is +Y.
  EXPECT_GT(clip.MultiplyPoint(ahead + look * Vector3::right).x, 0.05f);
  // One unit up at distance 10 projects to about 1 / (10 * tan(30°)) = 0.17, well clear of the
  // 0.05 threshold.
  EXPECT_GT(clip.MultiplyPoint(ahead + look * Vector3::up).y, 0.05f);
}

}  // namespace
