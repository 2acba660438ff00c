/*
 * Turns the car's speed and throttle into engine pitch and volume on each update and works the
 * horn, skipping whatever source or clip is not set.
 */
#include "platform/core/game_object.h"
#include "platform/vehicle/vehicle.h"

void CarAudio::Update() {
  const CarController* car = GetComponent<CarController>();
  const float top = car && car->topSpeed > 0 ? car->topSpeed : 100.f;
  const float pace = car ? Mathf::Clamp01(std::fabs(car->speedKmh()) / top) : 0.f;
  const float load = car ? Mathf::Clamp01(std::fabs(car->throttleInput)) : 0.f;
  pitch_ = Mathf::Lerp(idlePitch, topPitch, pace);
  // The larger of the two counts, so full throttle at a standstill is already loud.
  volume_ = Mathf::Lerp(idleVolume, fullVolume, std::max(pace, load));
  if (engineSource) {
    engineSource->pitch = pitch_;
    engineSource->volume = volume_;
  }
}

bool CarAudio::IsHornPlaying() const { return hornSource && hornSource->isPlaying(); }

void CarAudio::StopHorn() {
  if (hornSource) hornSource->Stop();
}

void CarAudio::PlayHorn() {
  if (hornSource && hornClip) hornSource->PlayOneShot(hornClip);
}
