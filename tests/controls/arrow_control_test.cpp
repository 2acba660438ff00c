// Arrow steering: the ramps toward full lock and back to the centre.
#include "controls_fixture.h"

namespace {

class ArrowControlTest : public ControlsTest {
 protected:
  // Panel 1 is the layout with the arrow buttons.
  void SetUp() override { panel = Panel(1); }
  ControlCanvas panel;
};

TEST_F(ArrowControlTest, RampsAtThreePerSecondAndReturnsToTheCentre) {
  struct Case {
    const char* name;
    float start;
    bool left, left2, right, right2;
    int frames;  // of 1/60 s
    float end;
    // A return flag clears itself once the steering reaches the centre, but survives while the
    // return is still under way or its own arrow is held again.
    bool left2After, right2After;
  };
  // Each frame moves the steering by 3 / 60 = 0.05, so 6 frames give 0.3. A return adds to the
  // opposite arrow's ramp: from -1, 6 frames at 0.1 end at -0.4.
  const Case cases[] = {
      {"right held", 0, false, false, true, false, 6, 0.3f, false, false},
      {"full lock after a third of a second", 0, false, false, true, false, 30, 1, false, false},
      {"left held", 0, true, false, false, false, 12, -0.6f, false, false},
      {"both held cancel", 0.4f, true, false, true, false, 12, 0.4f, false, false},
      {"return from full lock", 1, false, false, false, true, 10, 0.5f, false, true},
      {"return ends at the centre", 1, false, false, false, true, 30, 0, false, false},
      {"left pressed again during its return ramps left", -0.5f, true, true, false, false, 6, -0.8f, true, false},
      {"left released right of the centre zeroes at once", 0.5f, false, true, false, false, 1, 0, false, false},
      {"right pressed during the left return: 6 per second", -1, false, true, true, false, 6, -0.4f, true, false},
      // Crosses the centre in the 11th frame, which ends at 0.05; then 0.05 a frame.
      {"and 3 per second past the centre", -1, false, true, true, false, 16, 0.3f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    input->steering = c.start;
    // The flags are static, so all four are set for each case; otherwise one case's leftovers
    // would steer the next.
    ArrowControl::left = c.left;
    ArrowControl::left2 = c.left2;
    ArrowControl::right = c.right;
    ArrowControl::right2 = c.right2;
    Step(c.frames);
    EXPECT_NEAR(input->steering, c.end, 1e-4);
    EXPECT_EQ(ArrowControl::left2, c.left2After);
    EXPECT_EQ(ArrowControl::right2, c.right2After);
  }
}

TEST_F(ArrowControlTest, ButtonsSetTheFlagsAndTheReleaseReturnsWithNothingHeld) {
  ControlUI* ui = panel.controls;
  ui->ArrowRight();
  Step(12);
  EXPECT_NEAR(input->steering, 0.6f, 1e-4);
  ui->ArrowRightOff();
  EXPECT_FALSE(ArrowControl::right);
  EXPECT_TRUE(ArrowControl::right2);
  Step(30);
  // Returning from 0.6 takes about 12 frames. The exact zero after 30 shows that the return stops
  // at the centre without overshooting.
  EXPECT_EQ(input->steering, 0);
  EXPECT_FALSE(ArrowControl::right2);
  // Paused (a frame time of 0), the ramps stay where they are.
  ui->ArrowLeft();
  Step(6);
  Time::timeScale = 0;
  // Unpaused, these 30 frames would carry the steering from -0.3 to full left lock.
  Step(30);
  EXPECT_NEAR(input->steering, -0.3f, 1e-4);
}

}  // namespace
