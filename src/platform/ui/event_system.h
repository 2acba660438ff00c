#pragma once
// Pointer events: the EventSystem turns the fingers of Input::touches() into pointer down, drag,
// up and click calls on the top-most raycast-target widget under each finger. A widget reacts by
// implementing the handler interfaces below; the event goes to the first object, from the one hit
// upwards through its parents, that handles it. EventTrigger forwards them to listener entries.
#include <map>
#include <vector>

#include "platform/core/core.h"
#include "platform/ui/ui_event.h"

class Graphic;

struct PointerEventData {
  int pointerId = 0;
  Vector2 position;       // screen pixels, origin bottom-left
  Vector2 delta;          // movement since the last event of this pointer
  Vector2 pressPosition;  // where the finger went down
  Ref<GameObject> pointerEnter;  // top-most raycast target under the pointer now
  Ref<GameObject> pointerPress;  // the object that took the press (down or click handler)
  Ref<GameObject> pointerDrag;   // the object that takes the drags
  bool dragging = false;
  bool eligibleForClick = false;
};

struct IPointerDownHandler {
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
// Called on release when the finger went down and came up over the same object.
struct IPointerClickHandler {
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IPointerEnterHandler {
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler {
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
// Drags go to the object that was found under the finger when it went down, wherever the finger
// moves (capture). When that object also took the press, drags start at the first movement;
// otherwise (a scroll view behind a button) only past the drag threshold, and the press is
// taken back from the button so that it does not click.
struct IDragHandler {
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};

struct RaycastResult {
  GameObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
};

// One per scene. Routes the pointer events each frame and answers whether a pointer is over the UI.
class EventSystem : public Component {
 public:
  // The live event system, or nullptr.
  static EventSystem* current();

  float dragThreshold = 10.f;  // pixels a finger moves before a threshold drag starts

  // Every raycast-target graphic under a screen point, top-most first.
  static std::vector<RaycastResult> RaycastAll(Vector2 screen);
  // The top-most raycast-target object under a screen point, or nullptr.
  static GameObject* RaycastTop(Vector2 screen);

  // Whether any finger (the mouse is finger 0) is on the screen over a UI widget.
  bool IsPointerOverGameObject() const;
  // Whether this finger is on the screen over a UI widget.
  bool IsPointerOverGameObject(int fingerId) const;

  // The first handler of kind T from go upwards (go included), and its object.
  template <class T>
  static T* FindHandler(GameObject* go, GameObject** owner = nullptr);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void Press(PointerEventData& e);
  void Move(PointerEventData& e);
  void Release(PointerEventData& e, bool canceled);
  void SetEnter(PointerEventData& e, GameObject* now);

  std::map<int, PointerEventData> pointers_;
};

// Calls listeners for the pointer events on its object: the entries list, each an event kind
// and its callback.
enum class EventTriggerType { PointerDown, PointerUp, PointerClick, Drag, BeginDrag, EndDrag, PointerEnter, PointerExit };

class EventTrigger : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IDragHandler,
                     public IBeginDragHandler,
                     public IEndDragHandler,
                     public IPointerEnterHandler,
                     public IPointerExitHandler {
 public:
  struct Entry {
    EventTriggerType eventID = EventTriggerType::PointerClick;
    UIEvent<PointerEventData&> callback;
  };
  std::vector<Entry> triggers;

  // Appends an entry calling fn for that kind of event.
  void Add(EventTriggerType type, std::function<void(PointerEventData&)> fn);

  void OnPointerDown(PointerEventData& e) override { Fire(EventTriggerType::PointerDown, e); }
  void OnPointerUp(PointerEventData& e) override { Fire(EventTriggerType::PointerUp, e); }
  void OnPointerClick(PointerEventData& e) override { Fire(EventTriggerType::PointerClick, e); }
  void OnDrag(PointerEventData& e) override { Fire(EventTriggerType::Drag, e); }
  void OnBeginDrag(PointerEventData& e) override { Fire(EventTriggerType::BeginDrag, e); }
  void OnEndDrag(PointerEventData& e) override { Fire(EventTriggerType::EndDrag, e); }
  void OnPointerEnter(PointerEventData& e) override { Fire(EventTriggerType::PointerEnter, e); }
  void OnPointerExit(PointerEventData& e) override { Fire(EventTriggerType::PointerExit, e); }

 private:
  void Fire(EventTriggerType type, PointerEventData& e);
};

template <class T>
T* EventSystem::FindHandler(GameObject* go, GameObject** owner) {
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    for (const auto& c : t->gameObject()->components())
      if (!c->IsDestroyed() && c->isActiveAndEnabled())
        if (auto* h = dynamic_cast<T*>(c.get())) {
          if (owner) *owner = t->gameObject();
          return h;
        }
  }
  if (owner) *owner = nullptr;
  return nullptr;
}
