/*
 * Claims the scene's instance and registers its four methods as named actions, then plays or mutes
 * through one audio source.
 */
#include "menu/sound_manager.h"

#include "platform/core/singleton.h"

void SoundManager::Awake() {
  ClaimSceneSingleton(instance, this);
  // The source must be on this same object; without one, the play and mute methods do nothing.
  sfxSource = GetComponent<AudioSource>();
  RegisterAction("PlayButtonSound", [this] { PlayButtonSound(); });
  RegisterAction("PlayPurchaseSound", [this] { PlayPurchaseSound(); });
  RegisterAction("MuteSfx", [this] { MuteSfx(); });
  RegisterAction("UnmuteSfx", [this] { UnmuteSfx(); });
}

void SoundManager::PlayButtonSound() {
  if (sfxSource && soundButton) sfxSource->PlayOneShot(soundButton);
}

void SoundManager::PlayPurchaseSound() {
  if (sfxSource && soundPurchase) sfxSource->PlayOneShot(soundPurchase);
}

void SoundManager::MuteSfx() {
  if (sfxSource) sfxSource->mute = true;
}

void SoundManager::UnmuteSfx() {
  if (sfxSource) sfxSource->mute = false;
}
