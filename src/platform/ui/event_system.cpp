/*
 * Turns the touches of each frame into handler calls, keeping one PointerEventData per finger from
 * touch-down to lift. Update sends a new finger to Press, a moving one to Move and a lifted one to
 * Release; a raycast finds the graphic under the finger and a search up through its parents finds
 * the handler. The objects chosen at the press stay stored for the later drags and the release.
 * One instance holds the current role and any other stays idle. EventTrigger is a receiving
 * component that passes such calls on to its listeners.
 */
#include "platform/ui/event_system.h"

#include "platform/input/input.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_overlay.h"

namespace {

Ref<EventSystem> g_current;

// Calls fn on every enabled component of go that implements T; false when there is none.
template <class T, class Fn>
bool Execute(GameObject* go, Fn&& fn) {
  if (!go || go->IsDestroyed()) return false;
  bool any = false;
  // A copy: a handler may add components.
  std::vector<Ref<Component>> components;
  for (const auto& c : go->components()) components.emplace_back(c.get());
  for (auto& ref : components) {
    Component* c = ref.get();
    // Checked just before each call, so a component that an earlier handler disabled is passed
    // over.
    if (!c || !c->isActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<T*>(c)) {
      any = true;
      fn(*h);
    }
  }
  return any;
}

}  // namespace

EventSystem* EventSystem::current() { return g_current.get(); }

void EventSystem::Awake() {
  if (!g_current) g_current = this;
}

void EventSystem::OnEnable() {
  if (!g_current) g_current = this;
  if (g_current.get() != this) return;
  Input::SetPointerOverUIQuery([](Vector2 p) { return EventSystem::RaycastTop(p) != nullptr; });
}

void EventSystem::OnDisable() {
  if (g_current.get() != this) return;
  Input::SetPointerOverUIQuery(nullptr);
  // Dropped without calls: this happens while scenes are torn down.
  pointers_.clear();
}

void EventSystem::OnDestroy() {
  if (g_current.get() == this) g_current = nullptr;
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screen) {
  std::vector<RaycastResult> out;
  const auto graphics = UIOverlay::CollectGraphics();
  // Walked from the end because later graphics are drawn over earlier ones, which puts the
  // top-most hit first.
  for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
    Graphic* g = it->graphic;
    if (!g->raycastTarget) continue;
    if (it->clipped && !it->clip.Contains(screen)) continue;
    if (g->Raycast(screen, {it->rect, it->world, it->canvasScale})) out.push_back({g->gameObject(), g});
  }
  return out;
}

GameObject* EventSystem::RaycastTop(Vector2 screen) {
  const auto hits = RaycastAll(screen);
  return hits.empty() ? nullptr : hits.front().gameObject;
}

bool EventSystem::IsPointerOverGameObject() const {
  for (const Touch& t : Input::touches())
    if (RaycastTop(t.position)) return true;
  return false;
}

bool EventSystem::IsPointerOverGameObject(int fingerId) const {
  for (const Touch& t : Input::touches())
    if (t.fingerId == fingerId) return RaycastTop(t.position) != nullptr;
  return false;
}

void EventSystem::Update() {
  if (g_current.get() != this) return;
  for (const Touch& t : Input::touches()) {
    if (t.phase == TouchPhase::Began) {
      PointerEventData& e = pointers_[t.fingerId];
      if (e.pointerPress || e.pointerDrag) Release(e, true);  // a lost release
      e = PointerEventData{};
      e.pointerId = t.fingerId;
      e.position = e.pressPosition = t.position;
      Press(e);
      continue;
    }
    auto it = pointers_.find(t.fingerId);
    // A finger with no entry, such as one already down when this system was enabled, is ignored
    // until it touches down anew.
    if (it == pointers_.end()) continue;
    PointerEventData& e = it->second;
    e.delta = t.position - e.position;
    e.position = t.position;
    const bool lifted = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    // A lift reports where it happened; it is not one more drag.
    if (!lifted && e.delta.sqrMagnitude() > 0.f) Move(e);
    if (lifted) {
      Release(e, t.phase == TouchPhase::Canceled);
      pointers_.erase(it);
    }
  }
}

void EventSystem::SetEnter(PointerEventData& e, GameObject* now) {
  GameObject* exitOwner = nullptr;
  GameObject* enterOwner = nullptr;
  FindHandler<IPointerExitHandler>(e.pointerEnter.get(), &exitOwner);
  FindHandler<IPointerEnterHandler>(now, &enterOwner);
  e.pointerEnter = now;
  // Handler owners are compared, not hit objects: a pointer moving between two children of one
  // button, with both handlers on the button, causes no exit or enter.
  if (exitOwner == enterOwner) return;
  Execute<IPointerExitHandler>(exitOwner, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
  Execute<IPointerEnterHandler>(enterOwner, [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
}

// The nearest down handler takes the press; without one, the nearest click handler takes it and
// gets no call yet. The drag target is searched separately from the same hit, so it may be another
// object, such as a scroll view around a button.
void EventSystem::Press(PointerEventData& e) {
  GameObject* hit = RaycastTop(e.position);
  SetEnter(e, hit);
  GameObject* owner = nullptr;
  if (FindHandler<IPointerDownHandler>(hit, &owner))
    Execute<IPointerDownHandler>(owner, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
  else
    FindHandler<IPointerClickHandler>(hit, &owner);
  e.pointerPress = owner;
  e.eligibleForClick = owner != nullptr;
  GameObject* drag = nullptr;
  FindHandler<IDragHandler>(hit, &drag);
  e.pointerDrag = drag;
}

void EventSystem::Move(PointerEventData& e) {
  SetEnter(e, RaycastTop(e.position));
  if (!e.pointerDrag) return;
  if (!e.dragging) {
    const bool sameAsPress = e.pointerDrag.get() == e.pointerPress.get();
    // Squares are compared: with a threshold of 10, a move of (6, 7) gives 85 < 100 and waits,
    // while (6, 8) gives 100 and starts the drag.
    if (!sameAsPress && (e.position - e.pressPosition).sqrMagnitude() < dragThreshold * dragThreshold) return;
    e.dragging = true;
    Execute<IBeginDragHandler>(e.pointerDrag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
    if (!sameAsPress && e.pointerPress) {
      // The drag belongs to something behind the pressed widget: the press is over.
      Execute<IPointerUpHandler>(e.pointerPress, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
      e.pointerPress = nullptr;
      e.eligibleForClick = false;
    }
  }
  Execute<IDragHandler>(e.pointerDrag, [&](IDragHandler& h) { h.OnDrag(e); });
}

// The up call goes to the press owner wherever the finger lifts. A click follows only if the
// nearest click handler under the lift is that same owner; then the drag ends, and last the
// pointer leaves what it was over. A cancel has no hit, so it gives the up and end-drag calls but
// no click.
void EventSystem::Release(PointerEventData& e, bool canceled) {
  GameObject* hit = canceled ? nullptr : RaycastTop(e.position);
  if (e.pointerPress) {
    Execute<IPointerUpHandler>(e.pointerPress, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    GameObject* clickOwner = nullptr;
    FindHandler<IPointerClickHandler>(hit, &clickOwner);
    if (!canceled && e.eligibleForClick && clickOwner == e.pointerPress.get())
      Execute<IPointerClickHandler>(clickOwner, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
  }
  if (e.dragging && e.pointerDrag)
    Execute<IEndDragHandler>(e.pointerDrag, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
  SetEnter(e, nullptr);
  e.pointerPress = e.pointerDrag = nullptr;
  e.dragging = false;
}

void EventTrigger::Add(EventTriggerType type, std::function<void(PointerEventData&)> fn) {
  Entry entry;
  entry.eventID = type;
  entry.callback.AddListener(std::move(fn));
  triggers.push_back(std::move(entry));
}

void EventTrigger::Fire(EventTriggerType type, PointerEventData& e) {
  // By index: a callback may append entries.
  for (size_t i = 0; i < triggers.size(); ++i)
    if (triggers[i].eventID == type) {
      // A copy keeps the callback alive if a listener appends an entry and the vector reallocates
      // while it runs.
      const auto callback = triggers[i].callback;
      callback.Invoke(e);
    }
}
