// The showroom camera's orbit, driven by injected mouse input, and the count-down pop-up.
#include <gtest/gtest.h>

#include "garage/camera_rotate.h"
#include "garage/lock_state.h"
#include "menu/widgets.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "support/headless_engine.h"

namespace {

// Drives the orbit camera with injected mouse and key input, one engine frame at a time, and reads
// back its angles, distances and transform. The fixture lays out a canvas with one button, a
// camera and a target, then runs a frame. Tests mostly go through Drag, whose starting point,
// Over() or Clear(), decides whether the UI takes the drag. The pop-up test at the end shares none
// of this: it builds its own engine and only lets time pass.
class CameraRotateTest : public EngineTest {
 protected:
  CameraRotateTest() {
    Input::Install();
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    // A button over the bottom-left quarter of the screen.
    RectTransform* button = RectTransform::Create("Button", widgets::MakeCanvas("Canvas")->rectTransform());
    button->SetAnchorMin({0, 0});
    button->SetAnchorMax({0.5f, 0.5f});
    // With a size delta of zero the rect is exactly what its anchors span, so it follows the
    // screen size and Over() lands in its middle.
    button->SetSizeDelta({0, 0});
    button->gameObject()->AddComponent<Image>();
    button->gameObject()->AddComponent<Button>();

    GameObject* cam = GameObject::Create("Camera");
    cam->AddComponent<Camera>();
    cam->transform()->SetPosition({0, 1, -5});
    target = GameObject::Create("Target");
    orbit = cam->AddComponent<CameraRotate>();
    orbit->targetObject = target;
    Step();
  }

  // Drags with the primary button from `from` by `delta` pixels per frame for `frames` frames.
  void Drag(Vector2 from, Vector2 delta, int frames) {
    // The press gets a frame of its own before any movement, so the drag counts as starting at
    // `from`.
    Input::InjectMouseButton(0, true, from);
    Step();
    Vector2 at = from;
    for (int i = 0; i < frames; ++i) {
      at += delta;
      Input::InjectMouseMove(at);
      Step();
    }
    // Released where the last move ended, so the release adds no travel: {20, 0} over 10 frames is
    // 200 pixels in all.
    Input::InjectMouseButton(0, false, at);
    Step();
  }
  Vector2 Over() const { return {Screen::width * 0.25f, Screen::height * 0.25f}; }   // the button
  Vector2 Clear() const { return {Screen::width * 0.75f, Screen::height * 0.75f}; }  // nothing there

  GameObject* target = nullptr;
  CameraRotate* orbit = nullptr;
};

TEST_F(CameraRotateTest, StartsAtTheThreeQuarterViewAndOrbitsOnlyOutsideTheUI) {
  EXPECT_FLOAT_EQ(orbit->xDeg, 45.f);
  EXPECT_FLOAT_EQ(orbit->yDeg, 5.f);
  // The rotation is compared as well as xDeg, since the camera could turn without the angle field
  // showing it.
  const Quaternion before = orbit->transform()->rotation();
  Drag(Over(), {20, 0}, 10);
  EXPECT_FLOAT_EQ(orbit->xDeg, 45.f) << "a drag that starts over a button turns nothing";
  EXPECT_LT(Quaternion::Angle(orbit->transform()->rotation(), before), 0.01f);

  Drag(Clear(), {20, 0}, 10);
  EXPECT_GT(orbit->xDeg, 45.f);
  // The camera looks at the target from the damped distance, which stays at 5 without the zoom.
  const Vector3 toTarget = target->transform()->position() - orbit->transform()->position();
  EXPECT_NEAR(toTarget.magnitude(), 5.f, 1e-3f);
  EXPECT_NEAR(orbit->currentDistance, 5.f, 1e-4f);
}

TEST_F(CameraRotateTest, PitchStaysBetweenTheLimitsSoTheCarIsNeverSeenFromBelow) {
  // Each direction travels 1200 pixels, 40 on each of 30 frames, and the second drag begins at the
  // pitch the first one left.
  for (float dy : {-40.f, 40.f}) {
    Drag(Clear(), {0, dy}, 30);
    EXPECT_GE(orbit->yDeg, 0.f);
    EXPECT_LE(orbit->yDeg, 50.f);
  }
  // Whole turns come off before the limits apply: 370 becomes 10 and -370 becomes -10. Clamping
  // alone would give 50 and -20.
  EXPECT_FLOAT_EQ(CameraRotate::ClampAngle(370, 0, 50), 10);
  EXPECT_FLOAT_EQ(CameraRotate::ClampAngle(-370, -20, 50), -10);
}

TEST_F(CameraRotateTest, ViewChangesEaseToTheirAnglesAndTheTopViewShiftsAtOnce) {
  // The vector holds pitch first, then yaw: 30 ends up in yDeg and 90 in xDeg.
  orbit->SetDecalPosition({30, 90, 0}, true);
  Step();
  // The camera stands off the orbit by the offset: the top view shifts it 1.2 along -x at once.
  const Transform* cam = orbit->transform();
  // Going forward from the camera by its distance gives the point it circles, so the offset can be
  // checked while the angles are still easing.
  const Vector3 orbitPoint = cam->position() + cam->rotation() * Vector3::forward * orbit->currentDistance;
  EXPECT_NEAR((orbitPoint - target->transform()->position()).x, -1.2f, 1e-3f);
  EXPECT_FALSE(orbit->rotateEnabled);
  Step(60);
  EXPECT_NEAR(orbit->xDeg, 90.f, 0.01f);
  EXPECT_NEAR(orbit->yDeg, 30.f, 0.01f);
  // The camera follows the new angles without waiting for a drag.
  EXPECT_LT(Quaternion::Angle(orbit->transform()->rotation(), Quaternion::Euler(30, 90, 0)), 1.f);

  orbit->EnableRotation();
  Step(60);
  EXPECT_TRUE(orbit->rotateEnabled);
  EXPECT_NEAR(orbit->xDeg, 45.f, 0.01f);
  EXPECT_EQ(orbit->targetOffset, orbit->targetOffsetNormal);
  // Read back without a step in between: unlike the eased change above, SetPosition sets both
  // angles at once.
  orbit->SetPosition({10, 120, 0}, {0, 0.5f, 0});
  EXPECT_FLOAT_EQ(orbit->xDeg, 120.f);
  EXPECT_FLOAT_EQ(orbit->yDeg, 10.f);
}

TEST_F(CameraRotateTest, TheIdleTurnAdvancesOnlyOnSecondaryReleasesAfterTheDelay) {
  auto release = [&] {
    Input::InjectMouseButton(1, true, Clear());
    Step();
    Input::InjectMouseButton(1, false, Clear());
    Step();
  };
  // Each release adds 0.02 s of idle time, so 50 make 1.0 s and the 51st is the first to turn the
  // camera.
  for (int i = 0; i < 50; ++i) release();
  EXPECT_FLOAT_EQ(orbit->xDeg, 45.f) << "50 releases are 1.0 s of idle steps: not past the delay yet";
  release();
  EXPECT_GT(orbit->xDeg, 45.f);
  Step(30);  // frames with no release do not turn
  const float x = orbit->xDeg;
  Step(30);
  EXPECT_FLOAT_EQ(orbit->xDeg, x);
}

TEST_F(CameraRotateTest, TheZoomChordChangesTheDistanceWithinItsLimits) {
  orbit->maxDistance = 8;
  Input::InjectKey(KeyCode::LeftAlt, true);
  Input::InjectKey(KeyCode::LeftControl, true);
  Input::InjectMouseButton(2, true, Clear());
  Vector2 at = Clear();
  for (int i = 0; i < 150; ++i) {
    at.y -= 30;
    Input::InjectMouseMove(at);
    Step();
  }
  // The wanted distance stops at the limit, while the current one eases after it and is only
  // required to have grown.
  EXPECT_FLOAT_EQ(orbit->desiredDistance, 8.f);
  EXPECT_GT(orbit->currentDistance, 5.f);
  Input::InjectMouseButton(2, false, at);
  // A wheel notch towards the user backs off a tenth; the limits hold.
  orbit->maxDistance = 20;
  // The chord drag carried the pointer 4500 pixels down, so it is brought back before the wheel is
  // used.
  Input::InjectMouseMove(Clear());
  Input::InjectMouseWheel({0, -1});
  Step();
  // One notch adds a tenth of the present distance: 8 + 0.8 = 8.8, which the old limit of 8 would
  // have cut off.
  EXPECT_NEAR(orbit->desiredDistance, 8.8f, 1e-4f);
  for (int i = 0; i < 30; ++i) {
    Input::InjectMouseWheel({0, 3});
    Step();
  }
  EXPECT_FLOAT_EQ(orbit->desiredDistance, orbit->minDistance);
}

TEST(WaitRewardedTest, EmptiesInItsTimeHidesAndStartsFullAgain) {
  Log::SetEcho(false);
  Engine engine;
  RectTransform* rect = RectTransform::Create("Pop");
  GameObject* pop = rect->gameObject();
  for (const char* name : {"A", "B", "Fill"}) RectTransform::Create(name, rect)->gameObject()->AddComponent<Image>();
  auto* wait = pop->AddComponent<WaitRewarded>();
  ASSERT_TRUE(wait->img);
  EXPECT_EQ(wait->img->gameObject()->name, "Fill") << "the third image of the pop-up";
  // 120 frames of 1/60 s are 2 s, half of the 4 s the pop-up lasts.
  engine.StepFrames(120, 1.f / 60.f);
  EXPECT_TRUE(pop->activeSelf());
  EXPECT_NEAR(wait->img->fillAmount, 0.5f, 0.02f);
  // 245 frames in all come to about 4.08 s, a few frames past the end.
  engine.StepFrames(125, 1.f / 60.f);
  EXPECT_FALSE(pop->activeSelf());
  EXPECT_FLOAT_EQ(wait->img->fillAmount, 1.f);
  EXPECT_FLOAT_EQ(wait->time, 4.f);
  EXPECT_FLOAT_EQ(pop->transform()->localScale().y, 0.f);
  Log::SetEcho(true);
}

}  // namespace
