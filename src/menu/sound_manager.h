#pragma once
// The menu's player of interface sounds: the button click and the purchase, as one-shots on the
// audio source of its own object.
#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/core.h"

class SoundManager : public Component {
 public:
  static inline Ref<SoundManager> instance;

  Ref<AudioSource> sfxSource;  // the source on this object, taken at creation
  std::shared_ptr<AudioClip> soundButton;
  std::shared_ptr<AudioClip> soundPurchase;

  // Each plays its clip once, over whatever is already playing.
  void PlayButtonSound();
  void PlayPurchaseSound();
  // Silences (or restores) this source only; the master volume is left alone.
  void MuteSfx();
  void UnmuteSfx();

 protected:
  void Awake() override;
};
