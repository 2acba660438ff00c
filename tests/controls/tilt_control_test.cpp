// Tilt steering: the low-pass filter over the accelerometer's x.
#include <cmath>

#include "controls_fixture.h"

namespace {

class TiltControlTest : public ControlsTest {
 protected:
  TiltControl* Start(float tilt) {
    Input::SimulateAcceleration({tilt, 0, -0.95f});
    return Panel(2).tilt;
  }
};

TEST_F(TiltControlTest, StartsFromTheFirstReadingAndFollowsTheDevice) {
  TiltControl* tilt = Start(-0.2f);
  EXPECT_FLOAT_EQ(tilt->LowPassFilterFactor, 0.0625f);
  // The first frame's step starts from the first frame's reading.
  EXPECT_NEAR(input->steering, -0.2f, 1e-6);
  Input::SimulateAcceleration({0.3f, 0, -0.95f});
  const float k = 1 - 0.0625f;
  for (int frames : {1, 16, 100}) {
    SCOPED_TRACE(frames);
    const float before = input->steering;
    Step(frames);
    EXPECT_NEAR(input->steering, 0.3f + (before - 0.3f) * std::pow(k, frames), 1e-5);
  }
  EXPECT_NEAR(input->steering, 0.3f, 1e-3);
}

TEST_F(TiltControlTest, FollowsWithoutFrameTimeAndIsNotClamped) {
  Start(0);
  Input::SimulateAcceleration({1.8f, 0, 0});
  Time::timeScale = 0;
  Step(120);
  EXPECT_GT(input->steering, 1.5f);
}

}  // namespace
