/*
 * Drives cars along the edges of a lane graph. A fixed step has two passes: the first lengthens a
 * car's route and scans it for other cars, players' cars and junctions it may not enter yet; the
 * second turns that result into speed and distance, then into a pose. The cars meet through three
 * shared records: per-edge lists sorted by distance along the edge, reservations per junction, and
 * footprints of the players' colliders. EnsureGraph sizes the first two from the graph, so it has
 * to succeed before a car is placed.
 */
#include <algorithm>
#include <map>

#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/traffic/traffic.h"

namespace {

constexpr float kReserveMargin = 6.f;  // metres before braking distance at which a car asks for a junction
constexpr float kMinCarGap = 0.3f;     // bumpers never come closer than this
constexpr float kSideClearance = 0.3f; // beside the car's half width, what counts as in its way
// Metres between samples along a path. A touch is noticed at the first sample inside it, so a
// measured gap can be up to one step too long.
constexpr float kScanStep = 1.f;
constexpr float kPassRamp = 8.f;     // metres a passing car takes to move out into the other lane, and back
constexpr float kPullOutRoom = 3.f;  // more room it leaves behind a player's car it may pass

// Spreads nearby seeds far apart. Zero is replaced by 1 because XorShift would stay at zero for
// ever.
std::uint32_t Mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x ? x : 1U;
}

// Advances the caller's state in place; a state that is not zero never becomes zero.
std::uint32_t XorShift(std::uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// Keeps the top 24 bits, which a float holds exactly, so the result lies in [0, 1) and never
// rounds up to 1.
float Unit(std::uint32_t r) { return static_cast<float>(r >> 8) / 16777216.f; }

// Lane graphs by file, shared by every level that drives on the same city.
std::shared_ptr<const LaneGraph> LoadShared(const std::string& path) {
  // Only a successful load is stored, so a file that failed is tried again on the next call.
  // Stored graphs stay in memory until the program ends.
  static std::map<std::string, std::shared_ptr<const LaneGraph>> cache;
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  auto graph = std::make_shared<LaneGraph>();
  std::string error;
  if (!graph->Load(path, &error)) {
    Log::Error(error);
    return nullptr;
  }
  cache[path] = graph;
  return graph;
}

bool IsTurn(LaneTurn t) { return t == LaneTurn::Left || t == LaneTurn::Right; }

// A car's object: body mesh and paint, kinematic body, box collider over the body, tag.
TrafficCar* BuildCar(int variant, Transform* parent) {
  // One number holds shape and paint: the remainder picks the shape, the quotient the colour. With
  // 4 shapes, variant 9 is shape 1 in paint 2.
  const int shape = variant % Traffic::kVariants;
  const Vector2 size = Traffic::CarBodySize(shape);
  GameObject* go = GameObject::Create("TrafficCar", parent);
  go->tag = "TrafficCar";
  auto* filter = go->AddComponent<MeshFilter>();
  filter->mesh = Traffic::CarBodyMesh(shape);
  go->AddComponent<MeshRenderer>()->SetSharedMaterials(
      {Traffic::CarPaint(variant / Traffic::kVariants), Traffic::CarTrim()});
  auto* body = go->AddComponent<Rigidbody>();
  body->isKinematic = true;
  body->useGravity = false;
  body->mass = 1200.f;
  auto* box = go->AddComponent<BoxCollider>();
  // The box starts 0.25 above the ground and ends at the mesh's top. With a top of 1.45 it is 1.2
  // high and centred at 0.85.
  const float top = filter->mesh->bounds().max().y, bottom = 0.25f;
  box->size = {size.x, top - bottom, size.y};
  box->center = {0.f, (top + bottom) * 0.5f, 0.f};
  auto* car = go->AddComponent<TrafficCar>();
  car->width = size.x;
  car->length = size.y;
  return car;
}

}  // namespace

// ---- set-up -----------------------------------------------------------------------------------

void TrafficSystem::SetGraph(std::shared_ptr<const LaneGraph> graph) {
  graph_ = std::move(graph);
  // Emptying the lists makes their size differ from the new graph's edge count, which is how
  // EnsureGraph knows to rebuild them and the reservations.
  onEdge_.clear();
}

const LaneGraph* TrafficSystem::graph() { return EnsureGraph() ? graph_.get() : nullptr; }

bool TrafficSystem::EnsureGraph() {
  if (!graph_) graph_ = LoadShared(Paths::ContentPath(laneFile));
  if (!graph_) return false;
  if (static_cast<int>(onEdge_.size()) != graph_->edgeCount()) {
    onEdge_.assign(graph_->edgeCount(), {});
    int junctions = 0;
    // Edges outside a junction have a negative index and add nothing here; the highest index plus
    // one gives the number of slots.
    for (int e = 0; e < graph_->edgeCount(); ++e) junctions = std::max(junctions, graph_->Junction(e) + 1);
    reservations_.assign(junctions, {});
  }
  return true;
}

std::uint32_t TrafficSystem::NextRandom() {
  // Zero means not seeded yet. Seeding waits for the first draw, so a seed set before that still
  // counts.
  if (rng_ == 0) rng_ = Mix(seed ^ 0x5bd1e995U);
  return XorShift(rng_);
}

void TrafficSystem::Start() { SpawnCars(carCount); }

int TrafficSystem::SpawnCars(int count) {
  // Returns how many cars were really made. Random spots may be refused, and after 60 tries per
  // wanted car it gives up, so a crowded or small graph can yield fewer.
  if (count <= 0 || !EnsureGraph()) return 0;
  RefreshObstacles();
  std::vector<int> lanes;
  for (int e = 0; e < graph_->edgeCount(); ++e)
    if (graph_->Turn(e) == LaneTurn::Lane) lanes.push_back(e);
  if (lanes.empty()) return 0;
  int made = 0;
  for (int attempt = 0; made < count && attempt < count * 60; ++attempt) {
    const int edge = lanes[NextRandom() % lanes.size()];
    const int variant = static_cast<int>(NextRandom() % (Traffic::kVariants * Traffic::kColours));
    const float half = Traffic::CarBodySize(variant).y * 0.5f;
    // On a 40 m lane a 4 m car has half = 2 and room = 28, so s falls between 3 and 31 and its
    // front stays at least 7 m short of the lane's end.
    const float room = graph_->Length(edge) - 2.f * half - 8.f;  // keep clear of the stop line
    if (room <= 0.f) continue;
    const float s = half + 1.f + Unit(NextRandom()) * room;
    const Vector3 p = graph_->PointAt(edge, s);
    bool clear = true;
    for (const Obstacle& o : obstacles_) clear = clear && Vector3::Distance(p, o.center) >= playerClearance;
    for (const TrafficCar* car : cars_) clear = clear && Vector3::Distance(p, car->position_) >= 12.f;
    if (clear && SpawnCar(edge, s, variant)) ++made;
  }
  return made;
}

TrafficCar* TrafficSystem::SpawnCar(int edge, float s, int variant) {
  if (!EnsureGraph() || edge < 0 || edge >= graph_->edgeCount()) return nullptr;
  // A negative variant asks for a random one.
  if (variant < 0) variant = static_cast<int>(NextRandom() % (Traffic::kVariants * Traffic::kColours));
  Engine& engine = Engine::Current();
  engine.BeginConstruction();
  TrafficCar* car = BuildCar(variant, transform());
  // The running spawn number gives each car its own random sequence, so its later route choices do
  // not depend on how often other cars draw.
  car->rng_ = Mix(seed * 0x9e3779b9U + static_cast<std::uint32_t>(++spawned_));
  // The speeds are set in km/h and driven in m/s: 36 km/h becomes 10 m/s.
  car->cruiseSpeed = Mathf::Lerp(minSpeedKmh, maxSpeedKmh, Unit(XorShift(car->rng_))) / 3.6f;
  // Has to be set before construction ends: TrafficCar::Start takes a car without a system for a
  // hand-placed one and would have it adopted a second time.
  car->system_ = this;
  car->body_ = car->GetComponent<Rigidbody>();
  cars_.push_back(car);
  Place(car, edge, s);
  engine.EndConstruction();
  return car;
}

void TrafficSystem::Adopt(TrafficCar* car) {
  // Takes over a car that was not made by SpawnCar and moves it onto the nearest lane. Without a
  // graph or a lane it stays without a system and is not driven. Its cruise speed is left as it
  // was.
  if (!EnsureGraph()) return;
  const LaneGraph::Projection at = graph_->Nearest(car->transform()->position());
  if (at.edge < 0) return;
  car->system_ = this;
  car->body_ = car->GetComponent<Rigidbody>();
  // A state of 1 counts as unseeded; a car that brings another state keeps it.
  if (car->rng_ == 1) car->rng_ = Mix(seed * 0x9e3779b9U + static_cast<std::uint32_t>(++spawned_));
  cars_.push_back(car);
  Place(car, at.edge, at.s);
}

void TrafficSystem::Place(TrafficCar* car, int edge, float s) {
  // The route starts with the edge the car stands on. Its front element is the current edge
  // throughout, and s_ is measured from the start of that edge to the car's middle.
  car->route_ = {edge};
  car->s_ = Mathf::Clamp(s, 0.f, graph_->Length(edge));
  car->speed_ = 0.f;
  auto& list = onEdge_[edge];
  // Keeps the list in rising s_. Scan takes the first car ahead as the nearest, and the exit
  // checks take the front of the list as the rearmost car, so both depend on this order.
  list.insert(std::find_if(list.begin(), list.end(), [&](TrafficCar* c) { return c->s_ > car->s_; }), car);
  ExtendRoute(car);
  Pose(car, true);
}

void TrafficSystem::Remove(TrafficCar* car) {
  // The reservation goes first; left behind, it would keep the junction closed to conflicting cars
  // and hold a pointer to a car that may be about to die.
  Release(car);
  if (const int e = car->edge(); e >= 0 && e < static_cast<int>(onEdge_.size()))
    std::erase(onEdge_[e], car);
  std::erase(cars_, car);
  car->system_ = nullptr;
}

void TrafficSystem::OnDestroy() {
  // With the link cut, cars destroyed later do not call Remove on a system that is gone.
  for (TrafficCar* car : cars_) car->system_ = nullptr;
  cars_.clear();
  onEdge_.clear();
  reservations_.clear();
}

// ---- driving ----------------------------------------------------------------------------------

void TrafficSystem::ExtendRoute(TrafficCar* car) {
  // Adds up the road from the car's middle to the end of its route and appends edges until that
  // covers the look-ahead plus a car length. s_ must be current, or the sum is wrong.
  float ahead = graph_->Length(car->route_.front()) - car->s_;
  for (std::size_t k = 1; k < car->route_.size(); ++k) ahead += graph_->Length(car->route_[k]);
  while (ahead < lookAhead + car->length) {
    const std::vector<int>& next = graph_->Outgoing(graph_->To(car->route_.back()));
    if (next.empty()) return;  // a dead end: the car stops at its end
    // Straight on is likelier than a turn, so cars roam the whole grid.
    std::uint32_t total = 0;
    for (int e : next) total += graph_->Turn(e) == LaneTurn::Straight ? 3 : 2;
    // With left, straight and right the weights are 2, 3 and 2, total 7. A pick of 4 passes the
    // first (4 - 2 = 2) and lands in the second (2 < 3), so straight on comes up in 3 of 7 picks.
    std::uint32_t pick = XorShift(car->rng_) % total;
    int chosen = next.back();
    for (int e : next) {
      const std::uint32_t w = graph_->Turn(e) == LaneTurn::Straight ? 3 : 2;
      if (pick < w) {
        chosen = e;
        break;
      }
      pick -= w;
    }
    car->route_.push_back(chosen);
    ahead += graph_->Length(chosen);
  }
}

TrafficSystem::Look TrafficSystem::Scan(TrafficCar* car) {
  const LaneGraph& g = *graph_;
  const float half = car->length * 0.5f;
  // Gaps run from the front bumper. gap is what Drive brakes for, while limit is a hard stop that
  // the car's step may not cross.
  Look look;
  auto blockedBy = [&](float gap, Blocker why) {
    if (gap >= look.gap) return;
    look.gap = look.limit = gap;
    look.blocker = why;
  };
  // Measured once up front, because the junction test below needs to know whether a player's car
  // stands on or before the crossing.
  const ObstacleHit hit = ObstacleGap(car);
  // Negative at first, since the car is already s_ into its edge. At s_ = 10 with another car at
  // 22, both 4 m long, the gap is -10 + 22 - 2 - 2 = 8.
  float start = -car->s_;  // from the car's centre to the start of route edge k
  for (std::size_t k = 0; k < car->route_.size() && start < lookAhead; ++k) {
    const int e = car->route_[k];
    for (TrafficCar* other : onEdge_[e]) {
      // On its own edge, cars level with it or behind are skipped. The list is sorted, so the
      // first one left is the nearest and the loop can stop there.
      if (other == car || (k == 0 && other->s_ <= car->s_)) continue;
      blockedBy(start + other->s_ - half - other->length * 0.5f, Blocker::Car);
      break;
    }
    // A car passing the other way in this lane: it has the way until it is back in its own.
    if (const int opposite = g.Opposite(e); opposite >= 0)
      for (TrafficCar* other : onEdge_[opposite]) {
        if (other->passEdge_ != opposite) continue;
        // The opposite lane runs the other way, so the position is mirrored: on two 100 m lanes, a
        // car 70 m along the other one is at 30 m here.
        const float s = g.Length(e) * (1.f - other->s_ / g.Length(opposite));
        if (k == 0 && s <= car->s_) continue;
        blockedBy(std::max(start + s - half - other->length * 0.5f, 0.f), Blocker::Car);
      }
    // A car ahead ends the search before the junction is asked for, so a queued car does not book
    // a crossing its leader has yet to enter.
    if (look.gap < Mathf::Infinity) break;
    const float end = start + g.Length(e);
    if (k + 1 < car->route_.size()) {
      const int crossing = car->route_[k + 1];
      const float toLine = end - half;
      // Stopping distance v²/2a: at 10 m/s with braking 4 it is 12.5 m, so the car asks for the
      // junction from 18.5 m before the line.
      const float braking = car->speed_ * car->speed_ / (2.f * car->braking);
      // A player's car standing on its way across: it neither takes the junction nor keeps it
      // from others while it has not driven in, or the two would wait on each other.
      const bool playerInWay = g.Junction(crossing) >= 0 && hit.gap < toLine + g.Length(crossing);
      if (playerInWay && k == 0 && car->reservedEdge_ == crossing) Release(car);
      if (g.Junction(crossing) >= 0 && car->reservedEdge_ != crossing) {
        const int exit = k + 2 < car->route_.size() ? car->route_[k + 2] : -1;
        Reserve granted = Reserve::Conflict;
        // The order matters: TryReserve books the crossing as a side effect, so it is reached only
        // when the car is close enough and no player's car is in the way.
        if (toLine > braking + kReserveMargin || playerInWay ||
            (granted = TryReserve(car, crossing, exit)) != Reserve::Granted) {
          // Drive subtracts the standstill gap again, so adding it here puts the stopping point at
          // the line itself and not a car's gap before it.
          look.gap = std::min(look.gap, toLine + car->standstillGap);
          look.limit = std::min(look.limit, std::max(toLine, 0.f));
          look.blocker = granted == Reserve::NoRoom ? Blocker::ExitFull : Blocker::Junction;
          break;
        }
      }
    }
    start = end;
  }
  // The limit is left alone here: for a player's car the driver brakes by the gap only. clear goes
  // along for TryPass.
  if (hit.gap < look.gap) {
    look.gap = hit.gap;
    look.blocker = Blocker::Player;
    look.clear = hit.clear;
  }
  return look;
}

float TrafficSystem::PassOffset(const TrafficCar* car, int edge, float s) const {
  // Sideways shift at s: eased out over 8 m from passOut_, held, then eased back from passBack_.
  // With width 3.5, out at 10 and back at 30, it is 1.75 at s = 14, 3.5 from 18 to 30, and 0 again
  // at 38.
  if (edge != car->passEdge_) return 0.f;
  auto ease = [](float t) { return Mathf::SmoothStep(0.f, 1.f, Mathf::Clamp01(t)); };
  if (s < car->passBack_) return car->passWidth_ * ease((s - car->passOut_) / kPassRamp);
  return car->passWidth_ * (1.f - ease((s - car->passBack_) / kPassRamp));
}

TrafficSystem::ObstacleHit TrafficSystem::ObstacleGap(const TrafficCar* car) const {
  // Walks the route in steps and tests each point against the players' footprints. gap is from the
  // front bumper to the first touch and may be negative on overlap; clear is from the car's middle
  // to where the path comes free again, and stays infinite if that is not reached.
  const LaneGraph& g = *graph_;
  const float half = car->length * 0.5f;
  const float clearance = car->width * 0.5f + kSideClearance;
  ObstacleHit best;
  for (const Obstacle& o : obstacles_) {
    // A height difference of more than 4 m means another level, such as a road above or below.
    if (!o.collider || Mathf::Abs(o.center.y - car->position_.y) > 4.f) continue;
    if (Vector3::Distance(o.center, car->position_) > lookAhead + half + o.radius) continue;
    std::size_t k = 0;
    // Starts a quarter of the car's length ahead of its middle, so something already beside the
    // front half is noticed too.
    float local = car->s_ + half * 0.5f;
    float hit = Mathf::Infinity;  // where its path first touches the obstacle, from the car's middle
    for (float d = half * 0.5f; d <= lookAhead; d += kScanStep, local += kScanStep) {
      while (local > g.Length(car->route_[k]) && k + 1 < car->route_.size()) local -= g.Length(car->route_[k++]);
      if (local > g.Length(car->route_[k])) break;
      const int edge = car->route_[k];
      Vector3 point = g.PointAt(edge, local);
      // Sampling follows the shifted path during a pass; on the plain lane line the car would keep
      // stopping for the very car it is going round.
      if (const float offset = PassOffset(car, edge, local); offset != 0.f) {
        const Vector3 dir = g.DirectionAt(edge, local);
        point += Vector3{-dir.z, 0.f, dir.x} * offset;
      }
      const Vector3 rel = point - o.center;
      // dx and dz are how far the point lies outside the rectangle on each axis, 0 when inside.
      // Comparing their length with the clearance tests against a rectangle with rounded corners.
      const float dx = std::max(Mathf::Abs(Vector3::Dot(rel, o.right)) - o.half.x, 0.f);
      const float dz = std::max(Mathf::Abs(Vector3::Dot(rel, o.forward)) - o.half.y, 0.f);
      const bool blocked = dx * dx + dz * dz < clearance * clearance;
      if (blocked && hit == Mathf::Infinity) {
        hit = d;
        if (d - half >= best.gap) break;
      } else if (!blocked && hit < Mathf::Infinity) {
        if (hit - half < best.gap) best = {hit - half, d};
        hit = Mathf::Infinity;
        break;
      }
      // Nothing from here on can beat the nearest gap found so far, so the walk for this obstacle
      // ends.
      if (hit == Mathf::Infinity && d - half >= best.gap) break;
    }
    if (hit < Mathf::Infinity && hit - half < best.gap) best = {hit - half, Mathf::Infinity};
  }
  return best;
}

float TrafficSystem::ObstacleOnLane(int edge, float width) const {
  // Distance from the lane's start to the first touched sample, or infinity when the lane is free.
  // The s < best test both stops after a hit and skips what lies beyond a nearer one.
  const LaneGraph& g = *graph_;
  const float clearance = width * 0.5f + kSideClearance;
  const Vector3 from = g.PointAt(edge, 0.f);
  float best = Mathf::Infinity;
  for (const Obstacle& o : obstacles_) {
    if (!o.collider || Vector3::Distance(o.center, from) > g.Length(edge) + o.radius) continue;
    for (float s = 0.f; s <= g.Length(edge) && s < best; s += kScanStep) {
      const Vector3 rel = g.PointAt(edge, s) - o.center;
      const float dx = std::max(Mathf::Abs(Vector3::Dot(rel, o.right)) - o.half.x, 0.f);
      const float dz = std::max(Mathf::Abs(Vector3::Dot(rel, o.forward)) - o.half.y, 0.f);
      if (dx * dx + dz * dz < clearance * clearance) best = s;
    }
  }
  return best;
}

TrafficSystem::Reserve TrafficSystem::TryReserve(TrafficCar* car, int crossing, int exit) {
  // Cars on the same crossing may share the junction, one behind the other; a conflicting crossing
  // shuts the newcomer out. A car already listed is granted at once, so asking again adds no
  // second entry.
  auto& list = reservations_[graph_->Junction(crossing)];
  int ahead = 0;  // cars already cleared for the same crossing, that will need room beyond it
  for (const Reservation& r : list) {
    if (r.car == car) return Reserve::Granted;
    if (r.edge == crossing)
      ++ahead;
    else if (graph_->Conflicts(r.edge, crossing))
      return Reserve::Conflict;
  }
  if (exit >= 0) {
    // Room beyond the junction for it and those cleared before it, behind the last car there
    // or a player's car standing in that lane.
    float room = ObstacleOnLane(exit, car->width);
    if (!onEdge_[exit].empty()) {
      // The front of the sorted list is the car nearest the lane's start, so its tail bounds the
      // free room.
      const TrafficCar* last = onEdge_[exit].front();
      room = std::min(room, last->s_ - last->length * 0.5f);
    }
    // Cars cleared earlier will take their share first. With 4.5 m cars, a 1.5 m gap and one car
    // ahead, 12 m must be free. This keeps a car from stopping in the junction.
    if (room < (ahead + 1) * (car->length + car->standstillGap)) return Reserve::NoRoom;
  }
  // Drops an earlier booking first, because the car remembers just one and could not release the
  // other later.
  Release(car);
  list.push_back({car, crossing});
  car->reservedJunction_ = graph_->Junction(crossing);
  car->reservedEdge_ = crossing;
  return Reserve::Granted;
}

void TrafficSystem::Release(TrafficCar* car) {
  // Does nothing to the lists for a car without a booking, so callers need not check. The upper
  // bound covers a list that has been emptied or rebuilt.
  if (car->reservedJunction_ >= 0 && car->reservedJunction_ < static_cast<int>(reservations_.size()))
    std::erase_if(reservations_[car->reservedJunction_], [&](const Reservation& r) { return r.car == car; });
  car->reservedJunction_ = car->reservedEdge_ = -1;
  car->leaving_ = false;
}

// Decides whether the car may go round the player's car ahead, and if so stores the pass that
// PassOffset and Drive then follow. It needs a plain lane with an opposite one, and a known end of
// the obstacle.
bool TrafficSystem::TryPass(TrafficCar* car, const Look& look) {
  const LaneGraph& g = *graph_;
  const int e = car->route_.front();
  const int opposite = g.Turn(e) == LaneTurn::Lane ? g.Opposite(e) : -1;
  if (car->passing() || opposite < 0 || look.clear == Mathf::Infinity) return false;
  const float half = car->length * 0.5f;
  // At s_ = 20 with clear = 12 and half = 2, the car turns back at 35, where its tail is 1 m past
  // the obstacle, and is in its lane again at 43. The lane must then be at least 44 m long.
  const float out = car->s_, back = car->s_ + look.clear + half + 1.f, end = back + kPassRamp;
  // Back in its lane before the junction, with room there behind the next car.
  if (end > g.Length(e) - 1.f) return false;
  for (const TrafficCar* other : onEdge_[e])
    if (other != car && other->s_ > car->s_ && other->s_ - other->length * 0.5f < end + half + car->standstillGap)
      return false;
  // Nobody in the other lane along the pass, nor getting there before it is done.
  const float le = g.Length(e), lo = g.Length(opposite);
  // The stretch it will occupy, widened by 2 m at both ends and mirrored into the other lane's
  // direction. For a pass from 20 to 43 on 100 m lanes with half = 2, the zone runs from 53 to 84.
  const float zoneStart = lo * (1.f - (end + half + 2.f) / le), zoneEnd = lo * (1.f - (out - half - 2.f) / le);
  // Time needed at passing speed plus 2 s in reserve: 23 m at 5 m/s gives 6.6 s.
  const float seconds = (end - out) / passSpeed + 2.f;
  for (const TrafficCar* other : cars_) {
    if (other == car) continue;
    float to = -other->s_;  // from its middle to the start of its route edge k
    for (std::size_t k = 0; k < other->route_.size() && to < 150.f; ++k) {
      if (other->route_[k] == opposite) {
        const float reach = to + zoneStart - other->length * 0.5f, leave = to + zoneEnd + other->length * 0.5f;
        // leave at or below zero means the other car is already through the zone. Otherwise its
        // cruise speed, not its present speed, decides whether it could arrive in time, so a
        // waiting car that may pull away counts as well.
        if (leave > 0.f && reach < other->cruiseSpeed * seconds + 2.f) return false;
        break;
      }
      to += g.Length(other->route_[k]);
    }
  }
  // These fields must be set before the check below, since ObstacleGap reads them through
  // PassOffset to sample the curved path. If that path is blocked, passEdge_ goes back to -1 and
  // the pass is off.
  car->passEdge_ = e;
  car->passOut_ = out;
  car->passBack_ = back;
  car->passWidth_ = g.OppositeOffset(e);
  // And nothing else stands on the way out and back.
  if (ObstacleGap(car).gap < end - car->s_) {
    car->passEdge_ = -1;
    return false;
  }
  car->held_ = 0.f;
  return true;
}

bool TrafficSystem::TryOtherExit(TrafficCar* car) {
  const LaneGraph& g = *graph_;
  // Gives up unless the next edge is a crossing the car has not booked; rerouting a booked car
  // would leave its reservation on a crossing it no longer takes.
  if (car->route_.size() < 2 || g.Junction(car->route_[1]) < 0 || car->reservedEdge_ == car->route_[1]) return false;
  const std::vector<int>& choices = g.Outgoing(g.To(car->route_.front()));
  // A random first choice spreads waiting cars over the exits; the max avoids a remainder by zero
  // when there are none.
  const std::size_t first = XorShift(car->rng_) % std::max<std::size_t>(choices.size(), 1);
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const int crossing = choices[(first + i) % choices.size()];
    if (crossing == car->route_[1]) continue;
    const std::vector<int>& exits = g.Outgoing(g.To(crossing));
    if (exits.empty()) continue;
    const int exit = exits.front();
    float room = ObstacleOnLane(exit, car->width);
    if (!onEdge_[exit].empty()) room = std::min(room, onEdge_[exit].front()->s_ - onEdge_[exit].front()->length * 0.5f);
    // Asks for room for two cars, more than the one TryReserve needs, so it does not trade one
    // nearly full exit for another.
    if (room < 2.f * (car->length + car->standstillGap)) continue;
    // Everything after the current edge is dropped, because the old edges do not connect to the
    // new crossing.
    car->route_.resize(1);
    car->route_.push_back(crossing);
    ExtendRoute(car);
    car->held_ = 0.f;
    return true;
  }
  return false;
}

void TrafficSystem::Drive(TrafficCar* car, const Look& look, float dt) {
  const LaneGraph& g = *graph_;
  const float half = car->length * 0.5f;
  // Speed: cruise, slow through turns and before them, and brake to stop short of what is ahead.
  float target = car->cruiseSpeed;
  const int current = car->route_.front();
  if (IsTurn(g.Turn(current))) target = std::min(target, car->turnSpeed);
  if (car->route_.size() > 1 && IsTurn(g.Turn(car->route_[1]))) {
    const float d = std::max(g.Length(current) - car->s_ - half, 0.f);
    // The speed from which normal braking still reaches turn speed at the corner: with turnSpeed
    // 5, braking 4 and 12 m to go, the root of 25 + 96 is 11 m/s.
    target = std::min(target, std::sqrt(car->turnSpeed * car->turnSpeed + 2.f * car->braking * d));
  }
  if (car->passing()) target = std::min(target, passSpeed);
  // Behind a player's car it could pass, it leaves room to pull out.
  float standstill = car->standstillGap;
  if (look.blocker == Blocker::Player && !car->passing() && passAfter < Mathf::Infinity && g.Opposite(current) >= 0)
    standstill += kPullOutRoom;
  // The same rule down to a stop: a gap of 10 with standstill 2 and braking 4 allows 8 m/s, and a
  // gap within the standstill allows none.
  if (look.gap < Mathf::Infinity)
    target = std::min(target, std::sqrt(2.f * car->braking * std::max(look.gap - standstill, 0.f)));
  // Slowing may use 2.5 times the normal braking, so the car can still follow the target when
  // something appears suddenly.
  car->speed_ = target > car->speed_ ? std::min(target, car->speed_ + car->acceleration * dt)
                                     : std::max(target, car->speed_ - 2.5f * car->braking * dt);
  float ds = car->speed_ * dt;
  if (look.limit < Mathf::Infinity && ds > std::max(look.limit - kMinCarGap, 0.f)) {
    // Held at the line: it stands there, whatever speed the gap would allow.
    ds = std::max(look.limit - kMinCarGap, 0.f);
    // Speed is cut to the distance really covered, or a car held at the line would not count as
    // standing in held_ below. With limit 0.35, 5 m/s and dt 0.02, the step shrinks from 0.1 to
    // 0.05 and the speed to 2.5.
    if (dt > 0.f) car->speed_ = std::min(car->speed_, ds / dt);
  }
  car->s_ += ds;
  // A loop, since one step can cross more than one short edge; the distance left over carries into
  // the next. At the end of a route that could not be extended, the car stops.
  while (car->s_ > g.Length(car->route_.front())) {
    if (car->route_.size() < 2) {
      car->s_ = g.Length(car->route_.front());
      car->speed_ = 0.f;
      break;
    }
    const int old = car->route_.front();
    car->s_ -= g.Length(old);
    car->route_.erase(car->route_.begin());
    std::erase(onEdge_[old], car);
    // A car entering an edge is the rearmost there, so putting it at the front keeps the list
    // sorted.
    onEdge_[car->route_.front()].insert(onEdge_[car->route_.front()].begin(), car);
    if (old == car->reservedEdge_) car->leaving_ = true;
  }
  // The junction is given up once the tail is half a metre past it: for a 4 m car at s_ above 2.5
  // on the exit, not when its middle leaves the crossing.
  if (car->leaving_ && car->s_ > half + 0.5f) Release(car);
  if (car->passing() && (car->route_.front() != car->passEdge_ || car->s_ > car->passBack_ + kPassRamp))
    car->passEdge_ = -1;

  // Held: standing for what is ahead. Long enough behind a player's car or a full exit, it
  // goes round or another way.
  car->held_ = car->speed_ < 0.5f && look.blocker != Blocker::None ? car->held_ + dt : 0.f;
  // A failed attempt leaves held_ standing, so it is repeated on the next step; a success sets it
  // to zero.
  if (car->held_ >= passAfter) {
    if (look.blocker == Blocker::Player) TryPass(car, look);
    else if (look.blocker == Blocker::ExitFull) TryOtherExit(car);
  }
}

void TrafficSystem::Pose(TrafficCar* car, bool teleport) {
  const int edge = car->route_.front();
  // position_ is also what spawning and the obstacle checks measure from, so it is updated
  // together with the body.
  car->position_ = graph_->PointAt(edge, car->s_);
  Vector3 direction = graph_->DirectionAt(edge, car->s_);
  car->offset_ = PassOffset(car, edge, car->s_);
  if (car->passing()) {
    // Out to the left and back, heading along the curve it drives.
    const Vector3 left{-direction.z, 0.f, direction.x};
    // Shift gained over one metre of lane. Added to the lane direction it turns the nose along the
    // curve: 0.2 m per metre is about 11 degrees.
    const float slope = PassOffset(car, edge, car->s_ + 0.5f) - PassOffset(car, edge, car->s_ - 0.5f);
    car->position_ += left * car->offset_;
    direction = (direction + left * slope).normalized();
  }
  const Quaternion rotation = Quaternion::LookRotation(direction);
  Rigidbody* body = car->body_;
  // Driving goes through the kinematic body; a first placement, or a car without a body, jumps
  // straight to the pose.
  if (body && !teleport) {
    body->MovePosition(car->position_);
    body->MoveRotation(rotation);
  } else {
    car->transform()->SetPositionAndRotation(car->position_, rotation);
  }
}

void TrafficSystem::RefreshObstacles() {
  // Looks the players' colliders up afresh. Only colliders on the tagged object itself are found,
  // not those of its children, and triggers are left out.
  obstacles_.clear();
  for (GameObject* go : GameObject::FindGameObjectsWithTag("Player"))
    for (Collider* c : go->GetComponents<Collider>())
      if (!c->isTrigger) obstacles_.push_back({c, {}, {}, {}, {}, 0.f});
  UpdateObstacles();
}

void TrafficSystem::UpdateObstacles() {
  for (Obstacle& o : obstacles_) {
    Collider* c = o.collider;
    if (!c || !c->isActiveAndEnabled()) {
      // A disabled or destroyed collider is ignored from here on, even if it is enabled again,
      // until the next RefreshObstacles lists it anew.
      o.collider = nullptr;
      continue;
    }
    const Transform* t = c->transform();
    const Vector3 scale = t->lossyScale();
    const Collider::Shape shape = c->shape();
    Vector3 size = shape.size;
    if (shape.kind == Collider::Shape::Kind::Sphere || shape.kind == Collider::Shape::Kind::Capsule)
      size = Vector3::one * (2.f * shape.radius);
    // The other axes keep the diameter: radius 0.5 and height 2 along y give 1 by 2 by 1.
    if (shape.kind == Collider::Shape::Kind::Capsule) size[shape.direction] = shape.height;
    if (shape.kind == Collider::Shape::Kind::Mesh) size = {2.f, 2.f, 4.5f};  // a car-sized stand-in
    o.center = t->TransformPoint(shape.center);
    o.right = t->right();
    o.forward = t->forward();
    o.half = {Mathf::Abs(size.x * scale.x) * 0.5f, Mathf::Abs(size.z * scale.z) * 0.5f};
    // The footprint's half diagonal, used for quick distance checks before the detailed walk.
    o.radius = o.half.magnitude();
  }
}

void TrafficSystem::FixedUpdate() {
  if (!graph_ || cars_.empty()) return;
  // The tag search runs on one step in 25; between searches only the poses of the known colliders
  // are renewed.
  if (--obstacleRefresh_ <= 0) {
    RefreshObstacles();
    obstacleRefresh_ = 25;  // a new player car is seen within half a second
  } else {
    UpdateObstacles();
  }
  // Look first, then move: every car judges the same snapshot, and leaders only move forward.
  looks_.resize(cars_.size());
  for (std::size_t i = 0; i < cars_.size(); ++i) {
    // Must come before Scan, which reads the route for the crossing and the exit behind it.
    // Bookings made in this pass are seen by the cars after it, so list order settles who gets a
    // contested junction.
    ExtendRoute(cars_[i]);
    // A stopped (disabled) car neither looks nor books junctions; it only stands in the way.
    if (cars_[i]->isActiveAndEnabled()) looks_[i] = Scan(cars_[i]);
  }
  const float dt = Time::deltaTime;
  for (std::size_t i = 0; i < cars_.size(); ++i) {
    if (!cars_[i]->isActiveAndEnabled()) continue;
    Drive(cars_[i], looks_[i], dt);
    Pose(cars_[i], false);
  }
}

// ---- the car ----------------------------------------------------------------------------------

TrafficSystem* TrafficCar::system() const { return system_.get(); }

void TrafficCar::Start() {
  // Cars from SpawnCar already have a system. One placed by other means, such as from the
  // template, joins the traffic system that is found, if there is one.
  if (system_) return;
  if (auto* traffic = FindObjectOfType<TrafficSystem>()) traffic->Adopt(this);
}

void TrafficCar::OnDestroy() {
  if (TrafficSystem* traffic = system_) traffic->Remove(this);
}

// ---- templates --------------------------------------------------------------------------------

void Traffic::Register() {
  Engine& engine = Engine::Current();
  engine.RegisterTemplate("TrafficSystem", [] {
    GameObject* go = GameObject::Create("TrafficSystem");
    go->AddComponent<TrafficSystem>();
    return go;
  });
  engine.RegisterTemplate("TrafficCar", [] { return BuildCar(0, nullptr)->gameObject(); });
}
