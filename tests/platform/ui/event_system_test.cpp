/*
 * Sends simulated touches at UI widgets and checks which widget receives the press, drag, release
 * or click, and how each control turns them into a value. Every test builds its own widgets under
 * root, and boxes and touches share one pixel space with y pointing up, so expected values follow
 * from the rectangles. Callbacks append to local logs, which prove both what fired and what stayed
 * silent. A touch sequence runs from Began through Moved to Ended, and the widget chosen at Began
 * matters for the rest of it.
 */
#include <string>
#include <vector>

#include "ui_fixture.h"

namespace {

class EventRoutingTest : public UITest {
 protected:
  EventRoutingTest() { Events(); }

  // Puts an Image and a Button on the same object, so tests can fetch the Image from the Button.
  // The position is relative to parent. The listener copies name but keeps a reference to log, so
  // log has to outlive every click.
  Button* MakeButton(RectTransform* parent, float x, float y, float w, float h, std::string name, std::vector<std::string>& log) {
    Image* image = ImageBox(parent, x, y, w, h, name);
    auto* b = image->gameObject()->AddComponent<Button>();
    b->onClick.AddListener([&log, name] { log.push_back(name); });
    return b;
  }
};

TEST_F(EventRoutingTest, TopMostRaycastTargetTakesTheTap) {
  std::vector<std::string> clicks;
  Button* below = MakeButton(root, 100, 100, 200, 100, "below", clicks);
  Button* above = MakeButton(root, 150, 120, 200, 100, "above", clicks);  // later sibling: drawn over
  // Covers the whole upper button, so the tap reaches that button only because the text lets it
  // through.
  RectTransform* label = Box(above->GetComponent<RectTransform>(), 0, 0, 200, 100, "label");
  label->gameObject()->AddComponent<Text>()->text = "Play";  // text ignores pointers by default

  // The point (200, 150) lies in both buttons: below spans x 100 to 300, above spans 150 to 350.
  // The later tap at x 120 is left of the upper one.
  Tap({200, 150});
  EXPECT_EQ(clicks, (std::vector<std::string>{"above"}));

  above->GetComponent<Image>()->raycastTarget = false;  // now the tap passes through
  Tap({200, 150});
  Tap({120, 110});  // only the lower one is there
  EXPECT_EQ(clicks, (std::vector<std::string>{"above", "below", "below"}));

  below->interactable = false;
  Tap({120, 110});
  EXPECT_EQ(clicks.size(), 3u) << "a button that is not interactable still blocks but does not click";
  EXPECT_EQ(below->currentSelectionState(), Selectable::SelectionState::Disabled);

  // Later canvases with a higher sorting order are above earlier ones.
  GameObject* popupGo = GameObject::Create("Popup");
  // Keeps the popup's units equal to pixels, so its button really covers the tapped point.
  popupGo->AddComponent<CanvasScaler>()->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
  auto* popup = popupGo->AddComponent<Canvas>();
  popup->sortingOrder = 5;
  canvas->sortingOrder = 10;
  MakeButton(popup->rectTransform(), 150, 120, 200, 100, "popup", clicks);
  // The lower button is still not interactable, so this tap adds nothing and the last entry
  // remains the earlier "below". Had the popup been on top, "popup" would have been appended.
  Tap({200, 150});
  EXPECT_EQ(clicks.back(), "below") << "the canvas with the higher sorting order is on top";
}

TEST_F(EventRoutingTest, ClickNeedsTheReleaseOverThePressedWidget) {
  std::vector<std::string> clicks;
  Button* a = MakeButton(root, 100, 100, 100, 100, "a", clicks);
  MakeButton(root, 300, 100, 100, 100, "b", clicks);
  Image* aImage = a->GetComponent<Image>();

  Touch(TouchPhase::Began, {150, 150});
  EXPECT_EQ(a->currentSelectionState(), Selectable::SelectionState::Pressed);
  EXPECT_EQ(aImage->stateTint(), a->colors.pressedColor);
  // x 350 is inside the second button. The first keeps the press but loses the pressed look, and
  // the release here clicks neither of them.
  Touch(TouchPhase::Moved, {350, 150});
  EXPECT_EQ(a->currentSelectionState(), Selectable::SelectionState::Highlighted) << "held from outside";
  Touch(TouchPhase::Ended, {350, 150});
  EXPECT_TRUE(clicks.empty()) << "released over another button";
  EXPECT_EQ(a->currentSelectionState(), Selectable::SelectionState::Normal);

  // Only the place of the release counts: a detour over empty space does not cancel the press.
  Touch(TouchPhase::Began, {150, 150});
  Touch(TouchPhase::Moved, {500, 500});
  Touch(TouchPhase::Moved, {160, 140});
  Touch(TouchPhase::Ended, {160, 140});
  EXPECT_EQ(clicks, (std::vector<std::string>{"a"})) << "out and back in still clicks";

  a->Press();
  EXPECT_EQ(clicks.size(), 2u) << "Press clicks like a tap";
}

TEST_F(EventRoutingTest, DragsStayWithTheWidgetThatWasPressed) {
  Image* wheel = ImageBox(root, 100, 100, 100, 100, "wheel");
  ImageBox(root, 400, 100, 100, 100, "other");
  auto* trigger = wheel->gameObject()->AddComponent<EventTrigger>();
  std::vector<std::string> log;
  std::vector<Vector2> positions;
  // Builds one handler per event type. The inner lambda copies the name pointer, since the
  // parameter is gone once record returns, and refers to the two logs, which stay in step entry by
  // entry.
  auto record = [&](const char* name) {
    return [&, name](PointerEventData& e) {
      log.push_back(name);
      positions.push_back(e.position);
    };
  };
  trigger->Add(EventTriggerType::PointerDown, record("down"));
  trigger->Add(EventTriggerType::Drag, record("drag"));
  trigger->Add(EventTriggerType::PointerUp, record("up"));

  Touch(TouchPhase::Began, {150, 150});
  Touch(TouchPhase::Moved, {152, 150});  // no threshold for the widget that took the press
  Touch(TouchPhase::Moved, {450, 150});  // over another widget: still ours
  // Released over empty space, yet the wheel still gets its "up" with the true finger position.
  Touch(TouchPhase::Ended, {700, 600});
  EXPECT_EQ(log, (std::vector<std::string>{"down", "drag", "drag", "up"}));
  ASSERT_EQ(positions.size(), 4u);
  EXPECT_EQ(positions[1], Vector2(152, 150));
  EXPECT_EQ(positions[2], Vector2(450, 150));
  EXPECT_EQ(positions[3], Vector2(700, 600));

  // Two fingers at once each keep their own widget.
  log.clear();
  // Finger 1 presses the box without a trigger, so it logs nothing; the "down" and "drag" come
  // from finger 0 alone. Finger 1 stays down, which is why the query for it answers true.
  Touch(TouchPhase::Began, {450, 150}, 1);
  Touch(TouchPhase::Began, {150, 150}, 0);
  Touch(TouchPhase::Moved, {160, 160}, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"down", "drag"}));
  EXPECT_TRUE(events->IsPointerOverGameObject(1));
  EXPECT_FALSE(events->IsPointerOverGameObject(2)) << "no such finger";
}

TEST_F(EventRoutingTest, PointerOverUIIsAnsweredForInputAndQueries) {
  ImageBox(root, 100, 100, 100, 100);
  Touch(TouchPhase::Began, {150, 150});
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_TRUE(Input::GetTouch(0).beganOverUI);
  EXPECT_TRUE(events->IsPointerOverGameObject());
  Touch(TouchPhase::Ended, {150, 150});
  // The finger counts as gone only once the frame with the Ended touch has passed, so the query
  // comes after this step.
  Step();
  EXPECT_FALSE(events->IsPointerOverGameObject()) << "no finger down";

  Touch(TouchPhase::Began, {600, 600});
  EXPECT_FALSE(Input::GetTouch(0).beganOverUI);
  EXPECT_FALSE(events->IsPointerOverGameObject());
  // RaycastAll answers for a bare position and needs no finger there.
  EXPECT_EQ(EventSystem::RaycastAll({150, 150}).size(), 1u);
  EXPECT_TRUE(EventSystem::RaycastAll({600, 600}).empty());
}

TEST_F(EventRoutingTest, SliderFollowsTheFinger) {
  RectTransform* bar = Box(root, 100, 100, 200, 20, "slider");
  bar->gameObject()->AddComponent<Image>();
  RectTransform* fillArea = Box(bar, 0, 0, 200, 20, "fill area");
  RectTransform* fill = RectTransform::Create("fill", fillArea);
  // With no size of its own the fill takes its extent from its anchors, which lets the slider
  // stretch it to the value.
  fill->SetSizeDelta({0, 0});
  fill->gameObject()->AddComponent<Image>();
  auto* slider = bar->gameObject()->AddComponent<Slider>();
  slider->fillRect = fill;
  std::vector<float> values;
  slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });

  // The bar spans x 100 to 300, so 150 is (150 - 100) / 200 = 0.25. The y of later touches leaves
  // the bar entirely and changes nothing.
  Touch(TouchPhase::Began, {150, 110});
  EXPECT_NEAR(slider->value(), 0.25f, 1e-4) << "a press moves the value to the finger";
  Touch(TouchPhase::Moved, {500, 300});
  EXPECT_FLOAT_EQ(slider->value(), 1.f) << "clamped at the end";
  Touch(TouchPhase::Moved, {200, 0});
  EXPECT_NEAR(slider->value(), 0.5f, 1e-4) << "only the position along the bar counts";
  Touch(TouchPhase::Ended, {200, 0});
  // One notification for the press and one for each move; the release adds none.
  EXPECT_EQ(values.size(), 3u);
  Vector3 w[4];
  fill->GetWorldCorners(w);
  EXPECT_NEAR(w[2].x, 200, 1e-3) << "the fill reaches the value";

  slider->minValue = 0;
  slider->maxValue = 10;
  slider->wholeNumbers = true;
  // (163 - 100) / 200 * 10 = 3.15, rounded to 3 by wholeNumbers. This is the fourth notification;
  // changing the range and the silent set to 7 add none.
  Touch(TouchPhase::Began, {163, 110});  // 3.15 of 10
  EXPECT_FLOAT_EQ(slider->value(), 3.f);
  Touch(TouchPhase::Ended, {163, 110});
  slider->SetValueWithoutNotify(7);
  EXPECT_EQ(values.size(), 4u);
}

TEST_F(EventRoutingTest, ScrollbarHandleIsGrabbedWhereTouched) {
  RectTransform* bar = Box(root, 100, 100, 200, 20, "scrollbar");
  bar->gameObject()->AddComponent<Image>();
  RectTransform* handle = RectTransform::Create("handle", bar);
  handle->SetSizeDelta({0, 0});
  handle->gameObject()->AddComponent<Image>();
  auto* scrollbar = bar->gameObject()->AddComponent<Scrollbar>();
  scrollbar->handleRect = handle;
  scrollbar->size = 0.25f;
  // Set silently and before the listener is added, so values starts empty with the handle at the
  // left end.
  scrollbar->SetValueWithoutNotify(0);
  std::vector<float> values;
  scrollbar->onValueChanged.AddListener([&](float v) { values.push_back(v); });
  Vector3 w[4];
  handle->GetWorldCorners(w);
  EXPECT_NEAR(w[0].x, 100, 1e-3);
  EXPECT_NEAR(w[2].x, 150, 1e-3) << "a quarter of the bar";

  // The handle covers x 100 to 150. The grab point 15 right of its centre is kept as an offset
  // during the drag, so the handle moves by exactly as much as the finger.
  Touch(TouchPhase::Began, {140, 110});  // on the handle, right of its centre: no jump
  EXPECT_TRUE(values.empty());
  Touch(TouchPhase::Moved, {190, 110});  // 50 along: a third of the free 150
  EXPECT_NEAR(scrollbar->value(), 1.f / 3, 1e-4);
  Touch(TouchPhase::Ended, {190, 110});
  // The handle now covers 150 to 200. Centring it on 290 would push it past the end of the bar, so
  // the value stops at 1.
  Touch(TouchPhase::Began, {290, 110});  // beside the handle: it jumps there
  EXPECT_FLOAT_EQ(scrollbar->value(), 1.f);
  Touch(TouchPhase::Ended, {290, 110});
  // Five steps allow 0, 0.25, 0.5, 0.75 and 1, so 0.3 snaps to 0.25. Along with the drag and the
  // jump that makes three notifications.
  scrollbar->numberOfSteps = 5;
  scrollbar->SetValue(0.3f);
  EXPECT_FLOAT_EQ(scrollbar->value(), 0.25f);
  EXPECT_EQ(values.size(), 3u);
}

TEST_F(EventRoutingTest, ScrollViewDragsItsContentWithinTheViewport) {
  RectTransform* view = Box(root, 100, 100, 200, 200, "viewport");
  view->gameObject()->AddComponent<Image>();
  view->gameObject()->AddComponent<RectMask2D>();
  RectTransform* content = RectTransform::Create("content", view);
  // Anchored along the top edge with the pivot there too, so anchoredPosition().y is how far the
  // content has been scrolled: 0 at the top, 600 - 200 = 400 at the bottom.
  content->SetAnchorMin({0, 1});
  content->SetAnchorMax({1, 1});
  content->SetPivot({0.5f, 1});
  content->SetSizeDelta({0, 600});  // three viewports tall, top edge at the viewport's top
  std::vector<std::string> clicks;
  MakeButton(content, 0, 500, 200, 100, "row", clicks);  // the first row, at the top
  auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
  scroll->content = content;
  scroll->horizontal = false;
  // Without inertia the content stops with the finger, which keeps the positions below exact.
  scroll->inertia = false;
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.f, 1e-4) << "showing the top";

  Touch(TouchPhase::Began, {200, 250});  // on the row's button
  Touch(TouchPhase::Moved, {200, 255});  // below the drag threshold: still a press
  // The content moves by the full 100 from the press at 250, including the 5 pixels spent below
  // the threshold.
  Touch(TouchPhase::Moved, {200, 350});
  EXPECT_NEAR(content->anchoredPosition().y, 100, 1e-3);
  Touch(TouchPhase::Moved, {200, 1000});
  EXPECT_NEAR(content->anchoredPosition().y, 400, 1e-3) << "clamped at the bottom of the content";
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.f, 1e-4);
  Touch(TouchPhase::Moved, {200, -500});
  EXPECT_NEAR(content->anchoredPosition().y, 0, 1e-3) << "clamped at the top";
  // The content is back at the top, so the finger lifts over the very row it pressed. Once the
  // scroll has taken over the touch, that is still no click.
  Touch(TouchPhase::Ended, {200, 250});
  EXPECT_TRUE(clicks.empty()) << "a scroll is not a click on the row it started on";

  Tap({200, 250});
  EXPECT_EQ(clicks.size(), 1u);

  RectTransform* barRect = Box(root, 300, 100, 10, 200, "scrollbar");
  RectTransform* handle = RectTransform::Create("handle", barRect);
  auto* bar = barRect->gameObject()->AddComponent<Scrollbar>();
  bar->handleRect = handle;
  bar->direction = Scrollbar::Direction::BottomToTop;
  scroll->verticalScrollbar = bar;
  // The bar was assigned after the ScrollRect was added and enabled, so it has to be switched off
  // and on to take notice of it.
  scroll->SetEnabled(false);
  scroll->SetEnabled(true);  // links the bar
  // Position 1 is the top, so 0.5 means (1 - 0.5) * 400 = 200. The bar catches up during the next
  // Step, while setting the bar moves the content at once. Its size is the visible share, 200 of
  // 600.
  scroll->SetVerticalNormalizedPosition(0.5f);
  EXPECT_NEAR(content->anchoredPosition().y, 200, 1e-3);
  Step();
  EXPECT_NEAR(bar->value(), 0.5f, 1e-4) << "the bar follows the content";
  EXPECT_NEAR(bar->size, 1.f / 3, 1e-4);
  bar->SetValue(1);
  EXPECT_NEAR(content->anchoredPosition().y, 0, 1e-3) << "and the content follows the bar";
  scroll->SetVerticalNormalizedPosition(0.5f);
  // Scrolled by 200, the row has gone from y 200-300 to 400-500, while the viewport ends at 300.
  Tap({200, 450});  // the row is now there, above the viewport
  EXPECT_EQ(clicks.size(), 1u) << "content clipped away by the viewport takes no taps";
}

TEST_F(EventRoutingTest, TogglesOfAGroupExcludeEachOther) {
  auto* group = GameObject::Create("group")->AddComponent<ToggleGroup>();
  Toggle* toggles[3];
  std::vector<std::pair<int, bool>> changes;
  for (int i = 0; i < 3; ++i) {
    Image* box = ImageBox(root, 100.f + 100 * i, 100, 50, 50);
    Image* check = ImageBox(box->rectTransform(), 10, 10, 30, 30, "check");
    // The check mark lies in the middle of its box, where the taps land, so it has to let them
    // through to the box.
    check->raycastTarget = false;
    toggles[i] = box->gameObject()->AddComponent<Toggle>();
    toggles[i]->graphic = check;
    // The first toggle is switched on silently and the listener comes last, so building the group
    // leaves changes empty.
    toggles[i]->SetIsOnWithoutNotify(i == 0);
    toggles[i]->SetGroup(group);
    toggles[i]->onValueChanged.AddListener([&changes, i](bool on) { changes.push_back({i, on}); });
  }
  Tap({325, 125});
  EXPECT_TRUE(toggles[2]->isOn());
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_FALSE(toggles[0]->graphic->enabled()) << "the check mark shows only when on";
  // The order matters to listeners: the old toggle reports off before the new one reports on, so
  // they are never told of two being on.
  EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{0, false}, {2, true}}));
  Tap({325, 125});
  EXPECT_TRUE(toggles[2]->isOn()) << "the last one on stays on";
  // With this set, tapping the active toggle turns it off and the group may have none on.
  group->allowSwitchOff = true;
  Tap({325, 125});
  EXPECT_FALSE(group->AnyTogglesOn());
}

}  // namespace
