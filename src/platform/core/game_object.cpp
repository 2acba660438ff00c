/*
 * Creates scene objects, switches them on and off and looks them up by name or tag. Objects form a
 * tree through their transforms, and the current Engine holds the roots, which the searches walk
 * downwards in pre-order. Whether an object is active depends on its whole parent chain, so it is
 * computed on each call rather than stored. The engine is told of new roots, new components and
 * changes of active state.
 */
#include "platform/core/game_object.h"

#include "platform/core/engine.h"

GameObject::GameObject(std::string n) : name(std::move(n)) {}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  auto go = std::make_shared<GameObject>(std::move(name));
  GameObject* raw = go.get();
  Engine& engine = Engine::Current();
  engine.AddRoot(std::move(go));
  // The object is registered as a root first and only then moved under its parent.
  if (parent) raw->transform()->SetParent(parent, false);
  return raw;
}

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->gameObject()->activeSelf_ || t->gameObject()->IsDestroyed()) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active || IsDestroyed()) return;
  // Compared before and after the flag changes: under an inactive parent both are false, so the
  // flag is stored and the engine hears nothing.
  const bool wasActive = activeInHierarchy();
  activeSelf_ = active;
  const bool isActive = activeInHierarchy();
  if (wasActive && !isActive) Engine::Current().OnDeactivated(this);
  if (!wasActive && isActive) Engine::Current().OnActivated(this);
}

int GameObject::sceneIndex() const {
  const Transform* t = &transform_;
  while (t->parent()) t = t->parent();
  // The keep-alive flag is read from the topmost object, so a child answers as its root does.
  return t->gameObject()->keepAlive_ ? -1 : Engine::Current().activeSceneIndex();
}

void GameObject::AttachComponent(std::shared_ptr<Component> c) {
  c->gameObject_ = this;
  Component* raw = c.get();
  // The owner is set and the component listed before Register, so code run from there can already
  // reach both.
  components_.push_back(std::move(c));
  Engine::Current().Register(raw);
}

GameObject* GameObject::Find(std::string_view name) {
  std::string_view head = name, rest;
  if (auto slash = name.find('/'); slash != std::string_view::npos) {
    head = name.substr(0, slash);
    rest = name.substr(slash + 1);
  }
  GameObject* found = nullptr;
  std::function<bool(GameObject*)> visit = [&](GameObject* go) {
    // True means carry on elsewhere: this subtree is skipped. Since the walk comes down from the
    // roots, testing each object's own flag covers its parents too.
    if (go->IsDestroyed() || !go->activeSelf_) return true;
    if (go->name == head) {
      if (rest.empty()) {
        found = go;
        return false;
      }
      // "a/b/c" splits into "a" and "b/c", the latter resolved below the root. If that fails,
      // another root named "a" still gets its turn.
      if (Transform* t = go->transform()->Find(rest); t && t->gameObject()->activeInHierarchy()) {
        found = t->gameObject();
        return false;
      }
    }
    if (!rest.empty()) return true;  // a path starts at a root
    for (const auto& c : go->transform_.children_)
      if (!visit(c.get())) return false;
    return true;
  };
  for (const auto& root : Engine::Current().roots())
    if (!visit(root.get())) break;
  return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  std::function<void(GameObject*)> visit = [&](GameObject* go) {
    if (go->IsDestroyed() || !go->activeSelf_) return;
    if (go->tag == tag) out.push_back(go);
    for (const auto& c : go->transform_.children_) visit(c.get());
  };
  for (const auto& root : Engine::Current().roots()) visit(root.get());
  return out;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  // Collects every match before taking the first, so it costs a full scene walk.
  auto all = FindGameObjectsWithTag(tag);
  return all.empty() ? nullptr : all.front();
}
