/*
 * Runs values from a start to an end over time and hands each step to a setter. The Tween
 * functions build a state through Make and return a handle that holds just its id; the handle's
 * setters look the state up and change it. Tick, hooked into the engine's update stage, advances
 * the states once per frame and then drops the dead ones. Start values are read when the delay is
 * over, not when the tween is made. A tween with an owner ends when that owner dies.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/time.h"

// ---- easing ------------------------------------------------------------------------------------

float Easing::Evaluate(Ease ease, float t) {
  // Time is clamped but the result is not: InBack at t = 0.5 gives about -0.09, pulling back
  // before it goes forward. The lerps must therefore be unclamped.
  t = Mathf::Clamp01(t);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::OutQuint: return 1.f - std::pow(1.f - t, 5.f);
    case Ease::InOutQuint: return t < 0.5f ? 16.f * t * t * t * t * t : 1.f - std::pow(2.f - 2.f * t, 5.f) / 2.f;
    case Ease::InOutSine: return -(std::cos(Mathf::PI * t) - 1.f) / 2.f;
    case Ease::InBack: {
      constexpr float c1 = 1.70158f, c3 = c1 + 1.f;
      return c3 * t * t * t - c1 * t * t;
    }
    // The formula alone would end at 1 - 1/1024, so the end is set to exactly 1.
    case Ease::OutExpo: return t >= 1.f ? 1.f : 1.f - std::pow(2.f, -10.f * t);
  }
  return t;
}

// ---- the running tweens ------------------------------------------------------------------------

namespace {

// Frame times are summed in double and compared with a little slack, so sixty frames of 1/60 s
// make exactly one second of tween.
constexpr double kSlack = 1e-6;

using Writer = std::function<void(float)>;

struct TweenState {
  int id = 0;
  Ref<Object> owner;
  // Tells a tween whose owner has died from one that never had any, since the reference is empty
  // in both cases.
  bool owned = false;  // had an owner: ends when it dies
  double duration = 0;
  double delay = 0;
  double elapsed = 0;  // into the current leg
  Ease ease = Ease::Linear;
  int legsLeft = 1;    // negative: for ever
  bool pingPong = false;
  bool reversed = false;
  bool started = false;
  bool unscaled = false;
  bool dead = false;
  std::function<Writer()> begin;  // reads the start values, gives the writer of an eased fraction
  Writer write;
  std::function<void()> onComplete;
};

struct World {
  // Held by pointer so that a state stays at its address when a callback adds a tween and the
  // vector grows while Advance is still using that state.
  std::vector<std::unique_ptr<TweenState>> tweens;
  // Ids are not reused, even after a reset, so an old handle finds nothing instead of somebody
  // else's tween.
  int nextId = 1;
  Engine* engine = nullptr;
};

World& TheWorld() {
  static World world;
  return world;
}

TweenState* Find(int id) {
  auto& list = TheWorld().tweens;
  // Searches from the newest, because handles are mostly used right after Make. A dead tween still
  // in the list counts as gone.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if ((*it)->id == id) return (*it)->dead ? nullptr : it->get();
  return nullptr;
}

void Advance(TweenState& s) {
  if (s.owned && !s.owner) {
    s.dead = true;
    return;
  }
  double dt = s.unscaled ? Time::unscaledDeltaTime : Time::deltaTime;
  if (!s.started) {
    if (s.delay > kSlack) {
      s.delay -= dt;
      if (s.delay > kSlack) return;
      // What is left of the frame after the delay goes into the tween: a delay of 0.01 in a frame
      // of 0.016 leaves 0.006.
      dt = std::max(0.0, -s.delay);
    }
    s.started = true;
    // Start values are read here, so changes made to the object during the delay are taken into
    // account.
    s.write = s.begin ? s.begin() : Writer();
  }
  s.elapsed += dt;
  for (int guard = 0;; ++guard) {
    if (s.elapsed + kSlack < s.duration) {
      // Duration cannot be zero here: the test above would have failed.
      const float t = static_cast<float>(s.elapsed / s.duration);
      // Running time backwards through the same curve makes the way back retrace the way out.
      if (s.write) s.write(Easing::Evaluate(s.ease, s.reversed ? 1.f - t : t));
      return;
    }
    // Writes the exact end of the leg, so the target is reached whatever the frame times were.
    if (s.write) s.write(s.reversed ? 0.f : 1.f);
    if (s.legsLeft > 0 && --s.legsLeft == 0) {
      // Marked dead before the action runs, so its handle already reads as finished and the action
      // may start a new tween on the same object. Moving the action out keeps it apart from the
      // state while it runs.
      s.dead = true;
      if (auto done = std::move(s.onComplete)) done();
      return;
    }
    if (s.pingPong) s.reversed = !s.reversed;
    // The overshoot carries over: with a duration of 1, an elapsed time of 1.25 starts the next
    // leg at 0.25, so loops do not drift.
    s.elapsed -= s.duration;
    // A zero-length loop, or a frame spanning very many legs, goes one leg per frame.
    if (s.duration <= 0 || guard > 1000) {
      s.elapsed = 0;
      return;
    }
  }
}

void Tick() {
  // Loops by index because callbacks can add to the list and move its storage. Cancel only marks
  // tweens, so positions hold until the erase at the end.
  auto& list = TheWorld().tweens;
  // Tweens made by completion actions start with the next frame.
  for (size_t i = 0, n = list.size(); i < n; ++i)
    if (!list[i]->dead) Advance(*list[i]);
  std::erase_if(list, [](const auto& s) { return s->dead; });
}

void EnsureSystem() {
  // The reset hook is added once per process, but Tick once per engine. Forgetting the engine on
  // reset matters, as a later one could sit at the same address and would then be taken for
  // already hooked.
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    Engine::AddResetHook([] {
      TheWorld().tweens.clear();
      TheWorld().engine = nullptr;
    });
  }
  World& w = TheWorld();
  // Without an engine the tween is still stored; it does not move until a later Make finds an
  // engine and hooks up Tick.
  if (!Engine::HasCurrent() || w.engine == &Engine::Current()) return;
  w.engine = &Engine::Current();
  w.engine->AddSystem(Engine::Stage::Update, Tick, 0);
}

TweenHandle Make(Object* owner, float seconds, std::function<Writer()> begin) {
  EnsureSystem();
  auto s = std::make_unique<TweenState>();
  World& w = TheWorld();
  s->id = w.nextId++;
  s->owner = owner;
  s->owned = owner != nullptr;
  // A negative time becomes zero, and the tween then completes on its first step after the delay.
  s->duration = std::max(0.f, seconds);
  s->begin = std::move(begin);
  TweenHandle handle(s->id);
  w.tweens.push_back(std::move(s));
  return handle;
}

template <class T>
T LerpUnclamped(const T& a, const T& b, float t) {
  if constexpr (std::is_same_v<T, float>)
    return Mathf::LerpUnclamped(a, b, t);
  else
    return T::LerpUnclamped(a, b, t);
}

template <class T>
TweenHandle MakeValue(Object* owner, std::function<T()> from, T to, float seconds, std::function<void(T)> setter) {
  return Make(owner, seconds, [from = std::move(from), to, setter = std::move(setter)]() -> Writer {
    // Without a setter the tween still runs its time and its completion action, so it can serve as
    // a timer.
    if (!setter) return {};
    const T start = from ? from() : to;
    return [start, to, setter](float e) { setter(LerpUnclamped(start, to, e)); };
  });
}

template <class T>
std::function<T()> Constant(T value) {
  return [value] { return value; };
}

bool OwnedBy(const TweenState& s, const Object* owner, const GameObject* go) {
  // A GameObject also matches tweens owned by its components. The reverse does not hold: asking
  // with a component finds only tweens made with that component as owner.
  Object* o = s.owner.get();
  if (!o) return false;
  if (o == owner) return true;
  if (!go) return false;
  auto* c = dynamic_cast<Component*>(o);
  return c && c->gameObject() == go;
}

}  // namespace

// ---- handles -----------------------------------------------------------------------------------

TweenHandle& TweenHandle::SetDelay(float seconds) {
  // Has no effect once the tween has started; before that, the wait begins again with the new
  // length.
  if (TweenState* s = Find(id_); s && !s->started) s->delay = std::max(0.f, seconds);
  return *this;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (TweenState* s = Find(id_)) s->ease = ease;
  return *this;
}

TweenHandle& TweenHandle::SetOnComplete(std::function<void()> action) {
  // Replaces an earlier action. It runs after the last leg, not when the owner dies first, and not
  // for an endless loop.
  if (TweenState* s = Find(id_)) s->onComplete = std::move(action);
  return *this;
}

TweenHandle& TweenHandle::SetLoopClamp(int runs) {
  if (TweenState* s = Find(id_)) {
    s->pingPong = false;
    // Each run starts over from the first value; zero or less loops for ever.
    s->legsLeft = runs > 0 ? runs : -1;
  }
  return *this;
}

TweenHandle& TweenHandle::SetLoopPingPong(int times) {
  if (TweenState* s = Find(id_)) {
    s->pingPong = true;
    // One time is out and back, so 2 means four legs, and the tween ends on its start value.
    s->legsLeft = times > 0 ? 2 * times : -1;
  }
  return *this;
}

TweenHandle& TweenHandle::SetUseUnscaledTime(bool unscaled) {
  if (TweenState* s = Find(id_)) s->unscaled = unscaled;
  return *this;
}

bool TweenHandle::isActive() const {
  // Also false for a tween whose owner has died but which Tick has not reached yet.
  const TweenState* s = Find(id_);
  return s && (!s->owned || s->owner);
}

// ---- value tweens ------------------------------------------------------------------------------

TweenHandle Tween::Value(Object* owner, float from, float to, float seconds, std::function<void(float)> setter) {
  return MakeValue<float>(owner, Constant(from), to, seconds, std::move(setter));
}
TweenHandle Tween::Value(Object* owner, Vector2 from, Vector2 to, float seconds, std::function<void(Vector2)> setter) {
  return MakeValue<Vector2>(owner, Constant(from), to, seconds, std::move(setter));
}
TweenHandle Tween::Value(Object* owner, Vector3 from, Vector3 to, float seconds, std::function<void(Vector3)> setter) {
  return MakeValue<Vector3>(owner, Constant(from), to, seconds, std::move(setter));
}
TweenHandle Tween::Value(Object* owner, Color from, Color to, float seconds, std::function<void(Color)> setter) {
  return MakeValue<Color>(owner, Constant(from), to, seconds, std::move(setter));
}
TweenHandle Tween::Value(Object* owner, std::function<float()> from, float to, float seconds,
                         std::function<void(float)> setter) {
  return MakeValue<float>(owner, std::move(from), to, seconds, std::move(setter));
}
TweenHandle Tween::Value(Object* owner, std::function<Vector2()> from, Vector2 to, float seconds,
                         std::function<void(Vector2)> setter) {
  return MakeValue<Vector2>(owner, std::move(from), to, seconds, std::move(setter));
}
TweenHandle Tween::Value(Object* owner, std::function<Vector3()> from, Vector3 to, float seconds,
                         std::function<void(Vector3)> setter) {
  return MakeValue<Vector3>(owner, std::move(from), to, seconds, std::move(setter));
}
TweenHandle Tween::Value(Object* owner, std::function<Color()> from, Color to, float seconds,
                         std::function<void(Color)> setter) {
  return MakeValue<Color>(owner, std::move(from), to, seconds, std::move(setter));
}

// ---- scene objects -----------------------------------------------------------------------------
// The transform lives as long as its GameObject, the owner: a tween never writes to a dead one.

TweenHandle Tween::Move(Transform* t, Vector3 to, float seconds) {
  return Value(
      t->gameObject(), [t] { return t->position(); }, to, seconds, [t](Vector3 p) { t->SetPosition(p); });
}

TweenHandle Tween::Move(Transform* t, Transform* target, float seconds) {
  Ref<GameObject> follow = target ? target->gameObject() : nullptr;
  // The last known position stands in when the target dies on the way, so the move still ends
  // somewhere sensible. Without any target it is the object's own position at the time of the
  // call.
  Vector3 last = target ? target->position() : t->position();
  return Make(t->gameObject(), seconds, [t, follow, last]() -> Writer {
    const Vector3 start = t->position();
    return [t, follow, last, start](float e) mutable {
      // Read again on each write, so a moving target is followed and the end lands where it is
      // then.
      if (GameObject* g = follow) last = g->transform()->position();
      t->SetPosition(Vector3::LerpUnclamped(start, last, e));
    };
  });
}

TweenHandle Tween::MoveLocal(Transform* t, Vector3 to, float seconds) {
  return Value(
      t->gameObject(), [t] { return t->localPosition(); }, to, seconds, [t](Vector3 p) { t->SetLocalPosition(p); });
}

TweenHandle Tween::MoveLocalY(Transform* t, float y, float seconds) {
  return Value(
      t->gameObject(), [t] { return t->localPosition().y; }, y, seconds, [t](float v) {
        // Reads the whole vector on each write and changes y alone, so another tween may move x
        // and z at the same time.
        Vector3 p = t->localPosition();
        p.y = v;
        t->SetLocalPosition(p);
      });
}

TweenHandle Tween::Scale(Transform* t, Vector3 to, float seconds) {
  return Value(
      t->gameObject(), [t] { return t->localScale(); }, to, seconds, [t](Vector3 s) { t->SetLocalScale(s); });
}

TweenHandle Tween::ScaleY(Transform* t, float y, float seconds) {
  return Value(
      t->gameObject(), [t] { return t->localScale().y; }, y, seconds, [t](float v) {
        Vector3 s = t->localScale();
        s.y = v;
        t->SetLocalScale(s);
      });
}

TweenHandle Tween::RotateAround(Transform* t, Vector3 axis, float degrees, float seconds) {
  return Make(t->gameObject(), seconds, [t, axis, degrees]() -> Writer {
    const Quaternion start = t->rotation();
    // The angle is scaled and applied to the fixed start, so errors do not add up and turns over
    // 180 degrees work: 360 is at 180 halfway. Multiplying on the left turns about a world axis.
    return [t, axis, degrees, start](float e) { t->SetRotation(Quaternion::AngleAxis(degrees * e, axis) * start); };
  });
}

TweenHandle Tween::RotateAroundLocal(Transform* t, Vector3 axis, float degrees, float seconds) {
  return Make(t->gameObject(), seconds, [t, axis, degrees]() -> Writer {
    const Quaternion start = t->localRotation();
    return [t, axis, degrees, start](float e) {
      // On the right, the turn is about the object's own axis as it stood at the start.
      t->SetLocalRotation(start * Quaternion::AngleAxis(degrees * e, axis));
    };
  });
}

// ---- by owner ----------------------------------------------------------------------------------

void Tween::Cancel(Object* owner) {
  if (!owner) return;
  const auto* go = dynamic_cast<const GameObject*>(owner);
  // Only marks them; Tick erases them later, so this may be called from a setter or a completion
  // action. Completion actions of the cancelled tweens are not run here.
  for (auto& s : TheWorld().tweens)
    if (OwnedBy(*s, owner, go)) s->dead = true;
}

bool Tween::IsTweening(Object* owner) {
  if (!owner) return false;
  const auto* go = dynamic_cast<const GameObject*>(owner);
  const auto& list = TheWorld().tweens;
  return std::any_of(list.begin(), list.end(), [&](const auto& s) { return !s->dead && OwnedBy(*s, owner, go); });
}

int Tween::Count() {
  const auto& list = TheWorld().tweens;
  return static_cast<int>(std::count_if(list.begin(), list.end(), [](const auto& s) {
    return !s->dead && (!s->owned || s->owner);
  }));
}
