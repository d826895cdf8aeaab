// Named sounds with the music duck, music following the scene, and the persistent singleton.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "game/audio/AudioManager.h"
#include "tests/support/TestWorld.h"

namespace {

class Audio : public ::testing::Test {
 protected:
  void Start(float storedMusicVolume = -1) {
    world.reset();  // a game holds its data directory: the file is written between runs
    if (storedMusicVolume >= 0) {
      eng::Prefs p(dir.Path());
      p.SetFloat("MusicVolume", storedMusicVolume);
      ASSERT_TRUE(p.Save());
    }
    world = test::MakeWorld(dir.Path());
    ASSERT_TRUE(eng::SceneManager::Of(*world).LoadSceneNow("Loading"));
    world->Step(test::kFrame);
    auto sources = world->FindByPath("/Managers")->GetComponents<eng::AudioSource>();
    ASSERT_EQ(sources.size(), 2u);
    music = sources[0];
    sfx = sources[1];
  }
  float Volume() const { return music->volume; }
  // Steps until the music is back at `level` (after a duck), returning the seconds it took.
  float SecondsUntilVolume(float level, float limit = 5) {
    float t = 0;
    while (std::fabs(Volume() - level) > 1e-4f && t < limit) {
      world->Step(test::kFrame);
      t += test::kFrame;
    }
    return t;
  }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  eng::AudioSource* music = nullptr;
  eng::AudioSource* sfx = nullptr;
};

TEST_F(Audio, DuckFadesDownInRealTimeHoldsForTheSoundThenFadesBack) {
  Start();
  EXPECT_FLOAT_EQ(Volume(), 0.7f);
  const float coinLength = AudioManager::Instance->sounds.size() ? 0.35f : 0;
  AudioManager::Instance->Play("coin", 1);
  EXPECT_EQ(eng::AudioSystem::Of(*world).StartedSounds().back(), "coin");
  EXPECT_LT(Volume(), 0.7f) << "the first fade step runs inside Play";
  world->StepFrames(11);  // 0.2 s of fade at 1/60 s per frame lands on the duck level
  EXPECT_FLOAT_EQ(Volume(), 0.3f);
  // Pausing the game holds the duck; the fades themselves ignore the time scale.
  world->time().timeScale = 0;
  world->StepSeconds(2.0f);
  EXPECT_FLOAT_EQ(Volume(), 0.3f);
  world->time().timeScale = 1;
  float back = SecondsUntilVolume(0.7f);
  EXPECT_NEAR(back, coinLength + 0.2f, 0.06f);
  EXPECT_FLOAT_EQ(Volume(), 0.7f);
}

TEST_F(Audio, ASecondSoundRestartsTheDuckFromTheMusicVolume) {
  Start();
  AudioManager::Instance->Play("cash", 1);  // 0.6 s
  world->StepFrames(20);
  ASSERT_FLOAT_EQ(Volume(), 0.3f);
  AudioManager::Instance->Play("Click", 1);  // 0.06 s: the music comes back after it, not after cash
  EXPECT_EQ(sfx->ActiveOneShots(), 2) << "the earlier one-shot is not cut";
  EXPECT_GT(Volume(), 0.6f) << "steps back up towards 0.7 and fades down again";
  float back = SecondsUntilVolume(0.7f);
  EXPECT_NEAR(back, 0.06f + 0.4f, 0.06f);
  EXPECT_EQ(eng::AudioSystem::Of(*world).StartedSounds().back(), "click");
}

TEST_F(Audio, MusicVolumeAtOrBelowTheDuckLevel) {
  // At 0.3 there is nothing to lower, and at 0 a fade to the duck level would make the music
  // louder.
  for (float stored : {0.3f, 0.0f}) {
    SCOPED_TRACE(stored);
    Start(stored);
    AudioManager::Instance->Play("warn", 1);
    for (int i = 0; i < 60; ++i) {
      world->Step(test::kFrame);
      ASSERT_FLOAT_EQ(Volume(), stored);
    }
  }
}

TEST_F(Audio, UnknownNamesDoNothing) {
  Start();
  size_t started = eng::AudioSystem::Of(*world).StartedSounds().size();
  AudioManager::Instance->Play("nope", 1);
  AudioManager::Instance->PlayMusic("nope");
  EXPECT_EQ(eng::AudioSystem::Of(*world).StartedSounds().size(), started);
  EXPECT_FLOAT_EQ(Volume(), 0.7f);
  EXPECT_EQ(music->clip->name, "music_loading");
}

TEST_F(Audio, MusicFollowsTheSceneAndIsNotRestartedForTheSameKey) {
  Start();
  ASSERT_TRUE(music->IsPlaying());
  EXPECT_EQ(music->clip->name, "music_loading");
  eng::SceneManager::Of(*world).LoadScene("MainMenu");
  world->StepFrames(30);
  EXPECT_EQ(music->clip->name, "music_mainmenu");
  float position = music->Time();
  EXPECT_GT(position, 0.4f);
  AudioManager::Instance->PlayMusic("MainMenu");
  world->Step(test::kFrame);
  EXPECT_GT(music->Time(), position) << "the same key goes on without restarting";
  // A scene without an entry keeps the music; the key "Playground" is a different entry.
  test::LoadSceneText(*world, R"({"objects": []})", "Silence");
  world->Step(test::kFrame);
  EXPECT_EQ(music->clip->name, "music_mainmenu");
  AudioManager::Instance->PlayMusic("Playground");
  EXPECT_EQ(music->clip->name, "music_playground_zone");
}

TEST_F(Audio, ADuplicateInALaterSceneRemovesItselfAndTheMusicGoesOn) {
  Start();
  eng::Ref<AudioManager> first = AudioManager::Instance;
  world->StepFrames(30);
  float position = music->Time();
  // The duplicate maps the same key to another clip, so the clip name shows whose entry was used.
  ASSERT_TRUE(test::LoadSceneText(*world, R"({"objects": [
    {"name": "Dup", "components": [{"type": "AudioManager",
      "musics": [{"key": "MainMenu", "clip": "music_beat"}]}]}]})",
                                  "MainMenu"));
  world->Step(test::kFrame);
  EXPECT_EQ(AudioManager::Instance, first);
  EXPECT_EQ(world->FindByPath("/Dup"), nullptr);
  EXPECT_EQ(world->FindObjectsOfType<AudioManager>().size(), 1u);
  // The survivor switches to its own entry for the new scene's name.
  EXPECT_EQ(music->clip->name, "music_mainmenu");
  // A lower time than before the load shows that the new clip began from its start.
  EXPECT_LT(music->Time(), position);
}

TEST_F(Audio, SoundSwitchedOffIsSilentButTheMusicStillDips) {
  Start();
  AudioManager::Instance->SetSFXVolume(0);
  AudioManager::Instance->Play("boing", 1);
  world->StepFrames(12);
  EXPECT_FLOAT_EQ(Volume(), 0.3f);
  EXPECT_FLOAT_EQ(sfx->volume, 0);
}

}  // namespace
