#pragma once
// Base of everything that lives in a scene, and the weak handle that reads as empty once the
// object is destroyed.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  // True from the moment the object is destroyed (deferred destruction marks it at end of frame).
  bool IsDestroyed() const { return destroyed_; }

  // Destroys a GameObject (with its children and components) or a single component at the end
  // of the frame, or after `delay` seconds of game time.
  static void Destroy(Object* object, float delay = 0.f);
  // Destroys now: disable and destroy calls run before this returns.
  static void DestroyImmediate(Object* object);
  // Keeps the object's root alive across scene loads.
  static void DontDestroyOnLoad(Object* object);
  // First live component of kind T in the loaded scenes (and the kept-alive objects).
  template <class T> static T* FindObjectOfType(bool includeInactive = false);
  template <class T> static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

 protected:
  friend class Engine;
  bool destroyed_ = false;
};

// Weak handle to an Object (or a subclass). Reads as nullptr once the object is destroyed, so
// "is the singleton still there" and "did my target die" are plain null tests.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) { Reset(object); }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  Ref& operator=(T* object) {
    Reset(object);
    return *this;
  }

  // The live object, or nullptr when empty, expired or destroyed.
  T* get() const {
    if (!raw_) return nullptr;
    if (weak_.expired() || raw_->IsDestroyed()) return nullptr;
    return raw_;
  }
  operator T*() const { return get(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }

  template <class U>
  bool operator==(const Ref<U>& other) const { return get() == other.get(); }
  bool operator==(T* other) const { return get() == other; }  // T*, not const T*: no tie with the built-in
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

 private:
  void Reset(T* object) {
    raw_ = nullptr;
    weak_.reset();
    if (object == nullptr) return;
    raw_ = object;
    weak_ = static_cast<const Object*>(object)->weak_from_this();
  }

  T* raw_ = nullptr;
  std::weak_ptr<const Object> weak_;
};
