#pragma once
// Inside of the physics module: the Bullet world of the current Engine and the state behind each
// Rigidbody and Collider. Only the physics and vehicle modules include this header.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/physics/physics.h"

namespace physics_detail {

class World;

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
// Both sides use the same quaternion algebra, so the numbers carry over unchanged.
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// Collision groups. Triggers have their own, so ray tests (the wheels' among them) can skip it.
enum Group : int { kBodyGroup = 1, kStaticGroup = 2, kTriggerGroup = 4 };

enum class ProxyKind { Body, Static, Trigger };

// What a Bullet object's user pointer points to.
struct Proxy {
  ProxyKind kind;
  BodyState* body = nullptr;          // Body: the body; Trigger: the body it rides on, if any
  ColliderState* collider = nullptr;  // Static and Trigger
};

enum class Role { None, Child, Static, Trigger };

struct ColliderState {
  explicit ColliderState(Collider* c) : owner(c) {}
  Collider* owner;
  World* world = nullptr;  // the one it was added to
  Proxy proxy{ProxyKind::Static};
  bool registered = false;
  bool resolve = true;  // look for the body again at the next sync
  bool logged = false;

  // What the shape was built from.
  bool hasShape = false;
  Collider::Shape built;
  Vector3 builtScale;
  bool builtTrigger = false;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> meshData;
  std::vector<btVector3> meshVertices;
  std::vector<int> meshIndices;

  Role role = Role::None;
  BodyState* body = nullptr;
  int childIndex = -1;
  std::unique_ptr<btCollisionObject> object;  // static colliders and triggers
  // Static and free triggers: world pose of the object it was placed at. Attached colliders:
  // pose in the body's centre-of-mass frame.
  Vector3 pos;
  Quaternion rot;
  int layer = 0;
};

struct BodyState {
  explicit BodyState(Rigidbody* r);
  Rigidbody* owner;
  World* world = nullptr;  // the one it was added to
  Proxy proxy{ProxyKind::Body};
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderState*> solids;  // compound children, by child index
  std::vector<ColliderState*> triggers;
  bool registered = false;
  bool inWorld = false;
  bool shapeDirty = true;
  bool neverSleep = false;  // vehicles: Bullet's raycast vehicle does not wake its chassis

  // Settings as applied to Bullet.
  float mass = -1.f, drag = -1.f, angularDrag = -1.f;
  bool kinematic = false, gravity = true;
  bool settingsDirty = true;
  Vector3 com;
  int layer = 0;

  // Object-frame poses at the last two steps, and what the Transform was given.
  Vector3 prevPos, currPos, shownPos;
  Quaternion prevRot, currRot, shownRot;
  bool hasMovePos = false, hasMoveRot = false;
  Vector3 movePos;
  Quaternion moveRot;
  Vector3 preStepVelocity;

  // Object pose from Bullet's centre-of-mass transform and back.
  Vector3 ObjectPosition() const;
  Quaternion ObjectRotation() const;
  void SetObjectPose(const Vector3& p, const Quaternion& q, bool resetInterpolation);
};

class World {
 public:
  // The world of the current Engine, made on first use; it lives as long as that Engine.
  static World& Current();
  ~World();

  btDiscreteDynamicsWorld* dynamics() { return world_.get(); }

  // Actions run at the start of each step, before gravity and forces are integrated. A raycast
  // car's suspension impulses then meet the same step's gravity, so a car at rest reads a
  // velocity of zero between steps instead of the next step's gravity.
  void AddPreStepAction(btActionInterface* action);
  void RemovePreStepAction(btActionInterface* action);

  void AddBody(BodyState* b);
  void RemoveBody(BodyState* b);
  void AddCollider(ColliderState* c);
  void RemoveCollider(ColliderState* c);

  // Brings Bullet up to date with the components and the Transforms. Queries call it when
  // something was added; each step calls it.
  void Sync();
  void SyncIfDirty() {
    if (dirty_ && !inStep_) Sync();
  }

  // Whether two Bullet objects may touch: the layer matrix and which kinds of body meet.
  bool ShouldPair(const Proxy& a, const Proxy& b) const;
  void RefreshAllProxies();

  // The collider hit on a Bullet object; childIndex is the compound child for bodies.
  static Collider* ColliderOf(const btCollisionObject* o, int childIndex);

 private:
  World();
  void Step();
  void FrameStart();
  void WriteTransforms();
  void SyncCollider(ColliderState& c);
  void SyncBody(BodyState& b);
  void Attach(ColliderState& c, BodyState* body);
  void Detach(ColliderState& c);
  void BuildShape(ColliderState& c, const Collider::Shape& s, const Vector3& scale);
  void RebuildBody(BodyState& b);
  void PlaceOwnObject(ColliderState& c, const Vector3& pos, const Quaternion& rot);
  bool RelativePose(const ColliderState& c, const BodyState& b, Vector3& pos, Quaternion& rot) const;
  void UpdateContacts();

  struct PairKey {
    ColliderState* a;
    ColliderState* b;
    bool operator==(const PairKey&) const = default;
  };
  struct PairHash {
    size_t operator()(const PairKey& k) const {
      return std::hash<const void*>()(k.a) * 31u ^ std::hash<const void*>()(k.b);
    }
  };
  struct Pair {
    PairKey key;
    bool trigger = false;
    Rigidbody* bodyA = nullptr;  // the bodies of key.a and key.b at the step
    Rigidbody* bodyB = nullptr;
    Vector3 velocityA, velocityB;      // before the step
    std::vector<ContactPoint> points;  // normals towards key.a
    Vector3 impulseOnA;
  };
  enum class Phase { Enter, Stay, Exit };
  struct Event {
    Phase phase;
    Pair pair;
    std::vector<std::shared_ptr<const Object>> hold;  // keeps a removed side readable
  };
  void Deliver(const Event& e);
  // Ends the pairs matching `pred` with exit calls at the next step; `held` stays readable.
  template <class Pred>
  void EndPairs(Pred pred, const std::vector<const Component*>& held);
  BodyState* FindBody(const ColliderState& c) const;
  void CheckTeleport(BodyState& b);

  class Filter;
  // Declared in construction order; the world goes first.
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<Filter> filter_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::vector<btActionInterface*> preStepActions_;

  std::vector<BodyState*> bodies_;
  std::vector<ColliderState*> colliders_;
  std::vector<Pair> pairs_;
  std::vector<Event> pendingExits_;
  Vector3 appliedGravity_;
  bool dirty_ = true;
  bool inStep_ = false;
};

// The layer collision matrix.
bool LayersIgnored(int a, int b);
void SetLayersIgnored(int a, int b, bool ignore);
// Registers the reset of the module's statics with every new Engine.
void EnsureResetHook();

// The Bullet body behind a Rigidbody (for the vehicle module).
inline btRigidBody* NativeBody(Rigidbody* rb) { return rb && rb->state() ? rb->state()->body.get() : nullptr; }

}  // namespace physics_detail
