/*
 * Runs the rigid body simulation by mirroring components into a Bullet world and carrying the
 * results back. A fixed step first syncs changed settings, shapes and poses into Bullet, then
 * simulates, writes poses to the Transforms and turns contact points into enter, stay and exit
 * calls. Changes are found by comparing the components with the values last applied, so removing a
 * body or collider must go through the world, which queues exits and detaches Bullet objects
 * first. A solid collider under a body becomes a child of its compound shape, while triggers and
 * bodiless colliders get collision objects of their own.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace physics_detail {

namespace {

// Does not own the world: the shared pointers captured by the engine systems in Current() do.
World* g_world = nullptr;
const Engine* g_worldEngine = nullptr;
// Bit b of entry a is set when the two layers ignore each other. Ignoring 3 and 5 sets bit 5 of
// entry 3 (value 32) and bit 3 of entry 5 (value 8).
std::uint32_t g_ignoredLayers[32] = {};

// Bullet multiplies the frictions of the two surfaces; this gives 0.6 between two of ours.
constexpr float kFriction = 0.775f;
// Contact points at this distance or closer count as touching.
constexpr float kTouching = 0.f;

// Shared by all bodies that have no solid collider, so it must not be changed for the sake of one
// of them.
btEmptyShape& EmptyShape() {
  static btEmptyShape shape;
  return shape;
}

Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

btTransform MakeTransform(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

// World position of a local point, world rotation and scale, in one walk up the hierarchy:
// the step checks every static collider, so this is the hot path.
void WorldPose(const Transform* t, const Vector3& point, Vector3& pos, Quaternion& rot, Vector3& scale) {
  pos = point;
  rot = Quaternion::identity;
  scale = Vector3::one;
  for (; t; t = t->parent()) {
    const Quaternion q = t->localRotation();
    const Vector3 s = t->localScale();
    // Scale, then rotate, then translate, once per level. A point at x = 1 under a transform with
    // scale 2, no rotation and x position 5 comes out at 7, and that result is the local point for
    // the parent.
    pos = q * Vector3::Scale(s, pos) + t->localPosition();
    rot = q * rot;
    scale = Vector3::Scale(s, scale);
  }
}

// Only forgets the world, without deleting it. The layer matrix and gravity are statics too and
// would otherwise carry over into the next engine.
void ResetStatics() {
  g_world = nullptr;
  g_worldEngine = nullptr;
  std::fill(std::begin(g_ignoredLayers), std::end(g_ignoredLayers), 0u);
  Physics::gravity = {0.f, -9.81f, 0.f};
}

// Keeps a component, its object and the objects above it alive and readable.
void Hold(std::vector<std::shared_ptr<const Object>>& out, const Component* c) {
  if (!c) return;
  out.push_back(c->shared_from_this());
  for (const Transform* t = c->transform(); t; t = t->parent()) out.push_back(t->gameObject()->shared_from_this());
}

}  // namespace

bool LayersIgnored(int a, int b) {
  // A layer outside 0 to 31 has no row or bit in the matrix, so it counts as not ignored.
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (g_ignoredLayers[a] >> b) & 1u;
}

void SetLayersIgnored(int a, int b, bool ignore) {
  // Both layers must be within 0 to 31. Both entries are written so that a lookup gives the same
  // answer in either order. Pairs that Bullet already holds are not touched here;
  // RefreshAllProxies makes it ask again.
  const std::uint32_t bitB = 1u << b, bitA = 1u << a;
  g_ignoredLayers[a] = ignore ? (g_ignoredLayers[a] | bitB) : (g_ignoredLayers[a] & ~bitB);
  g_ignoredLayers[b] = ignore ? (g_ignoredLayers[b] | bitA) : (g_ignoredLayers[b] & ~bitA);
}

void EnsureResetHook() {
  // The static initialiser runs once per process, so repeated calls add a single hook; the comma
  // expression only supplies a value to store.
  static const bool hooked = (Engine::AddResetHook(ResetStatics), true);
  (void)hooked;
}

// ---- body state --------------------------------------------------------------------------------

BodyState::BodyState(Rigidbody* r) : owner(r) {
  // The proxy and Bullet's user pointer hold addresses inside this object, so a BodyState must not
  // be moved or copied while its body is in use.
  proxy.body = this;
  btRigidBody::btRigidBodyConstructionInfo info(1.f, nullptr, &EmptyShape());
  info.m_friction = kFriction;
  body = std::make_unique<btRigidBody>(info);
  body->setUserPointer(&proxy);
  // Closer to the engine the game was designed for than Bullet's defaults (0.8 m/s, 1 rad/s).
  body->setSleepingThresholds(0.05f, 0.05f);
}

// Bullet's origin is the centre of mass, not the object's pivot. With com (0, 1, 0), no rotation
// and a Bullet origin at y = 3, the object is at y = 2.
Vector3 BodyState::ObjectPosition() const {
  const btTransform& t = body->getWorldTransform();
  return FromBt(t.getOrigin()) - FromBt(t.getRotation()) * com;
}

Quaternion BodyState::ObjectRotation() const { return FromBt(body->getWorldTransform().getRotation()); }

void BodyState::SetObjectPose(const Vector3& p, const Quaternion& q, bool resetInterpolation) {
  const Quaternion rotation = q.normalized();
  const btTransform t = MakeTransform(p + rotation * com, rotation);
  body->setWorldTransform(t);
  // Bullet derives a kinematic body's velocity from the interpolation pose to the current one, so
  // setting both makes this a jump without velocity.
  body->setInterpolationWorldTransform(t);
  body->activate(true);
  if (resetInterpolation) {
    // With both ends of the blend on the new pose, an interpolated body appears there at once
    // instead of sliding over from the old place.
    prevPos = currPos = p;
    prevRot = currRot = rotation;
  }
}

// ---- world lifetime ----------------------------------------------------------------------------

class World::Filter : public btOverlapFilterCallback {
 public:
  explicit Filter(const World* w) : world_(w) {}
  // A callback set on the pair cache replaces Bullet's own group and mask test, so ShouldPair
  // alone decides which of our objects pair. An object without a user pointer pairs with
  // everything.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* a = static_cast<const Proxy*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    auto* b = static_cast<const Proxy*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    return !a || !b || world_->ShouldPair(*a, *b);
  }

 private:
  const World* world_;
};

World& World::Current() {
  EnsureResetHook();
  Engine* engine = &Engine::Current();
  // Both must match: a world made for an earlier engine is not handed to a new one.
  if (g_world && g_worldEngine == engine) return *g_world;
  // The engine's systems own the world, so it goes when the engine goes.
  std::shared_ptr<World> world(new World());
  g_world = world.get();
  g_worldEngine = engine;
  // Each lambda holds a shared pointer to the world, which keeps it alive for as long as the
  // engine keeps its systems.
  engine->AddSystem(Engine::Stage::FrameStart, [world] { world->FrameStart(); });
  engine->AddSystem(Engine::Stage::FixedStep, [world] { world->Step(); });
  return *g_world;
}

World::World() {
  // Bullet's default pools (4096 contact manifolds and algorithms, 4 MB, every page touched) are
  // far more than a level's few hundred touching pairs; past the pool it allocates one by one.
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = 1024;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
  config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  filter_ = std::make_unique<Filter>(this);
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
  world_ =
      std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
  // Static colliders sleep and are refreshed only when they move.
  world_->setForceUpdateAllAabbs(false);
  appliedGravity_ = Physics::gravity;
  world_->setGravity(ToBt(appliedGravity_));
  // The final true makes this the callback before the tick rather than after it. The user info
  // carries the World, as a plain function pointer cannot capture it.
  world_->setInternalTickCallback(
      [](btDynamicsWorld* w, btScalar dt) {
        auto* self = static_cast<World*>(w->getWorldUserInfo());
        for (btActionInterface* a : self->preStepActions_) a->updateAction(w, dt);
      },
      this, true);
}

void World::AddPreStepAction(btActionInterface* action) { preStepActions_.push_back(action); }

void World::RemovePreStepAction(btActionInterface* action) { std::erase(preStepActions_, action); }

World::~World() {
  // By now another world may be the current one, so the globals are cleared only if they still
  // name this one.
  if (g_world == this) {
    g_world = nullptr;
    g_worldEngine = nullptr;
  }
  pendingExits_.clear();
  // Going from the back keeps the remaining indices valid while entries are removed. Bullet passes
  // rigid bodies on to its own rigid body removal.
  for (int i = world_->getNumCollisionObjects() - 1; i >= 0; --i)
    world_->removeCollisionObject(world_->getCollisionObjectArray()[i]);
}

// ---- registration ------------------------------------------------------------------------------

void World::AddBody(BodyState* b) {
  b->world = this;
  b->registered = true;
  b->shapeDirty = true;
  const Transform* t = b->owner->transform();
  b->SetObjectPose(t->position(), t->rotation(), true);
  // Recording the current Transform as shown stops the next CheckTeleport from taking the starting
  // pose for a move.
  b->shownPos = t->position();
  b->shownRot = t->rotation();
  bodies_.push_back(b);
  // Colliders at or below this object may now have a nearer body than before, so they search again
  // at the next sync.
  for (Collider* c : b->owner->gameObject()->GetComponentsInChildren<Collider>(true)) c->state()->resolve = true;
  dirty_ = true;
}

void World::RemoveBody(BodyState* b) {
  EndPairs([&](const Pair& p) { return p.bodyA == b->owner || p.bodyB == b->owner; }, {b->owner});
  // A copy, because Detach erases from the very lists being walked.
  std::vector<ColliderState*> attached = b->solids;
  attached.insert(attached.end(), b->triggers.begin(), b->triggers.end());
  for (ColliderState* c : attached) {
    Detach(*c);
    // The next sync looks for another body further up; a solid collider that finds none becomes
    // static.
    c->resolve = true;
  }
  // Detaching a solid has already taken the body out of the world, so the flag prevents a second
  // removal.
  if (b->inWorld) world_->removeRigidBody(b->body.get());
  b->inWorld = false;
  b->registered = false;
  std::erase(bodies_, b);
  dirty_ = true;
}

void World::AddCollider(ColliderState* c) {
  c->world = this;
  c->registered = true;
  // Nothing is built yet. The next sync finds the body, makes the shape and attaches it; the dirty
  // flag lets a query bring that sync forward.
  c->resolve = true;
  colliders_.push_back(c);
  dirty_ = true;
}

void World::RemoveCollider(ColliderState* c) {
  EndPairs([&](const Pair& p) { return p.key.a == c || p.key.b == c; }, {c->owner});
  // Exits already waiting that name this collider must still be able to read it.
  for (Event& e : pendingExits_)
    if (e.pair.key.a == c || e.pair.key.b == c) Hold(e.hold, c->owner);
  Detach(*c);
  c->registered = false;
  std::erase(colliders_, c);
  dirty_ = true;
}

// The predicate runs twice, once to queue the exits and once to erase, so it must give the same
// answer both times. Each event copies its pair, which lets the pair itself go at once.
template <class Pred>
void World::EndPairs(Pred pred, const std::vector<const Component*>& held) {
  for (const Pair& p : pairs_) {
    if (!pred(p)) continue;
    Event e{Phase::Exit, p, {}};
    for (const Component* c :
         {static_cast<const Component*>(p.key.a->owner), static_cast<const Component*>(p.key.b->owner),
          static_cast<const Component*>(p.bodyA), static_cast<const Component*>(p.bodyB)})
      Hold(e.hold, c);
    for (const Component* c : held) Hold(e.hold, c);
    pendingExits_.push_back(std::move(e));
  }
  // With the pair gone from the list, two colliders that still touch at the next step get the
  // queued exit followed by a new enter.
  std::erase_if(pairs_, pred);
}

BodyState* World::FindBody(const ColliderState& c) const {
  // The search starts at the collider's own object, so the nearest body wins. Destroyed or
  // unregistered bodies are passed over and the search goes on above them.
  for (const Transform* t = c.owner->transform(); t; t = t->parent())
    for (const auto& comp : t->gameObject()->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && !rb->IsDestroyed() && rb->state()->registered)
        return rb->state();
  return nullptr;
}

// ---- shapes and attachment ---------------------------------------------------------------------

void World::BuildShape(ColliderState& c, const Collider::Shape& s, const Vector3& scale) {
  // The mesh shape points into meshData, so it has to be freed first.
  c.shape.reset();
  c.meshData.reset();
  // Set even if no shape results, so a bad mesh is not rebuilt and logged at every sync, only when
  // one of its inputs changes.
  c.hasShape = true;
  c.built = s;
  c.builtScale = scale;
  using Kind = Collider::Shape::Kind;
  const float most = std::max(scale.x, std::max(scale.y, scale.z));
  switch (s.kind) {
    // Bullet takes half extents: size 2 at scale 3 gives 3.
    case Kind::Box: c.shape = std::make_unique<btBoxShape>(ToBt(Abs(Vector3::Scale(s.size, scale)) * 0.5f)); break;
    // A sphere cannot stretch, so the largest axis scale counts: radius 0.5 at scale (1, 2, 3)
    // becomes 1.5.
    case Kind::Sphere: c.shape = std::make_unique<btSphereShape>(std::fabs(s.radius) * most); break;
    case Kind::Capsule: {
      const int axis = std::clamp(s.direction, 0, 2);
      // The radius follows the larger scale of the two axes across the capsule; the scale along it
      // affects only the height.
      const float across = axis == 0   ? std::max(scale.y, scale.z)
                           : axis == 1 ? std::max(scale.x, scale.z)
                                       : std::max(scale.x, scale.y);
      const float r = std::fabs(s.radius) * across;
      // Bullet's capsule height leaves out the round ends. Height 2 with radius 0.5 leaves a
      // straight part of 1, and a height below the diameter leaves 0, which is a sphere.
      const float straight = std::max(0.f, std::fabs(s.height) * scale[axis] - 2.f * r);
      if (axis == 0)
        c.shape = std::make_unique<btCapsuleShapeX>(r, straight);
      else if (axis == 1)
        c.shape = std::make_unique<btCapsuleShape>(r, straight);
      else
        c.shape = std::make_unique<btCapsuleShapeZ>(r, straight);
      break;
    }
    case Kind::Mesh: {
      const auto* mesh = dynamic_cast<const MeshCollider*>(c.owner);
      const auto& v = mesh->vertices();
      const auto& idx = mesh->triangles();
      // Needs whole triangles with indices inside the vertex list. Passing also proves that there
      // is at least one vertex, which the address of the first one below relies on. An empty index
      // list fails without a log entry.
      const bool valid = idx.size() >= 3 && idx.size() % 3 == 0 && std::all_of(idx.begin(), idx.end(), [&](int i) {
                           return i >= 0 && i < static_cast<int>(v.size());
                         });
      if (!valid) {
        if (!idx.empty()) Log::Error("Mesh collider on " + c.owner->gameObject()->name + " has bad triangles");
        break;
      }
      // Bullet keeps pointers to this data instead of copying it, so the collider state holds its
      // own copies for the life of the shape, with the scale already applied to the vertices.
      c.meshVertices.clear();
      for (const Vector3& p : v) c.meshVertices.push_back(ToBt(Vector3::Scale(p, scale)));
      c.meshIndices = idx;
      c.meshData = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(idx.size() / 3), c.meshIndices.data(), 3 * static_cast<int>(sizeof(int)),
          static_cast<int>(v.size()), &c.meshVertices[0][0], static_cast<int>(sizeof(btVector3)));
      c.shape = std::make_unique<btBvhTriangleMeshShape>(c.meshData.get(), true);
      break;
    }
  }
}

bool World::RelativePose(const ColliderState& c, const BodyState& b, Vector3& pos, Quaternion& rot) const {
  const Transform* bodyT = b.owner->transform();
  Vector3 p = c.built.center;
  Quaternion q = Quaternion::identity;
  // Stops below the body, whose own rotation and position come from Bullet; its scale is applied
  // afterwards.
  for (const Transform* x = c.owner->transform(); x && x != bodyT; x = x->parent()) {
    p = x->localRotation() * Vector3::Scale(x->localScale(), p) + x->localPosition();
    q = x->localRotation() * q;
  }
  // The centre of mass is not scaled. A child at x = 1 under a body of scale 2 with com x = 0.5
  // ends up at 1.5.
  p = Vector3::Scale(bodyT->lossyScale(), p) - b.com;
  const bool changed = !(p == pos) || !(q == rot);
  pos = p;
  rot = q;
  return changed;
}

void World::PlaceOwnObject(ColliderState& c, const Vector3& pos, const Quaternion& rot) {
  c.object->setWorldTransform(MakeTransform(pos, rot));
  c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
  // The world does not refresh the bounds of sleeping objects by itself, so a moved static
  // collider would still be found at its old place. Without a broadphase handle the object is not
  // in the world yet.
  if (c.object->getBroadphaseHandle()) world_->updateSingleAabb(c.object.get());
}

void World::Attach(ColliderState& c, BodyState* body) {
  c.body = body;
  // The early returns below rely on this: a collider without a usable shape stays out of the
  // world, and Detach then has nothing to remove.
  c.role = Role::None;
  c.layer = c.owner->gameObject()->layer;
  if (!c.shape) return;
  if (c.built.kind == Collider::Shape::Kind::Mesh && body && !body->owner->isKinematic && !c.builtTrigger) {
    if (!c.logged) Log::Error("Mesh collider on " + c.owner->gameObject()->name + " needs a static or kinematic body");
    c.logged = true;
    return;
  }
  // A solid collider on a body gets no collision object of its own. It joins the list here, and
  // marking the shape dirty makes SyncBody build the compound.
  if (!c.builtTrigger && body) {
    c.role = Role::Child;
    RelativePose(c, *body, c.pos, c.rot);
    body->solids.push_back(&c);
    body->shapeDirty = true;
    return;
  }
  // Detach leaves the object allocated, so a collider that is attached again reuses it.
  if (!c.object) c.object = std::make_unique<btCollisionObject>();
  btCollisionObject* o = c.object.get();
  o->setCollisionShape(c.shape.get());
  o->setUserPointer(&c.proxy);
  o->setFriction(kFriction);
  const Transform* t = c.owner->transform();
  if (c.builtTrigger) {
    c.role = Role::Trigger;
    // The proxy and the layer must be set before the object is added, since adding it can already
    // run the pair filter.
    c.proxy = {ProxyKind::Trigger, body, &c};
    // Contacts are still reported but push nothing. Keeping the trigger active lets it go on
    // meeting a body that has fallen asleep.
    o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
    o->forceActivationState(DISABLE_DEACTIVATION);
    if (body) {
      RelativePose(c, *body, c.pos, c.rot);
      body->triggers.push_back(&c);
      const btTransform bt = body->body->getWorldTransform() * MakeTransform(c.pos, c.rot);
      o->setWorldTransform(bt);
    } else {
      c.pos = t->TransformPoint(c.built.center);
      c.rot = t->rotation();
      o->setWorldTransform(MakeTransform(c.pos, c.rot));
    }
    world_->addCollisionObject(o, kTriggerGroup, -1);
  } else {
    c.role = Role::Static;
    c.proxy = {ProxyKind::Static, nullptr, &c};
    o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    c.pos = t->TransformPoint(c.built.center);
    c.rot = t->rotation();
    o->setWorldTransform(MakeTransform(c.pos, c.rot));
    world_->addCollisionObject(o, kStaticGroup, -1);
    o->forceActivationState(ISLAND_SLEEPING);
  }
}

// Undoes Attach according to the role. It must run before the shape is rebuilt, while the old one
// still exists.
void World::Detach(ColliderState& c) {
  switch (c.role) {
    case Role::Child:
      std::erase(c.body->solids, &c);
      c.body->shapeDirty = true;
      // Its compound may point at a shape about to be rebuilt: out of the world until then.
      if (c.body->inWorld) world_->removeRigidBody(c.body->body.get());
      // Being out of the world also makes the next SyncBody rebuild the body and add it again.
      c.body->inWorld = false;
      break;
    case Role::Trigger:
      if (c.body) std::erase(c.body->triggers, &c);
      world_->removeCollisionObject(c.object.get());
      break;
    case Role::Static: world_->removeCollisionObject(c.object.get()); break;
    case Role::None: break;
  }
  c.role = Role::None;
  c.body = nullptr;
}

void World::RebuildBody(BodyState& b) {
  const Rigidbody& r = *b.owner;
  // The object pose is read with the old centre of mass and set again with the new one, so the
  // object stays put when only the centre changes.
  const Vector3 pos = b.ObjectPosition();
  const Quaternion rot = b.ObjectRotation();
  btRigidBody* body = b.body.get();
  if (b.inWorld) world_->removeRigidBody(body);
  b.inWorld = false;
  b.com = r.centerOfMass;
  b.kinematic = r.isKinematic;
  b.layer = r.gameObject()->layer;

  std::unique_ptr<btCompoundShape> compound;
  if (!b.solids.empty()) compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
  for (size_t i = 0; i < b.solids.size(); ++i) {
    ColliderState& c = *b.solids[i];
    // The child index equals the position in solids; StateOf uses it to get from a contact back to
    // the collider.
    c.childIndex = static_cast<int>(i);
    RelativePose(c, b, c.pos, c.rot);
    compound->addChildShape(MakeTransform(c.pos, c.rot), c.shape.get());
  }
  for (ColliderState* c : b.triggers) RelativePose(*c, b, c->pos, c->rot);
  // The body is given its new shape before the old compound is freed on the next line.
  body->setCollisionShape(compound ? static_cast<btCollisionShape*>(compound.get()) : &EmptyShape());
  b.compound = std::move(compound);
  b.SetObjectPose(pos, rot, false);

  int flags =
      body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.kinematic) {
    body->setMassProps(0.f, btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  } else {
    // Bullet treats zero mass as static, so a dynamic body keeps at least a tiny one.
    const float m = std::max(r.mass, 1e-4f);
    // Used as it stands when there is no compound to calculate from: mass 2 gives 0.2 on each
    // axis.
    btVector3 inertia(m * 0.1f, m * 0.1f, m * 0.1f);
    if (b.compound) b.compound->calculateLocalInertia(m, inertia);
    body->setMassProps(m, inertia);
    body->updateInertiaTensor();
  }
  // Set after setMassProps, which marks a massless body as static; writing the prepared flags
  // leaves a kinematic body kinematic only.
  body->setCollisionFlags(flags);
  b.mass = r.mass;
  world_->addRigidBody(body, kBodyGroup, -1);
  b.inWorld = true;
  b.shapeDirty = false;
  body->forceActivationState(b.kinematic || b.neverSleep ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  b.settingsDirty = true;  // adding to the world resets the body's gravity
}

// ---- sync --------------------------------------------------------------------------------------

void World::Sync() {
  dirty_ = false;
  if (!(Physics::gravity == appliedGravity_)) {
    appliedGravity_ = Physics::gravity;
    world_->setGravity(ToBt(appliedGravity_));
    for (BodyState* b : bodies_) b->settingsDirty = true;  // sleepers too
  }
  // Colliders go first because attaching, detaching or reshaping one can mark its body for a
  // rebuild, which SyncBody then does in the same pass.
  for (ColliderState* c : colliders_) SyncCollider(*c);
  for (BodyState* b : bodies_) SyncBody(*b);
}

void World::SyncCollider(ColliderState& c) {
  const Collider::Shape s = c.owner->shape();
  Vector3 pos, scale;
  Quaternion rot;
  WorldPose(c.owner->transform(), s.center, pos, rot, scale);
  scale = Abs(scale);
  const bool trigger = c.owner->isTrigger;
  BodyState* body = c.body;
  if (c.resolve) {
    body = FindBody(c);
    c.resolve = false;
  }
  // A new body needs the same full path as a new shape. Detach comes first, since BuildShape frees
  // the shape that Bullet may still be using.
  if (!c.hasShape || !(s == c.built) || !(scale == c.builtScale) || trigger != c.builtTrigger || body != c.body) {
    Detach(c);
    BuildShape(c, s, scale);
    c.builtTrigger = trigger;
    Attach(c, body);
    return;
  }
  const int layer = c.owner->gameObject()->layer;
  switch (c.role) {
    case Role::Child:
      // Without a compound there is nothing to update; RebuildBody places the children when it
      // makes one.
      if (RelativePose(c, *c.body, c.pos, c.rot) && c.body->compound)
        c.body->compound->updateChildTransform(c.childIndex, MakeTransform(c.pos, c.rot), true);
      c.layer = layer;
      break;
    case Role::Trigger:
      if (c.body) {
        // Only the offset is refreshed here. Step moves the trigger itself once the body has its
        // new pose.
        RelativePose(c, *c.body, c.pos, c.rot);
        break;
      }
      [[fallthrough]];
    case Role::Static:
      if (!(pos == c.pos) || !(rot == c.rot)) {
        c.pos = pos;
        c.rot = rot;
        PlaceOwnObject(c, pos, rot);
      }
      break;
    case Role::None: break;
  }
  if (c.object && c.role != Role::Child && layer != c.layer) {
    c.layer = layer;
    // Makes a new broadphase proxy, so the filter judges its pairs again. The layer is stored
    // first because the filter reads it.
    world_->refreshBroadphaseProxy(c.object.get());
  }
}

void World::CheckTeleport(BodyState& b) {
  const Transform* t = b.owner->transform();
  const Vector3 p = t->position();
  const Quaternion q = t->rotation();
  // A Transform that still has the pose last written to it was not moved by others. That pose may
  // be an interpolated one behind the simulation, so copying it back regardless would drag the
  // body backwards.
  if (p == b.shownPos && q == b.shownRot) return;
  b.SetObjectPose(p, q, true);
  b.shownPos = p;
  b.shownRot = q;
  if (b.inWorld) world_->updateSingleAabb(b.body.get());
}

void World::SyncBody(BodyState& b) {
  const Rigidbody& r = *b.owner;
  // These changes need the body taken out and added again; the settings further down are changed
  // in place.
  if (b.shapeDirty || !b.inWorld || r.isKinematic != b.kinematic || !(r.centerOfMass == b.com) ||
      r.gameObject()->layer != b.layer)
    RebuildBody(b);
  btRigidBody* body = b.body.get();
  if (r.mass != b.mass && !b.kinematic) {
    const float m = std::max(r.mass, 1e-4f);
    btVector3 inertia(m * 0.1f, m * 0.1f, m * 0.1f);
    if (b.compound) b.compound->calculateLocalInertia(m, inertia);
    body->setMassProps(m, inertia);
    body->updateInertiaTensor();
    b.mass = r.mass;
  }
  // With drag 1, d is about 0.632, so after one second about 0.368 of the speed is left.
  if (b.settingsDirty || r.drag != b.drag || r.angularDrag != b.angularDrag) {
    // Bullet scales velocity by (1 - d)^dt; this d makes that exp(-drag * dt).
    body->setDamping(1.f - std::exp(-std::max(0.f, r.drag)), 1.f - std::exp(-std::max(0.f, r.angularDrag)));
    b.drag = r.drag;
    b.angularDrag = r.angularDrag;
  }
  const bool gravity = r.useGravity && !b.kinematic;
  if (b.settingsDirty || gravity != b.gravity) {
    // A sleeping body would otherwise hang in place after its gravity is switched on.
    if (gravity) body->activate(true);
    // The flag keeps Bullet from giving the body world gravity when it is added or when the
    // world's gravity changes.
    body->setFlags(gravity ? body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                           : body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(gravity ? ToBt(appliedGravity_) : btVector3(0, 0, 0));
    b.gravity = gravity;
  }
  b.settingsDirty = false;
  // Runs before the requested moves, so a move overrides a Transform change made in the same
  // interval, and a move of only position or rotation takes the other half from the new pose.
  CheckTeleport(b);
  if (b.hasMovePos || b.hasMoveRot) {
    const Vector3 p = b.hasMovePos ? b.movePos : b.ObjectPosition();
    const Quaternion q = (b.hasMoveRot ? b.moveRot : b.ObjectRotation()).normalized();
    if (b.kinematic) {
      // Bullet derives the kinematic velocity from the last pose to this one.
      body->setWorldTransform(MakeTransform(p + q * b.com, q));
    } else {
      // The earlier poses are kept, so an interpolated body is shown gliding to the new place.
      b.SetObjectPose(p, q, false);
    }
    b.hasMovePos = b.hasMoveRot = false;
  }
}

// ---- the step ----------------------------------------------------------------------------------

void World::FrameStart() {
  // Frames without a fixed step still move the shown poses on.
  for (BodyState* b : bodies_) CheckTeleport(*b);
  // Must follow the teleport check, or it would overwrite Transform changes that have not reached
  // Bullet yet.
  WriteTransforms();
}

void World::Step() {
  Sync();
  // Collision calls report the speed before impact, which the solver is about to change.
  for (BodyState* b : bodies_) b->preStepVelocity = FromBt(b->body->getLinearVelocity());
  // Blocks SyncIfDirty, so a query made during the simulation cannot rebuild bodies while Bullet
  // is using them.
  inStep_ = true;
  // Zero substeps makes Bullet take one step of exactly this length instead of keeping its own
  // clock.
  world_->stepSimulation(Time::fixedDeltaTime, 0);
  inStep_ = false;
  for (BodyState* b : bodies_) {
    b->prevPos = b->currPos;
    b->prevRot = b->currRot;
    b->currPos = b->ObjectPosition();
    b->currRot = b->ObjectRotation();
    for (ColliderState* c : b->triggers) {
      // Bullet does not move a riding trigger with its body. Placing it now has it ready for the
      // next step's collision detection.
      c->object->setWorldTransform(b->body->getWorldTransform() * MakeTransform(c->pos, c->rot));
      world_->updateSingleAabb(c->object.get());
    }
  }
  // Comes before the contact calls, so their handlers see Transforms from this step.
  WriteTransforms();
  UpdateContacts();
}

void World::WriteTransforms() {
  const float dt = Time::fixedDeltaTime;
  // The share of a fixed step gone by since the last one: at time 1.005 with fixed time 1.00 and a
  // step of 0.02 it is 0.25. A zero step length shows the latest pose.
  const float alpha =
      dt > 0 ? static_cast<float>(std::clamp((Time::timeAsDouble - Time::fixedTime) / dt, 0.0, 1.0)) : 1.f;
  for (BodyState* b : bodies_) {
    Vector3 p = b->currPos;
    Quaternion q = b->currRot;
    if (b->owner->interpolation == RigidbodyInterpolation::Interpolate) {
      p = Vector3::Lerp(b->prevPos, b->currPos, alpha);
      q = Quaternion::Slerp(b->prevRot, b->currRot, alpha);
    }
    Transform* t = b->owner->transform();
    t->SetPositionAndRotation(p, q);
    // Read back instead of keeping p and q, because passing through the parent's space can round
    // them, and CheckTeleport compares exactly.
    b->shownPos = t->position();
    b->shownRot = t->rotation();
  }
}

// ---- pairs and contact calls -------------------------------------------------------------------

bool World::ShouldPair(const Proxy& a, const Proxy& b) const {
  // A trigger riding on a body does not meet that body's own colliders.
  if (a.body && a.body == b.body) return false;
  const int la = a.kind == ProxyKind::Body ? a.body->layer : a.collider->layer;
  const int lb = b.kind == ProxyKind::Body ? b.body->layer : b.collider->layer;
  if (LayersIgnored(la, lb)) return false;
  // A trigger needs a body on at least one side, and a kinematic one is enough. Solid objects
  // below need a body that is not kinematic.
  if (a.kind == ProxyKind::Trigger || b.kind == ProxyKind::Trigger) return a.body || b.body;
  auto moving = [](const BodyState* s) { return s && !s->kinematic; };
  return moving(a.body) || moving(b.body);
}

// Needed when the answer of ShouldPair changes for objects already in the world, as after a layer
// matrix edit, since Bullet keeps earlier decisions about overlapping pairs.
void World::RefreshAllProxies() {
  for (int i = 0; i < world_->getNumCollisionObjects(); ++i)
    world_->refreshBroadphaseProxy(world_->getCollisionObjectArray()[i]);
}

namespace {
ColliderState* StateOf(const btCollisionObject* o, int childIndex) {
  const auto* p = static_cast<const Proxy*>(o->getUserPointer());
  if (!p) return nullptr;
  if (p->kind != ProxyKind::Body) return p->collider;
  const auto& solids = p->body->solids;
  if (childIndex >= 0 && childIndex < static_cast<int>(solids.size())) return solids[childIndex];
  // An index outside the list is still clear when the body has a single solid. With several it is
  // ambiguous, so the result is null and UpdateContacts drops the point.
  return solids.size() == 1 ? solids[0] : nullptr;
}
}  // namespace

Collider* World::ColliderOf(const btCollisionObject* o, int childIndex) {
  ColliderState* c = StateOf(o, childIndex);
  return c ? c->owner : nullptr;
}

void World::UpdateContacts() {
  std::vector<Pair> now;
  // Maps a key to its place in the new list, so points from several manifolds between the same two
  // colliders end up in one pair.
  std::unordered_map<PairKey, size_t, PairHash> index;
  const int manifolds = dispatcher_->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      // Bullet also keeps points for surfaces that are close but still apart.
      if (pt.getDistance() > kTouching) continue;
      ColliderState* c0 = StateOf(m->getBody0(), pt.m_index0);
      ColliderState* c1 = StateOf(m->getBody1(), pt.m_index1);
      if (!c0 || !c1 || c0 == c1 || !c0->registered || !c1->registered) continue;
      // Ordering by address gives two colliders the same key whichever way round Bullet lists
      // them, so pairs can be matched between steps.
      const bool swap = std::less<const void*>()(c1, c0);
      const PairKey key = swap ? PairKey{c1, c0} : PairKey{c0, c1};
      auto [it, fresh] = index.try_emplace(key, now.size());
      if (fresh) {
        Pair p;
        p.key = key;
        p.trigger = key.a->builtTrigger || key.b->builtTrigger;
        p.bodyA = key.a->body ? key.a->body->owner : nullptr;
        p.bodyB = key.b->body ? key.b->body->owner : nullptr;
        p.velocityA = key.a->body ? key.a->body->preStepVelocity : Vector3::zero;
        p.velocityB = key.b->body ? key.b->body->preStepVelocity : Vector3::zero;
        now.push_back(std::move(p));
      }
      Pair& p = now[it->second];
      // Bullet's normal points from body 1 towards body 0; ours towards key.a.
      const Vector3 normal = swap ? -FromBt(pt.m_normalWorldOnB) : FromBt(pt.m_normalWorldOnB);
      const Vector3 point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
      p.points.push_back({point, normal, pt.getDistance(), key.a->owner, key.b->owner});
      // Sums the normal impulses over all points; Deliver flips the sign for the other side.
      p.impulseOnA += normal * pt.getAppliedImpulse();
    }
  }

  std::unordered_map<PairKey, size_t, PairHash> before;
  for (size_t i = 0; i < pairs_.size(); ++i) before.emplace(pairs_[i].key, i);
  std::vector<Event> events = std::move(pendingExits_);
  pendingExits_.clear();
  // Exits are queued ahead of the stays and enters, so a handler hears what ended before what
  // began.
  for (const Pair& p : pairs_)
    if (!index.count(p.key)) events.push_back({Phase::Exit, p, {}});
  for (const Pair& p : now) events.push_back({before.count(p.key) ? Phase::Stay : Phase::Enter, p, {}});
  // The new list is in place before any call goes out. A handler that removes a body or collider
  // then ends current pairs, while the loop below walks its own copies.
  pairs_ = std::move(now);
  for (const Event& e : events) Deliver(e);
}

void World::Deliver(const Event& e) {
  const Pair& p = e.pair;
  for (int side = 0; side < 2; ++side) {
    const ColliderState* self = side == 0 ? p.key.a : p.key.b;
    const ColliderState* other = side == 0 ? p.key.b : p.key.a;
    Rigidbody* selfBody = side == 0 ? p.bodyA : p.bodyB;
    // The collider's own object and its body's object both get the call; if they are the same
    // object, it is told once.
    GameObject* receivers[2] = {self->owner->gameObject(), selfBody ? selfBody->gameObject() : nullptr};
    if (receivers[1] == receivers[0]) receivers[1] = nullptr;

    Collision collision;
    if (!p.trigger) {
      collision.collider = other->owner;
      collision.rigidbody = side == 0 ? p.bodyB : p.bodyA;
      // The other side's velocity minus one's own: with A at 3 and B at rest, A reads -3 and B
      // reads 3.
      collision.relativeVelocity = side == 0 ? p.velocityB - p.velocityA : p.velocityA - p.velocityB;
      collision.impulse = side == 0 ? p.impulseOnA : -p.impulseOnA;
      for (const ContactPoint& cp : p.points)
        collision.contacts.push_back(
            side == 0 ? cp : ContactPoint{cp.point, -cp.normal, cp.separation, cp.otherCollider, cp.thisCollider});
    }
    for (GameObject* go : receivers) {
      // Checked just before the calls, since an earlier handler may have destroyed or deactivated
      // the receiver.
      if (!go || go->IsDestroyed() || !go->activeInHierarchy()) continue;
      const auto components = go->components();  // a call may add components
      for (const auto& c : components) {
        if (c->IsDestroyed()) continue;
        if (p.trigger) {
          if (e.phase == Phase::Enter)
            c->OnTriggerEnter(other->owner);
          else if (e.phase == Phase::Stay)
            c->OnTriggerStay(other->owner);
          else
            c->OnTriggerExit(other->owner);
        } else {
          if (e.phase == Phase::Enter)
            c->OnCollisionEnter(collision);
          else if (e.phase == Phase::Stay)
            c->OnCollisionStay(collision);
          else
            c->OnCollisionExit(collision);
        }
      }
    }
  }
}

}  // namespace physics_detail
