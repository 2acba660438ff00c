#pragma once
// Rigid bodies, colliders, triggers, contact calls, layers and scene queries, on Bullet.
//
// One simulation per Engine, stepped once per fixed step (Time::fixedDeltaTime, 0.02 s) after
// every FixedUpdate; the trigger and collision calls of that step follow it at once. Rendering
// reads poses interpolated between the last two steps: the physics writes them into the
// Transforms, and code that sets the Transform of a body (or of a static collider) teleports it.
//
// A collider belongs to the nearest enabled Rigidbody on its object or above it; without one it
// is static. Solid colliders of one body form its compound shape. Collision calls need a
// non-kinematic body on one side; trigger calls need a body (kinematic counts) on one side. The
// calls reach every component of the collider's object and of its body's object, disabled
// components too, as in the engine the game was designed for.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/math/math.h"

class Rigidbody;
class Collider;

namespace physics_detail {
struct BodyState;
struct ColliderState;
}  // namespace physics_detail

enum class ForceMode {
  Force,           // newtons, over the step
  Acceleration,    // metres per second squared, over the step, whatever the mass
  Impulse,         // newton seconds, at once
  VelocityChange,  // metres per second, at once, whatever the mass
};

enum class RigidbodyInterpolation { None, Interpolate };

// ---- contacts ----------------------------------------------------------------------------------

struct ContactPoint {
  Vector3 point;           // world position, midway between the two surfaces
  Vector3 normal;          // from the other collider towards this one
  float separation = 0.f;  // negative while the shapes overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// What a collision call receives, seen from the receiving side.
struct Collision {
  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // the other collider's body; nullptr when it is static
  Vector3 relativeVelocity;        // the other side's velocity minus this side's, before the step
  Vector3 impulse;                 // total impulse the solver applied to this side in the step
  std::vector<ContactPoint> contacts;

  // The other body's object, or the other collider's object when it is static.
  GameObject* gameObject() const;
  Transform* transform() const;
  int contactCount() const { return static_cast<int>(contacts.size()); }
};

// ---- bodies ------------------------------------------------------------------------------------

class Rigidbody : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  // Read at every step.
  float mass = 1.f;           // kilograms
  float drag = 0.f;           // linear velocity decays as exp(-drag * t)
  float angularDrag = 0.05f;  // angular velocity decays as exp(-angularDrag * t)
  bool useGravity = true;
  bool isKinematic = false;  // moved by MovePosition/MoveRotation or its Transform, not by forces
  RigidbodyInterpolation interpolation = RigidbodyInterpolation::Interpolate;
  Vector3 centerOfMass;  // in the object's local axes, relative to its origin

  // Velocity of the centre of mass (m/s) and angular velocity (radians per second, world axes).
  Vector3 velocity() const;
  void SetVelocity(const Vector3& v);
  Vector3 angularVelocity() const;
  void SetAngularVelocity(const Vector3& w);
  // Velocity of the body at a world point.
  Vector3 GetPointVelocity(const Vector3& worldPoint) const;

  // Pose of the object at the last step (the Transform shows the interpolated pose).
  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 worldCenterOfMass() const;
  // Teleports the body (and its Transform) now; velocities are kept.
  void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);

  // A kinematic body travels to this pose during the next step, pushing what it meets.
  void MovePosition(const Vector3& position);
  void MoveRotation(const Quaternion& rotation);

  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);  // local axes
  void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

  bool IsSleeping() const;
  void WakeUp();

  // For the physics module's own code.
  physics_detail::BodyState* state() const { return state_.get(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::unique_ptr<physics_detail::BodyState> state_;
};

// ---- colliders ---------------------------------------------------------------------------------

class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger = false;  // read at every step

  // The body this collider moves with; nullptr for a static collider.
  Rigidbody* attachedRigidbody() const;

  // What the shape is made of, compared at every step to see whether it must be rebuilt.
  struct Shape {
    enum class Kind { Box, Sphere, Capsule, Mesh } kind = Kind::Box;
    Vector3 center;
    Vector3 size;            // box
    float radius = 0.f;      // sphere, capsule
    float height = 0.f;      // capsule, end to end
    int direction = 1;       // capsule axis: 0 x, 1 y, 2 z
    std::uint64_t mesh = 0;  // mesh collider: version of its triangles
    bool operator==(const Shape&) const = default;
  };
  virtual Shape shape() const = 0;

  // For the physics module's own code.
  physics_detail::ColliderState* state() const { return state_.get(); }

 protected:
  Collider();
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::unique_ptr<physics_detail::ColliderState> state_;
};

class BoxCollider : public Collider {
 public:
  Vector3 center;
  Vector3 size = Vector3::one;
  Shape shape() const override { return {Shape::Kind::Box, center, size}; }
};

class SphereCollider : public Collider {
 public:
  Vector3 center;
  float radius = 0.5f;
  Shape shape() const override { return {Shape::Kind::Sphere, center, {}, radius}; }
};

class CapsuleCollider : public Collider {
 public:
  Vector3 center;
  float radius = 0.5f;
  float height = 2.f;  // end to end, caps included
  int direction = 1;   // 0 x, 1 y, 2 z
  Shape shape() const override { return {Shape::Kind::Capsule, center, {}, radius, height, direction}; }
};

// A static triangle mesh (the city, the ground). On a non-kinematic body it is skipped with an
// error: moving bodies need convex shapes.
class MeshCollider : public Collider {
 public:
  // Three indices per triangle; a copy is kept.
  void SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles);
  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<int>& triangles() const { return triangles_; }
  Shape shape() const override;

 private:
  std::vector<Vector3> vertices_;
  std::vector<int> triangles_;
  std::uint64_t version_ = 0;
};

// ---- queries -----------------------------------------------------------------------------------

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0.f;
  Collider* collider = nullptr;
  int triangleIndex = -1;  // mesh colliders only

  Rigidbody* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
  Transform* transform() const { return collider ? collider->transform() : nullptr; }
};

class Physics {
 public:
  static inline Vector3 gravity{0.f, -9.81f, 0.f};  // read at every step

  static constexpr int IgnoreRaycastLayer = 2;
  static constexpr int AllLayers = ~0;
  static constexpr int DefaultRaycastLayers = ~(1 << IgnoreRaycastLayer);

  using IgnoreList = std::vector<const Rigidbody*>;

  // Colliders on layers a and b stop (or start again) colliding and touching; a body's
  // colliders go by the layer of the body's object.
  static void IgnoreLayerCollision(int a, int b, bool ignore = true);
  static bool GetIgnoreLayerCollision(int a, int b);

  // The first collider along the ray within maxDistance whose layer is in layerMask, skipping
  // the colliders of the bodies in `ignore` and, unless queryTriggers, every trigger. A ray
  // that starts inside a shape does not see that shape.
  static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit* hit = nullptr,
                      int layerMask = DefaultRaycastLayers, const IgnoreList& ignore = {}, bool queryTriggers = false);
  // Sweeps a sphere of `radius` from origin along direction; hit->distance is how far its
  // centre travelled before it touched.
  static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                         RaycastHit* hit = nullptr, int layerMask = DefaultRaycastLayers, const IgnoreList& ignore = {},
                         bool queryTriggers = false);
  // Every collider touching the sphere.
  static std::vector<Collider*> OverlapSphere(const Vector3& position, float radius,
                                              int layerMask = DefaultRaycastLayers, bool queryTriggers = false);
};
