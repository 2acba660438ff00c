/*
 * Keeps a collider's registration in the physics world in step with its enabled state, finds the
 * body it moves with, and gives mesh data a version number that stands for it when shapes are
 * compared.
 */
#include <atomic>

#include "platform/core/game_object.h"
#include "platform/physics/physics_world.h"

using physics_detail::World;

Collider::Collider() : state_(std::make_unique<physics_detail::ColliderState>(this)) {}
Collider::~Collider() = default;

void Collider::OnEnable() { World::Current().AddCollider(state_.get()); }
void Collider::OnDisable() {
  if (state_->registered) state_->world->RemoveCollider(state_.get());
}

Rigidbody* Collider::attachedRigidbody() const {
  // Once resolved, the stored body is the answer, and a null one means static; the walk below
  // serves only until then.
  if (state_->registered && !state_->resolve) return state_->body ? state_->body->owner : nullptr;
  // Not synced yet: the nearest enabled body on this object or above.
  for (const Transform* t = transform(); t; t = t->parent())
    for (const auto& c : t->gameObject()->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && !rb->IsDestroyed() && rb->state()->registered) return rb;
  return nullptr;
}

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles) {
  // One counter serves all mesh colliders and its first value is 1, so 0 means no mesh was set.
  // Setting identical triangles again still changes the shape.
  static std::atomic<std::uint64_t> versions{0};
  vertices_ = std::move(vertices);
  triangles_ = std::move(triangles);
  version_ = ++versions;
}

Collider::Shape MeshCollider::shape() const {
  Shape s;
  s.kind = Shape::Kind::Mesh;
  s.mesh = version_;
  return s;
}
