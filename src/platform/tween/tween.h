#pragma once
// Tweens: values eased from a start to a target over a duration, advanced once per frame by an
// Update-stage system on scaled game time (a time scale of 0 freezes them). Every tween belongs to
// an owner object: it is dropped without its completion action when the owner dies or when the
// owner's tweens are cancelled.
//
//   Tween::Value(rect, [rect] { return rect->y(); }, 100.f, 0.2f, [rect](float y) { rect->SetY(y); })
//       .SetDelay(1.f).SetEase(Ease::OutQuint).SetOnComplete([rect] { rect->Hide(); });
#include <functional>

#include "platform/core/object.h"
#include "platform/math/math.h"

class Transform;

// The easing curves; f(0) = 0 and f(1) = 1 for each.
enum class Ease { Linear, OutQuint, InOutQuint, InOutSine, InBack, OutExpo };

namespace Easing {
// The eased fraction for a linear fraction t in [0, 1]; InBack dips below 0 (overshoot 1.70158).
float Evaluate(Ease ease, float t);
}  // namespace Easing

// Fluent access to a tween made by Tween; the setters do nothing once the tween has ended.
class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(int id) : id_(id) {}

  // Waits this many seconds before starting; the start value is read when the wait ends.
  TweenHandle& SetDelay(float seconds);
  // The curve of each leg; linear by default.
  TweenHandle& SetEase(Ease ease);
  // Runs once when the tween, with all its loops, has ended (never when cancelled or dropped).
  TweenHandle& SetOnComplete(std::function<void()> action);
  // Restarts from the start value each time a run ends: `runs` runs in all, for ever when <= 0.
  TweenHandle& SetLoopClamp(int runs = 0);
  // Runs there and back `times` times (2 x times legs of the duration, ending at the start value);
  // for ever when <= 0.
  TweenHandle& SetLoopPingPong(int times = 0);
  // Advances on unscaled time, for menus shown over a paused game.
  TweenHandle& SetUseUnscaledTime(bool unscaled = true);

  int id() const { return id_; }
  // Whether the tween is still running (or waiting for its delay).
  bool isActive() const;

 private:
  int id_ = 0;
};

class Tween {
 public:
  // A value from `from` to `to` in `seconds`, written through `setter` every frame. `from` may be
  // a getter, read when the tween starts (after its delay). The owner (weak; may be nullptr for
  // none) is what Cancel and IsTweening go by; the tween ends silently when it dies.
  static TweenHandle Value(Object* owner, float from, float to, float seconds, std::function<void(float)> setter);
  static TweenHandle Value(Object* owner, Vector2 from, Vector2 to, float seconds, std::function<void(Vector2)> setter);
  static TweenHandle Value(Object* owner, Vector3 from, Vector3 to, float seconds, std::function<void(Vector3)> setter);
  static TweenHandle Value(Object* owner, Color from, Color to, float seconds, std::function<void(Color)> setter);
  static TweenHandle Value(Object* owner, std::function<float()> from, float to, float seconds,
                           std::function<void(float)> setter);
  static TweenHandle Value(Object* owner, std::function<Vector2()> from, Vector2 to, float seconds,
                           std::function<void(Vector2)> setter);
  static TweenHandle Value(Object* owner, std::function<Vector3()> from, Vector3 to, float seconds,
                           std::function<void(Vector3)> setter);
  static TweenHandle Value(Object* owner, std::function<Color()> from, Color to, float seconds,
                           std::function<void(Color)> setter);

  // Scene objects; the owner is the transform's GameObject, start values are read at the start.
  // World position to a point.
  static TweenHandle Move(Transform* t, Vector3 to, float seconds);
  // World position towards a target object's position, following it while it moves.
  static TweenHandle Move(Transform* t, Transform* target, float seconds);
  // Local position to a point; local Y only.
  static TweenHandle MoveLocal(Transform* t, Vector3 to, float seconds);
  static TweenHandle MoveLocalY(Transform* t, float y, float seconds);
  // Local scale; local scale Y only.
  static TweenHandle Scale(Transform* t, Vector3 to, float seconds);
  static TweenHandle ScaleY(Transform* t, float y, float seconds);
  // Turns by `degrees` about a world axis through the object's position.
  static TweenHandle RotateAround(Transform* t, Vector3 axis, float degrees, float seconds);
  // Turns by `degrees` about an axis of the object's own frame.
  static TweenHandle RotateAroundLocal(Transform* t, Vector3 axis, float degrees, float seconds);

  // Ends every tween of the owner (a GameObject's covers its components' too), without completion.
  static void Cancel(Object* owner);
  // Whether the owner (or, for a GameObject, one of its components) has a tween running.
  static bool IsTweening(Object* owner);
  // Tweens running or waiting, all owners.
  static int Count();
};
