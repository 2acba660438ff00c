// The control canvas as a player meets it: fingers on its buttons reach the right operations.
#include <string>

#include "controls_fixture.h"

namespace {

class ControlCanvasTest : public ControlsTest {
 protected:
  void SetUp() override {
    Step(60);
    panel = Panel(1);
  }
  RectTransform* Widget(const std::string& name) const {
    Transform* t = panel.canvas->transform()->Find(name);
    return t ? t->gameObject()->GetComponent<RectTransform>() : nullptr;
  }
  ControlCanvas panel;
};

TEST_F(ControlCanvasTest, HeldButtonsPressAndRelease) {
  struct Case {
    const char* widget;
    std::function<bool()> on;
  };
  const Case cases[] = {
      {"Gas", [&] { return input->forwardGas == 1; }},
      {"Brake", [&] { return input->brake == 1 && effects->brakeLightObject->activeSelf(); }},
      {"Handbrake", [&] { return input->handbrake == 1; }},
      {"Arrow/Left", [] { return ArrowControl::left; }},
      {"Arrow/Right", [] { return ArrowControl::right; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widget);
    RectTransform* r = Widget(c.widget);
    ASSERT_NE(r, nullptr);
    Touch(TouchPhase::Began, Centre(r));
    EXPECT_TRUE(c.on());
    // A finger that slides off still releases the button where it comes up.
    Touch(TouchPhase::Moved, Centre(r) + Vector2{0, 300});
    EXPECT_TRUE(c.on());
    Touch(TouchPhase::Ended, Centre(r) + Vector2{0, 300});
    EXPECT_FALSE(c.on());
  }
}

TEST_F(ControlCanvasTest, TapsOnGearResetAndCamera) {
  Touch(TouchPhase::Began, Centre(Widget("Gear")));
  Touch(TouchPhase::Ended, Centre(Widget("Gear")));
  EXPECT_TRUE(panel.controls->gear);
  EXPECT_EQ(Widget("Gear")->gameObject()->GetComponent<Image>()->sprite, UIAtlas::Load("ui/controls/gear_r.png"));

  body->SetVelocity({0, 0, 5});
  Touch(TouchPhase::Began, Centre(Widget("Reset")));
  EXPECT_LT(body->velocity().magnitude(), 1e-3f);
  Touch(TouchPhase::Ended, Centre(Widget("Reset")));

  Touch(TouchPhase::Began, Centre(Widget("Camera")));
  Touch(TouchPhase::Ended, Centre(Widget("Camera")));
  EXPECT_EQ(panel.drag->nextCamIndex, 1);
}

TEST_F(ControlCanvasTest, DragsOnTheOpenScreenOrbitTheCamera) {
  const Vector2 middle{640, 400};
  Touch(TouchPhase::Began, middle);
  Touch(TouchPhase::Moved, middle + Vector2{30, -12});
  EXPECT_EQ(panel.drag->orbitX, 30);
  EXPECT_EQ(panel.drag->orbitY, -12);
  Step(5);  // a resting finger keeps the last rate
  EXPECT_EQ(panel.drag->orbitX, 30);
  Touch(TouchPhase::Ended, middle + Vector2{30, -12});
  EXPECT_EQ(panel.drag->orbitX, 0);
  EXPECT_EQ(panel.drag->orbitY, 0);
}

TEST_F(ControlCanvasTest, EveryWidgetHasItsArt) {
  for (Image* image : panel.canvas->gameObject()->GetComponentsInChildren<Image>(true)) {
    if (image->gameObject() == panel.drag->gameObject()) continue;
    EXPECT_NE(image->sprite, nullptr) << image->gameObject()->name;
  }
}

}  // namespace
