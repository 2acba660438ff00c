// The decal gestures (pinch, twist, drag with the view's turn) and the colour picker's sliders.
#include <gtest/gtest.h>

#include "decals/color_picker.h"
#include "decals_fixture.h"

namespace {

using namespace DecalSystem;

// The finger's place before the move is `now` minus `delta`, so a test gives where the touch ends
// and how far it came.
Touch Finger(int id, Vector2 now, Vector2 delta) {
  Touch t;
  t.fingerId = id;
  t.position = now;
  t.deltaPosition = delta;
  t.phase = TouchPhase::Moved;
  return t;
}

// Two fingers about (500, 500) whose spread goes from `before` to `after` pixels.
FingerList Pinch(float before, float after) {
  // Both fingers move by half the change in spread, in opposite directions, so the centre stays
  // put and nothing is dragged. Pinch(100, 150) puts them at x 425 and 575 with moves of -25 and
  // +25, so they came from 450 and 550.
  return FingerList({Finger(0, {500 - after / 2, 500}, {(before - after) / 2, 0}),
                     Finger(1, {500 + after / 2, 500}, {(after - before) / 2, 0})});
}

class Gestures : public DecalsTest {
 protected:
  // Adding the layer also selects it, which hands its quad to `touch` as the decal.
  Gestures() {
    dc->SetCurrentCategory(0);
    layer = dc->AddLayer(0);
    quad = layer->obj1_Diffuse->transform();
    touch->Camera = dc->decalCamera();
  }
  void Size(float w, float h) {
    layer->SetWidth(w);
    layer->SetHeight(h);
  }
  // Both pointers are borrowed from the layer the controller holds, and are good only while that
  // layer exists.
  DecalLayer* layer = nullptr;
  Transform* quad = nullptr;
};

TEST_F(Gestures, PinchScalesWithinTheLimits) {
  // Each side is multiplied by the factor raised to the sensitivity, then held between 0.02 and 2.
  // With factor 1.5 and sensitivity 2, 0.1 becomes 0.1 * 2.25 = 0.225; with factor 30 it would be
  // 3 and is cut to 2. A side that is switched off keeps its size.
  struct Case {
    float w, h, factor, sensitivity;
    bool onlyX, onlyY;
    float expectW, expectH;
  } cases[] = {
      {0.1f, 0.2f, 1.5f, 1, false, false, 0.15f, 0.3f},
      {0.1f, 0.1f, 0.1f, 1, false, false, 0.02f, 0.02f},
      {0.1f, 0.1f, 30.f, 1, false, false, 2.f, 2.f},
      {0.1f, 0.5f, 2.f, 1, true, false, 0.2f, 0.5f},
      {0.1f, 2.5f, 1.5f, 1, false, true, 0.1f, 2.f},
      {0.1f, 0.1f, 1.5f, 2, false, false, 0.225f, 0.225f},
  };
  for (const Case& c : cases) {
    // The cases share one layer and one `touch`, so size, sensitivity and both axis flags are set
    // afresh every time.
    Size(c.w, c.h);
    touch->Sensitivity = c.sensitivity;
    touch->SetScaleX(c.onlyX);
    touch->SetScaleY(c.onlyY);
    touch->Gesture(Pinch(100, 100 * c.factor));
    EXPECT_NEAR(layer->GetWidth(), c.expectW, 1e-4f) << c.factor;
    EXPECT_NEAR(layer->GetHeight(), c.expectH, 1e-4f) << c.factor;
  }
  // The height starts above the limit of 2 on purpose: a spread that does not change must leave it
  // alone.
  Size(0.1f, 2.5f);
  touch->SetScaleX(false);
  touch->SetScaleY(true);
  touch->Gesture(Pinch(100, 100));
  EXPECT_FLOAT_EQ(layer->GetHeight(), 2.5f) << "no pinch, no clamp";
}

TEST_F(Gestures, DragFollowsTheViewsTurnAndTwoFingersDoNotDrag) {
  const Vector3 start = quad->localPosition();
  // One unit of the quad's position spans 1024 pixels, so 8 pixels come to 0.0078125.
  const FingerList right8({Finger(0, {508, 300}, {8, 0})});
  // Side strips standing on end (the default turns): left view, 8 pixels right moves down 8.
  touch->LeftView();
  touch->Gesture(right8);
  EXPECT_NEAR(quad->localPosition().y - start.y, -8.f / 1024, 1e-5f);
  EXPECT_NEAR(quad->localPosition().x, start.x, 1e-5f);
  EXPECT_NEAR(quad->localPosition().z, start.z, 1e-5f) << "the depth is kept";
  // Drags add up, so the quad goes back to the start before the next view is tried.
  quad->SetLocalPosition(start);
  touch->RightView();
  touch->Gesture(right8);
  EXPECT_NEAR(quad->localPosition().y - start.y, 8.f / 1024, 1e-5f);
  // The car bodies' flat strips: straight across.
  quad->SetLocalPosition(start);
  // Entry 0 is the turn used by the left view. At 0 the same drag moves the quad along x instead
  // of y.
  touch->viewDragTurns[0] = 0;
  touch->LeftView();
  touch->Gesture(right8);
  EXPECT_NEAR(quad->localPosition().x - start.x, 8.f / 1024, 1e-5f);

  quad->SetLocalPosition(start);
  // Spread and angle stay the same here, so there is no scale or twist either.
  touch->Gesture(FingerList({Finger(0, {508, 300}, {8, 0}), Finger(1, {608, 300}, {8, 0})}));
  EXPECT_TRUE(quad->localPosition() == start) << "two fingers moving together";
  touch->canGetInput = false;
  touch->Gesture(right8);
  touch->Gesture(Pinch(100, 300));
  EXPECT_TRUE(quad->localPosition() == start);
}

TEST_F(Gestures, TwistTurnsAboutTheViewAxis) {
  const float before = layer->GetRotation();
  // Two fingers turning a quarter turn clockwise about their centre (from left-right to top-bottom):
  // the decal turns clockwise on the texture too, -90 degrees about the camera's view axis.
  touch->Gesture(FingerList({Finger(0, {500, 550}, {50, 50}), Finger(1, {500, 450}, {-50, -50})}));
  // Adding 360 before fmod keeps the result positive: -90 becomes 270, and a difference already
  // given as 270 stays 270.
  EXPECT_NEAR(std::fmod(layer->GetRotation() - before + 360.f, 360.f), 270.f, 0.5f);
}

class ColorPickerTest : public EngineTest {
 protected:
  ColorPickerTest() {
    GameObject* go = GameObject::Create("Picker");
    picker = go->AddComponent<ColorPicker>();
    for (Ref<Slider>* s : {&picker->sliderH, &picker->sliderS, &picker->sliderV})
      *s = GameObject::Create("Slider", go->transform())->AddComponent<Slider>();
    for (Ref<Image>* i : {&picker->backgroundS1, &picker->backgroundS2, &picker->backgroundV1, &picker->backgroundV2})
      *i = GameObject::Create("Image", go->transform())->AddComponent<Image>();
    // Every announced colour is kept in order, so events.back() is the latest one.
    picker->onColorChanged.AddListener([this](Color c) { events.push_back(c); });
    Step();
    // Start each test from white, then drop whatever the set-up announced, so that `events` holds
    // only what the test itself causes.
    picker->CurrentColor(Color::white);
    events.clear();
  }
  ColorPicker* picker = nullptr;
  std::vector<Color> events;
};

TEST_F(ColorPickerTest, SettingAColourMovesTheSlidersAndEndsWithIt) {
  picker->CurrentColor({1, 0, 0, 1});
  EXPECT_FLOAT_EQ(picker->sliderH->value(), 0.f);
  EXPECT_FLOAT_EQ(picker->sliderS->value(), 1.f);
  EXPECT_FLOAT_EQ(picker->sliderV->value(), 1.f);
  ASSERT_FALSE(events.empty());
  // Only the last event is compared, since moving several sliders may announce colours in between.
  EXPECT_TRUE(events.back() == Color(1, 0, 0, 1));
}

TEST_F(ColorPickerTest, AnUnchangedColourRaisesNothingAndKeepsItsAlpha) {
  // The picker is already white, so only the alpha differs: it is stored without an event.
  picker->CurrentColor({1, 1, 1, 0.5f});
  EXPECT_TRUE(events.empty());
  EXPECT_FLOAT_EQ(picker->CurrentColor().a, 0.5f);
  // Moving a slider makes the colour anew from hue, saturation and value, which carry no alpha, so
  // it returns to 1.
  picker->sliderV->SetValue(0.5f);
  EXPECT_FLOAT_EQ(picker->CurrentColor().a, 1.f);
}

TEST_F(ColorPickerTest, SlidersAnnounceTheirColourAndTintTheGradients) {
  picker->sliderV->SetValue(0);
  EXPECT_TRUE(picker->backgroundS1->color == Color::black);
  EXPECT_TRUE(picker->backgroundS2->color == Color::black);
  EXPECT_TRUE(events.back() == Color::black);
  // Red brings saturation and value back to 1; with value still 0 the hue below would give black.
  // A hue of 1/3 is 120 degrees, pure green.
  picker->CurrentColor({1, 0, 0, 1});
  picker->sliderH->SetValue(1.f / 3);
  const Color green = events.back();
  EXPECT_NEAR(green.r, 0, 1e-5f);
  EXPECT_NEAR(green.g, 1, 1e-5f);
  EXPECT_NEAR(green.b, 0, 1e-5f);
  // The far end of the value gradient shows the hue at full value, so it turns green as well.
  EXPECT_NEAR(picker->backgroundV2->color.g, 1, 1e-5f);
  EXPECT_NEAR(picker->backgroundV2->color.r, 0, 1e-5f);
}

}  // namespace
