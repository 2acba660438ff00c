#pragma once
// A headless engine with input and one pixel-exact canvas (one canvas unit = one screen pixel),
// and helpers to place rectangles and tap them.
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "support/headless_engine.h"

class UITest : public EngineTest {
 protected:
  UITest() {
    Screen::width = 1280;
    Screen::height = 720;
    Input::Install();
    GameObject* go = GameObject::Create("Canvas");
    auto* scaler = go->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
    canvas = go->AddComponent<Canvas>();
    root = canvas->rectTransform();
  }

  // A rectangle whose bottom-left corner sits at (x, y) of its parent's bottom-left corner.
  RectTransform* Box(RectTransform* parent, float x, float y, float w, float h, std::string name = "box") {
    RectTransform* r = RectTransform::Create(std::move(name), parent);
    r->SetAnchorsAndPivot({0, 0});
    r->SetAnchoredPosition({x, y, 0});
    r->SetSizeDelta({w, h});
    return r;
  }
  Image* ImageBox(RectTransform* parent, float x, float y, float w, float h, std::string name = "image") {
    return Box(parent, x, y, w, h, std::move(name))->gameObject()->AddComponent<Image>();
  }
  EventSystem* Events() {
    if (!events) events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    return events;
  }

  // A finger going down, (optionally) moving, and coming up, one frame per phase.
  void Touch(TouchPhase phase, Vector2 p, int finger = 0) {
    Input::InjectTouch(finger, phase, p);
    Step();
  }
  void Tap(Vector2 p, int finger = 0) {
    Touch(TouchPhase::Began, p, finger);
    Touch(TouchPhase::Ended, p, finger);
  }

  Canvas* canvas = nullptr;
  RectTransform* root = nullptr;
  EventSystem* events = nullptr;
};
