// AudioManager: the game's one sound component, kept across scene loads. Plays named sound
// effects as one-shots while the music is briefly lowered (the duck: real-time fades around a
// hold of the sound's length in game time), and plays named looping music, switched to the
// entry named like each scene that loads. Depends on: engine core, audio, prefs, scenes.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/RunState.h"
#include "engine/scene/SceneManager.h"

struct SoundData {
  std::string name;
  std::shared_ptr<eng::AudioClip> clip;
  static void Describe(eng::RecordBuilder<SoundData>& b) {
    b.Field("name", &SoundData::name).Field("clip", &SoundData::clip);
  }
};

struct MusicData {
  std::string key;
  std::shared_ptr<eng::AudioClip> clip;
  static void Describe(eng::RecordBuilder<MusicData>& b) {
    b.Field("key", &MusicData::key).Field("clip", &MusicData::clip);
  }
};

class AudioManager : public eng::Component {
 public:
  static inline eng::Ref<AudioManager> Instance;

  std::vector<SoundData> sounds;
  std::vector<MusicData> musics;
  float bgMusicVolume = 0.7f;
  float duckVolume = 0.3f;
  float fadeDuration = 0.2f;

  // Plays the named sound once; a name missing from the table does nothing.
  void Play(const std::string& soundName, float volume);
  // Play at volume 1 on the live instance; nothing when there is none (a test scene).
  static void PlayIfAny(const std::string& soundName) {
    if (AudioManager* audio = Instance.Get()) audio->Play(soundName, 1);
  }
  // Switches the music; the clip already playing goes on without restarting.
  void PlayMusic(const std::string& key);
  void SetMusicVolume(float volume);
  void SetSFXVolume(float volume);
  void SetMusic(bool isOn);
  void SetSFX(bool isOn);

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Register();

 private:
  void OnSceneLoaded(const eng::Scene& scene, eng::LoadSceneMode mode);
  eng::Routine DuckMusicVolumeLerp(float sfxLength);
  // One frame of a real-time music fade; true once the fade has run its full length.
  bool FadeStep(float& elapsed, float start, float target);

  struct Runtime {
    std::unordered_map<std::string, std::shared_ptr<eng::AudioClip>> clipDict;
    std::unordered_map<std::string, std::shared_ptr<eng::AudioClip>> musicDict;
    eng::Ref<eng::AudioSource> sfxSource;
    eng::Ref<eng::AudioSource> musicSource;
    float userMusicVolume = 0.7f;
    eng::RoutineHandle currentDuckRoutine;
    bool isInstance = false;  // a duplicate never reacts to scene loads
  };
  eng::RunState<Runtime> run;
};
