#pragma once
// Widgets the player presses: the Selectable base (interactable flag and colour tint of its
// target graphic) and Button, Toggle, Slider, Scrollbar and InputField.
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_event.h"

struct ColorBlock {
  Color normalColor = Color::white;
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1.f};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1.f;
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
 public:
  enum class Transition { None, ColorTint };
  enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

  bool interactable = true;
  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  Ref<Graphic> targetGraphic;  // the graphic on this object when not set

  // Interactable, active and enabled.
  bool IsInteractable() const;
  // Disabled; pressed while a finger that went down on it is over it; highlighted while a
  // finger is over it or holds it from outside; normal otherwise.
  SelectionState currentSelectionState() const;

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;

 protected:
  void OnEnable() override { ApplyState(); }
  void OnDisable() override;
  void LateUpdate() override { ApplyState(); }
  void ApplyState();
  Graphic* TintTarget();

  bool isPointerDown_ = false;
  bool isPointerInside_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  UIEvent<> onClick;

  // Clicks as a tap does: the listeners run when the button is interactable and active.
  void Press();
  void OnPointerClick(PointerEventData&) override { Press(); }
};

class Toggle;

// Keeps at most one of its toggles on (exactly one unless allowSwitchOff).
class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;

  std::vector<Toggle*> ActiveToggles() const;
  bool AnyTogglesOn() const { return !ActiveToggles().empty(); }

 private:
  friend class Toggle;
  void Register(Toggle* t);
  void Unregister(Toggle* t);
  void NotifyToggleOn(Toggle* t);
  std::vector<Ref<Toggle>> toggles_;
};

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Ref<Graphic> graphic;  // enabled while the toggle is on
  UIEvent<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  ToggleGroup* group() const { return group_; }
  void SetGroup(ToggleGroup* g);

  void OnPointerClick(PointerEventData&) override;

 protected:
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void Set(bool on, bool notify);
  bool isOn_ = true;
  Ref<ToggleGroup> group_;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value from minValue to maxValue shown by a fill and a handle; pressing or dragging on it
// moves the value to the finger.
class Slider : public Selectable, public IDragHandler {
 public:
  using Direction = SliderDirection;

  Ref<RectTransform> fillRect;    // stretched from the start to the value (or its Filled image filled)
  Ref<RectTransform> handleRect;  // placed at the value
  Direction direction = Direction::LeftToRight;
  float minValue = 0.f;
  float maxValue = 1.f;
  bool wholeNumbers = false;
  UIEvent<float> onValueChanged;

  float value() const { return value_; }
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float n) { SetValue(minValue + (maxValue - minValue) * n); }
  // Puts the fill and the handle at the value (after changing range or rectangles).
  void UpdateVisuals();

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;

 protected:
  void OnEnable() override;

 private:
  void Set(float v, bool notify);
  void FollowPointer(const PointerEventData& e);
  float value_ = 0.f;
};

// A handle of `size` (a fraction of the bar) that slides along the bar; value 0..1.
class Scrollbar : public Selectable, public IDragHandler {
 public:
  using Direction = SliderDirection;

  Ref<RectTransform> handleRect;
  Direction direction = Direction::LeftToRight;
  float size = 0.2f;
  int numberOfSteps = 0;  // 0 or 1: continuous
  UIEvent<float> onValueChanged;

  float value() const { return value_; }
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  void UpdateVisuals();

  // A press on the handle grabs it where it was touched; a press beside it moves the handle there.
  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;

 protected:
  void OnEnable() override;

 private:
  void Set(float v, bool notify);
  // The value that puts the handle's centre, less the grab offset, under the pointer.
  float ValueAt(Vector2 screen) const;
  float grabOffset_ = 0.f;  // along the bar, from the handle's centre, in the bar's units
  float value_ = 0.f;
};

class Text;

// A line of text the player types or pastes into. A tap focuses it (text input starts: a phone
// shows its keyboard); typing appends, Backspace takes the last character away, Ctrl+V pastes the
// clipboard, Return submits; a finger or click elsewhere ends the typing.
class InputField : public Selectable, public IPointerClickHandler {
 public:
  Ref<Text> textComponent;   // shows the text, with a caret while focused
  Ref<Graphic> placeholder;  // shown while the text is empty and the field not focused
  int characterLimit = 0;    // characters (not bytes); 0 for no limit
  int visibleCharacters = 0; // a longer text shows its end after "…"; 0 shows it all
  UIEvent<std::string> onValueChanged;
  UIEvent<std::string> onSubmit;

  const std::string& text() const { return text_; }
  void SetText(const std::string& text);  // notifies onValueChanged when it changes
  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();

  void OnPointerClick(PointerEventData&) override { ActivateInputField(); }

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  void Append(const std::string& typed);
  void Show();
  std::string text_;
  bool focused_ = false;
  bool focusedThisFrame_ = false;
};
