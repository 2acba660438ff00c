#include "controls/steering.h"

#include <cmath>

float Steering::maximumSteeringAngle = 200.f;
float Steering::wheelAngle = 0.f;

namespace {
// The angle outlives scenes, not runs: a new engine starts centred.
const bool kResetHook = (Engine::AddResetHook([] { Steering::wheelAngle = 0.f; }), true);
}  // namespace

void Steering::Start() {
  if (UI_Element) rectT = UI_Element->rectTransform();
  vehicleInput = FindObjectOfType<CarInput>();
  InitEventsSystem();
  UpdateRect();
}

void Steering::InitEventsSystem() {
  if (!UI_Element) return;
  GameObject* go = UI_Element->gameObject();
  auto* trigger = go->GetComponent<EventTrigger>();
  if (!trigger) trigger = go->AddComponent<EventTrigger>();
  Ref<Steering> self = this;  // the image may outlive this component
  trigger->Add(EventTriggerType::PointerDown, [self](PointerEventData& e) {
    if (self) self->PressEvent(e);
  });
  trigger->Add(EventTriggerType::Drag, [self](PointerEventData& e) {
    if (self) self->DragEvent(e);
  });
  trigger->Add(EventTriggerType::PointerUp, [self](PointerEventData& e) {
    if (self) self->ReleaseEvent(e);
  });
}

void Steering::UpdateRect() {
  if (!rectT) return;
  // The control canvas is a screen overlay: world corners are screen points already.
  Vector3 corners[4];
  rectT->GetWorldCorners(corners);
  const float x = corners[0].x, y = corners[2].y;
  const float width = corners[2].x - corners[0].x, height = corners[2].y - corners[0].y;
  centerPoint = {x + width * 0.5f, y - height * 0.5f};
}

float Steering::FingerAngle(Vector2 position) const {
  const Vector2 from = Vector2::up, to = position - centerPoint;
  const float lengths = from.magnitude() * to.magnitude();
  if (lengths < 1e-15f) return 0.f;
  return std::acos(Mathf::Clamp(Vector2::Dot(from, to) / lengths, -1.f, 1.f)) * 57.29578f;
}

void Steering::OnDisable() {
  // Hidden, it hears no release: let go, so it springs back once shown again.
  wheelBeingHeld = false;
}

void Steering::PressEvent(PointerEventData& e) {
  UpdateRect();
  wheelBeingHeld = true;
  wheelPrevAngle = FingerAngle(e.position);
}

void Steering::DragEvent(PointerEventData& e) {
  if (!wheelBeingHeld) return;  // a finger whose press ended while the wheel was hidden
  const float a = FingerAngle(e.position);
  if (Vector2::Distance(e.position, centerPoint) > kDeadZone) {
    // The angle is unsigned: on the right half it grows clockwise, on the left counter-clockwise.
    if (e.position.x > centerPoint.x)
      wheelAngle += a - wheelPrevAngle;
    else
      wheelAngle -= a - wheelPrevAngle;
  }
  wheelAngle = Mathf::Clamp(wheelAngle, -maximumSteeringAngle, maximumSteeringAngle);
  // Follows the finger at the stop and in the dead zone too, so the way back is immediate.
  wheelPrevAngle = a;
}

void Steering::ReleaseEvent(PointerEventData& e) {
  DragEvent(e);
  wheelBeingHeld = false;
}

void Steering::Update() {
  // The window or the canvas scale may have changed: the centre follows the wheel's rectangle.
  UpdateRect();
  if (!wheelBeingHeld && wheelAngle != 0.f) {
    const float step = wheelReleasedSpeed * Time::deltaTime;
    if (std::fabs(step) > std::fabs(wheelAngle))
      wheelAngle = 0.f;
    else
      wheelAngle += wheelAngle > 0.f ? -step : step;
  }
  if (rectT) rectT->transform()->SetLocalEulerAngles({0, 0, -wheelAngle});
  if (vehicleInput) vehicleInput->steering = GetClampedValue();
}
