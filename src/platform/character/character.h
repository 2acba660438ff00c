#pragma once
// The character kit: keyframed clips that pose a body of joints, the animator that picks clips by
// named parameters, the animation player of a car door, the movement component that turns a
// character and carries it by its clips' root motion, and the door interaction component that
// marks a car's boarding zone by its passenger door.
//
// Clips never touch meshes: they rotate and shift joints (plain child objects), so any body built
// from primitives under a joint hierarchy can be animated.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"
#include "platform/math/math.h"
#include "platform/physics/physics.h"

// ---------------------------------------------------------------------------------------------
// Clips
// ---------------------------------------------------------------------------------------------

template <class T>
struct Keyframe {
  float time = 0.f;
  T value{};
};

// A keyframed motion of a joint hierarchy. Tracks name a joint by its path below the animated
// object ("" is the object itself) and hold offsets from the joint's rest pose: Euler angles
// (degrees) applied in the joint's own rest axes, and a vector added to its rest position. Joint
// values ease in and out between keys. Root motion is the displacement (in the animated object's
// own axes) and turn about up that the clip carries the whole character by; it runs linearly
// between keys and repeats every cycle of a looping clip.
class AnimationClip {
 public:
  struct Track {
    std::string path;
    bool rotation = true;  // false: a position offset
    std::vector<Keyframe<Vector3>> keys;
  };
  struct Event {
    float time = 0.f;
    std::string name;
  };

  AnimationClip(std::string name, float length, bool loop);

  // Adds a rotation track (Euler offsets) or a position track (offsets); keys in time order.
  AnimationClip& Rotate(std::string path, std::vector<Keyframe<Vector3>> keys);
  AnimationClip& Move(std::string path, std::vector<Keyframe<Vector3>> keys);
  // Cumulative root displacement and yaw (degrees) since the clip's start.
  AnimationClip& RootMotion(std::vector<Keyframe<Vector3>> displacement, std::vector<Keyframe<float>> yaw = {});
  // An event sent by name to the animated object's components when playback passes `time`.
  AnimationClip& AddEvent(float time, std::string name);

  const std::string& name() const { return name_; }
  float length() const { return length_; }
  bool loop() const { return loop_; }
  const std::vector<Track>& tracks() const { return tracks_; }
  const std::vector<Event>& events() const { return events_; }

  // A track's value at a playback time (wrapped into the cycle for a loop, clamped otherwise).
  Vector3 Sample(const Track& track, float time) const;
  // Root displacement and yaw from the start to a playback time that counts every cycle played.
  Vector3 RootDisplacement(float time) const;
  float RootYaw(float time) const;
  // The names of the events passed when playback goes from `from` to `to` (from < to).
  void EventsBetween(float from, float to, std::vector<std::string>& out) const;
  // Wraps or clamps a playback time into [0, length].
  float ClipTime(float time) const;

 private:
  std::string name_;
  float length_;
  bool loop_;
  std::vector<Track> tracks_;
  std::vector<Event> events_;
  std::vector<Keyframe<Vector3>> rootDisplacement_;
  std::vector<Keyframe<float>> rootYaw_;
};

// ---------------------------------------------------------------------------------------------
// Animator
// ---------------------------------------------------------------------------------------------

// States, parameters and transitions; content, shared by every animator that uses it.
class AnimatorController {
 public:
  enum class ParameterType { Float, Bool, Trigger };
  struct Parameter {
    std::string name;
    ParameterType type = ParameterType::Float;
    float defaultFloat = 0.f;
    bool defaultBool = false;
  };
  struct State {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    float speed = 1.f;
    std::string speedParameter;  // a float parameter that scales playback (and root motion); "" for none
  };
  struct Condition {
    enum class Mode { If, IfNot, Greater, Less };
    Mode mode = Mode::If;
    std::string parameter;
    float threshold = 0.f;

    // A trigger or bool parameter that is set.
    static Condition Is(std::string parameter) { return {Mode::If, std::move(parameter)}; }
    static Condition IsNot(std::string parameter) { return {Mode::IfNot, std::move(parameter)}; }
    static Condition Greater(std::string parameter, float v) { return {Mode::Greater, std::move(parameter), v}; }
    static Condition Less(std::string parameter, float v) { return {Mode::Less, std::move(parameter), v}; }
  };
  struct Transition {
    std::string from;  // "" for any state (never to the state it is in)
    std::string to;
    std::vector<Condition> conditions;
    float duration = 0.2f;   // seconds of cross-fade
    float exitTime = -1.f;   // normalised time of `from` the transition waits for; < 0 for none
  };

  AnimatorController& AddFloat(std::string name, float value = 0.f);
  AnimatorController& AddBool(std::string name, bool value = false);
  AnimatorController& AddTrigger(std::string name);
  // The first state added is the one an animator starts in.
  AnimatorController& AddState(std::string name, std::shared_ptr<const AnimationClip> clip, float speed = 1.f,
                               std::string speedParameter = "");
  AnimatorController& AddTransition(Transition transition);

  const std::vector<Parameter>& parameters() const { return parameters_; }
  const std::vector<State>& states() const { return states_; }
  const std::vector<Transition>& transitions() const { return transitions_; }
  const State* FindState(std::string_view name) const;

 private:
  std::vector<Parameter> parameters_;
  std::vector<State> states_;
  std::vector<Transition> transitions_;
};

// Plays a controller's states on the joints below its object. Each frame (late update) it
// advances the current state, sends the clip events passed, takes the first transition whose
// conditions hold (any-state transitions first; a trigger is consumed by the transition it
// fires), cross-fades, poses the joints and hands the root motion to an AnimatorMovement on the
// same object, or moves its own object when there is none.
class Animator : public Component {
 public:
  bool applyRootMotion = true;
  float speed = 1.f;

  // Binds the controller's joints (their current poses become the rest poses), resets the
  // parameters to their defaults and enters the first state.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }

  // Parameters; an unknown name or a parameter of another type is logged once and ignored.
  void SetFloat(std::string_view name, float value);
  // Moves the float towards value, reaching it in about dampTime seconds (critically damped).
  void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
  float GetFloat(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  // A trigger stays set until a transition that needs it fires.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool GetTrigger(std::string_view name) const;  // still set, not yet consumed
  bool HasParameter(std::string_view name) const;

  // The state playing (the destination of a cross-fade in progress).
  const std::string& currentState() const;
  bool IsInState(std::string_view name) const { return currentState() == name; }
  bool IsInTransition() const { return fading_; }
  // Playback time of the current state in cycles of its clip (1 = one clip length played).
  float normalizedTime() const;
  // Root motion of the last update: world displacement and turn.
  Vector3 deltaPosition() const { return deltaPosition_; }
  Quaternion deltaRotation() const { return deltaRotation_; }

  // One update of `deltaTime` seconds; LateUpdate calls it with the frame's game time.
  void Advance(float deltaTime);

 protected:
  void LateUpdate() override;

 private:
  struct Value {
    float f = 0.f;
    bool b = false;
    float velocity = 0.f;  // damping
  };
  struct Joint {
    Transform* transform = nullptr;
    Ref<GameObject> object;
    Vector3 restPosition;
    Quaternion restRotation;
  };
  struct Playing {
    int state = -1;
    float time = 0.f;  // playback seconds, every cycle counted
  };
  int ParameterIndex(std::string_view name, AnimatorController::ParameterType type) const;
  bool ConditionsHold(const AnimatorController::Transition& t) const;
  float StateSpeed(int state) const;
  void Enter(int state, float duration);
  // Joint offsets of one playing state, indexed like joints_.
  void SamplePose(const Playing& p, std::vector<Quaternion>& rot, std::vector<Vector3>& pos) const;

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<Value> values_;
  std::vector<Joint> joints_;
  std::vector<std::vector<int>> trackJoints_;  // per state: joint index of each track of its clip
  Playing current_, previous_;
  bool fading_ = false;
  float fadeTime_ = 0.f, fadeDuration_ = 0.f;
  Vector3 deltaPosition_;
  Quaternion deltaRotation_;
  mutable std::vector<std::string> warned_;
};

// ---------------------------------------------------------------------------------------------
// Animation player
// ---------------------------------------------------------------------------------------------

// Plays one clip at a time by name on its object's joints (a car door's "DoorIn" and "DoorOut").
// A clip that is not looping stops on its last pose.
class Animation : public Component {
 public:
  void AddClip(std::shared_ptr<const AnimationClip> clip);
  std::shared_ptr<const AnimationClip> GetClip(std::string_view name) const;
  // Starts the clip from its beginning; false, with an error logged, when there is no such clip.
  bool Play(std::string_view name);
  // Stops where the pose is.
  void Stop();
  bool isPlaying() const { return playing_ != nullptr; }
  bool IsPlaying(std::string_view name) const { return playing_ && playing_->name() == name; }
  float time() const { return time_; }

 protected:
  void LateUpdate() override;

 private:
  struct Joint {
    std::string path;
    Transform* transform = nullptr;
    Ref<GameObject> object;
    Vector3 restPosition;
    Quaternion restRotation;
  };
  Joint* Bind(const std::string& path);
  void Pose();

  std::vector<std::shared_ptr<const AnimationClip>> clips_;
  std::vector<Joint> joints_;
  std::shared_ptr<const AnimationClip> playing_;
  float time_ = 0.f;
};

// ---------------------------------------------------------------------------------------------
// Animator-driven movement
// ---------------------------------------------------------------------------------------------

// What the movement component needs of the character it moves.
class AnimatedCharacter : public Component {
 public:
  // The direction the character should face and walk (any length; only its ground part counts).
  virtual Vector3 WantedDirection() const = 0;
  // True while the body is moved by physics; false while it rides attached to something.
  virtual bool FollowsPhysics() const = 0;
  // The end of the get-in clip and of the get-out clip.
  virtual void OnGetInFinished() = 0;
  virtual void OnGetOutFinished() = 0;
};

// On the animated model, next to its Animator. The model and the character's body are separate
// objects: while the body follows physics the model is kept on it, the body turns towards the
// wanted direction on the ground plane and walks by the clips' root motion; while it rides, the
// clips' root motion moves the model itself.
class AnimatorMovement : public Component {
 public:
  // Clip event names that this component forwards to the character.
  static constexpr std::string_view kGetInEndEvent = "EndGetIn";
  static constexpr std::string_view kGetOutEndEvent = "EndGetOut";

  float turnSpeed = 540.f;  // degrees per second

  // The character, its body and the root object the body is on.
  void SetCharacter(AnimatedCharacter* character, Rigidbody* body, Transform* root);
  AnimatedCharacter* character() const { return character_; }
  Rigidbody* body() const { return body_; }
  Transform* root() const;

  // Once per frame after the animator inputs: turns the body towards the wanted direction, keeps
  // it upright and puts the model on it.
  void SetPositionAndRotation();
  // Called by the Animator after each update with its root motion.
  void OnAnimatorMove(const Animator& animator);

 protected:
  void Awake() override;

 private:
  Ref<AnimatedCharacter> character_;
  Ref<Rigidbody> body_;
  Ref<GameObject> root_;
};

// ---------------------------------------------------------------------------------------------
// Door interaction
// ---------------------------------------------------------------------------------------------

// Where the boarding parts sit on a car, in the car's own axes (origin as the car template has it).
struct DoorLayout {
  // At the middle of the front door's opening, at ground height: on the right flank, the kerb side
  // of a car stopped by the pavement (a negative x puts the door on the left flank).
  Vector3 door{0.95f, 0.f, 0.35f};
  // The start spot lies this far out from the flank; the start trigger around it has this size.
  float startDistance = 0.55f;
  Vector3 startSize{0.7f, 1.8f, 0.7f};
  // The boarding zone: a box from `zoneInset` inside the flank out to zoneSize.x - zoneInset,
  // zoneSize.z long, centred on the door. A passenger waiting within about 5 m of the flank by
  // the door is in it when the car stops beside it.
  Vector3 zoneSize{6.5f, 4.f, 8.f};
  float zoneInset = 1.f;
  // How far the door swings open, outwards from its flank (degrees about its hinge's up axis).
  float doorOpenAngle = 65.f;
};

// On the boarding zone trigger by a car's passenger door: the start trigger by the door, the
// door's animation player and the names of the animator triggers a character fires to get in and
// out. A character standing in the zone finds the component on the zone's object.
class DoorInteraction : public Component {
 public:
  static constexpr std::string_view kDoorIn = "DoorIn";
  static constexpr std::string_view kDoorOut = "DoorOut";
  // The animator triggers a character fires to get in and out, unless a car names others.
  static constexpr std::string_view kGetInTrigger = "GetIn";
  static constexpr std::string_view kGetOutTrigger = "GetOut";

  // The small trigger by the door; its pose is where a character stands to get in, facing the car.
  Ref<BoxCollider> startTrigger;
  // The passenger door's player with "DoorIn" and "DoorOut"; empty on a car without a door model.
  Ref<Animation> frontLeftDoor;
  std::string getInTrigger{kGetInTrigger};
  std::string getOutTrigger{kGetOutTrigger};

  // Remembers the character using this door; the door then serves it alone.
  void SetCharacterInteraction(Component* interaction);
  Component* characterInteraction() const { return user_; }

  // Adds the boarding zone, the start trigger and (when the car has a door model: its hinge,
  // with the door reaching back along -Z from it) the door's clips to a car. The start trigger's
  // local +X points away from the car.
  static DoorInteraction* AddTo(Transform* car, Transform* frontLeftDoorHinge = nullptr, const DoorLayout& layout = {});
  // The door clips: the door swings open, holds while the character passes, and closes again.
  static std::shared_ptr<const AnimationClip> DoorInClip(float openAngle);
  static std::shared_ptr<const AnimationClip> DoorOutClip(float openAngle);

 private:
  Ref<Component> user_;
};
