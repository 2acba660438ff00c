/*
 * Plays clips on mixer channels on behalf of audio sources. The device opens on first use, and a
 * shared table records which source started the sound on each channel. A source keeps a list of
 * its voices, and checks the table and the mixer before touching a channel, because a finished
 * channel can be given to another source. Its update drops the voices that ended and applies the
 * volume again. A reset silences everything but leaves the device open.
 */
#include "platform/audio/audio.h"

#include <algorithm>

#include "platform/audio/audio_backend.h"
#include "platform/core/engine.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

// ---- the device --------------------------------------------------------------------------------

namespace {

struct Device {
  // Set by the first attempt, whether or not it succeeded; a failed opening is not repeated.
  bool tried = false;
  bool open = false;
  std::string driver;
  float master = 1.f;
  bool paused = false;
  std::vector<const AudioSource*> owners;  // who started what each mixer channel plays
};

Device g_device;

// Runs for a new engine. Clearing the owners makes voices still listed by old sources count as
// ended.
void Reset() {
  g_device.master = 1.f;
  g_device.paused = false;
  if (!g_device.open) return;
  audio_backend::Halt(-1);
  audio_backend::Resume(-1);
  audio_backend::SetMasterVolume(1.f);
  std::fill(g_device.owners.begin(), g_device.owners.end(), nullptr);
}

// Opens the device on first use.
Device& Dev() {
  Device& d = g_device;
  if (d.tried) return d;
  d.tried = true;
  Engine::AddResetHook(Reset);
  if (!audio_backend::Open(d.driver)) return d;
  d.open = true;
  d.owners.assign(audio_backend::ChannelCount(), nullptr);
  audio_backend::SetMasterVolume(d.master);
  return d;
}

}  // namespace

// ---- clips -------------------------------------------------------------------------------------

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view contentRelativePath) {
  // A missing file gives null even without a device. With the device closed, an existing file
  // gives a clip that has a name but no data, which callers can hold and play silently. With it
  // open, a failed decode gives null.
  const std::string path = Paths::ContentPath(contentRelativePath);
  if (!Files::Exists(path)) {
    Log::Error("No sound file " + path);
    return nullptr;
  }
  std::shared_ptr<AudioClip> clip(new AudioClip);
  const auto slash = path.find_last_of('/');
  clip->name_ = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (!Dev().open) return clip;
  clip->data_ = audio_backend::Load(path, clip->length_);
  return clip->data_ ? clip : nullptr;
}

AudioClip::~AudioClip() = default;

// ---- sources -----------------------------------------------------------------------------------

namespace {
// A voice is alive only if the channel is still recorded for this source and still playing; either
// test alone would accept a finished or a reassigned channel.
bool Owns(const AudioSource* s, int channel) {
  const auto& owners = g_device.owners;
  return channel >= 0 && channel < static_cast<int>(owners.size()) && owners[channel] == s && audio_backend::IsPlaying(channel);
}
}  // namespace

// Expects a channel recorded by StartVoice, which sizes the table to fit. The entry is cleared
// even when the sound has already ended.
void AudioSource::Release(int channel) {
  if (Owns(this, channel)) audio_backend::Halt(channel);
  if (g_device.owners[channel] == this) g_device.owners[channel] = nullptr;
}

void AudioSource::StartVoice(const std::shared_ptr<AudioClip>& c, float volumeScale, bool looping, bool replacing) {
  // Ended voices go first, since the mixer may now hand out a channel that one of them still
  // lists.
  Forget();
  // The previous Play voice is stopped before the clip is checked, so playing a null clip just
  // silences it. One-shots go on.
  if (replacing && playVoice_) {
    Release(voices_[0].channel);
    voices_.erase(voices_.begin());
    playVoice_ = false;
  }
  Device& d = Dev();
  if (!c || !d.open || !c->data_) return;
  const int channel = audio_backend::Play(*c->data_, pitch, looping);
  if (channel < 0) {
    Log::Error("No sound channel free for " + c->name() + ": " + audio_backend::LastError());
    return;
  }
  d.owners.resize(std::max<std::size_t>(d.owners.size(), audio_backend::ChannelCount()), nullptr);
  // A sound started during a global pause must wait with the others until the resume.
  if (d.paused) audio_backend::Pause(channel);
  d.owners[channel] = this;
  if (replacing) {
    // The Play voice sits at index 0 whenever playVoice_ is true; one-shots are appended behind
    // it.
    voices_.insert(voices_.begin(), {channel, c, 1.f});
    playVoice_ = true;
  } else {
    voices_.push_back({channel, c, volumeScale});
  }
  ApplyVolume();
}

void AudioSource::Play() { StartVoice(clip, 1.f, loop, true); }

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
  StartVoice(oneShot, volumeScale, false, false);
}

void AudioSource::Stop() {
  for (const Voice& v : voices_) Release(v.channel);
  voices_.clear();
  playVoice_ = false;
}

bool AudioSource::isPlaying() const {
  return std::any_of(voices_.begin(), voices_.end(), [this](const Voice& v) { return Owns(this, v.channel); });
}

void AudioSource::Forget() {
  // Walks backwards so that erasing leaves the indices still to visit unchanged. Losing index 0
  // also clears the flag, or a one-shot moving into its place would be taken for the Play voice.
  for (size_t i = voices_.size(); i-- > 0;) {
    if (Owns(this, voices_[i].channel)) continue;
    if (i == 0 && playVoice_) playVoice_ = false;
    voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// A volume of 0.5 with a one-shot scale of 0.8 gives 0.4.
void AudioSource::ApplyVolume() {
  for (const Voice& v : voices_)
    audio_backend::SetVolume(v.channel, mute ? 0.f : volume * v.volumeScale);
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

// Changes to volume or mute reach sounds already playing here, at the next update.
void AudioSource::Update() {
  Forget();
  ApplyVolume();
}

void AudioSource::OnDisable() { Stop(); }

// The owner table holds plain pointers, so this source's entries have to be cleared before it goes
// away.
void AudioSource::OnDestroy() { Stop(); }

// ---- listener and device -----------------------------------------------------------------------

float AudioListener::volume() { return g_device.master; }

void AudioListener::SetVolume(float volume) {
  Device& d = Dev();
  d.master = Mathf::Clamp01(volume);
  if (d.open) audio_backend::SetMasterVolume(d.master);
}

bool AudioListener::pause() { return g_device.paused; }

void AudioListener::SetPause(bool paused) {
  Device& d = Dev();
  // Stored even when no device is open; StartVoice reads it for each new sound.
  d.paused = paused;
  if (!d.open) return;
  if (paused)
    audio_backend::Pause(-1);
  else
    audio_backend::Resume(-1);
}

// Asking is enough to open the device if nothing has tried yet.
bool Audio::IsOpen() { return Dev().open; }

std::string Audio::DriverName() { return Dev().driver; }

int Audio::PlayingCount() { return Dev().open ? audio_backend::PlayingCount() : 0; }
