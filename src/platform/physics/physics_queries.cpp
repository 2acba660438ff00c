/*
 * Answers ray, sphere sweep and overlap questions against the Bullet world and sets which layers
 * ignore each other. Each of the three queries syncs the world first, then runs a callback built
 * around one shared filter: whole objects are accepted or dropped before their shapes are tested,
 * and the layer is checked once the exact collider is known. Sweeps and overlaps leave the
 * geometry to Bullet, while rays use their own walk, which cuts boxes itself. Ray and sweep hits
 * come back as fractions of the cast, turned into metres at the end.
 */
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/physics/physics_world.h"

using namespace physics_detail;

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  EnsureResetHook();
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::Error("Layer numbers must be between 0 and 31");
    return;
  }
  // Leaving early when nothing changes spares the refresh of all proxies. The new setting must be
  // stored before that refresh, since the pairs form again under it.
  if (LayersIgnored(a, b) == ignore) return;
  SetLayersIgnored(a, b, ignore);
  // Bullet filters pairs only when they form: let every pair form again.
  World::Current().RefreshAllProxies();
}

bool Physics::GetIgnoreLayerCollision(int a, int b) { return LayersIgnored(a, b); }

namespace {

// The filtering every query shares: triggers, ignored bodies, then the layer of the collider hit.
struct QueryFilter {
  int layerMask;
  const Physics::IgnoreList* ignore;
  bool queryTriggers;

  // Judges the whole object, before its shapes are tested. The layer can't be decided here,
  // because the children of one compound may be colliders on different layers.
  bool Accepts(const btCollisionObject* o) const {
    const auto* p = static_cast<const Proxy*>(o->getUserPointer());
    if (!p) return false;
    if (p->kind == ProxyKind::Trigger && !queryTriggers) return false;
    // Bodies are matched by address. A null list, as the overlap query passes, ignores nobody.
    if (p->body && ignore && std::find(ignore->begin(), ignore->end(), p->body->owner) != ignore->end()) return false;
    return true;
  }
  // The collider behind a hit, or nullptr when its layer is masked out.
  Collider* Resolve(const btCollisionObject* o, int childIndex) const {
    Collider* c = World::ColliderOf(o, childIndex);
    // The collider's own layer number picks one bit of the mask: with the default mask ~(1 << 2),
    // layer 2 gives 0 and is refused, layer 3 gives 1 and passes.
    if (!c || !((layerMask >> c->gameObject()->layer) & 1)) return nullptr;
    return c;
  }
};

// So (-1, 3) gives child 3, while (0, 57), triangle 57 of a mesh, gives -1, as does a hit without
// shape info.
int ChildIndex(const btCollisionWorld::LocalShapeInfo* info) {
  // Compound children report (-1, child); meshes report (part, triangle).
  return info && info->m_shapePart == -1 ? info->m_triangleIndex : -1;
}

struct RayCallback : btCollisionWorld::RayResultCallback {
  explicit RayCallback(const QueryFilter& f) : filter(f) {
    // A mask of -1 has all bits set and lets triggers through; otherwise the trigger group is
    // already dropped by the base class test in needsCollision.
    m_collisionFilterMask = f.queryTriggers ? -1 : ~kTriggerGroup;
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return RayResultCallback::needsCollision(proxy) &&
           filter.Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Collider* c = filter.Resolve(r.m_collisionObject, ChildIndex(r.m_localShapeInfo));
    // A refused hit leaves the closest fraction as it was, so a collider behind the masked one can
    // still be found.
    if (!c) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    collider = c;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // A part of 0 or more comes from a mesh; a compound child has part -1 and must not pass its
    // child number off as a triangle.
    triangle = r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart >= 0 ? r.m_localShapeInfo->m_triangleIndex : -1;
    return r.m_hitFraction;
  }
  QueryFilter filter;
  Collider* collider = nullptr;
  btVector3 normal;
  int triangle = -1;
};

// Passes a hit on to the query, naming the compound child it came from.
struct ChildHits : btCollisionWorld::RayResultCallback {
  // Starts from the query's closest fraction, so a child farther away than the best hit so far is
  // not reported.
  ChildHits(btCollisionWorld::RayResultCallback& to, int child) : to(to), child(child) {
    m_closestHitFraction = to.m_closestHitFraction;
    m_flags = to.m_flags;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    btCollisionWorld::LocalShapeInfo info{-1, child};
    // Shape info that is already there, such as a mesh's triangle, is kept. The local info lives
    // on this stack frame, which is enough because the hit is passed on before returning.
    if (child >= 0 && !r.m_localShapeInfo) r.m_localShapeInfo = &info;
    to.addSingleResult(r, normalInWorldSpace);
    // Read back from the query instead of taken from the hit, since the query may have refused it
    // by layer.
    m_closestHitFraction = to.m_closestHitFraction;
    return m_closestHitFraction;
  }
  btCollisionWorld::RayResultCallback& to;
  int child;
};

// Walks the broadphase along the ray. Boxes are cut exactly: Bullet's iterative cast misses
// some rays against boxes, large ones (the ground) most of all. Other shapes go to Bullet.
struct RayWalk : btBroadphaseRayCallback {
  // Fills in what Bullet's broadphase needs to test bounding boxes against the ray. The two ends
  // must differ, or the direction can't be normalized; Raycast ensures that by refusing zero
  // directions and distances.
  RayWalk(const btVector3& from, const btVector3& to, RayCallback& cb) : from(from), to(to), cb(cb) {
    const btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      // An axis the ray doesn't move along gets a huge inverse in place of a division by zero.
      m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1 / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    // The direction has unit length, so this limit is the ray's length in metres, unlike the hit
    // fractions, which run from 0 to 1.
    m_lambda_max = dir.dot(to - from);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    // Nothing can be nearer than a hit at the very start.
    if (cb.m_closestHitFraction == 0) return false;
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!cb.needsCollision(o->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = o->getCollisionShape();
    if (shape->isCompound()) {
      const auto* compound = static_cast<const btCompoundShape*>(shape);
      // Each child is tested at its own world pose, and its index travels with the hit so that
      // Resolve can name the collider. An object that is a single shape uses -1.
      for (int i = 0; i < compound->getNumChildShapes(); ++i)
        Test(o, compound->getChildShape(i), o->getWorldTransform() * compound->getChildTransform(i), i);
    } else {
      Test(o, shape, o->getWorldTransform(), -1);
    }
    return true;
  }
  void Test(const btCollisionObject* o, const btCollisionShape* shape, const btTransform& t, int child) {
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      // The extents with margin reach the box's full surface; without it the box would be cut too
      // small.
      CutBox(o, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), t, child);
      return;
    }
    ChildHits hits(cb, child);
    const btCollisionObjectWrapper wrap(nullptr, shape, o, t, -1, child);
    // The full ray goes in for each shape, so fractions from different shapes and from CutBox can
    // be compared directly.
    btCollisionWorld::rayTestSingleInternal(btTransform(btQuaternion::getIdentity(), from),
                                            btTransform(btQuaternion::getIdentity(), to), &wrap, hits);
  }
  // Slab test in the box's own axes; a ray that starts inside does not see the box.
  void CutBox(const btCollisionObject* o, const btVector3& half, const btTransform& t, int child) {
    // In the box's axes its faces are flat slabs. The transform keeps proportions along the ray
    // and d is not normalized, so the values found below are already fractions of the ray.
    const btTransform inv = t.inverse();
    const btVector3 a = inv * from, d = inv * to - a;
    // The interval starts as the part of the ray still of interest: not behind the origin and not
    // beyond the closest hit so far.
    btScalar enter = 0, leave = cb.m_closestHitFraction;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
      // A ray parallel to this slab never crosses its faces: it misses if it starts outside them,
      // and otherwise the slab sets no limit.
      if (std::fabs(d[i]) < 1e-12f) {
        if (a[i] < -half[i] || a[i] > half[i]) return;
        continue;
      }
      // With a half height of 1, a start at height 5 and a d of -10, the faces lie at 0.6 and 0.4.
      // After the swap the ray enters at 0.4 through the top and leaves at 0.6.
      btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
      if (t0 > t1) std::swap(t0, t1);
      if (t0 > enter) {
        enter = t0;
        axis = i;
      }
      leave = std::min(leave, t1);
      if (enter > leave) return;
    }
    // No face was entered after the start, so the ray began inside the box or on its surface.
    if (axis < 0) return;
    btVector3 normal(0, 0, 0);
    // The face entered last is the one hit, and its normal points against the ray: moving down
    // gives an upward normal.
    normal[axis] = d[axis] > 0 ? -1 : 1;
    btCollisionWorld::LocalShapeInfo info{-1, child};
    btCollisionWorld::LocalRayResult r(o, child >= 0 ? &info : nullptr, t.getBasis() * normal, enter);
    cb.addSingleResult(r, true);
  }
  btVector3 from, to;
  RayCallback& cb;
};

// Keeps the nearest accepted hit under the same filter and layer rules as RayCallback, but also
// stores the touch point, which can't be worked out from the distance alone.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  explicit SweepCallback(const QueryFilter& f) : filter(f) {
    m_collisionFilterMask = f.queryTriggers ? -1 : ~kTriggerGroup;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return ConvexResultCallback::needsCollision(proxy) &&
           filter.Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    Collider* c = filter.Resolve(r.m_hitCollisionObject, ChildIndex(r.m_localShapeInfo));
    if (!c) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    collider = c;
    point = r.m_hitPointLocal;  // world space for sweeps
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    triangle = r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart >= 0 ? r.m_localShapeInfo->m_triangleIndex : -1;
    return r.m_hitFraction;
  }
  QueryFilter filter;
  Collider* collider = nullptr;
  btVector3 point, normal;
  int triangle = -1;
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const QueryFilter& f, const btCollisionObject* probe) : filter(f), probe(probe) {
    m_collisionFilterMask = f.queryTriggers ? -1 : ~kTriggerGroup;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return ContactResultCallback::needsCollision(proxy) &&
           filter.Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                           const btCollisionObjectWrapper* w1, int part1, int index1) override {
    // A positive distance is a gap between the surfaces; 0 or less counts as touching.
    if (cp.getDistance() > 0) return 0;
    // The probe may be on either side of the contact, so the other side's object, part and index
    // are picked together.
    const bool probeFirst = w0->getCollisionObject() == probe;
    const btCollisionObject* o = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    const int part = probeFirst ? part1 : part0;
    const int index = probeFirst ? index1 : index0;
    if (Collider* c = filter.Resolve(o, part == -1 ? index : -1))
      if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
    return 0;
  }
  QueryFilter filter;
  const btCollisionObject* probe;
  std::vector<Collider*> found;
};

}  // namespace

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit* hit,
                      int layerMask, const IgnoreList& ignore, bool queryTriggers) {
  World& world = World::Current();
  world.SyncIfDirty();
  const Vector3 dir = direction.normalized();
  // Written as a negated comparison so that a NaN distance is refused along with zero and negative
  // ones.
  if (dir == Vector3::zero || !(maxDistance > 0)) return false;
  // The cap allows an infinite maxDistance: infinity times a zero component of the direction would
  // make the end point NaN.
  const float reach = std::min(maxDistance, 1e6f);
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
  RayCallback cb({layerMask, &ignore, queryTriggers});
  RayWalk walk(from, to, cb);
  world.dynamics()->getBroadphase()->rayTest(from, to, walk);
  if (!cb.collider) return false;
  if (hit) {
    // The fraction belongs to the capped length: 0.00002 of 1,000,000 is 20 metres. On a miss the
    // caller's hit is left untouched.
    hit->distance = cb.m_closestHitFraction * reach;
    hit->point = origin + dir * hit->distance;
    hit->normal = FromBt(cb.normal).normalized();
    hit->collider = cb.collider;
    hit->triangleIndex = cb.triangle;
  }
  return true;
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                         RaycastHit* hit, int layerMask, const IgnoreList& ignore, bool queryTriggers) {
  World& world = World::Current();
  world.SyncIfDirty();
  const Vector3 dir = direction.normalized();
  if (dir == Vector3::zero || !(maxDistance > 0) || !(radius > 0)) return false;
  const float reach = std::min(maxDistance, 1e6f);
  btSphereShape sphere(radius);
  const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  const btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * reach));
  SweepCallback cb({layerMask, &ignore, queryTriggers});
  world.dynamics()->convexSweepTest(&sphere, from, to, cb);
  if (!cb.collider) return false;
  if (hit) {
    // A sphere of radius 0.5 dropped from height 10 onto ground at 0 travels 9.5, while the point
    // lies at height 0; so the point comes from the callback, not from origin and distance.
    hit->distance = cb.m_closestHitFraction * reach;
    hit->point = FromBt(cb.point);
    hit->normal = FromBt(cb.normal).normalized();
    hit->collider = cb.collider;
    hit->triangleIndex = cb.triangle;
  }
  return true;
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& position, float radius, int layerMask,
                                              bool queryTriggers) {
  World& world = World::Current();
  world.SyncIfDirty();
  if (!(radius > 0)) return {};
  btSphereShape sphere(radius);
  // The probe and its shape live on the stack for this one test and are not added to the world, so
  // there is nothing to remove afterwards.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(position)));
  OverlapCallback cb({layerMask, nullptr, queryTriggers}, &probe);
  world.dynamics()->contactTest(&probe, cb);
  return cb.found;
}
