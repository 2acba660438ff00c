// The control canvas as a player meets it: fingers on its buttons reach the right operations.
#include <functional>
#include <string>
#include <vector>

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

// Reads the drag surface's movement in the frame's late update, as the chase camera does.
struct MovementLog : Component {
  Ref<MobileDrag> drag;
  std::vector<Vector2> seen;
  void LateUpdate() override { seen.push_back(drag ? drag->Movement() : Vector2::zero); }
};

TEST_F(ControlCanvasTest, DragsOnTheOpenScreenOrbitTheCamera) {
  auto* log = GameObject::Create("Log")->AddComponent<MovementLog>();
  log->drag = panel.drag;
  const Vector2 middle{640, 400};
  Touch(TouchPhase::Began, middle);
  Touch(TouchPhase::Moved, middle + Vector2{30, -12});
  EXPECT_EQ(log->seen.back(), (Vector2{30, -12}));
  Step(5);  // a resting finger moves nothing
  EXPECT_EQ(log->seen.back(), Vector2::zero);
  Touch(TouchPhase::Moved, middle + Vector2{40, -12});
  EXPECT_EQ(log->seen.back(), (Vector2{10, 0}));
  Touch(TouchPhase::Ended, middle + Vector2{40, -12});
  EXPECT_EQ(panel.drag->orbitX, 0);
  EXPECT_EQ(panel.drag->orbitY, 0);
}

TEST_F(ControlCanvasTest, FingersOnAHiddenPanelLetGo) {
  // A finger holds a widget when the panel hides (a pause); it comes up while the panel is
  // hidden, or after it is back. Either way nothing stays held.
  Prefs::SetInt("control", 0);
  panel.canvas->gameObject()->SetActive(false);
  panel.canvas->gameObject()->SetActive(true);  // with the wheel
  Step();
  struct Case {
    const char* widget;
    Vector2 move;  // the finger's movement before the panel hides
    std::function<bool()> held;
  };
  const Case cases[] = {
      {"Gas", {}, [&] { return input->forwardGas != 0; }},
      {"Handbrake", {}, [&] { return input->handbrake != 0; }},
      {"Steering/Wheel", {60, -60}, [&] { return panel.steering->wheelBeingHeld || Steering::GetAngle() != 0; }},
      {"Camera Drag", {40, 0}, [&] { return panel.drag->Movement() != Vector2::zero || panel.drag->orbitX != 0; }},
  };
  for (bool liftWhileHidden : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.widget) + (liftWhileHidden ? ", lifted while hidden" : ", lifted after"));
      RectTransform* r = Widget(c.widget);
      ASSERT_NE(r, nullptr);
      Vector2 p = c.move == Vector2::zero ? Centre(r) : Vector2{640, 400};
      if (std::string(c.widget) == "Steering/Wheel") p = Centre(r) + Vector2{0, 80};
      Touch(TouchPhase::Began, p);
      if (c.move != Vector2::zero) {
        Touch(TouchPhase::Moved, p += c.move * 0.5f);
        Touch(TouchPhase::Moved, p += c.move * 0.5f);
      }
      ASSERT_TRUE(c.held());
      panel.canvas->gameObject()->SetActive(false);
      Step();
      if (liftWhileHidden) Touch(TouchPhase::Ended, p);
      panel.canvas->gameObject()->SetActive(true);
      Step(60);  // the wheel springs back within a second
      if (!liftWhileHidden) Touch(TouchPhase::Ended, p);
      Step();
      EXPECT_FALSE(c.held());
    }
}

TEST_F(ControlCanvasTest, EveryWidgetHasItsArt) {
  for (Image* image : panel.canvas->gameObject()->GetComponentsInChildren<Image>(true)) {
    if (image->gameObject() == panel.drag->gameObject()) continue;
    EXPECT_NE(image->sprite, nullptr) << image->gameObject()->name;
  }
}

}  // namespace
