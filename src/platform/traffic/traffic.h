#pragma once
// Traffic: cars that drive the lanes of a road graph, pick a turn at each junction, keep their
// distance, stop behind other cars and before the player's car (objects tagged "Player"), and
// collide for real: each is a kinematic body tagged "TrafficCar" that pushes dynamic bodies.
// A player's car standing in a lane does not grow a jam: cars held behind it pass it in the
// other lane when that is clear, cars for a street it blocks take another exit, and no car
// keeps a junction booked while the player's car stands on its way across.
//
// The lane graph is data (the "lanes" member of the city file): nodes where lanes end, and
// directed edges, each a quadratic curve from -> control point -> to. Edges of kind "lane" run
// along a street; "straight", "left" and "right" edges cross a junction from an incoming lane
// to an outgoing one. Right-hand traffic.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/math/math.h"

class Collider;
class Material;
class Mesh;
class Rigidbody;

// ---------------------------------------------------------------------------------------------
// Lane graph data
// ---------------------------------------------------------------------------------------------

struct LaneNode {
  float x = 0, z = 0;
  int junction = -1;  // the junction this lane end touches, -1 for none

  template <class V>
  void Visit(V& v) {
    v("x", x);
    v("z", z);
    v("j", junction);
  }
};

struct LaneEdge {
  int from = 0, to = 0;
  std::string turn = "lane";  // "lane", "straight", "left" or "right"
  float cx = 0, cz = 0;       // control point of the curve

  template <class V>
  void Visit(V& v) {
    v("a", from);
    v("b", to);
    v("t", turn);
    v("cx", cx);
    v("cz", cz);
  }
};

struct LaneGraphData {
  std::vector<LaneNode> nodes;
  std::vector<LaneEdge> edges;

  template <class V>
  void Visit(V& v) {
    v("nodes", nodes);
    v("edges", edges);
  }
};

enum class LaneTurn { Lane, Straight, Left, Right };

// ---------------------------------------------------------------------------------------------
// Lane graph
// ---------------------------------------------------------------------------------------------

// The lane graph ready to drive on: every edge sampled into a short polyline by arc length.
class LaneGraph {
 public:
  struct Projection {
    int edge = -1;
    float s = 0;  // metres along the edge
    float distance = Mathf::Infinity;
  };

  // Checks the data (node indices, turn names, junction of each crossing) and samples the
  // curves; false with a reason, leaving the graph empty.
  bool Build(const LaneGraphData& data, std::string* error = nullptr);
  // Build() from the "lanes" member of a JSON file.
  bool Load(const std::string& path, std::string* error = nullptr);

  int nodeCount() const { return static_cast<int>(nodes_.size()); }
  int edgeCount() const { return static_cast<int>(edges_.size()); }
  // Edges that start at the node.
  const std::vector<int>& Outgoing(int node) const { return nodes_[node].outgoing; }
  int From(int edge) const { return edges_[edge].from; }
  int To(int edge) const { return edges_[edge].to; }
  LaneTurn Turn(int edge) const { return edges_[edge].turn; }
  float Length(int edge) const { return edges_[edge].length; }
  // The junction a crossing edge lies in; -1 for a street lane.
  int Junction(int edge) const { return edges_[edge].junction; }

  // The point s metres along the edge (clamped to its ends), and the unit heading there.
  Vector3 PointAt(int edge, float s) const;
  Vector3 DirectionAt(int edge, float s) const;
  // The nearest point on an edge (street lanes only, unless crossings too); edge -1 when empty.
  Projection Nearest(const Vector3& p, bool includeCrossings = false) const;
  // Whether two crossings of one junction come too close to be driven at the same time.
  bool Conflicts(int edgeA, int edgeB) const;
  // The street lane beside this one that runs the other way (on its left), -1 for none; and how
  // far left its middle lies.
  int Opposite(int edge) const { return edges_[edge].opposite; }
  float OppositeOffset(int edge) const { return edges_[edge].oppositeOffset; }

 private:
  struct Node {
    Vector3 position;
    int junction = -1;
    std::vector<int> outgoing;
  };
  struct Edge {
    int from = 0, to = 0, junction = -1;
    LaneTurn turn = LaneTurn::Lane;
    float length = 0;
    std::vector<Vector3> points;   // sampled curve, first and last on the nodes
    std::vector<float> distances;  // arc length at each point
    std::vector<int> conflicts;    // crossings of the same junction that cross this one
    int opposite = -1;
    float oppositeOffset = 0;
  };
  struct Curve {
    Vector3 p0, control, p2;
    std::vector<float> params;  // curve parameter at each sampled point
  };
  void Locate(const Edge& e, float s, int& segment, float& t) const;

  std::vector<Node> nodes_;
  std::vector<Edge> edges_;
  std::vector<Curve> curves_;
};

// ---------------------------------------------------------------------------------------------
// Cars
// ---------------------------------------------------------------------------------------------

class TrafficSystem;

// One traffic car: drives its route along the lane graph at up to cruiseSpeed, slowing for
// turns, for the car ahead, for a junction it may not enter yet and for the player's car. The
// traffic system moves it each fixed step; the car's kinematic body follows.
class TrafficCar : public Component {
 public:
  float cruiseSpeed = 10.f;  // m/s (36 km/h)
  float turnSpeed = 5.f;     // m/s through left and right turns
  float acceleration = 2.5f;
  float braking = 6.f;       // comfortable deceleration, m/s^2
  float standstillGap = 2.5f;  // bumper to bumper when stopped
  float length = 4.4f;
  float width = 1.8f;

  // Where it is: the edge, metres along it, speed in m/s.
  int edge() const { return route_.empty() ? -1 : route_.front(); }
  float distanceOnEdge() const { return s_; }
  float speed() const { return speed_; }
  // The edges ahead, current first (planned a few edges in advance).
  const std::vector<int>& route() const { return route_; }
  // The system that drives it (nullptr until one adopts it).
  TrafficSystem* system() const;
  // Passing a stopped player's car in the other lane; how far left of its lane it drives now.
  bool passing() const { return passEdge_ >= 0; }
  float lateralOffset() const { return offset_; }
  // Seconds it has stood held by what is ahead of it (0 while it moves on).
  float heldTime() const { return held_; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  friend class TrafficSystem;

  Ref<TrafficSystem> system_;
  Ref<Rigidbody> body_;
  std::vector<int> route_;
  float s_ = 0;
  float speed_ = 0;
  Vector3 position_;
  int reservedJunction_ = -1;  // the junction it may cross, while crossing or about to
  int reservedEdge_ = -1;
  bool leaving_ = false;       // on the lane after its reserved crossing, rear still in it
  std::uint32_t rng_ = 1;
  float held_ = 0;
  // A pass: on passEdge_ it moves out over [passOut_, passOut_ + ramp], drives passWidth_ to
  // the left until passBack_, and moves back in over the next ramp.
  int passEdge_ = -1;
  float passOut_ = 0, passBack_ = 0, passWidth_ = 0;
  float offset_ = 0;
};

// Spawns and drives the traffic of a level. carCount is content (per level); the seed makes
// the spawn places and every turn choice repeatable.
class TrafficSystem : public Component {
 public:
  int carCount = 20;
  std::uint32_t seed = 1;
  std::string laneFile = "city/city.json";  // content path of the lane graph, when none is set
  float minSpeedKmh = 30.f;
  float maxSpeedKmh = 40.f;
  float playerClearance = 30.f;  // no car spawns this close to a "Player" object
  float lookAhead = 40.f;        // metres of route a car checks for what it must stop for
  // A car held this many seconds behind a player's car that blocks its lane passes it in the
  // other lane once that is clear, and one held as long at a junction whose exit has no room
  // takes another exit. Infinity: they wait.
  float passAfter = 3.f;
  float passSpeed = 6.f;  // m/s while passing

  // Uses this graph instead of loading laneFile (call before the first frame).
  void SetGraph(std::shared_ptr<const LaneGraph> graph);
  // The graph it drives on (loading laneFile if none was set); nullptr when that fails.
  const LaneGraph* graph();
  // The cars it drives, in spawn order.
  const std::vector<TrafficCar*>& cars() const { return cars_; }

  // Creates a car (body, collider, kinematic body, tag) standing on edge at s; variant picks
  // the shape (variant % Traffic::kVariants) and the paint (variant / kVariants), -1 from the
  // seed. nullptr without a graph or for an edge that does not exist.
  TrafficCar* SpawnCar(int edge, float s, int variant = -1);
  // Spawns up to count cars spread over the street lanes, away from "Player" objects and from
  // each other; returns how many it placed.
  int SpawnCars(int count);

 protected:
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  friend class TrafficCar;
  struct Obstacle {
    Ref<Collider> collider;
    Vector3 center, right, forward;
    Vector2 half;  // half size along right and forward
    float radius = 0;
  };
  struct Reservation {
    TrafficCar* car;
    int edge;
  };
  enum class Blocker { None, Car, Player, Junction, ExitFull };
  struct Look {
    float gap = Mathf::Infinity;    // to whatever it stops for, front bumper first
    float limit = Mathf::Infinity;  // how far the front may move this step
    Blocker blocker = Blocker::None;
    float clear = Mathf::Infinity;  // for a player's car: from the car's middle to where the lane is free again
  };
  struct ObstacleHit {
    float gap = Mathf::Infinity;
    float clear = Mathf::Infinity;
  };
  enum class Reserve { Granted, Conflict, NoRoom };

  bool EnsureGraph();
  void Adopt(TrafficCar* car);
  void Remove(TrafficCar* car);
  void Place(TrafficCar* car, int edge, float s);
  void ExtendRoute(TrafficCar* car);
  void RefreshObstacles();
  void UpdateObstacles();
  Look Scan(TrafficCar* car);
  ObstacleHit ObstacleGap(const TrafficCar* car) const;
  // Metres from the start of a lane to the first player's car on it (Infinity when none).
  float ObstacleOnLane(int edge, float width) const;
  Reserve TryReserve(TrafficCar* car, int crossing, int exit);
  bool TryPass(TrafficCar* car, const Look& look);
  bool TryOtherExit(TrafficCar* car);
  float PassOffset(const TrafficCar* car, int edge, float s) const;
  void Release(TrafficCar* car);
  void Drive(TrafficCar* car, const Look& look, float dt);
  void Pose(TrafficCar* car, bool teleport);
  std::uint32_t NextRandom();

  std::shared_ptr<const LaneGraph> graph_;
  std::vector<TrafficCar*> cars_;
  std::vector<std::vector<TrafficCar*>> onEdge_;         // cars by edge, nearest the start first
  std::vector<std::vector<Reservation>> reservations_;  // by junction
  std::vector<Obstacle> obstacles_;
  std::vector<Look> looks_;
  int obstacleRefresh_ = 0;
  std::uint32_t rng_ = 0;
  int spawned_ = 0;
};

namespace Traffic {
// Registers the templates "TrafficSystem" (a system of 20 cars) and "TrafficCar" (a car that
// joins the scene's traffic system at its first frame, on the lane nearest to where it stands).
void Register();
// The body mesh of a car variant (shared; 0..kVariants-1): a small saloon, a hatchback, a van.
std::shared_ptr<Mesh> CarBodyMesh(int variant);
inline constexpr int kVariants = 3;
// Width (x) and length (y) of a variant's body.
Vector2 CarBodySize(int variant);
// The paint of colour index (shared by every car of that colour, so they batch), and the shared
// material of the trim submesh (glass, tyres, lights in vertex colours).
std::shared_ptr<Material> CarPaint(int colour);
std::shared_ptr<Material> CarTrim();
inline constexpr int kColours = 8;
}  // namespace Traffic
