/*
 * Computes world poses from local ones and edits the hierarchy. Only the local pose is stored;
 * world values are worked out by recursing through the parents on each call, so moving a parent
 * needs no update of its children, while deep hierarchies cost more to read. World setters convert
 * into the parent's space first. Objects are owned by their parent's child list or, without a
 * parent, by the engine's root list, so every move between lists hands over that ownership.
 */
#include "platform/core/transform.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace {
Vector3 Divide(const Vector3& a, const Vector3& b) {
  // An axis scaled to 0 cannot be inverted; it yields 0 rather than infinity or NaN.
  auto safe = [](float x, float y) { return y == 0.f ? 0.f : x / y; };
  return {safe(a.x, b.x), safe(a.y, b.y), safe(a.z, b.z)};
}
}  // namespace

Vector3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(const Vector3& p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
}

Quaternion Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
  // World rotation is parent times local, so the parent's inverse goes on the left. Normalizing
  // keeps rounding errors from building up over repeated turns.
  localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q).normalized();
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  SetPosition(p);
  SetRotation(q);
}

Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

Matrix4x4 Transform::localToWorldMatrix() const {
  Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
  // The order is scale, rotate, translate; the inverse below undoes it from the outermost parent
  // inwards. With an unrotated root at x = 10 and scale 2, local x = 2 maps to 14, and back by (14
  // - 10) / 2.
  Vector3 v = localRotation_ * Vector3::Scale(localScale_, p) + localPosition_;
  return parent_ ? parent_->TransformPoint(v) : v;
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  Vector3 v = parent_ ? parent_->InverseTransformPoint(p) : p;
  return Divide(Quaternion::Inverse(localRotation_) * (v - localPosition_), localScale_);
}

Vector3 Transform::TransformVector(const Vector3& v) const {
  Vector3 r = localRotation_ * Vector3::Scale(localScale_, v);
  return parent_ ? parent_->TransformVector(r) : r;
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
  Vector3 r = parent_ ? parent_->InverseTransformVector(v) : v;
  return Divide(Quaternion::Inverse(localRotation_) * r, localScale_);
}

void Transform::Translate(const Vector3& delta, Space space) {
  if (space == Space::World)
    SetPosition(position() + delta);
  else
    SetPosition(position() + TransformDirection(delta));
}

void Transform::Rotate(const Vector3& eulers, Space space) {
  Quaternion q = Quaternion::Euler(eulers);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (space == Space::Self)
    SetLocalRotation(localRotation_ * q);
  else
    SetRotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float angle, Space space) {
  if (space == Space::Self)
    SetLocalRotation(localRotation_ * Quaternion::AngleAxis(angle, axis));
  else
    SetRotation(Quaternion::AngleAxis(angle, axis) * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
  Quaternion q = Quaternion::AngleAxis(angle, axis);
  // Turns the offset from the pivot, so the distance to it stays the same.
  SetPosition(point + q * (position() - point));
  SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
  Vector3 dir = target - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation is left alone.
  if (dir.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(dir, worldUp));
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) {
    Log::Error("Transform child out of bounds");
    return nullptr;
  }
  return children_[index]->transform();
}

int Transform::GetSiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : Engine::Current().roots();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == owner_) return static_cast<int>(i);
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) {
    auto self = Engine::Current().TakeRoot(owner_);
    if (self) Engine::Current().AddRoot(std::move(self), index);
    return;
  }
  auto& list = parent_->children_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == owner_; });
  if (it == list.end()) return;
  // Moving the pointer out first keeps the object alive while its slot is erased.
  auto self = std::move(*it);
  list.erase(it);
  // Clamped after the removal, so the index is the final position: in A, B, C, moving A to 2 gives
  // B, C, A. The huge index from SetAsLastSibling lands at the end here.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, std::move(self));
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

Transform* Transform::Find(std::string_view path) const {
  std::string_view head = path, rest;
  if (auto slash = path.find('/'); slash != std::string_view::npos) {
    head = path.substr(0, slash);
    rest = path.substr(slash + 1);
  }
  for (const auto& c : children_) {
    if (c->IsDestroyed() || c->name != head) continue;
    if (rest.empty()) return c->transform();
    // A miss in this branch does not end the search; a later sibling of the same name may hold the
    // rest of the path.
    if (Transform* t = c->transform()->Find(rest)) return t;
  }
  return nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  // IsChildOf is true for the object itself, so this also refuses making it its own parent. A
  // cycle would make the recursive world getters run forever.
  if (newParent && newParent->IsChildOf(*this)) {
    Log::Error("Cannot make an object a child of its own descendant");
    return;
  }
  Engine& engine = Engine::Current();
  // Activity and world pose depend on the parent, so they are read before the link changes.
  const bool wasActive = owner_->activeInHierarchy();
  const Vector3 worldPos = position();
  const Quaternion worldRot = rotation();
  const Vector3 worldScale = lossyScale();

  std::shared_ptr<GameObject> self;
  if (parent_) {
    auto& list = parent_->children_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == owner_; });
    if (it != list.end()) {
      self = std::move(*it);
      list.erase(it);
    }
  } else {
    self = engine.TakeRoot(owner_);
  }
  if (!self) return;

  parent_ = newParent;
  if (newParent)
    newParent->children_.push_back(std::move(self));
  else
    engine.AddRoot(std::move(self));

  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    // A world scale of 6 under a parent scaled by 2 becomes a local 3.
    localScale_ = parent_ ? Divide(worldScale, parent_->lossyScale()) : worldScale;
  }
  // The engine hears of the change last, once links and pose are final, and only if the new parent
  // really altered the active state.
  const bool isActive = owner_->activeInHierarchy();
  if (wasActive && !isActive) engine.OnDeactivated(owner_);
  if (!wasActive && isActive) engine.OnActivated(owner_);
}

void Transform::DetachChildren() {
  while (!children_.empty()) children_.back()->transform()->SetParent(nullptr, true);
}
