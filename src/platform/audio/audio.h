#pragma once
// Sound: clips loaded from content, sources that play them on scene objects, the master volume and
// pause of the listener. The device opens on first use; without one SDL's dummy driver stands in,
// and if even that fails the game runs silent (every call still works as state, none plays).
//
// Pitch: the mixer has no pitch control, so a pitched source plays a resampled copy of its clip
// (cached per clip in steps of 0.05, within 0.1..3). The pitch is taken when a sound starts;
// changing it while a sound plays takes effect at the next Play.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"

class AudioClip {
 public:
  // A WAV or OGG file inside the content folder; nullptr with an error logged when it is missing
  // or undecodable. Running silent, a present file gives a clip of length 0.
  static std::shared_ptr<AudioClip> Load(std::string_view contentRelativePath);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }  // file name without folder
  float length() const { return length_; }            // seconds

  struct Data;  // the mixer's decoded sound and its pitched copies

 private:
  AudioClip() = default;
  friend class AudioSource;
  std::string name_;
  float length_ = 0.f;
  std::shared_ptr<Data> data_;  // shared: the mixer back end makes it
};

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1.f;  // 0..1
  float pitch = 1.f;   // playback speed; see the top of this file
  bool loop = false;
  bool mute = false;   // keeps playing, silently
  bool playOnAwake = true;  // plays `clip` each time the source is enabled

  // Plays `clip` from the start, replacing what Play started before (one-shots go on).
  void Play();
  // Plays `oneShot` once at volume x volumeScale, over whatever this source plays.
  void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.f);
  // Stops everything this source plays, one-shots included.
  void Stop();
  // Whether any sound of this source is still playing (a paused listener still counts).
  bool isPlaying() const;

 protected:
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Voice {
    int channel;
    std::shared_ptr<AudioClip> clip;  // kept alive while it plays
    float volumeScale;
  };
  void StartVoice(const std::shared_ptr<AudioClip>& c, float volumeScale, bool looping, bool replacing);
  void ApplyVolume();
  void Release(int channel);  // halts the channel if this source still plays on it
  void Forget();  // drops voices whose channel has finished or was taken over

  std::vector<Voice> voices_;  // [0] is the Play voice when playVoice_ is set
  bool playVoice_ = false;
};

// The ears of the game: master volume and pause for every source.
class AudioListener {
 public:
  static float volume();
  // 0..1, clamped.
  static void SetVolume(float volume);
  static bool pause();
  // Pauses (true) or resumes every sound; sounds started while paused wait too.
  static void SetPause(bool paused);
};

namespace Audio {
// Whether a device (real or SDL's dummy one) is open; false when running silent. Opens it first.
bool IsOpen();
// The SDL audio driver in use ("pulseaudio", "alsa", "dummy"); empty when silent.
std::string DriverName();
// Sounds sounding right now, over all sources.
int PlayingCount();
}  // namespace Audio
