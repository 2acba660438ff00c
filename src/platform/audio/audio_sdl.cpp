// The desktop's mixer: SDL_mixer plays the clips, each source's sounds on mixer channels.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "platform/audio/audio_backend.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace {

constexpr int kFirstChannels = 32;

// The format the device really opened with, read back in Open, plus the current number of mixer
// channels. Frame sizes and clip lengths are worked out from it, so they mean nothing until Open
// has succeeded.
struct DeviceFormat {
  int frequency = 0;
  Uint16 format = 0;
  int channels = 0;
  int mixerChannels = 0;
};
DeviceFormat g_format;

// Maps 0..1 to SDL_mixer's 0..128, so 0.5 gives 64. The clamp matters: Mix_Volume and
// Mix_MasterVolume take a negative value as a query and would leave the volume as it was.
int MixerVolume(float v) { return static_cast<int>(std::lround(Mathf::Clamp01(v) * MIX_MAX_VOLUME)); }

bool TryOpen() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) return true;
  // Undoes the init, so that a second attempt starts the subsystem afresh and picks up the driver
  // hint set in between.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

// Bytes of one sample for every channel: 16-bit stereo gives 16 / 8 * 2 = 4.
int FrameBytes() { return SDL_AUDIO_BITSIZE(g_format.format) / 8 * g_format.channels; }

// A copy of 16-bit frames played `pitch` times as fast (linear interpolation).
Mix_Chunk* Resample(const Mix_Chunk& in, float pitch) {
  const int channels = g_format.channels;
  const Uint32 inFrames = in.alen / FrameBytes();
  // 1000 frames at pitch 1.25 become 800. Output frame 3 then reads position 3.75: a quarter of
  // frame 3 plus three quarters of frame 4.
  const auto outFrames = static_cast<Uint32>(inFrames / pitch);
  if (inFrames < 2 || outFrames < 1) return nullptr;
  auto* out = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
  out->allocated = 1;  // Mix_FreeChunk frees the samples too
  out->alen = outFrames * FrameBytes();
  out->abuf = static_cast<Uint8*>(SDL_malloc(out->alen));
  out->volume = in.volume;
  const auto* src = reinterpret_cast<const Sint16*>(in.abuf);
  auto* dst = reinterpret_cast<Sint16*>(out->abuf);
  for (Uint32 i = 0; i < outFrames; ++i) {
    const double at = i * static_cast<double>(pitch);
    // Both neighbours stop at the last frame, so the end of the sound does not read past the
    // buffer.
    const Uint32 a = std::min(static_cast<Uint32>(at), inFrames - 1), b = std::min(a + 1, inFrames - 1);
    const double f = at - a;
    for (int c = 0; c < channels; ++c)
      dst[i * channels + c] = static_cast<Sint16>(src[a * channels + c] * (1 - f) + src[b * channels + c] * f);
  }
  return out;
}

}  // namespace

struct AudioClip::Data {
  Mix_Chunk* chunk = nullptr;
  std::map<int, Mix_Chunk*> pitched;  // by pitch in twentieths

  ~Data() {
    for (auto& [step, c] : pitched) Mix_FreeChunk(c);
    if (chunk) Mix_FreeChunk(chunk);
  }

  // Rounds the pitch to steps 2..60: 1.13 becomes step 23, played at 1.15, and 1.02 becomes step
  // 20, the original. The chunk stays owned by this Data, which must outlive its playing.
  Mix_Chunk* For(float pitch) {
    const int step = static_cast<int>(std::lround(Mathf::Clamp(pitch, 0.1f, 3.f) * 20.f));
    // Resample reads the samples as Sint16, so with any other device format the sound plays
    // unpitched.
    const bool sixteenBit = SDL_AUDIO_BITSIZE(g_format.format) == 16 && !SDL_AUDIO_ISFLOAT(g_format.format);
    if (step == 20 || !sixteenBit) return chunk;
    auto it = pitched.find(step);
    // A null result is stored too, so a clip too short to resample is not tried again at that step
    // and plays as the original.
    if (it == pitched.end()) it = pitched.emplace(step, Resample(*chunk, step / 20.f)).first;
    return it->second ? it->second : chunk;
  }
};

namespace audio_backend {

bool Open(std::string& driverName) {
  if (!TryOpen()) {
    Log::Info(std::string("No audio device (") + SDL_GetError() + "); using the dummy driver");
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (!TryOpen()) {
      Log::Error(std::string("No audio at all (") + SDL_GetError() + "); the game runs silent");
      return false;
    }
  }
  Mix_Init(MIX_INIT_OGG);
  Mix_QuerySpec(&g_format.frequency, &g_format.format, &g_format.channels);
  g_format.mixerChannels = Mix_AllocateChannels(kFirstChannels);
  if (const char* name = SDL_GetCurrentAudioDriver()) driverName = name;
  Log::Info("Audio: " + driverName + " driver, " + std::to_string(g_format.frequency) + " Hz, " +
            std::to_string(g_format.channels) + " channels");
  // Stop the mixer's thread before the statics it reads go away.
  std::atexit([] {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  });
  return true;
}

int ChannelCount() { return g_format.mixerChannels; }

std::shared_ptr<AudioClip::Data> Load(const std::string& path, float& seconds) {
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) {
    Log::Error("Not a sound file " + path + ": " + Mix_GetError());
    return nullptr;
  }
  auto data = std::make_shared<AudioClip::Data>();
  data->chunk = chunk;
  // Mix_LoadWAV has already converted the samples to the device format, so the device's own rate
  // applies: 352800 bytes at 4 * 44100 per second make 2 seconds.
  seconds = static_cast<float>(chunk->alen) / static_cast<float>(FrameBytes() * g_format.frequency);
  return data;
}

int Play(AudioClip::Data& sound, float pitch, bool loop) {
  Mix_Chunk* chunk = sound.For(pitch);
  const int loops = loop ? -1 : 0;
  int channel = Mix_PlayChannel(-1, chunk, loops);
  if (channel < 0) {  // every channel busy: make more
    g_format.mixerChannels = Mix_AllocateChannels(g_format.mixerChannels * 2);
    channel = Mix_PlayChannel(-1, chunk, loops);
  }
  return channel;
}

// Mix_Playing counts a paused channel as playing, so a paused sound is not taken for a finished
// one.
bool IsPlaying(int channel) { return Mix_Playing(channel) != 0; }
int PlayingCount() { return Mix_Playing(-1); }
void Halt(int channel) { Mix_HaltChannel(channel); }
void Pause(int channel) { Mix_Pause(channel); }
void Resume(int channel) { Mix_Resume(channel); }
void SetVolume(int channel, float volume) { Mix_Volume(channel, MixerVolume(volume)); }
void SetMasterVolume(float volume) { Mix_MasterVolume(MixerVolume(volume)); }
std::string LastError() { return Mix_GetError(); }

}  // namespace audio_backend
