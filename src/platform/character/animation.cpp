/*
 * Plays one clip at a time on an object's joints. Play picks a clip by name and poses its start at
 * once; LateUpdate then moves the time on, poses again and calls the events passed. Joints are
 * bound on first use and kept, so later clips share the same rest poses.
 */
#include "platform/character/character.h"

void Animation::AddClip(std::shared_ptr<const AnimationClip> clip) {
  if (!clip) return;
  for (auto& c : clips_)
    if (c->name() == clip->name()) {
      c = std::move(clip);
      return;
    }
  clips_.push_back(std::move(clip));
}

std::shared_ptr<const AnimationClip> Animation::GetClip(std::string_view name) const {
  for (const auto& c : clips_)
    if (c->name() == name) return c;
  return nullptr;
}

bool Animation::Play(std::string_view name) {
  auto clip = GetClip(name);
  if (!clip) {
    Log::Error("Animation on " + this->name() + " has no clip \"" + std::string(name) + "\"");
    return false;
  }
  playing_ = std::move(clip);
  time_ = 0.f;
  Pose();
  return true;
}

void Animation::Stop() { playing_ = nullptr; }

Animation::Joint* Animation::Bind(const std::string& path) {
  for (auto& j : joints_)
    if (j.path == path) return j.object ? &j : nullptr;
  // The first binding's pose is the rest pose: replaying a clip never drifts.
  Transform* t = path.empty() ? transform() : transform()->Find(path);
  if (!t) {
    Log::Error("Animation on " + name() + ": no joint \"" + path + "\"");
    // Keeps the failed path with no object, so the error is logged once and later lookups return
    // null quietly.
    joints_.push_back({path, nullptr, nullptr, {}, {}});
    return nullptr;
  }
  joints_.push_back({path, t, t->gameObject(), t->localPosition(), t->localRotation()});
  // Points into joints_, so it holds only until the next Bind adds an entry.
  return &joints_.back();
}

void Animation::Pose() {
  for (const auto& track : playing_->tracks()) {
    Joint* j = Bind(track.path);
    if (!j) continue;
    const Vector3 v = playing_->Sample(track, time_);
    if (track.rotation) j->transform->SetLocalRotation(j->restRotation * Quaternion::Euler(v));
    else j->transform->SetLocalPosition(j->restPosition + v);
  }
}

void Animation::LateUpdate() {
  if (!playing_) return;
  const float from = time_;
  time_ += Time::deltaTime;
  Pose();
  std::vector<std::string> events;
  playing_->EventsBetween(from, time_, events);
  // Cleared before the events go out, so a handler can Play the next clip without it being dropped
  // here. The last pose stays exact, since Sample clamps the time.
  if (!playing_->loop() && time_ >= playing_->length()) playing_ = nullptr;
  for (const std::string& e : events) {
    const auto components = gameObject()->components();
    for (const auto& c : components)
      if (!c->IsDestroyed() && c->HasAction(e)) c->CallAction(e);
  }
}
