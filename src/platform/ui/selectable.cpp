/*
 * Turns pointer and keyboard input into widget state, visuals and events. Pointer handlers update
 * the press and hover flags behind the tint, and the value widgets pass their changes through a
 * private Set that stores the value, refreshes the visuals and then notifies if asked. Slider and
 * Scrollbar share helpers that convert between screen points, fractions of a bar and anchors.
 * InputField instead gathers its input in Update while focused, and redraws through Show.
 */
#include "platform/ui/selectable.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "platform/input/input.h"
#include "platform/ui/text.h"

// ---- Selectable --------------------------------------------------------------------------------

Graphic* Selectable::TintTarget() {
  // The graphic may have been added after the widget.
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
  return targetGraphic;
}

bool Selectable::IsInteractable() const { return interactable && isActiveAndEnabled(); }

Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (isPointerDown_ && isPointerInside_) return SelectionState::Pressed;
  if (isPointerDown_ || isPointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

// Also runs from LateUpdate, so direct writes to interactable or colors show up without a setter.
void Selectable::ApplyState() {
  Graphic* g = TintTarget();
  if (!g || transition != Transition::ColorTint) return;
  Color c = colors.normalColor;
  switch (currentSelectionState()) {
    case SelectionState::Normal: break;
    case SelectionState::Highlighted: c = colors.highlightedColor; break;
    case SelectionState::Pressed: c = colors.pressedColor; break;
    case SelectionState::Disabled: c = colors.disabledColor; break;
  }
  g->SetStateTint(c * colors.colorMultiplier);
}

void Selectable::OnDisable() {
  // A press or hover may end while the widget is disabled; clearing both flags keeps it from
  // coming back looking pressed.
  isPointerDown_ = isPointerInside_ = false;
  if (Graphic* g = TintTarget()) g->SetStateTint(Color::white);
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  isPointerDown_ = true;
  ApplyState();
}

void Selectable::OnPointerUp(PointerEventData&) {
  // Has no interactable check, unlike the press, so the flag is cleared even if the widget was
  // switched off while held.
  isPointerDown_ = false;
  ApplyState();
}

void Selectable::OnPointerEnter(PointerEventData&) {
  isPointerInside_ = true;
  ApplyState();
}

void Selectable::OnPointerExit(PointerEventData&) {
  isPointerInside_ = false;
  ApplyState();
}

// ---- Button ------------------------------------------------------------------------------------

void Button::Press() {
  if (!IsInteractable()) return;
  onClick.Invoke();
}

// ---- Toggle and ToggleGroup --------------------------------------------------------------------

void Toggle::OnEnable() {
  Selectable::OnEnable();
  // Brings the graphic in line with isOn_, whose initial value did not go through Set.
  if (Graphic* g = graphic) g->SetEnabled(isOn_);
}

void Toggle::OnDestroy() {
  if (group_) group_->Unregister(this);
}

void Toggle::SetGroup(ToggleGroup* g) {
  // Leaves the old group before joining the new one. A toggle that joins while on switches the
  // others in that group off.
  if (group_) group_->Unregister(this);
  group_ = g;
  if (g) {
    g->Register(this);
    if (isOn_) g->NotifyToggleOn(this);
  }
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
  // The last toggle on in a group that forbids none cannot be switched off.
  if (!on && isOn_ && group_ && !group_->allowSwitchOff && group_->ActiveToggles().size() <= 1) return;
  if (on == isOn_) return;
  // Must be stored before the group is told. The group switches the others off through
  // SetIsOn(false), whose guard above counts active toggles: with this one already on the count is
  // 2 and the old one yields, while a count of 1 would make it refuse. The others' events
  // therefore come before this one's, and they are raised even when this change is silent.
  isOn_ = on;
  if (Graphic* g = graphic) g->SetEnabled(on);
  if (on && group_) group_->NotifyToggleOn(this);
  if (notify) onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) SetIsOn(!isOn_);
}

void ToggleGroup::Register(Toggle* t) {
  // Prevents duplicates, and also drops references to toggles that are gone.
  Unregister(t);
  toggles_.emplace_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
  std::erase_if(toggles_, [t](const Ref<Toggle>& r) { return !r || r.get() == t; });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (const auto& r : toggles_)
    if (Toggle* t = r; t && t->isOn()) out.push_back(t);
  return out;
}

void ToggleGroup::NotifyToggleOn(Toggle* on) {
  // ActiveToggles returns a separate list, so a listener that registers or unregisters toggles
  // does not disturb this loop.
  for (Toggle* t : ActiveToggles())
    if (t != on) t->SetIsOn(false);
}

// ---- sliding helpers -----------------------------------------------------------------------------

namespace {

bool Horizontal(SliderDirection d) { return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft; }
// Fractions grow to the right and upwards, so the two directions that run against that are
// mirrored.
bool Reversed(SliderDirection d) { return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom; }

// Stretches r across the other axis and between the fractions lo and hi along the direction's axis.
void SetAlong(RectTransform* r, SliderDirection d, float lo, float hi) {
  // RightToLeft turns 0 to 0.3 into 0.7 to 1. The pair is built from the old values before either
  // is assigned, so the new lo does not leak into hi.
  if (Reversed(d)) std::tie(lo, hi) = std::make_pair(1.f - hi, 1.f - lo);
  Vector2 mn = r->anchorMin(), mx = r->anchorMax();
  if (Horizontal(d)) {
    mn = {lo, 0.f};
    mx = {hi, 1.f};
  } else {
    mn = {0.f, lo};
    mx = {1.f, hi};
  }
  r->SetAnchorMin(mn);
  r->SetAnchorMax(mx);
}

// The pointer's place along the direction, as a fraction of `area` (0 at the start).
bool FractionAlong(const RectTransform* area, SliderDirection d, Vector2 screen, float& out) {
  Vector2 p;
  if (!area || !area->ScreenPointToLocal(screen, p)) return false;
  const Rect r = area->rect();
  const float len = Horizontal(d) ? r.width : r.height;
  // On failure out is left untouched. On success it is not clamped: a pointer beyond the bar gives
  // a value below 0 or above 1, and the callers limit it.
  if (len <= 0.f) return false;
  const float f = Horizontal(d) ? (p.x - r.xMin()) / len : (p.y - r.yMin()) / len;
  // On a bar 200 wide with pivot 0.5, a local x of -50 is (-50 + 100) / 200 = 0.25, or 0.75 for
  // RightToLeft.
  out = Reversed(d) ? 1.f - f : f;
  return true;
}

}  // namespace

// ---- Slider --------------------------------------------------------------------------------------

float Slider::normalizedValue() const {
  return maxValue != minValue ? Mathf::InverseLerp(minValue, maxValue, value_) : 0.f;
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::Set(float v, bool notify) {
  // Ordering the limits lets a slider run backwards, for example from minValue 10 to maxValue 0.
  v = Mathf::Clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
  if (wholeNumbers) v = std::round(v);
  const bool changed = v != value_;
  value_ = v;
  // Runs even for an unchanged value, since the range or rectangles may have changed, and before
  // the event, so listeners find the handle already moved.
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(v);
}

void Slider::UpdateVisuals() {
  const float n = normalizedValue();
  if (RectTransform* fill = fillRect) {
    auto* image = fill->GetComponent<Image>();
    if (image && image->type == Image::Type::Filled) {
      image->fillAmount = n;
      // A Filled image does the cutting itself, so its rectangle keeps the full length; shrinking
      // both would shorten the fill twice.
      SetAlong(fill, direction, 0.f, 1.f);
    } else {
      SetAlong(fill, direction, 0.f, n);
    }
  }
  // Equal anchors pin the handle to a point along the bar, and its length there comes from its
  // size delta.
  if (RectTransform* handle = handleRect) SetAlong(handle, direction, n, n);
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  UpdateVisuals();
}

void Slider::FollowPointer(const PointerEventData& e) {
  // The handle's anchors are fractions of its parent, so the pointer must be measured in that same
  // rectangle for the handle to land under it.
  const RectTransform* area = handleRect ? handleRect->parentRect() : fillRect ? fillRect->parentRect() : nullptr;
  if (!area) area = RectTransform::Of(gameObject());
  float f = 0.f;
  if (FractionAlong(area, direction, e.position, f)) SetNormalizedValue(Mathf::Clamp01(f));
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable()) FollowPointer(e);
}

void Slider::OnDrag(PointerEventData& e) {
  if (IsInteractable()) FollowPointer(e);
}

// ---- Scrollbar -----------------------------------------------------------------------------------

void Scrollbar::SetValue(float v) { Set(v, true); }
void Scrollbar::SetValueWithoutNotify(float v) { Set(v, false); }

void Scrollbar::Set(float v, bool notify) {
  v = Mathf::Clamp01(v);
  // Five steps allow 0, 0.25, 0.5, 0.75 and 1: an input of 0.4 gives round(1.6) / 4 = 0.5. The
  // check on numberOfSteps also avoids dividing by zero for a single step.
  if (numberOfSteps > 1) v = std::round(v * (numberOfSteps - 1)) / float(numberOfSteps - 1);
  const bool changed = v != value_;
  value_ = v;
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(v);
}

void Scrollbar::UpdateVisuals() {
  if (RectTransform* handle = handleRect) {
    const float s = Mathf::Clamp01(size);
    // The handle's start has just 1 - s of the bar to travel. Size 0.2 at value 0.5 covers 0.4 to
    // 0.6, and at value 1 it ends exactly at the bar's end.
    const float lo = value_ * (1.f - s);
    SetAlong(handle, direction, lo, lo + s);
  }
}

void Scrollbar::OnEnable() {
  Selectable::OnEnable();
  UpdateVisuals();
}

float Scrollbar::ValueAt(Vector2 screen) const {
  const RectTransform* area = handleRect ? handleRect->parentRect() : nullptr;
  if (!area) area = RectTransform::Of(gameObject());
  float f = 0.f;
  // Without a usable pointer position the current value is kept, so the caller's SetValue changes
  // nothing.
  if (!FractionAlong(area, direction, screen, f)) return value_;
  const float s = Mathf::Clamp01(size);
  // A handle that fills the bar has no travel, and the division below would be by zero.
  if (s >= 1.f) return 0.f;
  // Undoes UpdateVisuals, working from the handle's centre: with size 0.2 and no grab offset, a
  // pointer at 0.7 gives (0.7 - 0.1) / 0.8 = 0.75.
  return Mathf::Clamp01((f - grabOffset_ - s * 0.5f) / (1.f - s));
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable()) return;
  // Clears the offset of an earlier grab, so that a press beside the handle brings its centre to
  // the pointer.
  grabOffset_ = 0.f;
  const RectTransform* area = handleRect ? handleRect->parentRect() : nullptr;
  float f = 0.f;
  if (handleRect && handleRect->ContainsScreenPoint(e.position) && FractionAlong(area, direction, e.position, f)) {
    const float s = Mathf::Clamp01(size);
    // With the centre at 0.5, a press at 0.55 stores 0.05. ValueAt subtracts it again during the
    // drag, so the handle does not jump when it is grabbed.
    grabOffset_ = f - (value_ * (1.f - s) + s * 0.5f);
    return;
  }
  SetValue(ValueAt(e.position));
}

void Scrollbar::OnDrag(PointerEventData& e) {
  if (IsInteractable()) SetValue(ValueAt(e.position));
}

// ---- InputField -------------------------------------------------------------------------------

namespace {
std::size_t CodePoints(const std::string& s) {
  std::size_t n = 0;
  // Counts the bytes that do not have the UTF-8 continuation form 10xxxxxx, so a two-byte letter
  // counts once.
  for (unsigned char c : s) n += (c & 0xc0) != 0x80;
  return n;
}
}  // namespace

void InputField::SetText(const std::string& text) {
  // Setting the same text neither redraws nor notifies. The character limit is applied in Append
  // and not here, so text set from code may be longer.
  if (text == text_) return;
  text_ = text;
  Show();
  onValueChanged.Invoke(text_);
}

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  focused_ = true;
  // Tells the next Update to ignore touches that began this frame, as one of them may be the tap
  // that gave focus.
  focusedThisFrame_ = true;
  Input::SetTextInput(true);
  Show();
}

void InputField::DeactivateInputField() {
  // Keeps an unfocused field, for example one being disabled, from turning off text input that
  // another field is using.
  if (!focused_) return;
  focused_ = false;
  Input::SetTextInput(false);
  Show();
}

void InputField::OnDisable() {
  DeactivateInputField();
  Selectable::OnDisable();
}

void InputField::Append(const std::string& typed) {
  // Collects everything in a copy, so a whole paste raises one change event instead of one per
  // character.
  std::string next = text_;
  std::size_t count = CodePoints(next);
  // Whole characters only, and no control characters (a pasted code may carry a line break).
  for (std::size_t i = 0; i < typed.size();) {
    const unsigned char c = static_cast<unsigned char>(typed[i]);
    // The lead byte's top bits give the UTF-8 length: 110 means 2 bytes, 1110 means 3 and 11110
    // means 4. Other bytes are stepped over singly, so the loop moves forward on malformed input
    // too.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // Drops a character cut off at the end of the input instead of storing part of it.
    if (i + len > typed.size()) break;
    if (c >= 0x20 && c != 0x7f && (characterLimit <= 0 || count < static_cast<std::size_t>(characterLimit))) {
      next.append(typed, i, len);
      ++count;
    }
    i += len;
  }
  SetText(next);
}

void InputField::Update() {
  if (!focused_) return;
  const bool fresh = std::exchange(focusedThisFrame_, false);
  // What was typed this frame counts even when a tap elsewhere ends the typing in it.
  if (!Input::inputString().empty()) Append(Input::inputString());
  // A finger down elsewhere ends the typing (the tap that focused the field does not).
  if (!fresh)
    if (EventSystem* events = EventSystem::current())
      for (const Touch& t : Input::touches())
        if (t.phase == TouchPhase::Began) {
          GameObject* hit = events->RaycastTop(t.position);
          if (!hit || !hit->transform()->IsChildOf(*transform())) {
            DeactivateInputField();
            // Leaves before the key handling, so Backspace and Return no longer act on a field
            // that has just lost focus.
            return;
          }
        }
  const bool ctrl = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl);
  if (ctrl && Input::GetKeyDown(KeyCode::V)) Append(Input::GetClipboardText());
  if (Input::GetKeyDown(KeyCode::Backspace) && !text_.empty()) {
    // Steps back over continuation bytes to the lead byte, so a two-byte letter goes as a whole.
    std::size_t end = text_.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xc0) == 0x80) --end;
    SetText(text_.substr(0, end));
  }
  if (Input::GetKeyDown(KeyCode::Return)) {
    // Focus ends before the event, so an onSubmit listener can activate the field again and have
    // that last.
    DeactivateInputField();
    onSubmit.Invoke(text_);
  }
}

void InputField::Show() {
  std::string shown = text_;
  if (visibleCharacters > 0 && CodePoints(shown) > static_cast<std::size_t>(visibleCharacters)) {
    std::size_t start = shown.size(), kept = 0;
    // Walks backwards, counting lead bytes, so start ends on a character boundary. With a limit of
    // 3, "abcdef" shows as an ellipsis followed by "def".
    while (start > 0 && kept < static_cast<std::size_t>(visibleCharacters))
      if ((static_cast<unsigned char>(shown[--start]) & 0xc0) != 0x80) ++kept;
    shown = "\u2026" + shown.substr(start);
  }
  // The caret is added to the displayed string alone, so text_ and the events do not contain it.
  if (Text* t = textComponent) t->text = focused_ ? shown + "|" : shown;
  if (Graphic* p = placeholder) p->gameObject()->SetActive(text_.empty() && !focused_);
}
