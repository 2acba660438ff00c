/*
 * Drives audio sources and the listener, then checks SDL_mixer's channels as well as the sources'
 * own state, so a test fails if a setting stops short of the mixer. The suite picks the driver by
 * environment variable before the first fixture exists, and each test then starts only if the
 * device is open. Volumes and chunk lengths are gathered from the playing channels as sorted
 * multisets, so no test depends on which channel a sound was given. Field changes on a playing
 * source are checked after a Step, while Play, Stop and the listener's setters are checked at
 * once.
 */
#include "platform/audio/audio.h"

#include <SDL_mixer.h>
#include <stdlib.h>

#include <set>

#include "support/headless_engine.h"

namespace {

// Checks state, not sound: what the mixer was told to play, how loud, whether paused. The tone
// lasts 2 s of real time, far longer than any of these tests.
class AudioTest : public EngineTest {
 protected:
  // A driver that cannot open: the device must fall back to SDL's dummy one.
  static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "nosuchdriver", 1); }
  // A fatal failure in SetUp makes gtest skip the test body, so no test goes on without a device.
  void SetUp() override { ASSERT_TRUE(Audio::IsOpen()); }

  // The clip is assigned only after AddComponent has returned, so the source stays silent until a
  // test calls Play.
  AudioSource* NewSource(const char* name = "speaker") {
    auto* s = GameObject::Create(name)->AddComponent<AudioSource>();
    s->clip = tone;
    return s;
  }
  // Mixer volumes (0..128) of the channels that are playing.
  static std::multiset<int> PlayingVolumes() {
    // A multiset keeps equal values apart: two muted sounds give {0, 0}, where a set would show
    // one.
    std::multiset<int> out;
    // Passing -1 to Mix_AllocateChannels, and to Mix_Volume below, only queries the value and
    // changes nothing.
    for (int c = 0, n = Mix_AllocateChannels(-1); c < n; ++c)
      if (Mix_Playing(c)) out.insert(Mix_Volume(c, -1));
    return out;
  }
  // Lengths are in bytes of decoded samples. The Mix_Playing check has to come first, because a
  // channel can still name the chunk of a sound that has ended.
  static std::multiset<Uint32> PlayingLengths() {
    std::multiset<Uint32> out;
    for (int c = 0, n = Mix_AllocateChannels(-1); c < n; ++c)
      if (Mix_Playing(c)) out.insert(Mix_GetChunk(c)->alen);
    return out;
  }

  std::shared_ptr<AudioClip> tone = AudioClip::Load("sounds/tone.ogg");
};

TEST_F(AudioTest, ClipsLoadFromContentAndMissingOnesAreReported) {
  EXPECT_EQ(Audio::DriverName(), "dummy") << "the fallback";
  ASSERT_TRUE(tone);
  EXPECT_EQ(tone->name(), "tone.ogg");
  EXPECT_NEAR(tone->length(), 2.f, 0.01f);
  auto click = AudioClip::Load("sounds/click.wav");
  ASSERT_TRUE(click);
  EXPECT_NEAR(click->length(), 0.05f, 0.005f);

  LogCapture log;
  EXPECT_EQ(AudioClip::Load("sounds/nothing.wav"), nullptr);
  EXPECT_TRUE(log.Has(Log::Level::Error, "sounds/nothing.wav"));
  EXPECT_EQ(AudioClip::Load("localization/English.json"), nullptr) << "not a sound";
}

TEST_F(AudioTest, PlayReplacesItselfWhileOneShotsOverlapAndStopEndsAll) {
  AudioSource* s = NewSource();
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(Audio::PlayingCount(), 1);
  s->PlayOneShot(tone);
  s->PlayOneShot(tone, 0.5f);
  EXPECT_EQ(Audio::PlayingCount(), 3);
  s->Play();  // restarts the played clip, the one-shots go on
  EXPECT_EQ(Audio::PlayingCount(), 3);

  AudioSource* other = NewSource("other");
  other->Play();
  EXPECT_EQ(Audio::PlayingCount(), 4);
  // Stop ends the played clip and both one-shots, so of four sounds only the other source's is
  // left.
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(other->isPlaying());
  EXPECT_EQ(Audio::PlayingCount(), 1);
  s->PlayOneShot(nullptr);  // a missing clip plays nothing
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, VolumeAndMuteReachTheMixer) {
  AudioSource* s = NewSource();
  s->volume = 0.5f;
  s->Play();
  s->PlayOneShot(tone, 0.5f);
  // The played clip is at 0.5 * 128 = 64. The one-shot's own scale multiplies the source's volume:
  // 0.5 * 0.5 * 128 = 32.
  EXPECT_EQ(PlayingVolumes(), (std::multiset<int>{32, 64}));
  s->mute = true;
  Step();
  EXPECT_EQ(PlayingVolumes(), (std::multiset<int>{0, 0}));
  EXPECT_TRUE(s->isPlaying()) << "muted sounds go on silently";
  s->mute = false;
  s->volume = 1.f;
  Step();
  // The one-shot has kept its scale of 0.5 through the mute, so full source volume gives it 64,
  // not 128.
  EXPECT_EQ(PlayingVolumes(), (std::multiset<int>{64, 128}));
}

TEST_F(AudioTest, MasterVolumeAndPauseCoverEverySound) {
  AudioListener::SetVolume(0.25f);
  EXPECT_EQ(Mix_MasterVolume(-1), 32);
  AudioListener::SetVolume(3.f);
  EXPECT_EQ(AudioListener::volume(), 1.f);

  AudioSource* s = NewSource();
  s->Play();
  AudioListener::SetPause(true);
  NewSource("late")->Play();  // started during the pause: waits too
  EXPECT_EQ(Mix_Paused(-1), 2);
  EXPECT_TRUE(s->isPlaying());
  AudioListener::SetPause(false);
  EXPECT_EQ(Mix_Paused(-1), 0);
  EXPECT_EQ(Audio::PlayingCount(), 2);
}

TEST_F(AudioTest, PitchPlaysAResampledCopy) {
  AudioSource* s = NewSource();
  s->Play();
  const Uint32 normal = *PlayingLengths().begin();
  s->Stop();
  s->pitch = 2.f;
  s->Play();
  s->pitch = 0.5f;
  s->PlayOneShot(tone);
  const auto lengths = PlayingLengths();
  ASSERT_EQ(lengths.size(), 2u);
  // Double speed needs half the samples and half speed twice as many. The lengths are sorted, so
  // the first is the fast copy; the 8 bytes of slack leave room for rounding to whole samples.
  EXPECT_NEAR(static_cast<double>(*lengths.begin()), normal / 2.0, 8);
  EXPECT_NEAR(static_cast<double>(*lengths.rbegin()), normal * 2.0, 8);
}

TEST_F(AudioTest, SourcesPlayOnEnableAndFallSilentWhenDisabledOrDestroyed) {
  GameObject* holder = GameObject::Create("holder");
  holder->SetActive(false);
  engine.BeginConstruction();  // fields first, then OnEnable, as a template builds it
  auto* s = holder->AddComponent<AudioSource>();
  s->clip = tone;
  // A looping sound never runs out, so each silence below must come from disabling or destroying
  // the object.
  s->loop = true;
  engine.EndConstruction();
  EXPECT_FALSE(s->isPlaying());
  holder->SetActive(true);
  EXPECT_TRUE(s->isPlaying());
  holder->SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  holder->SetActive(true);
  EXPECT_TRUE(s->isPlaying());
  Object::Destroy(holder);
  Step();
  EXPECT_EQ(Audio::PlayingCount(), 0);
}

}  // namespace
