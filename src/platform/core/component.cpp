/*
 * Forwards a component's requests to its game object or to the current Engine, which is handed the
 * component along with each routine or delayed call it starts. Only the enabled flag and the table
 * of named actions are kept up to date here. The accessors and the error line of CallAction
 * dereference gameObject_, so it must be set before they are used.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"

Transform* Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag; }
bool Component::CompareTag(std::string_view t) const { return gameObject_->tag == t; }

void Component::SetEnabled(bool enabled) {
  // Setting the same value again does nothing, so the engine hears only of changes; the flag
  // already holds the new value when it does.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (enabled)
    Engine::Current().EnableComponent(this);
  else
    Engine::Current().DisableComponent(this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !IsDestroyed() && gameObject_ && gameObject_->activeInHierarchy();
}

RoutineId Component::StartCoroutine(Routine routine) { return Engine::Current().StartRoutine(this, std::move(routine)); }
void Component::StopCoroutine(RoutineId id) { Engine::Current().StopRoutine(id); }
void Component::StopAllCoroutines() { Engine::Current().StopRoutines(this); }

void Component::Invoke(std::function<void()> callback, float delay) {
  Engine::Current().AddInvoke(this, "", std::move(callback), delay, -1.f);
}
void Component::Invoke(std::string_view action, float delay) {
  Engine::Current().AddInvoke(this, std::string(action), nullptr, delay, -1.f);
}
void Component::InvokeRepeating(std::string_view action, float delay, float rate) {
  Engine::Current().AddInvoke(this, std::string(action), nullptr, delay, rate);
}
void Component::CancelInvoke() { Engine::Current().CancelInvokes(this, "", true); }
void Component::CancelInvoke(std::string_view action) { Engine::Current().CancelInvokes(this, action, false); }
bool Component::IsInvoking(std::string_view action) const { return Engine::Current().IsInvoking(this, action); }

// Registering a name again replaces its action.
void Component::RegisterAction(std::string name, std::function<void()> action) { actions_[std::move(name)] = std::move(action); }
bool Component::HasAction(std::string_view name) const { return actions_.find(name) != actions_.end(); }

bool Component::CallAction(std::string_view name) {
  auto it = actions_.find(name);
  // An action registered with an empty function counts as missing here, though HasAction reports
  // it.
  if (it == actions_.end() || !it->second) {
    Log::Error("No operation \"" + std::string(name) + "\" on " + gameObject_->name);
    return false;
  }
  auto fn = it->second;  // the action may replace itself
  fn();
  return true;
}
