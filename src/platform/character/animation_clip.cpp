/*
 * Holds keyframed motion and answers what it is at a given playback time. Joint tracks are sampled
 * with the time wrapped or clamped into the clip and eased between keys, while root motion adds up
 * over the cycles and runs linearly. Sampling changes nothing in the clip, so several players can
 * share one, each keeping its own time.
 */
#include <cmath>

#include "platform/character/character.h"

namespace {

// Linear value of cumulative keys at a time within the clip; the ends hold outside the keys.
template <class T>
T Linear(const std::vector<Keyframe<T>>& keys, float t) {
  if (keys.empty()) return T{};
  if (t <= keys.front().time) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const Keyframe<T>& a = keys[i - 1];
      const Keyframe<T>& b = keys[i];
      const float span = b.time - a.time;
      const float u = span > 0.f ? (t - a.time) / span : 1.f;
      return a.value + (b.value - a.value) * u;
    }
  }
  return keys.back().value;
}

// Root motion repeats once per cycle of a looping clip: whole cycles plus the part played.
template <class T>
T Cumulative(const std::vector<Keyframe<T>>& keys, float time, float length, bool loop) {
  if (keys.empty() || length <= 0.f) return T{};
  if (!loop) return Linear(keys, Mathf::Clamp(time, 0.f, length));
  // With length 2 and a straight ramp from 0 to 3, time 5 gives two whole cycles (6) plus the
  // value at 1 second (1.5), so 7.5. Callers can subtract two such values across the loop point
  // without a jump back.
  const float cycles = std::floor(time / length);
  return Linear(keys, length) * cycles + Linear(keys, time - cycles * length);
}

}  // namespace

// A length of zero or less becomes 0.001, because playback times are divided by it.
AnimationClip::AnimationClip(std::string name, float length, bool loop)
    : name_(std::move(name)), length_(length > 0.f ? length : 1e-3f), loop_(loop) {}

AnimationClip& AnimationClip::Rotate(std::string path, std::vector<Keyframe<Vector3>> keys) {
  tracks_.push_back({std::move(path), true, std::move(keys)});
  return *this;
}

AnimationClip& AnimationClip::Move(std::string path, std::vector<Keyframe<Vector3>> keys) {
  tracks_.push_back({std::move(path), false, std::move(keys)});
  return *this;
}

AnimationClip& AnimationClip::RootMotion(std::vector<Keyframe<Vector3>> displacement, std::vector<Keyframe<float>> yaw) {
  rootDisplacement_ = std::move(displacement);
  rootYaw_ = std::move(yaw);
  return *this;
}

AnimationClip& AnimationClip::AddEvent(float time, std::string name) {
  events_.push_back({time, std::move(name)});
  return *this;
}

float AnimationClip::ClipTime(float time) const {
  return loop_ ? Mathf::Repeat(time, length_) : Mathf::Clamp(time, 0.f, length_);
}

Vector3 AnimationClip::Sample(const Track& track, float time) const {
  const auto& keys = track.keys;
  if (keys.empty()) return Vector3::zero;
  const float t = ClipTime(time);
  if (t <= keys.front().time) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const float span = keys[i].time - keys[i - 1].time;
      const float u = span > 0.f ? (t - keys[i - 1].time) / span : 1.f;
      // The cubic is flat at both keys: a quarter of the time gives about 0.156 of the change,
      // half the time gives 0.5.
      return Vector3::LerpUnclamped(keys[i - 1].value, keys[i].value, u * u * (3.f - 2.f * u));
    }
  }
  return keys.back().value;
}

Vector3 AnimationClip::RootDisplacement(float time) const { return Cumulative(rootDisplacement_, time, length_, loop_); }

float AnimationClip::RootYaw(float time) const { return Cumulative(rootYaw_, time, length_, loop_); }

void AnimationClip::EventsBetween(float from, float to, std::vector<std::string>& out) const {
  for (const Event& e : events_) {
    if (!loop_) {
      // The start is left out and the end counted, so updates that share a boundary time send an
      // event on it once.
      if (from < e.time && e.time <= to) out.push_back(e.name);
      continue;
    }
    // Every cycle passes the event once: its first occurrence after `from`, then one per length.
    for (float at = e.time + length_ * (std::floor((from - e.time) / length_) + 1.f); at <= to; at += length_)
      out.push_back(e.name);
  }
}
