/*
 * Builds state graphs and plays them on a hierarchy of joints. AnimatorController only stores
 * parameters, states and transitions; an Animator holds a shared one and keeps its own values,
 * times and joint bindings. SetController must come first, since it sizes those lists. Setters
 * then change values between updates, and Advance does the rest in a fixed order: move time,
 * collect root motion and events, pick a transition, pose the joints, hand on the root motion,
 * call the events.
 */
#include <algorithm>

#include "platform/character/character.h"

// ---- controller --------------------------------------------------------------------------------

AnimatorController& AnimatorController::AddFloat(std::string name, float value) {
  parameters_.push_back({std::move(name), ParameterType::Float, value, false});
  return *this;
}

AnimatorController& AnimatorController::AddBool(std::string name, bool value) {
  parameters_.push_back({std::move(name), ParameterType::Bool, 0.f, value});
  return *this;
}

AnimatorController& AnimatorController::AddTrigger(std::string name) {
  parameters_.push_back({std::move(name), ParameterType::Trigger, 0.f, false});
  return *this;
}

AnimatorController& AnimatorController::AddState(std::string name, std::shared_ptr<const AnimationClip> clip,
                                                 float speed, std::string speedParameter) {
  states_.push_back({std::move(name), std::move(clip), speed, std::move(speedParameter)});
  return *this;
}

AnimatorController& AnimatorController::AddTransition(Transition transition) {
  transitions_.push_back(std::move(transition));
  return *this;
}

const AnimatorController::State* AnimatorController::FindState(std::string_view name) const {
  for (const State& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

// ---- animator ----------------------------------------------------------------------------------

namespace {
// currentState returns a reference, so the empty name needs storage that outlives the call.
const std::string kNoState;

int StateIndex(const AnimatorController& c, std::string_view name) {
  const auto& states = c.states();
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}
}  // namespace

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  // The lists built below match the controller's parameters and states index by index, so any
  // added to it afterwards would have no entry here.
  controller_ = std::move(controller);
  values_.clear();
  joints_.clear();
  trackJoints_.clear();
  current_ = previous_ = {};
  fading_ = false;
  if (!controller_) return;

  for (const auto& p : controller_->parameters()) values_.push_back({p.defaultFloat, p.defaultBool, 0.f});

  // Every joint any state moves, bound once, so that a joint a clip leaves alone returns to rest.
  std::vector<std::string> paths;
  for (const auto& state : controller_->states()) {
    // One entry per state, even one without a clip, so that a state's index also fits
    // trackJoints_.
    std::vector<int>& indices = trackJoints_.emplace_back();
    if (!state.clip) continue;
    for (const auto& track : state.clip->tracks()) {
      auto found = std::find(paths.begin(), paths.end(), track.path);
      // paths and joints_ grow together, so an index into one is the index into the other.
      if (found != paths.end()) {
        indices.push_back(static_cast<int>(found - paths.begin()));
        continue;
      }
      Transform* t = track.path.empty() ? transform() : transform()->Find(track.path);
      if (!t) {
        Log::Error("Animator on " + name() + ": no joint \"" + track.path + "\" for clip " + state.clip->name());
        // Keeps the list in step with the clip's tracks; SamplePose skips the -1.
        indices.push_back(-1);
        continue;
      }
      paths.push_back(track.path);
      joints_.push_back({t, t->gameObject(), t->localPosition(), t->localRotation()});
      indices.push_back(static_cast<int>(joints_.size()) - 1);
    }
  }
  if (!controller_->states().empty()) current_ = {0, 0.f};
}

int Animator::ParameterIndex(std::string_view name, AnimatorController::ParameterType type) const {
  if (controller_) {
    const auto& params = controller_->parameters();
    for (size_t i = 0; i < params.size(); ++i)
      if (params[i].name == name) {
        if (params[i].type == type) return static_cast<int>(i);
        // The name exists with another type, which ends in the same error as an unknown name.
        break;
      }
  }
  // Said once per name: callers set parameters every frame.
  if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
    warned_.emplace_back(name);
    Log::Error("Animator on " + this->name() + " has no parameter \"" + std::string(name) + "\" of that type");
  }
  return -1;
}

bool Animator::HasParameter(std::string_view name) const {
  if (!controller_) return false;
  for (const auto& p : controller_->parameters())
    if (p.name == name) return true;
  return false;
}

void Animator::SetFloat(std::string_view name, float value) {
  const int i = ParameterIndex(name, AnimatorController::ParameterType::Float);
  if (i < 0) return;
  values_[i].f = value;
  // Drops any speed left from damping, so that a later damped call starts from rest.
  values_[i].velocity = 0.f;
}

void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
  const int i = ParameterIndex(name, AnimatorController::ParameterType::Float);
  if (i < 0) return;
  Value& v = values_[i];
  if (dampTime <= 0.f) {
    v.f = value;
    v.velocity = 0.f;
  } else if (deltaTime > 0.f) {
    // One call goes only part of the way. The velocity carries over between calls, so the damped
    // form is meant to be called update after update; when no time has passed, value and velocity
    // both stay.
    v.f = Mathf::SmoothDamp(v.f, value, v.velocity, dampTime, deltaTime);
  }
}

float Animator::GetFloat(std::string_view name) const {
  const int i = ParameterIndex(name, AnimatorController::ParameterType::Float);
  return i < 0 ? 0.f : values_[i].f;
}

void Animator::SetBool(std::string_view name, bool value) {
  const int i = ParameterIndex(name, AnimatorController::ParameterType::Bool);
  if (i >= 0) values_[i].b = value;
}

bool Animator::GetBool(std::string_view name) const {
  const int i = ParameterIndex(name, AnimatorController::ParameterType::Bool);
  return i >= 0 && values_[i].b;
}

void Animator::SetTrigger(std::string_view name) {
  const int i = ParameterIndex(name, AnimatorController::ParameterType::Trigger);
  if (i >= 0) values_[i].b = true;
}

void Animator::ResetTrigger(std::string_view name) {
  const int i = ParameterIndex(name, AnimatorController::ParameterType::Trigger);
  if (i >= 0) values_[i].b = false;
}

bool Animator::GetTrigger(std::string_view name) const {
  const int i = ParameterIndex(name, AnimatorController::ParameterType::Trigger);
  return i >= 0 && values_[i].b;
}

const std::string& Animator::currentState() const {
  if (!controller_ || current_.state < 0) return kNoState;
  return controller_->states()[current_.state].name;
}

float Animator::normalizedTime() const {
  if (!controller_ || current_.state < 0) return 0.f;
  const auto& clip = controller_->states()[current_.state].clip;
  // Not wrapped: 3 seconds into a 2 second clip gives 1.5, and a looping state goes on counting.
  return clip ? current_.time / clip->length() : 0.f;
}

float Animator::StateSpeed(int state) const {
  const auto& s = controller_->states()[state];
  float v = s.speed * speed;
  // A name that is not a float parameter reads as 0, which holds the state still.
  if (!s.speedParameter.empty()) v *= GetFloat(s.speedParameter);
  return v;
}

bool Animator::ConditionsHold(const AnimatorController::Transition& t) const {
  const auto& params = controller_->parameters();
  for (const auto& c : t.conditions) {
    int i = -1;
    for (size_t k = 0; k < params.size(); ++k)
      if (params[k].name == c.parameter) i = static_cast<int>(k);
    // A condition on an unknown parameter fails, whatever its mode.
    if (i < 0) return false;
    const Value& v = values_[i];
    using Mode = AnimatorController::Condition::Mode;
    switch (c.mode) {
      case Mode::If: if (!v.b) return false; break;
      case Mode::IfNot: if (v.b) return false; break;
      case Mode::Greater: if (!(v.f > c.threshold)) return false; break;
      case Mode::Less: if (!(v.f < c.threshold)) return false; break;
    }
  }
  // A transition without conditions gets here at once, so its exit time alone decides.
  return true;
}

void Animator::Enter(int state, float duration) {
  if (duration > 0.f) {
    // Keeps the old state with its time, so it plays on while it fades out. If a fade was already
    // running, its older state is dropped and the one that was fading in now fades out.
    previous_ = current_;
    fading_ = true;
    fadeTime_ = 0.f;
    fadeDuration_ = duration;
  } else {
    fading_ = false;
  }
  current_ = {state, 0.f};
}

// The caller fills rot and pos with zero offsets. Joints that this clip has no track for keep
// them, and so return to rest.
void Animator::SamplePose(const Playing& p, std::vector<Quaternion>& rot, std::vector<Vector3>& pos) const {
  const auto& clip = controller_->states()[p.state].clip;
  if (!clip) return;
  const auto& tracks = clip->tracks();
  const auto& indices = trackJoints_[p.state];
  for (size_t k = 0; k < tracks.size(); ++k) {
    const int j = indices[k];
    if (j < 0) continue;
    const Vector3 v = clip->Sample(tracks[k], p.time);
    if (tracks[k].rotation) rot[j] = Quaternion::Euler(v);
    else pos[j] = v;
  }
}

void Animator::LateUpdate() { Advance(Time::deltaTime); }

void Animator::Advance(float deltaTime) {
  // Cleared before the early return, so that readers do not get the previous update's motion
  // again.
  deltaPosition_ = Vector3::zero;
  deltaRotation_ = Quaternion::identity;
  if (!controller_ || current_.state < 0) return;
  const auto& states = controller_->states();

  // Time, root motion and events of the states playing.
  Vector3 displacement;
  float yaw = 0.f;
  std::vector<std::string> events;
  // Moves one state on and measures its root motion as the difference of two cumulative values, so
  // passing the loop point needs no special case. A state without a clip gains time but no motion.
  auto play = [&](Playing& p, Vector3& d, float& turn, bool sendEvents) {
    const float from = p.time;
    p.time += deltaTime * StateSpeed(p.state);
    const auto& clip = states[p.state].clip;
    if (!clip) return;
    d = clip->RootDisplacement(p.time) - clip->RootDisplacement(from);
    turn = clip->RootYaw(p.time) - clip->RootYaw(from);
    if (sendEvents) clip->EventsBetween(from, p.time, events);
  };
  play(current_, displacement, yaw, true);
  if (fading_) {
    Vector3 d;
    float turn = 0.f;
    // The state fading out keeps moving, but its events are not sent: handlers hear only the state
    // being entered.
    play(previous_, d, turn, false);
    fadeTime_ += deltaTime;
    // With a 0.2 second fade and updates of 0.05, the new state's share goes 0.25, 0.5, 0.75, 1.
    const float w = Mathf::Clamp01(fadeTime_ / fadeDuration_);
    displacement = Vector3::Lerp(d, displacement, w);
    yaw = Mathf::Lerp(turn, yaw, w);
    // Ends before the transitions are looked at, so the current state's own ones can fire in this
    // same update.
    if (fadeTime_ >= fadeDuration_) fading_ = false;
  }

  // Transitions: any state first (they may cut into a cross-fade), then the current state's own.
  const auto& transitions = controller_->transitions();
  const AnimatorController::Transition* fire = nullptr;
  // Without the check against the current state, a condition that stays true would restart the
  // target every update.
  for (const auto& t : transitions)
    if (t.from.empty() && t.to != currentState() && ConditionsHold(t)) {
      fire = &t;
      break;
    }
  // The state's own transitions wait until a fade is over, and the first one added wins. The exit
  // time is a lower bound, not a moment: 0.9 on a 2 second clip is open from 1.8 seconds on.
  if (!fire && !fading_)
    for (const auto& t : transitions)
      if (t.from == currentState() && (t.exitTime < 0.f || normalizedTime() >= t.exitTime) && ConditionsHold(t)) {
        fire = &t;
        break;
      }
  if (fire) {
    const int to = StateIndex(*controller_, fire->to);
    if (to >= 0) {
      // Clears only the triggers this transition names, and only once its target is known to
      // exist. Bools stay as they are.
      const auto& params = controller_->parameters();
      for (const auto& c : fire->conditions)
        for (size_t k = 0; k < params.size(); ++k)
          if (params[k].name == c.parameter && params[k].type == AnimatorController::ParameterType::Trigger)
            values_[k].b = false;
      // The new state starts at time 0 and first moves in the next update; the root motion
      // measured above still comes from the states played until now. With a fade, the weight below
      // is 0, so this update's pose is still wholly the old state's and nothing jumps.
      Enter(to, fire->duration);
    }
  }

  // Pose: offsets from rest, the fading-out state blended under the current one.
  const size_t n = joints_.size();
  std::vector<Quaternion> rot(n, Quaternion::identity);
  std::vector<Vector3> pos(n, Vector3::zero);
  SamplePose(current_, rot, pos);
  if (fading_) {
    std::vector<Quaternion> rotFrom(n, Quaternion::identity);
    std::vector<Vector3> posFrom(n, Vector3::zero);
    SamplePose(previous_, rotFrom, posFrom);
    const float w = Mathf::Clamp01(fadeTime_ / fadeDuration_);
    for (size_t j = 0; j < n; ++j) {
      rot[j] = Quaternion::Slerp(rotFrom[j], rot[j], w);
      pos[j] = Vector3::Lerp(posFrom[j], pos[j], w);
    }
  }
  for (size_t j = 0; j < n; ++j) {
    // The object may have been destroyed since it was bound, and then its transform must not be
    // touched.
    if (!joints_[j].object) continue;
    // Set from the rest pose each time, not added to the current pose, so errors do not build up.
    joints_[j].transform->SetLocalRotation(joints_[j].restRotation * rot[j]);
    joints_[j].transform->SetLocalPosition(joints_[j].restPosition + pos[j]);
  }

  // Root motion in world axes, handed on or applied here.
  deltaPosition_ = transform()->rotation() * displacement;
  // The yaw is a turn about world up, which is why it is multiplied on the left of the rotation
  // when applied. The displacement above was turned by the facing from before this yaw.
  deltaRotation_ = Quaternion::AngleAxis(yaw, Vector3::up);
  if (applyRootMotion) {
    // A movement component takes over the root motion entirely; the object is moved here only when
    // there is none.
    if (auto* movement = GetComponent<AnimatorMovement>()) {
      movement->OnAnimatorMove(*this);
    } else if (!(deltaPosition_ == Vector3::zero) || yaw != 0.f) {
      transform()->SetPosition(transform()->position() + deltaPosition_);
      transform()->SetRotation(deltaRotation_ * transform()->rotation());
    }
  }

  // Events last, so that a handler sees this frame's pose and position.
  for (const std::string& e : events) {
    const auto components = gameObject()->components();  // a handler may add components
    for (const auto& c : components)
      if (!c->IsDestroyed() && c->HasAction(e)) c->CallAction(e);
  }
}
