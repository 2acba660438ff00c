// The driving panel: what its button operations do to the car, the reset limiter, the layout
// of each control scheme and what hiding the panel does.
#include <functional>
#include <string>
#include <vector>

#include "controls_fixture.h"

namespace {

class ControlUITest : public ControlsTest {
 protected:
  void SetUp() override {
    Step(60);  // the car settles on its springs
    panel = Panel(1);
    ui = panel.controls;
  }
  void Hide() {
    panel.canvas->gameObject()->SetActive(false);
    Step();
  }
  void Show() {
    panel.canvas->gameObject()->SetActive(true);
    Step();
  }
  ControlCanvas panel;
  ControlUI* ui = nullptr;
};

TEST_F(ControlUITest, FindsThePlayersCarAtTheFirstFrame) {
  EXPECT_EQ(ControlUI::instance.get(), ui);
  EXPECT_EQ(ui->targetCar.get(), controller);
  EXPECT_EQ(ui->vehicleInput.get(), input);
  EXPECT_EQ(ui->vehicleVisuals.get(), effects);
  EXPECT_EQ(ui->vehicleAudio.get(), car->GetComponent<CarAudio>());
}

TEST_F(ControlUITest, AnotherPanelInTheSameSceneRemovesItself) {
  ControlCanvas::Build();
  Step();
  EXPECT_EQ(ControlUI::instance.get(), ui);
  EXPECT_EQ(Object::FindObjectsOfType<ControlUI>(true).size(), 1u);
}

// What the car is told after the panel's operations, for a car rolling at `roll` m/s.
TEST_F(ControlUITest, ButtonsDriveTheCarThroughTheInputMapping) {
  struct Case {
    const char* name;
    std::vector<const char*> ops;
    float roll;
    float throttle, brake;
  };
  const Case cases[] = {
      {"gas drives forward", {"Gas"}, 0, 1, 0},
      {"gas in reverse gear drives backwards", {"GearD", "Gas"}, 0, -1, 0},
      {"brake alone brakes", {"Brake"}, 0, 0, 1},
      {"brake does nothing under forward gas", {"Gas", "Brake"}, 0, 1, 0},
      {"brake does nothing under reverse gas", {"GearD", "Gas", "Brake"}, 0, -1, 0},
      {"forward gas brakes a car still rolling backwards", {"Gas"}, -3, 0, 1},
      {"forward gas drives a car creeping back slower than 0.1", {"Gas"}, -0.05f, 1, 0},
      {"reverse gas drives on while rolling backwards", {"GearD", "Gas"}, -3, -1, 0},
      {"releasing the gas lets the held brake act", {"Gas", "Brake", "GasOff"}, 0, 0, 1},
      {"releasing the brake stops braking", {"Brake", "BrakeOff"}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui->ResetCarInput();
    ui->GearR();
    for (const char* op : c.ops) ASSERT_TRUE(ui->CallAction(op));
    body->SetVelocity(car->transform()->forward() * c.roll);
    Step(1, Time::fixedDeltaTime);
    EXPECT_FLOAT_EQ(controller->throttleInput, c.throttle);
    EXPECT_FLOAT_EQ(controller->brakeInput, c.brake);
  }
}

TEST_F(ControlUITest, GearRoutesTheGasAndLightsTheReverseLamps) {
  ui->Gas();
  EXPECT_EQ(input->forwardGas, 1);
  // GearD selects reverse; a held gas stays where it was written.
  ui->GearD();
  EXPECT_TRUE(ui->gear);
  EXPECT_TRUE(effects->reverseLightObject->activeSelf());
  EXPECT_EQ(input->forwardGas, 1);
  EXPECT_EQ(input->reverseGas, 0);
  ui->GasOff();
  EXPECT_EQ(input->forwardGas, 0);
  ui->Gas();
  EXPECT_EQ(input->reverseGas, 1);
  EXPECT_EQ(input->forwardGas, 0);
  ui->GearR();
  EXPECT_FALSE(ui->gear);
  EXPECT_FALSE(effects->reverseLightObject->activeSelf());
  // The steering is not the panel's to clear.
  input->steering = 0.5f;
  input->handbrake = 1;
  input->brake = 1;
  ui->ResetCarInput();
  EXPECT_EQ(input->reverseGas + input->forwardGas + input->brake + input->handbrake, 0);
  EXPECT_EQ(input->steering, 0.5f);
}

TEST_F(ControlUITest, ResetsAtMostOncePerSecondOfGameTime) {
  auto moving = [&] { body->SetVelocity({3, 0, 8}); };
  auto wasReset = [&] { return body->velocity().magnitude() < 1e-3f; };
  moving();
  ui->ResetCar();
  EXPECT_TRUE(wasReset());
  EXPECT_FALSE(ui->resetLimiter);

  Step(30);  // half a second: a second press does nothing
  moving();
  ui->ResetCar();
  EXPECT_FALSE(wasReset());

  // Paused, the second does not run out.
  Time::timeScale = 0;
  Step(180);
  EXPECT_FALSE(ui->resetLimiter);
  Time::timeScale = 1;
  Step(20);
  EXPECT_FALSE(ui->resetLimiter);
  Step(12);
  EXPECT_TRUE(ui->resetLimiter);
  moving();
  ui->ResetCar();
  EXPECT_TRUE(wasReset());

  // Hiding the panel stops its routines; shown again, the wait starts over.
  Hide();
  Show();
  Step(58);
  EXPECT_FALSE(ui->resetLimiter);
  Step(4);
  EXPECT_TRUE(ui->resetLimiter);
}

TEST_F(ControlUITest, HidingThePanelReleasesEverythingHeld) {
  // A pause, the pick-up or a result panel hides the panel while a finger holds a button: the
  // release never reaches the hidden button, so hiding lets go of it.
  struct Case {
    const char* op;
    std::function<bool()> held;
  };
  const Case cases[] = {
      {"Gas", [&] { return input->forwardGas != 0; }},
      {"Brake", [&] { return input->brake != 0 || effects->brakeLightObject->activeSelf(); }},
      {"Handbrake", [&] { return input->handbrake != 0; }},
      {"ArrowLeft", [] { return ArrowControl::left; }},
      {"ArrowRight", [] { return ArrowControl::right; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    ui->CallAction(c.op);
    ASSERT_TRUE(c.held());
    Hide();
    EXPECT_FALSE(c.held());
    Show();
    EXPECT_FALSE(c.held());
  }
  // In reverse gear too, and the arrows' steering goes back to the centre once shown.
  ui->GearD();
  ui->Gas();
  ui->ArrowRight();
  Step(20);
  ASSERT_GT(input->steering, 0.5f);
  Hide();
  EXPECT_EQ(input->reverseGas, 0);
  Show();
  Step(20);
  EXPECT_EQ(input->steering, 0);
}

TEST_F(ControlUITest, EachShowAppliesTheStoredScheme) {
  struct Case {
    int stored;  // -1: nothing stored
    bool wheel, arrows, tilt;
    Vector2 brakeCorner;
    Vector3 brakePosition;
  };
  const Case cases[] = {
      {-1, false, true, false, {1, 0}, {-116, 0, 0}}, {0, true, false, false, {1, 0}, {-116, 0, 0}},
      {2, false, false, true, {0, 0}, {10, 0, 0}},    {1, false, true, false, {1, 0}, {-116, 0, 0}},
      {7, true, false, false, {1, 0}, {-116, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stored scheme " + std::to_string(c.stored));
    Hide();
    if (c.stored < 0)
      Prefs::DeleteKey("control");
    else
      Prefs::SetInt("control", c.stored);
    Show();
    EXPECT_EQ(ui->steering->activeSelf(), c.wheel);
    EXPECT_EQ(ui->arrow->activeSelf(), c.arrows);
    EXPECT_EQ(ui->tilt->activeSelf(), c.tilt);
    auto pinned = [](RectTransform* r, Vector2 corner, Vector3 position) {
      EXPECT_EQ(r->anchorMin(), corner);
      EXPECT_EQ(r->anchorMax(), corner);
      EXPECT_EQ(r->pivot(), corner);
      EXPECT_EQ(r->anchoredPosition(), position);
    };
    pinned(ui->gas, {1, 0}, {0, 0, 0});
    pinned(ui->brake, c.brakeCorner, c.brakePosition);
    pinned(ui->handbrake, {1, 0}, {-122, 145, 0});
  }
}

}  // namespace
