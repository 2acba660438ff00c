// The steering wheel, turned by injected touches on the control canvas.
#include <cmath>
#include <functional>

#include "controls_fixture.h"

namespace {

class SteeringTest : public ControlsTest {
 protected:
  void SetUp() override {
    panel = Panel(0);
    wheel = panel.steering;
    centre = wheel->centerPoint;
  }
  // The point r pixels from the centre, `degrees` clockwise from straight up.
  Vector2 At(float degrees, float r = 100.f) const {
    const float a = degrees * Mathf::Deg2Rad;
    return centre + Vector2{std::sin(a), std::cos(a)} * r;
  }
  // Presses at `from` and drags through the angles in turn, clockwise from straight up.
  void Turn(float from, std::initializer_list<float> through) {
    Touch(TouchPhase::Began, At(from));
    for (float a : through) Touch(TouchPhase::Moved, At(a));
  }

  ControlCanvas panel;
  Steering* wheel = nullptr;
  Vector2 centre;
};

TEST_F(SteeringTest, CentreFollowsTheWheelWhenItMovesOrTheScreenChanges) {
  EXPECT_EQ(centre, Centre(wheel->rectT));
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"the widget moved", [&] { wheel->rectT->SetAnchoredPosition({200, 100, 0}); }},
      {"the window resized", [&] { Screen::width = 1920, Screen::height = 1080; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Vector2 before = wheel->centerPoint;
    c.change();
    Step();
    EXPECT_NE(wheel->centerPoint, before);
    EXPECT_EQ(wheel->centerPoint, Centre(wheel->rectT));
    // And a turn measures from there: a quarter turn clockwise steers right.
    centre = wheel->centerPoint;
    Turn(0, {45, 90});
    EXPECT_NEAR(Steering::GetAngle(), 90, 1e-3);
    Touch(TouchPhase::Ended, At(90));
    Step(60);
  }
}

TEST_F(SteeringTest, FollowsTheFingerClockwiseAndSteersRight) {
  Turn(0, {45, 90});
  EXPECT_NEAR(Steering::GetAngle(), 90, 1e-3);
  EXPECT_TRUE(wheel->wheelBeingHeld);
  Step();
  EXPECT_NEAR(input->steering, 0.45f, 1e-5);
  // The image turns clockwise on the screen: its top now points right.
  const Vector3 top = wheel->rectT->transform()->localRotation() * Vector3::up;
  EXPECT_NEAR(top.x, 1, 1e-4);
  // Held still, it stays.
  Step(30);
  EXPECT_NEAR(Steering::GetAngle(), 90, 1e-3);
  // The release counts as the last drag.
  Touch(TouchPhase::Ended, At(135));
  EXPECT_FALSE(wheel->wheelBeingHeld);
  EXPECT_NEAR(Steering::GetAngle(), 135 - 200.f / 60.f, 1e-3);
}

TEST_F(SteeringTest, DeadZoneAroundTheCentre) {
  Touch(TouchPhase::Began, At(0));
  Touch(TouchPhase::Moved, At(60, 15));  // inside 20 px: no turn, but the angle is remembered
  EXPECT_EQ(Steering::GetAngle(), 0);
  Touch(TouchPhase::Moved, At(90));
  EXPECT_NEAR(Steering::GetAngle(), 30, 1e-3);
}

TEST_F(SteeringTest, StopsAt200DegreesAndTurnsBackAtOnce) {
  Touch(TouchPhase::Began, At(5));
  for (float a = 15; a < 5 + 3 * 360; a += 10) Touch(TouchPhase::Moved, At(a));
  EXPECT_EQ(Steering::GetAngle(), 200);
  EXPECT_EQ(Steering::GetClampedValue(), 1);
  Touch(TouchPhase::Moved, At(5 + 3 * 360 - 20));
  EXPECT_NEAR(Steering::GetAngle(), 190, 1e-3);
}

TEST_F(SteeringTest, CrossingTheBottomOrTopDoesNotJump) {
  // Either side of the bottom, and of the top, the finger is equally far from straight up.
  Turn(150, {170});
  float before = Steering::GetAngle();
  Touch(TouchPhase::Moved, At(190));
  EXPECT_NEAR(Steering::GetAngle(), before, 1e-3);
  Touch(TouchPhase::Moved, At(350));
  before = Steering::GetAngle();
  Touch(TouchPhase::Moved, At(370));
  EXPECT_NEAR(Steering::GetAngle(), before, 1e-3);
}

TEST_F(SteeringTest, SpringsBackAt200DegreesPerSecondOfGameTime) {
  Steering::SetClampedValue(90);
  // Paused, a released wheel stays where it is.
  Time::timeScale = 0;
  Step(30);
  EXPECT_EQ(Steering::GetAngle(), 90);
  Time::timeScale = 1;
  struct Point {
    int frames;  // of 0.05 s, from the release
    float value;
  };
  int done = 0;
  for (Point p : {Point{3, 0.3f}, Point{6, 0.15f}, Point{9, 0.f}, Point{12, 0.f}}) {
    Step(p.frames - done, 0.05f);
    done = p.frames;
    EXPECT_NEAR(input->steering, p.value, 1e-5) << "after " << p.frames * 0.05f << " s";
  }
  // From the left it comes back the same way.
  Steering::SetClampedValue(-30);
  Step(1, 0.1f);
  EXPECT_NEAR(Steering::GetAngle(), -10, 1e-4);
  Step(1, 0.1f);
  EXPECT_EQ(Steering::GetAngle(), 0);
}

}  // namespace
