// Tests for the audio module: clips loaded from the shipped WAVs, sources (play, stop, loop,
// position, end of clip, one-shots, the one-shot limit, stop on disable, play on enable),
// the listener pause, scene data, load errors, and the SDL2_mixer backend on SDL's dummy driver.
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <stdlib.h>  // setenv, unsetenv

#include <optional>

#include "engine/Engine.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/assets/Assets.h"
#include "engine/core/Registry.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::AudioClip;
using eng::AudioSource;
using Names = std::vector<std::string>;

class Audio : public ::testing::Test {
 protected:
  std::shared_ptr<AudioClip> Clip(const std::string& name) {
    auto clip = eng::Assets::Of(world).Load<AudioClip>(name);
    EXPECT_TRUE(clip) << name;
    return clip;
  }
  AudioSource* Source(const std::string& clipName = "") {
    eng::Object* o = world.CreateObject("Speaker");
    auto* s = o->AddComponent<AudioSource>();
    if (!clipName.empty()) s->clip = Clip(clipName);
    return s;
  }
  void Frames(int n) { world.StepFrames(n, test::kFrame); }
  const Names& Started() { return eng::AudioSystem::Of(world).StartedSounds(); }

  std::unique_ptr<eng::World> ownedWorld = eng::CreateWorld();
  eng::World& world = *ownedWorld;
};

TEST_F(Audio, ClipsTakeTheirLengthAndFormatFromTheShippedFiles) {
  const std::pair<const char*, float> cases[] = {
      {"click", 0.06f}, {"coin", 0.35f}, {"jump", 0.25f}, {"music_beat", 8.5714f}};
  for (const auto& [name, length] : cases) {
    SCOPED_TRACE(name);
    auto clip = Clip(name);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, name);
    EXPECT_NEAR(clip->length, length, 1e-4);
    EXPECT_EQ(clip->sampleRate, 22050);
    EXPECT_EQ(clip->channels, 1);
    EXPECT_EQ(clip->chunk, nullptr);  // the silent backend decodes nothing
  }
}

TEST_F(Audio, PlayAdvancesInRealTimeUntilTheClipEnds) {
  AudioSource* s = Source("coin");  // 0.35 s
  world.time().timeScale = 0.25f;   // sound runs on real time, not game time
  s->Play();
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_FLOAT_EQ(s->Time(), 0);
  Frames(12);
  EXPECT_NEAR(s->Time(), 0.2f, 1e-4);

  s->Play();  // restarts from the top
  EXPECT_FLOAT_EQ(s->Time(), 0);
  EXPECT_EQ(Started(), (Names{"coin", "coin"}));
  Frames(20);
  EXPECT_TRUE(s->IsPlaying());
  Frames(1);
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_FLOAT_EQ(s->Time(), 0);

  s->Play();
  Frames(3);
  s->Stop();
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_FLOAT_EQ(s->Time(), 0);

  // The same clip again leaves it playing; another clip stops it at the next update.
  s->Play();
  s->clip = Clip("coin");
  Frames(1);
  EXPECT_TRUE(s->IsPlaying());
  s->clip = Clip("jump");
  Frames(1);
  EXPECT_FALSE(s->IsPlaying());
}

TEST_F(Audio, LoopingWrapsAndALoopChangeTakesEffectAtTheEndOfThePass) {
  AudioSource* s = Source("click");  // 0.06 s
  s->loop = true;
  s->Play();
  Frames(5);  // 0.0833 s
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_NEAR(s->Time(), 0.0233f, 1e-3);

  s->loop = false;  // the pass under way finishes, at 0.12 s
  Frames(2);
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_NEAR(s->Time(), 0.0567f, 1e-3);
  Frames(1);
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(Started(), (Names{"click"}));  // a wrap is not a new start

  s->Play();  // a single pass that is switched to looping before its end goes on
  Frames(2);
  s->loop = true;
  Frames(10);
  EXPECT_TRUE(s->IsPlaying());
}

TEST_F(Audio, OneShotsOverlapWithoutCuttingEachOtherAndAreRecorded) {
  AudioSource* s = Source();
  auto coin = Clip("coin");  // 0.35 s
  s->PlayOneShot(coin, 0.5f);
  Frames(10);
  s->PlayOneShot(coin);
  EXPECT_EQ(s->ActiveOneShots(), 2);
  EXPECT_FALSE(s->IsPlaying());  // one-shots are not the main clip
  Frames(12);                    // the first ends, the second goes on
  EXPECT_EQ(s->ActiveOneShots(), 1);
  Frames(9);
  EXPECT_EQ(s->ActiveOneShots(), 0);

  eng::AudioSystem::Of(world).PlayClipAtPoint(Clip("hit"), {1, 2, 3}, 0.8f);  // 0.2 s
  EXPECT_EQ(eng::AudioSystem::Of(world).ActiveOneShots(), 1);
  Frames(12);
  EXPECT_EQ(eng::AudioSystem::Of(world).ActiveOneShots(), 0);

  EXPECT_EQ(eng::AudioSystem::Of(world).TakeStartedSounds(), (Names{"coin", "coin", "hit"}));
  EXPECT_TRUE(eng::AudioSystem::Of(world).TakeStartedSounds().empty());
  EXPECT_EQ(Started(), (Names{"coin", "coin", "hit"}));

  // Play leaves one-shots alone; Stop ends them with the main clip.
  s->clip = Clip("music_beat");
  s->PlayOneShot(coin);
  s->Play();
  EXPECT_EQ(s->ActiveOneShots(), 1);
  s->Stop();
  EXPECT_EQ(s->ActiveOneShots(), 0);
  EXPECT_FALSE(s->IsPlaying());
}

TEST_F(Audio, OneShotsBeyondTheLimitAreDroppedAndNotRecorded) {
  constexpr int kLimit = eng::AudioSystem::kMaxOneShots;
  AudioSource* a = Source();
  AudioSource* b = Source("music_beat");
  auto coin = Clip("coin");
  b->Play();  // a main clip does not count against one-shots
  for (int i = 0; i < kLimit - 1; ++i) a->PlayOneShot(coin);
  eng::AudioSystem::Of(world).PlayClipAtPoint(coin, {});
  b->PlayOneShot(coin);
  eng::AudioSystem::Of(world).PlayClipAtPoint(coin, {});
  EXPECT_EQ(a->ActiveOneShots(), kLimit - 1);
  EXPECT_EQ(b->ActiveOneShots(), 0);
  EXPECT_EQ(eng::AudioSystem::Of(world).ActiveOneShots(), kLimit);
  EXPECT_EQ(Started().size(), static_cast<size_t>(kLimit + 1));
  Frames(21);  // all have ended: room again
  b->PlayOneShot(coin);
  EXPECT_EQ(b->ActiveOneShots(), 1);
}

TEST_F(Audio, ListenerPauseFreezesEverySoundUntilResumed) {
  AudioSource* music = Source("music_beat");
  music->loop = true;
  music->Play();
  music->PlayOneShot(Clip("coin"));
  eng::AudioSystem::Of(world).PlayClipAtPoint(Clip("hit"), {});
  Frames(6);

  eng::AudioSystem::Of(world).SetPaused(true);
  EXPECT_TRUE(eng::AudioSystem::Of(world).IsPaused());
  Frames(120);
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_NEAR(music->Time(), 0.1f, 1e-4);
  EXPECT_EQ(eng::AudioSystem::Of(world).ActiveOneShots(), 2);
  AudioSource* late = Source("jump");  // started during the pause: waits at its beginning
  late->Play();
  Frames(30);
  EXPECT_TRUE(late->IsPlaying());
  EXPECT_FLOAT_EQ(late->Time(), 0);

  eng::AudioSystem::Of(world).SetPaused(false);
  Frames(3);
  EXPECT_NEAR(music->Time(), 0.15f, 1e-4);
  EXPECT_NEAR(late->Time(), 0.05f, 1e-4);
  EXPECT_EQ(eng::AudioSystem::Of(world).ActiveOneShots(), 2);
  Frames(6);  // 0.25 s played: hit (0.2 s) has ended, coin (0.35 s) goes on
  EXPECT_EQ(eng::AudioSystem::Of(world).ActiveOneShots(), 1);
}

TEST_F(Audio, SwitchingASourceOffStopsItsSoundsAndPlayOnEnableStartsThemAgain) {
  AudioSource* s = Source("music_beat");
  eng::Object& o = s->object();
  s->playOnEnable = true;
  s->Play();
  s->PlayOneShot(Clip("coin"));
  Frames(3);

  s->SetEnabled(false);
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(eng::AudioSystem::Of(world).ActiveOneShots(), 0);
  size_t started = Started().size();
  s->Play();  // a disabled source does not play
  s->PlayOneShot(Clip("coin"));
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(s->ActiveOneShots(), 0);
  EXPECT_EQ(Started().size(), started);

  s->SetEnabled(true);
  EXPECT_TRUE(s->IsPlaying());
  Frames(3);
  o.SetActive(false);
  EXPECT_FALSE(s->IsPlaying());
  o.SetActive(true);
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_FLOAT_EQ(s->Time(), 0);

  // A copy takes the data, not the playing state, and plays on its own enable.
  Frames(6);
  eng::Object* copy = world.Instantiate(o);
  auto* c = copy->GetComponent<AudioSource>();
  EXPECT_EQ(c->clip, s->clip);
  EXPECT_TRUE(c->IsPlaying());
  EXPECT_FLOAT_EQ(c->Time(), 0);
  EXPECT_NEAR(s->Time(), 0.1f, 1e-4);

  // Destroyed sources leave the audio update (the sanitizers catch a stale one).
  world.Destroy(copy);
  world.Destroy(s);
  Frames(3);
  EXPECT_EQ(world.FindObjectsOfType<AudioSource>().size(), 0u);
}

TEST_F(Audio, SceneDataSetsTheFieldsAndBindsTheOperations) {
  ASSERT_TRUE(test::LoadSceneText(world, R"({"objects": [{"name": "Music", "components": [
      {"type": "AudioSource", "clip": "music_beat", "loop": true, "volume": 0.5, "mute": true,
       "playOnEnable": true}]}]})"));
  auto* s = world.FindByPath("/Music")->GetComponent<AudioSource>();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->clip);
  EXPECT_EQ(s->clip->name, "music_beat");
  EXPECT_TRUE(s->loop);
  EXPECT_FLOAT_EQ(s->volume, 0.5f);
  EXPECT_TRUE(s->mute);
  EXPECT_TRUE(s->IsPlaying());

  const eng::TypeInfo* type = eng::Registry::Global().Find("AudioSource");
  ASSERT_NE(type, nullptr);
  type->FindOperation("Stop")->call(*s, {});
  EXPECT_FALSE(s->IsPlaying());
  type->FindOperation("Play")->call(*s, {});
  EXPECT_TRUE(s->IsPlaying());
}

TEST(AudioAssets, ABadOrMissingWavIsALoadErrorNamingTheFile) {
  test::TempDir dir;
  dir.Write("project.json", "{}");
  dir.Write("sounds/bad.wav", "RIFF\x04\0\0\0WAVx");
  eng::WorldConfig config;
  config.assetsDir = dir.Path();
  std::unique_ptr<eng::World> ownedWorld = eng::CreateWorld(config);
  eng::World& world = *ownedWorld;

  std::string error;
  EXPECT_FALSE(eng::Assets::Of(world).Load<AudioClip>("bad", error));
  EXPECT_NE(error.find((dir.Path() / "sounds/bad.wav").string()), std::string::npos) << error;
  EXPECT_NE(error.find("not a RIFF/WAVE file"), std::string::npos) << error;

  EXPECT_FALSE(eng::Assets::Of(world).Load<AudioClip>("gone", error));
  EXPECT_NE(error.find("no such file " + (dir.Path() / "sounds/gone.wav").string()), std::string::npos)
      << error;

  eng::LogCapture log;
  EXPECT_FALSE(test::LoadSceneText(
      world, R"({"objects": [{"name": "S", "components": [{"type": "AudioSource", "clip": "bad"}]}]})"));
  EXPECT_NE(eng::SceneManager::Of(world).LastError().find("bad.wav: not a RIFF/WAVE file"), std::string::npos)
      << eng::SceneManager::Of(world).LastError();
}

// Sets an environment variable for one scope, then puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* inName, const char* value) : name(inName) {
    if (const char* old = getenv(name)) previous = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (previous)
      setenv(name, previous->c_str(), 1);
    else
      unsetenv(name);
  }

 private:
  const char* name;
  std::optional<std::string> previous;
};

eng::WorldConfig RealAudio() {
  eng::WorldConfig config;
  config.realAudio = true;
  return config;
}

// The channel playing a sound, for reading back what the mixer was told.
int PlayingChannel() {
  for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch)
    if (Mix_Playing(ch)) return ch;
  return -1;
}

TEST(AudioMixer, PlaysOnTheDummyDriverWithVolumeMuteStopAndPause) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  {
    std::unique_ptr<eng::World> ownedWorld = eng::CreateWorld(RealAudio());
    eng::World& world = *ownedWorld;
    ASSERT_TRUE(eng::AudioSystem::Of(world).IsRealDevice());
    auto* s = world.CreateObject("Speaker")->AddComponent<AudioSource>();
    s->clip = eng::Assets::Of(world).Load<AudioClip>("music_beat");
    ASSERT_TRUE(s->clip);
    EXPECT_NE(s->clip->chunk, nullptr);
    EXPECT_NEAR(s->clip->length, 8.5714f, 1e-4);

    s->volume = 0.5f;
    s->Play();
    world.Step(test::kFrame);
    EXPECT_EQ(Mix_Playing(-1), 1);
    int ch = PlayingChannel();
    ASSERT_GE(ch, 0);
    EXPECT_EQ(Mix_Volume(ch, -1), 64);
    s->volume = 0.25f;  // a fade step is heard at the next update
    world.Step(test::kFrame);
    EXPECT_EQ(Mix_Volume(ch, -1), 32);
    s->mute = true;
    world.Step(test::kFrame);
    EXPECT_EQ(Mix_Volume(ch, -1), 0);

    s->PlayOneShot(eng::Assets::Of(world).Load<AudioClip>("coin"));
    EXPECT_EQ(Mix_Playing(-1), 2);
    eng::AudioSystem::Of(world).SetPaused(true);
    EXPECT_EQ(Mix_Paused(-1), 2);
    eng::AudioSystem::Of(world).SetPaused(false);
    EXPECT_EQ(Mix_Paused(-1), 0);
    s->Stop();
    EXPECT_EQ(Mix_Playing(-1), 0);

    eng::LogCapture log;
    std::unique_ptr<eng::World> ownedSecond = eng::CreateWorld(RealAudio());  // the mixer is taken: silent
    eng::World& second = *ownedSecond;
    EXPECT_FALSE(eng::AudioSystem::Of(second).IsRealDevice());
    EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "another world holds the sound device"));
  }
  std::unique_ptr<eng::World> ownedAgain = eng::CreateWorld(RealAudio());  // the first one closed it
  eng::World& again = *ownedAgain;
  EXPECT_TRUE(eng::AudioSystem::Of(again).IsRealDevice());
}

TEST(AudioMixer, FallsBackToTheDummyDriverWhenNoDeviceOpens) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  eng::LogCapture log;
  std::unique_ptr<eng::World> ownedWorld = eng::CreateWorld(RealAudio());
  eng::World& world = *ownedWorld;
  EXPECT_TRUE(eng::AudioSystem::Of(world).IsRealDevice());
  EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "no sound device"));
  EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "using the silent dummy driver"));
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0u);
}

}  // namespace
