#pragma once
// The autopilot (--autoplay): plays levels as a player would, through the car's five input values
// only. AutoDriver drives one car along the lanes to a stopping pose, braking for turns and
// yielding to traffic; Autopilot runs the level around it: to the pick-up, wait for the boarding
// and the hand-over, to the drop-off, then press the result panel's button it was told to.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/traffic/traffic.h"

class CarController;
class CarInput;

// Drives a car to a stop through its CarInput: pure pursuit on a lane route, a speed plan that
// brakes for turns and for the stop, and a look at the traffic ahead on the path.
class AutoDriver {
 public:
  struct Settings {
    float cruiseSpeed = 15.f;   // m/s on a straight
    float lateralAccel = 4.f;   // m/s^2 through turns
    float accel = 2.5f;         // m/s^2 the plan asks for when speeding up
    float braking = 3.5f;       // m/s^2 the plan asks for when slowing down
    float stopTolerance = 0.15f;  // metres from the target that count as there
  };
  Settings settings;

  // Plans from where the car stands to the target pose: along the lanes of `graph`, or straight
  // when there is no graph or no lane route. False without a car or input.
  bool Plan(CarController* car, CarInput* input, const LaneGraph* graph, const Vector3& target,
            const Quaternion& targetRotation);
  // Forgets the plan; Step then holds the car.
  void Clear();
  // One control step (a physics step): writes steering, gas and brake.
  void Step();

  bool planned() const { return !path_.empty(); }
  // Stopped at the target: within the tolerance along the path and below 0.01 m/s.
  bool arrived() const { return arrived_; }
  // Metres left along the path to the target.
  float remaining() const;
  // Signed distance of the car's centre past the target along its heading (negative: short of it).
  float alongError() const;
  // Signed distance of the car's centre from the path (positive: to the right of it).
  float lateralError() const;
  // The traffic car the driver is waiting for or following, if any.
  TrafficCar* yieldingTo() const { return yieldingTo_.get(); }

 private:
  void Hold();  // brake held, gas off
  void BuildProfile();
  // The speed that still lets the car stop short of the traffic on its path.
  float TrafficLimit(const Vector3& position, const Vector3& forward, float speed);
  bool BlockedBehind(const Vector3& position, const Vector3& forward, float room) const;
  bool InWayOf(const TrafficCar* car, const Vector3& position, const Vector3& forward) const;
  float ProfileSpeed(float s) const;
  Vector3 PointAt(float s) const;
  float Locate(const Vector3& p);

  Ref<CarController> car_;
  Ref<CarInput> input_;
  std::vector<Vector3> path_;
  std::vector<float> distance_;  // along the path at each point
  std::vector<float> speed_;     // planned speed at each point
  Vector3 target_;
  Vector3 targetForward_;
  int targetIndex_ = 0;          // the path point on the target
  float s_ = 0;                  // where the car is along the path
  int index_ = 0;                // path segment the car is on
  float wheelbase_ = 2.5f;
  float carLength_ = 4.2f, carWidth_ = 1.8f;
  float fullBraking_ = 8.f;  // m/s^2 at full brake
  float accel_ = 2.5f;       // m/s^2 it counts on when speeding up
  bool arrived_ = false;
  // The junction crossings of the route: edge, junction, and where they start and end on the path.
  struct Crossing {
    int edge, junction;
    float in, out;
  };
  std::vector<Crossing> crossings_;
  std::vector<Ref<TrafficSystem>> traffic_;
  Ref<TrafficCar> yieldingTo_;
  float waitingAt_ = -1.f;  // the junction (where it starts on the path) it is braking to wait at
  float stuck_ = 0.f;   // seconds stopped, waiting on a car that waits too
  float backTo_ = -1.f; // backing off to this point of the path, when >= 0
  Ref<TrafficCar> letPass_;  // the car it backed off for
  float passing_ = 0.f;
};

// Plays the level scene: reads the level manager (GameManager::instance) and drives its car.
class Autopilot : public Component {
 public:
  enum class Phase { Waiting, ToPickup, Boarding, ToDropoff, Result, Done };

  // After a result: "" ends the run; "next" presses Next after every result and plays on until
  // the run is stopped; "menu" or "restart" presses that button once and plays on, ending the run
  // after the next result (or two seconds into the menu).
  std::string then;
  float resultDelay = 1.5f;  // seconds the result panel shows before the button is pressed
  bool quitWhenDone = true;  // Engine::Quit once there is nothing left to do
  // Shopping (--shop): asked after a won level; true takes the run to the menu to spend the money
  // (the menu's shopper presses Play again), whatever `then` says. The menu then never ends the run.
  std::function<bool()> shopNow;

  // A kept-alive autopilot that plays every level scene that loads.
  static Autopilot* Install(std::string then = "");

  Phase phase() const { return phase_; }

 protected:
  void Update() override;
  void FixedUpdate() override;

 private:
  void Begin(Phase phase);
  void PlanTo(const Vector3& target, const Quaternion& rotation);
  void Finish();

  AutoDriver driver_;
  std::shared_ptr<const LaneGraph> lanes_;
  Phase phase_ = Phase::Waiting;
  Ref<Component> level_;  // the level manager being played
  float phaseTime_ = 0;
  bool pressed_ = false;
};
