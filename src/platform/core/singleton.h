#pragma once
// The two singleton forms of the game's managers, and the guard for optional callbacks.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/core/engine.h"

// Scene singleton rule: the first live object registers itself in `instance`; a later one, while
// the first is still alive, destroys its own object and reports false so its caller stops.
// A destroyed instance reads as empty, so a reloaded scene registers its new manager.
template <class T>
bool ClaimSceneSingleton(Ref<T>& instance, T* self) {
  if (instance && instance.get() != self) {
    Object::Destroy(self->gameObject());
    return false;
  }
  instance = self;
  return true;
}

// The unqualified class name of T ("LocalizationManager" for Tarvello::LocalizationManager).
template <class T>
std::string TypeName() {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string name = status == 0 && demangled ? demangled.get() : typeid(T).name();
  if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

// A component that is found or created on first use and then survives scene loads. Once
// destroyed it stays gone for the rest of the run (Instance() answers nullptr).
template <class T>
class MonoSingleton : public Component {
 public:
  static T* Instance() {
    EnsureResetHook();
    if (s_IsDestroyed) return nullptr;
    if (!s_Instance) {
      s_Instance = Object::FindObjectOfType<T>();
      if (!s_Instance) {
        GameObject* go = GameObject::Create(TypeName<T>());
        Object::DontDestroyOnLoad(go);
        s_Instance = go->AddComponent<T>();
      }
    }
    return s_Instance;
  }
  static bool IsLive() { return !s_IsDestroyed; }

 protected:
  void OnDestroy() override {
    s_Instance = nullptr;
    s_IsDestroyed = true;
  }

 private:
  static void EnsureResetHook() {
    static bool added = false;
    if (added) return;
    added = true;
    // A new engine is a new run of the application.
    Engine::AddResetHook([] {
      s_Instance = nullptr;
      s_IsDestroyed = false;
    });
  }
  static inline Ref<T> s_Instance;
  static inline bool s_IsDestroyed = false;
};

struct SafetyAction {
  // Runs the action with the given arguments when it is set; does nothing otherwise.
  template <class Action>
  static void SafeInvoke(const Action& action) {
    if (action) action();
  }
  template <class Action, class A>
  static void SafeInvoke(const Action& action, A&& a) {
    if (action) action(std::forward<A>(a));
  }
  template <class Action, class A, class B>
  static void SafeInvoke(const Action& action, A&& a, B&& b) {
    if (action) action(std::forward<A>(a), std::forward<B>(b));
  }
};
