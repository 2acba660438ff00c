#include "platform/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/core/engine.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

// ---- the device --------------------------------------------------------------------------------

namespace {

constexpr int kFirstChannels = 32;

struct Device {
  bool tried = false;
  bool open = false;
  int frequency = 0;
  Uint16 format = 0;
  int channels = 0;
  std::string driver;
  float master = 1.f;
  bool paused = false;
  std::vector<const AudioSource*> owners;  // who started what each mixer channel plays
};

Device g_device;

int MixerVolume(float v) { return static_cast<int>(std::lround(Mathf::Clamp01(v) * MIX_MAX_VOLUME)); }

bool TryOpen() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) return true;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

void Reset() {
  g_device.master = 1.f;
  g_device.paused = false;
  if (!g_device.open) return;
  Mix_HaltChannel(-1);
  Mix_Resume(-1);
  Mix_MasterVolume(MIX_MAX_VOLUME);
  std::fill(g_device.owners.begin(), g_device.owners.end(), nullptr);
}

// Opens the device on first use: the default driver, else the dummy one, else silence.
Device& Dev() {
  Device& d = g_device;
  if (d.tried) return d;
  d.tried = true;
  Engine::AddResetHook(Reset);
  if (!TryOpen()) {
    Log::Info(std::string("No audio device (") + SDL_GetError() + "); using the dummy driver");
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (!TryOpen()) {
      Log::Error(std::string("No audio at all (") + SDL_GetError() + "); the game runs silent");
      return d;
    }
  }
  d.open = true;
  Mix_Init(MIX_INIT_OGG);
  Mix_QuerySpec(&d.frequency, &d.format, &d.channels);
  d.owners.assign(Mix_AllocateChannels(kFirstChannels), nullptr);
  Mix_MasterVolume(MixerVolume(d.master));
  if (const char* name = SDL_GetCurrentAudioDriver()) d.driver = name;
  Log::Info("Audio: " + d.driver + " driver, " + std::to_string(d.frequency) + " Hz, " +
            std::to_string(d.channels) + " channels");
  // Stop the mixer's thread before the statics it reads go away.
  std::atexit([] {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  });
  return d;
}

int FrameBytes() { return SDL_AUDIO_BITSIZE(g_device.format) / 8 * g_device.channels; }

// A copy of 16-bit frames played `pitch` times as fast (linear interpolation).
Mix_Chunk* Resample(const Mix_Chunk& in, float pitch) {
  const int channels = g_device.channels;
  const Uint32 inFrames = in.alen / FrameBytes();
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

  Mix_Chunk* For(float pitch) {
    const int step = static_cast<int>(std::lround(Mathf::Clamp(pitch, 0.1f, 3.f) * 20.f));
    const bool sixteenBit = SDL_AUDIO_BITSIZE(g_device.format) == 16 && !SDL_AUDIO_ISFLOAT(g_device.format);
    if (step == 20 || !sixteenBit) return chunk;
    auto it = pitched.find(step);
    if (it == pitched.end()) it = pitched.emplace(step, Resample(*chunk, step / 20.f)).first;
    return it->second ? it->second : chunk;
  }
};

// ---- clips -------------------------------------------------------------------------------------

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view contentRelativePath) {
  const std::string path = Paths::ContentPath(contentRelativePath);
  if (!Files::Exists(path)) {
    Log::Error("No sound file " + path);
    return nullptr;
  }
  std::shared_ptr<AudioClip> clip(new AudioClip);
  const auto slash = path.find_last_of('/');
  clip->name_ = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (!Dev().open) return clip;
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) {
    Log::Error("Not a sound file " + path + ": " + Mix_GetError());
    return nullptr;
  }
  clip->data_ = std::make_unique<Data>();
  clip->data_->chunk = chunk;
  clip->length_ = static_cast<float>(chunk->alen) / static_cast<float>(FrameBytes() * g_device.frequency);
  return clip;
}

AudioClip::~AudioClip() = default;

// ---- sources -----------------------------------------------------------------------------------

namespace {
bool Owns(const AudioSource* s, int channel) {
  const auto& owners = g_device.owners;
  return channel >= 0 && channel < static_cast<int>(owners.size()) && owners[channel] == s && Mix_Playing(channel);
}
}  // namespace

void AudioSource::Release(int channel) {
  if (Owns(this, channel)) Mix_HaltChannel(channel);
  if (g_device.owners[channel] == this) g_device.owners[channel] = nullptr;
}

void AudioSource::StartVoice(const std::shared_ptr<AudioClip>& c, float volumeScale, bool looping, bool replacing) {
  Forget();
  if (replacing && playVoice_) {
    Release(voices_[0].channel);
    voices_.erase(voices_.begin());
    playVoice_ = false;
  }
  Device& d = Dev();
  if (!c || !d.open || !c->data_) return;
  Mix_Chunk* chunk = c->data_->For(pitch);
  const int loops = looping ? -1 : 0;
  int channel = Mix_PlayChannel(-1, chunk, loops);
  if (channel < 0) {  // every channel busy: make more
    d.owners.resize(Mix_AllocateChannels(static_cast<int>(d.owners.size()) * 2), nullptr);
    channel = Mix_PlayChannel(-1, chunk, loops);
  }
  if (channel < 0) {
    Log::Error("No sound channel free for " + c->name() + ": " + Mix_GetError());
    return;
  }
  if (d.paused) Mix_Pause(channel);
  d.owners[channel] = this;
  if (replacing) {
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
  for (size_t i = voices_.size(); i-- > 0;) {
    if (Owns(this, voices_[i].channel)) continue;
    if (i == 0 && playVoice_) playVoice_ = false;
    voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void AudioSource::ApplyVolume() {
  for (const Voice& v : voices_)
    Mix_Volume(v.channel, mute ? 0 : MixerVolume(volume * v.volumeScale));
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::Update() {
  Forget();
  ApplyVolume();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

// ---- listener and device -----------------------------------------------------------------------

float AudioListener::volume() { return g_device.master; }

void AudioListener::SetVolume(float volume) {
  Device& d = Dev();
  d.master = Mathf::Clamp01(volume);
  if (d.open) Mix_MasterVolume(MixerVolume(d.master));
}

bool AudioListener::pause() { return g_device.paused; }

void AudioListener::SetPause(bool paused) {
  Device& d = Dev();
  d.paused = paused;
  if (!d.open) return;
  if (paused)
    Mix_Pause(-1);
  else
    Mix_Resume(-1);
}

bool Audio::IsOpen() { return Dev().open; }

std::string Audio::DriverName() { return Dev().driver; }

int Audio::PlayingCount() { return Dev().open ? Mix_Playing(-1) : 0; }
