#pragma once
// The platform's mixer behind the portable sources and listener (audio_sdl.cpp on the desktop; a
// phone back end is a sibling file with the same functions). Channels are numbered from 0; -1
// means every channel. Not part of the interface.
#include <memory>
#include <string>

#include "platform/audio/audio.h"

namespace audio_backend {

// Opens the device: the default driver, else a dummy one; false when even that fails (logged).
bool Open(std::string& driverName);
int ChannelCount();
// A decoded file; nullptr with the error logged. `seconds`: its length.
std::shared_ptr<AudioClip::Data> Load(const std::string& path, float& seconds);
// Starts the sound on a free channel (making more when all are busy); -1 when none can be had.
int Play(AudioClip::Data& sound, float pitch, bool loop);
bool IsPlaying(int channel);
int PlayingCount();
void Halt(int channel);
void Pause(int channel);
void Resume(int channel);
void SetVolume(int channel, float volume);  // 0..1
void SetMasterVolume(float volume);
std::string LastError();

}  // namespace audio_backend
