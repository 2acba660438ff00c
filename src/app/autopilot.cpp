#include "app/autopilot.h"

#include <algorithm>
#include <cmath>

#include "city/city.h"
#include "level/character.h"
#include "level/courses.h"
#include "level/game_manager.h"
#include "platform/physics/physics.h"
#include "platform/traffic/traffic.h"
#include "platform/vehicle/vehicle.h"

using Tarvello::GameManager;

namespace {

// Traffic.
constexpr float kFollowGap = 3.f;       // metres kept to the car ahead when stopped behind it
constexpr float kYieldShare = 0.5f;     // of the car's full braking, what it plans with for traffic
constexpr float kHardShare = 0.85f;     // what it counts on in earnest: closer to a junction it is committed
constexpr float kMostBraking = 8.f;     // m/s^2 no car does better than on these tyres
constexpr float kMargin = 1.f;          // metres between footprints that count as a conflict (corners stick out)
constexpr float kWindow = 1.2f;         // seconds either side of our arrival that count
constexpr float kHorizon = 4.f;         // seconds a traffic car's route is looked ahead on the road
constexpr float kSampleTime = 0.25f;    // seconds between the looks
constexpr int kSamples = 33;            // and at a junction, 8 s
constexpr float kJunctionLook = 15.f;   // metres before a junction from which it is checked for a clear way
constexpr float kCommittedLook = 2.5f;  // seconds a committed car looks ahead at moving traffic
constexpr float kCloseAhead = 12.f;     // metres of path, and
constexpr float kCloseGap = 4.f;        // metres from it, within which a moving car keeps it standing
constexpr float kTrafficAccel = 2.5f;   // m/s^2 a traffic car pulls away with
constexpr float kTrafficPace = 5.f;     // m/s it pulls away to at least (its pace through turns)
// Standoffs.
constexpr float kStandoff = 2.5f;       // seconds two stopped cars wait on each other before one backs off
constexpr float kBackOffMax = 10.f;     // metres it backs off at most, out of the other car's way
constexpr float kClearWay = 15.f;       // metres of the other car's route it backs out of
constexpr float kBehind = 1.5f;         // metres kept clear behind while backing off
constexpr float kLetPass = 5.f;         // seconds it then waits for the other car to move off
// The path and the steering.
constexpr float kCreep = 2.5f;          // m/s, the least speed it plans to pass a point with
constexpr float kTargetRun = 15.f;      // metres of path past the target, for the steering to aim at
constexpr float kKerbBlend = 22.f;      // metres over which the path moves onto the target's line
constexpr float kPullBack = 0.8f;       // steering per metre off the line, per m/s
constexpr float kBend = 2.f;            // metres either side over which the path's bend is measured

Vector3 Flat(Vector3 v) {
  v.y = 0.f;
  return v;
}

Vector3 FlatForward(const Transform* t) {
  const Vector3 f = Flat(t->forward());
  return f.sqrMagnitude() > 1e-6f ? f.normalized() : Vector3::forward;
}

Vector3 RightOf(const Vector3& forward) { return Vector3{forward.z, 0.f, -forward.x}; }

// Closest distance between the segments a0-a1 and b0-b1 on the ground plane.
float SegmentDistance(Vector3 a0, Vector3 a1, Vector3 b0, Vector3 b1) {
  const Vector3 d1 = a1 - a0, d2 = b1 - b0, r = a0 - b0;
  const float a = Vector3::Dot(d1, d1), e = Vector3::Dot(d2, d2), f = Vector3::Dot(d2, r);
  float s = 0.f, t = 0.f;
  if (a <= 1e-8f && e <= 1e-8f) return r.magnitude();
  if (a <= 1e-8f) {
    t = Mathf::Clamp01(f / e);
  } else {
    const float c = Vector3::Dot(d1, r);
    if (e <= 1e-8f) {
      s = Mathf::Clamp01(-c / a);
    } else {
      const float b = Vector3::Dot(d1, d2), denom = a * e - b * b;
      s = denom > 1e-8f ? Mathf::Clamp01((b * f - c * e) / denom) : 0.f;
      t = (b * s + f) / e;
      if (t < 0.f) {
        t = 0.f;
        s = Mathf::Clamp01(-c / a);
      } else if (t > 1.f) {
        t = 1.f;
        s = Mathf::Clamp01((b - c) / a);
      }
    }
  }
  return Vector3::Distance(a0 + d1 * s, b0 + d2 * t);
}

// A car's footprint as a capsule: the segment between the centres of its end caps.
struct Footprint {
  Vector3 a, b;
  float radius;
};
Footprint Capsule(const Vector3& centre, const Vector3& forward, float length, float width) {
  const float half = std::max(length - width, 0.f) * 0.5f;
  return {centre - forward * half, centre + forward * half, width * 0.5f};
}
float Gap(const Footprint& p, const Footprint& q) { return SegmentDistance(p.a, p.b, q.a, q.b) - p.radius - q.radius; }

// How fast a traffic car really moves: its body's velocity along its heading (its own speed
// figure stays up while something ahead holds it back).
float Moving(const TrafficCar* car) {
  const Rigidbody* body = car->GetComponent<Rigidbody>();
  if (!body) return car->speed();
  return std::max(Vector3::Dot(body->velocity(), car->transform()->forward()), 0.f);
}

// How far a traffic car rolling at `speed` gets in `t` seconds: a slow one may be pulling away
// (at the traffic's 2.5 m/s^2, up to its turning pace), a standing one stays.
float Travel(float speed, float t) {
  if (speed <= 0.1f) return 0.f;
  const float top = std::max(speed, kTrafficPace);
  const float rising = (top - speed) / kTrafficAccel;
  if (t <= rising) return speed * t + 0.5f * kTrafficAccel * t * t;
  return speed * rising + 0.5f * kTrafficAccel * rising * rising + top * (t - rising);
}

// Where a traffic car will be `ahead` metres further along its route.
bool AlongRoute(const TrafficCar* car, const LaneGraph& g, float ahead, Vector3& position, Vector3& forward) {
  const std::vector<int>& route = car->route();
  if (route.empty()) return false;
  float s = car->distanceOnEdge() + ahead;
  std::size_t k = 0;
  while (s > g.Length(route[k]) && k + 1 < route.size()) s -= g.Length(route[k++]);
  s = std::min(s, g.Length(route[k]));
  position = Flat(g.PointAt(route[k], s));
  forward = Flat(g.DirectionAt(route[k], s)).normalized();
  return true;
}

}  // namespace

// ---- AutoDriver -------------------------------------------------------------------------------

bool AutoDriver::Plan(CarController* car, CarInput* input, const LaneGraph* graph, const Vector3& target,
                      const Quaternion& targetRotation) {
  Clear();
  if (!car || !input) return false;
  car_ = car;
  input_ = input;
  const Transform* t = car->transform();
  if (car->wheels.size() >= 4 && car->wheels[0].collider && car->wheels[2].collider)
    wheelbase_ = std::fabs(car->wheels[0].collider->transform()->localPosition().z -
                           car->wheels[2].collider->transform()->localPosition().z);
  // What this car can do: a heavy one brakes and pulls away slower.
  if (const Rigidbody* body = car->rigidbody(); body && body->mass > 0.f) {
    fullBraking_ = std::min(car->maxBrakeForce / body->mass, kMostBraking);
    accel_ = std::min(settings.accel, 0.8f * car->maxMotorForce / body->mass);
  }
  for (BoxCollider* box : car->gameObject()->GetComponentsInChildren<BoxCollider>(true))
    if (!box->isTrigger) {
      carWidth_ = box->size.x;
      carLength_ = box->size.z;
      break;
    }

  target_ = Flat(target);
  targetForward_ = Flat(targetRotation * Vector3::forward).normalized();
  const Vector3 from = Flat(t->position());
  if (graph) {
    const Tarvello::LaneRoute route = Tarvello::PlanRoute(*graph, t->position(), t->rotation(), target, targetRotation);
    if (!route.empty()) path_ = Tarvello::RoutePoints(*graph, route, 1.f);
    float at = -route.startS;
    for (int e : route.edges) {
      if (graph->Junction(e) >= 0) crossings_.push_back({e, graph->Junction(e), at, at + graph->Length(e)});
      at += graph->Length(e);
    }
  }
  for (Vector3& p : path_) p = Flat(p);
  if (path_.size() < 2) {
    path_ = {from, target_};
  } else {
    // The lanes run down the middle; the stop is by the kerb. Ease onto its line at the end.
    const Vector3 shift = target_ - path_.back();
    float toEnd = 0.f;
    for (std::size_t i = path_.size() - 1; i-- > 0;) {
      toEnd += Vector3::Distance(path_[i], path_[i + 1]);
      if (toEnd >= kKerbBlend) break;
      const float u = 1.f - toEnd / kKerbBlend;
      path_[i] += shift * (u * u * (3.f - 2.f * u));
    }
    path_.back() = target_;
  }
  targetIndex_ = static_cast<int>(path_.size()) - 1;
  for (float d = 2.5f; d <= kTargetRun; d += 2.5f) path_.push_back(target_ + targetForward_ * d);
  distance_.assign(path_.size(), 0.f);
  for (std::size_t i = 1; i < path_.size(); ++i) distance_[i] = distance_[i - 1] + Vector3::Distance(path_[i - 1], path_[i]);
  BuildProfile();
  index_ = 0;
  s_ = Locate(from);

  traffic_.clear();
  for (TrafficSystem* system : Object::FindObjectsOfType<TrafficSystem>()) traffic_.emplace_back(system);
  return true;
}

void AutoDriver::Clear() {
  path_.clear();
  distance_.clear();
  speed_.clear();
  crossings_.clear();
  arrived_ = false;
  yieldingTo_ = nullptr;
  traffic_.clear();
  waitingAt_ = -1.f;
  stuck_ = 0.f;
  backTo_ = -1.f;
  letPass_ = nullptr;
}

void AutoDriver::BuildProfile() {
  const std::size_t n = path_.size();
  const float braking = std::min(settings.braking, kYieldShare * fullBraking_);
  speed_.assign(n, settings.cruiseSpeed);
  // Curvature from the heading change over a few metres either side.
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t a = i >= 3 ? i - 3 : 0, b = std::min(n - 1, i + 3);
    if (b <= a + 1) continue;
    const Vector3 d0 = path_[i] - path_[a], d1 = path_[b] - path_[i];
    if (d0.sqrMagnitude() < 1e-6f || d1.sqrMagnitude() < 1e-6f) continue;
    const float turn = std::acos(Mathf::Clamp(Vector3::Dot(d0.normalized(), d1.normalized()), -1.f, 1.f));
    const float length = 0.5f * (distance_[b] - distance_[a]);
    if (turn > 1e-3f) speed_[i] = std::min(speed_[i], std::sqrt(settings.lateralAccel * length / turn));
  }
  for (std::size_t i = static_cast<std::size_t>(targetIndex_); i < n; ++i) speed_[i] = 0.f;
  for (std::size_t i = n - 1; i-- > 0;)
    speed_[i] = std::min(speed_[i], std::sqrt(speed_[i + 1] * speed_[i + 1] +
                                              2.f * braking * (distance_[i + 1] - distance_[i])));
}

float AutoDriver::ProfileSpeed(float s) const {
  if (speed_.empty()) return 0.f;
  auto it = std::upper_bound(distance_.begin(), distance_.end(), s);
  if (it == distance_.begin()) return speed_.front();
  if (it == distance_.end()) return speed_.back();
  const std::size_t i = static_cast<std::size_t>(it - distance_.begin());
  const float u = (s - distance_[i - 1]) / std::max(distance_[i] - distance_[i - 1], 1e-4f);
  return Mathf::Lerp(speed_[i - 1], speed_[i], u);
}

Vector3 AutoDriver::PointAt(float s) const {
  auto it = std::upper_bound(distance_.begin(), distance_.end(), s);
  if (it == distance_.begin()) return path_.front();
  if (it == distance_.end()) return path_.back();
  const std::size_t i = static_cast<std::size_t>(it - distance_.begin());
  const float u = (s - distance_[i - 1]) / std::max(distance_[i] - distance_[i - 1], 1e-4f);
  return Vector3::Lerp(path_[i - 1], path_[i], u);
}

float AutoDriver::Locate(const Vector3& p) {
  // Search ahead of the last place only, so a path that comes back near itself is not skipped.
  const int last = static_cast<int>(path_.size()) - 2;
  float best = Mathf::Infinity, bestS = s_;
  int bestIndex = index_;
  for (int i = std::max(0, index_ - 2); i <= std::min(last, index_ + 40); ++i) {
    const Vector3 a = path_[i], ab = path_[i + 1] - a;
    const float len2 = ab.sqrMagnitude();
    const float u = len2 > 1e-8f ? Mathf::Clamp01(Vector3::Dot(p - a, ab) / len2) : 0.f;
    const float d = Vector3::Distance(a + ab * u, p);
    if (d < best - 1e-4f) {
      best = d;
      bestIndex = i;
      bestS = distance_[i] + u * (distance_[i + 1] - distance_[i]);
    }
  }
  index_ = bestIndex;
  return bestS;
}

float AutoDriver::remaining() const {
  return path_.empty() ? 0.f : std::max(distance_[targetIndex_] - s_, 0.f);
}

float AutoDriver::lateralError() const {
  const CarController* car = car_;
  if (!car || path_.size() < 2) return 0.f;
  const int i = std::min(index_, static_cast<int>(path_.size()) - 2);
  const Vector3 a = path_[i], ab = path_[i + 1] - a;
  const Vector3 p = Flat(car->transform()->position());
  const float u = ab.sqrMagnitude() > 1e-8f ? Mathf::Clamp01(Vector3::Dot(p - a, ab) / ab.sqrMagnitude()) : 0.f;
  return Vector3::Dot(p - (a + ab * u), RightOf(ab.normalized()));
}

float AutoDriver::alongError() const {
  const CarController* car = car_;
  if (!car || path_.empty()) return 0.f;
  return Vector3::Dot(Flat(car->transform()->position()) - target_, targetForward_);
}

void AutoDriver::Hold() {
  if (CarInput* in = input_) {
    in->forwardGas = 0.f;
    in->reverseGas = 0.f;
    in->brake = 1.f;
    in->handbrake = 0.f;
  }
}

float AutoDriver::TrafficLimit(const Vector3& position, const Vector3& forward, float speed) {
  yieldingTo_ = nullptr;
  float limit = Mathf::Infinity;
  const float yieldBraking = kYieldShare * fullBraking_, hardBraking = kHardShare * fullBraking_;
  auto yield = [&](float gap, float leaderSpeed, TrafficCar* car) {
    const float v = gap > 0.f ? std::sqrt(leaderSpeed * leaderSpeed + 2.f * yieldBraking * gap) : 0.f;
    if (v < limit) {
      limit = v;
      yieldingTo_ = car;
    }
  };
  float horizon = std::max(30.f, speed * speed / (2.f * yieldBraking) + 20.f);
  const float half = carLength_ * 0.5f;

  // The next junction the car has not driven into. It waits before it rather than stop inside
  // in someone's way; once too close to stop, or inside, it is committed and drives through,
  // stopping only for what is in the way right now (the traffic stops for a car in its way).
  const Crossing* next = nullptr;
  for (const Crossing& c : crossings_)
    if (s_ + half < c.in + 0.5f) {
      next = &c;
      break;
    }
  bool committed = false;
  for (const Crossing& c : crossings_) committed = committed || (s_ + half > c.in && s_ - half < c.out);
  const float toJunction = next ? next->in - (s_ + half) - 1.f : Mathf::Infinity;
  const float look = std::max(kJunctionLook, speed * speed / (2.f * yieldBraking) + 8.f);
  // Already braking to wait at it, it keeps at that even when it runs a little long.
  if (next && toJunction < speed * speed / (2.f * hardBraking) && waitingAt_ != next->in) {
    committed = true;
    next = nullptr;
  }
  if (next && toJunction > look) next = nullptr;
  if (next) horizon = std::max(horizon, toJunction + next->out - next->in + carLength_ + 2.f);
  const float imminent = speed * speed / (2.f * hardBraking) + 4.f;
  bool waiting = false;  // at the next junction's line
  // Where a stop at `gap` ahead would leave the car: inside that junction means wait before it.
  auto atJunction = [&](float gap) { return next && s_ + gap + carLength_ > next->in && s_ + gap - half < next->out + 1.f; };

  // Our path ahead, a sample a metre, with the car's footprint at each and when it gets there:
  // at the planned speed, speeding up from where it is now.
  struct Ahead {
    float s;
    float when;
    Footprint foot;
    Vector3 dir;
  };
  std::vector<Ahead> ahead;
  float when = 0.f;
  for (float d = 0.f; d <= horizon; d += 1.f) {
    const float s = s_ + d;
    const Vector3 p = d == 0.f ? position : PointAt(s);
    Vector3 dir = d == 0.f ? forward : PointAt(s + 1.f) - p;
    dir = dir.sqrMagnitude() > 1e-6f ? dir.normalized() : forward;
    if (d > 0.f)
      when += 1.f / std::max(kCreep, std::min(ProfileSpeed(s), std::sqrt(speed * speed + 2.f * accel_ * d)));
    Footprint foot = Capsule(p, dir, carLength_, carWidth_);
    // Through a turn the body's ends swing out of the line its middle follows.
    const Vector3 back = PointAt(s - kBend) - p, on = PointAt(s + kBend) - p;
    if (back.sqrMagnitude() > 1e-6f && on.sqrMagnitude() > 1e-6f) {
      const float turn = std::acos(Mathf::Clamp(-Vector3::Dot(back.normalized(), on.normalized()), -1.f, 1.f));
      foot.radius += 0.5f * (turn / (2.f * kBend)) * half * half;
    }
    ahead.push_back({d, when, foot, dir});
  }
  auto arrival = [&](float d) { return ahead[std::min(static_cast<std::size_t>(std::max(d, 0.f)), ahead.size() - 1)].when; };

  for (const Ref<TrafficSystem>& system : traffic_) {
    TrafficSystem* ts = system;
    const LaneGraph* g = ts ? ts->graph() : nullptr;
    if (!g) continue;
    for (TrafficCar* car : ts->cars()) {
      if (!car || car->edge() < 0) continue;
      const Vector3 cp = Flat(car->transform()->position());
      const Vector3 cf = FlatForward(car->transform());
      const Vector3 rel = cp - position;
      if (rel.magnitude() > horizon + 15.f) continue;
      // Following us, not our business.
      if (Vector3::Dot(rel, forward) < -half && Vector3::Dot(cf, forward) > 0.7f) continue;
      const float carSpeed = car->isActiveAndEnabled() ? Moving(car) : 0.f;

      // A car ahead in our lane: keep a gap that still lets us stop behind it, and do not
      // follow a slow one into a junction we could not leave again.
      float leadAt = -1.f;
      for (const Ahead& a : ahead)
        if (Vector3::Distance((a.foot.a + a.foot.b) * 0.5f, cp) < 1.8f && Vector3::Dot(a.dir, cf) > 0.8f) {
          leadAt = a.s;
          break;
        }
      if (leadAt >= 0.f) {
        const float gap = leadAt - half - car->length * 0.5f - kFollowGap;
        if (carSpeed < 2.f && atJunction(gap)) {
          yield(toJunction, 0.f, car);
          waiting = true;
        } else {
          yield(gap, carSpeed, car);
        }
        continue;
      }

      // Where it will be over the next seconds, along its route.
      Footprint future[kSamples];
      int count = 0;
      for (float t = 0.f; count < kSamples; t += kSampleTime) {
        Vector3 p = cp, f = cf;
        if (t > 0.f && !AlongRoute(car, *g, Travel(carSpeed, t), p, f)) break;
        future[count++] = Capsule(p, f, car->length, car->width);
      }

      // Into a junction only when nothing will be on our way through it while we cross.
      if (next) {
        const float enter = arrival(toJunction);
        const float leave = arrival(toJunction + next->out - next->in + carLength_ + 1.f);
        bool blocked = false;
        for (const Ahead& a : ahead) {
          if (s_ + a.s < next->in - half || s_ + a.s > next->out + half) continue;
          for (int j = 0; j < count && !blocked; ++j) {
            const float t = kSampleTime * static_cast<float>(j);
            if (carSpeed > 0.1f && (t < enter - kWindow || t > leave + kWindow)) continue;
            blocked = Gap(a.foot, future[j]) < kMargin;
          }
          if (blocked) break;
        }
        if (blocked) {
          yield(toJunction, 0.f, car);
          waiting = true;
          continue;
        }
      }

      // Standing in a junction, it sets off only once the cars close by have stopped (for it) or
      // gone: a car still rolling up may not have seen it yet.
      if (committed && speed < 0.5f && carSpeed > 0.3f) {
        bool close = false;
        for (const Ahead& a : ahead) {
          if (a.s > kCloseAhead) break;
          close = close || Gap(a.foot, future[0]) < kCloseGap;
        }
        if (close) {
          yield(0.f, 0.f, car);
          continue;
        }
      }

      // Anything else: is it where we will be, when we get there?
      for (const Ahead& a : ahead) {
        if (committed && carSpeed > 0.1f && a.s > imminent) break;
        bool conflict = false;
        for (int j = 0; j < count && !conflict; ++j) {
          const float t = kSampleTime * static_cast<float>(j);
          // A standing car stays where it is; a moving one only matters near our moment there.
          if (carSpeed > 0.1f && (t > (committed ? kCommittedLook : kHorizon) || std::fabs(t - a.when) > kWindow)) continue;
          conflict = Gap(a.foot, future[j]) < kMargin;
        }
        if (!conflict) continue;
        const float gap = a.s - 1.5f;
        waiting = waiting || atJunction(gap);
        yield(atJunction(gap) ? std::min(gap, toJunction) : gap, 0.f, car);
        break;
      }
    }
  }
  waitingAt_ = waiting && next ? next->in : -1.f;
  return limit;
}

// Whether the car stands in the way a traffic car is about to drive.
bool AutoDriver::InWayOf(const TrafficCar* car, const Vector3& position, const Vector3& forward) const {
  TrafficSystem* ts = car->system();
  const LaneGraph* g = ts ? ts->graph() : nullptr;
  if (!g) return false;
  const Footprint ours = Capsule(position, forward, carLength_, carWidth_);
  for (float d = 0.f; d <= kClearWay; d += 1.f) {
    Vector3 p, f;
    if (!AlongRoute(car, *g, d, p, f)) return false;
    if (Gap(ours, Capsule(p, f, car->length, car->width)) < kMargin) return true;
  }
  return false;
}

// Whether a traffic car is, or soon will be, within `room` metres behind the car.
bool AutoDriver::BlockedBehind(const Vector3& position, const Vector3& forward, float room) const {
  for (const Ref<TrafficSystem>& system : traffic_)
    if (TrafficSystem* ts = system)
      for (TrafficCar* car : ts->cars()) {
        if (!car) continue;
        const Vector3 rel = Flat(car->transform()->position()) - position;
        const float back = -Vector3::Dot(rel, forward);
        const float coming = Moving(car) * 2.f;
        if (back > 0.f && back < room + coming + (carLength_ + car->length) * 0.5f &&
            std::fabs(Vector3::Dot(rel, RightOf(forward))) < 3.f)
          return true;
      }
  return false;
}

void AutoDriver::Step() {
  CarController* car = car_;
  CarInput* in = input_;
  if (!car || !in) return;
  if (path_.empty()) {
    Hold();
    return;
  }
  const Transform* t = car->transform();
  const Vector3 position = Flat(t->position());
  const Vector3 forward = FlatForward(t);
  const float v = car->speed();
  s_ = Locate(position);

  // Distance still to go: along the path, and along the target's line once close to it.
  float toGo = distance_[targetIndex_] - s_;
  if (toGo < 8.f) toGo = -Vector3::Dot(position - target_, targetForward_);

  float want = ProfileSpeed(s_ + std::max(v, 0.f) * 0.25f);
  if (toGo < 6.f) want = std::min(want, std::max(0.6f, std::sqrt(2.f * 1.5f * std::max(toGo, 0.f))));
  want = std::min(want, TrafficLimit(position, forward, v));
  const bool there = std::fabs(toGo) <= settings.stopTolerance;
  if (toGo <= settings.stopTolerance * 0.5f) want = 0.f;

  // Two cars waiting for each other (one nosed into the other's way): back off a little and let
  // the other go first, as a driver would.
  TrafficCar* other = yieldingTo_;
  const bool standoff = other && want < 0.5f && std::fabs(v) < 0.1f && Moving(other) < 0.1f;
  stuck_ = standoff ? stuck_ + Time::fixedDeltaTime : 0.f;
  if (stuck_ > kStandoff && backTo_ < 0.f && !BlockedBehind(position, forward, kBehind + 0.5f)) {
    backTo_ = s_ - kBackOffMax;
    letPass_ = other;
    passing_ = 0.f;
  }
  if (backTo_ >= 0.f) {
    // Far enough once the car stands clear of the other one's way.
    TrafficCar* pass = letPass_;
    if (s_ > backTo_ && pass && InWayOf(pass, position, forward) && !BlockedBehind(position, forward, kBehind)) {
      in->steering = 0.f;
      in->forwardGas = 0.f;
      in->brake = 0.f;
      in->handbrake = 0.f;
      in->reverseGas = std::fabs(v) < 1.f ? 0.35f : 0.f;
      arrived_ = false;
      return;
    }
    backTo_ = -1.f;
  }
  // Then let it go first: stay put while it moves off, for a few seconds at most.
  if (TrafficCar* pass = letPass_) {
    passing_ += Time::fixedDeltaTime;
    if (passing_ < kLetPass && (Moving(pass) > 0.2f || passing_ < 1.f)) want = 0.f;
    else letPass_ = nullptr;
  }

  // Steering: pure pursuit on the rear axle, looking further ahead the faster it goes, and a
  // pull back onto the line for what the pursuit lets drift (the wide exit of a turn).
  const float lookahead = Mathf::Clamp(2.f + 0.4f * std::fabs(v), 3.f, 10.f);
  const Vector3 rear = position - forward * (wheelbase_ * 0.5f);
  const Vector3 aim = PointAt(s_ + lookahead) - rear;
  const float x = Vector3::Dot(aim, RightOf(forward)), z = Vector3::Dot(aim, forward);
  const float alpha = std::atan2(x, z);
  const float reach = std::max(aim.magnitude(), 1.f);
  const float drift = lateralError();
  const float wheel = (std::atan(2.f * wheelbase_ * std::sin(alpha) / reach) -
                       std::atan(kPullBack * drift / (std::fabs(v) + 1.f))) * Mathf::Rad2Deg;
  float lock = car->maxSteerAngle;
  const float g = Physics::gravity.magnitude();
  if (std::fabs(v) > 1.f) lock = std::min(lock, std::atan(wheelbase_ * car->steerGrip * g / (v * v)) * Mathf::Rad2Deg);
  in->steering = lock > 0.f ? Mathf::Clamp(wheel / lock, -1.f, 1.f) : 0.f;

  in->handbrake = 0.f;
  in->reverseGas = 0.f;
  if (toGo < -settings.stopTolerance && std::fabs(v) < 0.5f) {
    // Overshot the stop: back up onto it.
    in->steering = 0.f;
    in->forwardGas = 0.f;
    in->brake = 0.f;
    in->reverseGas = 0.3f;
    arrived_ = false;
    return;
  }
  if (want <= 0.f) {
    in->forwardGas = 0.f;
    in->brake = 1.f;
  } else {
    const float error = want - v;
    if (error > 0.2f) {
      in->forwardGas = Mathf::Clamp(0.15f + 0.5f * error, 0.15f, 1.f);
      in->brake = 0.f;
    } else if (error < -0.4f) {
      in->forwardGas = 0.f;
      in->brake = Mathf::Clamp(0.4f * -error, 0.05f, 1.f);
    } else {
      in->forwardGas = 0.f;
      in->brake = 0.f;
    }
  }
  const Rigidbody* body = car->rigidbody();
  arrived_ = there && body && body->velocity().magnitude() <= 0.01f;
}

// ---- Autopilot --------------------------------------------------------------------------------

Autopilot* Autopilot::Install(std::string then) {
  GameObject* go = GameObject::Create("Autopilot");
  Object::DontDestroyOnLoad(go);
  Autopilot* pilot = go->AddComponent<Autopilot>();
  pilot->then = std::move(then);
  return pilot;
}

void Autopilot::Begin(Phase phase) {
  phase_ = phase;
  phaseTime_ = 0.f;
}

void Autopilot::PlanTo(const Vector3& target, const Quaternion& rotation) {
  GameManager* gm = static_cast<GameManager*>(level_.get());
  if (!gm) return;
  if (City* city = FindObjectOfType<City>()) lanes_ = city->lanes();
  const LaneGraph* graph = lanes_.get();
  if (!graph)
    if (TrafficSystem* traffic = FindObjectOfType<TrafficSystem>()) graph = traffic->graph();
  if (driver_.Plan(gm->currentCar, gm->vehicleInput, graph, target, rotation))
    Log::Info("Autopilot: " + std::to_string(static_cast<int>(driver_.remaining())) + " m to go");
}

void Autopilot::Finish() {
  Begin(Phase::Done);
  if (quitWhenDone) Engine::Current().Quit();
}

void Autopilot::Update() {
  phaseTime_ += Time::deltaTime;
  GameManager* gm = GameManager::instance;
  if (gm != level_.get()) {
    // A new level scene (or none, after the menu button).
    level_ = gm;
    driver_.Clear();
    if (gm) Begin(Phase::ToPickup);
  }
  if (!gm) {
    if (pressed_ && !shopNow && phase_ != Phase::Done && phaseTime_ >= 2.f) Finish();
    return;
  }
  if ((gm->isGameOver || gm->isMissionCompleted) && phase_ != Phase::Result && phase_ != Phase::Done) {
    driver_.Clear();
    Begin(Phase::Result);
  }
  switch (phase_) {
    case Phase::ToPickup:
      if (gm->passengerOn) {
        driver_.Clear();
        Begin(Phase::Boarding);
      } else if (!driver_.planned() && gm->carRigidbody) {
        PlanTo(gm->finishPos, gm->finishRot);
      }
      break;
    case Phase::Boarding:
      // The controls come back 3 s after the pick-up; the passenger must be aboard before we go.
      if (Tarvello::Character::isInsideCar && gm->carRigidbody && !gm->carRigidbody->isKinematic) {
        Begin(Phase::ToDropoff);
        PlanTo(gm->getOutPos, gm->getOutRot);
      }
      break;
    case Phase::Result:
      if (phaseTime_ < resultDelay) break;
      if (shopNow && gm->isMissionCompleted && shopNow()) {
        pressed_ = true;
        Begin(Phase::Waiting);
        gm->MainMenu();
        break;
      }
      // "next" plays on for as long as the run lasts (a soak); the others press once.
      if (!then.empty() && (!pressed_ || then == "next")) {
        pressed_ = true;
        Begin(Phase::Waiting);
        if (then == "next") gm->NextLevel();
        else if (then == "menu") gm->MainMenu();
        else gm->Restart();
      } else {
        Finish();
      }
      break;
    default:
      break;
  }
}

void Autopilot::FixedUpdate() {
  if (phase_ == Phase::ToPickup || phase_ == Phase::ToDropoff) driver_.Step();
}
