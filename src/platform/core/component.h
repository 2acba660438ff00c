#pragma once
// Behaviour attached to a GameObject. The engine calls the lifecycle hooks at fixed moments of
// the frame (see DESIGN.md, "Frame order"); every hook is a no-op unless overridden.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/core/object.h"
#include "platform/core/routine.h"

class GameObject;
class Transform;
class Collider;   // physics module
struct Collision; // physics module

class Component : public Object {
 public:
  ~Component() override = default;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  // A disabled component gets no updates; its routines keep running (they stop with the object).
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;

  // Routines: started at once and run to their first wait; they stop when this object is
  // deactivated or destroyed.
  RoutineId StartCoroutine(Routine routine);
  void StopCoroutine(RoutineId id);
  void StopAllCoroutines();

  // Delayed calls on scaled game time: a callback, or an operation registered by name.
  void Invoke(std::function<void()> callback, float delay);
  void Invoke(std::string_view action, float delay);
  void InvokeRepeating(std::string_view action, float delay, float rate);
  void CancelInvoke();                        // every pending delayed call of this component
  void CancelInvoke(std::string_view action);
  bool IsInvoking(std::string_view action) const;

  // Named parameterless operations: what scene bindings (buttons, delayed calls) call by name.
  void RegisterAction(std::string name, std::function<void()> action);
  bool HasAction(std::string_view name) const;
  bool CallAction(std::string_view name);  // false and an error line when no such action

 protected:
  Component() = default;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}

 public:
  // Contact calls, delivered by the physics module after each fixed step.
  virtual void OnTriggerEnter(Collider* /*other*/) {}
  virtual void OnTriggerStay(Collider* /*other*/) {}
  virtual void OnTriggerExit(Collider* /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}

 private:
  friend class Engine;
  friend class GameObject;

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable is owed
  bool started_ = false;
  bool startQueued_ = false;
  std::map<std::string, std::function<void()>, std::less<>> actions_;
};
