#include "game/audio/AudioManager.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "game/PrefKeys.h"

void AudioManager::OnCreate() {
  if (Instance) {
    world().Destroy(&object());
    return;
  }
  Instance = this;
  isInstance = true;
  world().DontDestroyOnLoad(&object());

  // A later entry with the same name replaces an earlier one.
  for (const auto& s : sounds)
    if (!s.name.empty()) clipDict[s.name] = s.clip;
  for (const auto& m : musics)
    if (!m.key.empty()) musicDict[m.key] = m.clip;

  musicSource = AddComponent<eng::AudioSource>();
  musicSource->loop = true;
  musicSource->playOnEnable = true;

  const eng::Prefs& prefs = eng::Prefs::Of(world());
  float musicVolume =
      prefs.GetFloat(prefkeys::kMusicVolume, bgMusicVolume, prefkeys::kVolumeMin, prefkeys::kVolumeMax);
  float soundVolume = prefs.GetFloat(prefkeys::kSoundVolume, prefkeys::kSoundVolumeDefault, prefkeys::kVolumeMin,
                                     prefkeys::kVolumeMax);

  sfxSource = AddComponent<eng::AudioSource>();

  SetMusicVolume(musicVolume);
  SetSFXVolume(soundVolume);
}

void AudioManager::OnEnable() {
  if (isInstance) eng::SceneManager::Of(world()).sceneLoaded.Add(this, &AudioManager::OnSceneLoaded);
}

void AudioManager::OnDisable() {
  eng::SceneManager::Of(world()).sceneLoaded.Remove(this, &AudioManager::OnSceneLoaded);
}

void AudioManager::OnSceneLoaded(const eng::Scene& scene, eng::LoadSceneMode) {
  PlayMusic(scene.name);
}

void AudioManager::Play(const std::string& soundName, float volume) {
  auto it = clipDict.find(soundName);
  if (it == clipDict.end() || !it->second || !sfxSource) return;
  sfxSource->PlayOneShot(it->second, volume);
  currentDuckRoutine.Stop();
  currentDuckRoutine = StartRoutine(DuckMusicVolumeLerp(it->second->length));
}

bool AudioManager::FadeStep(float& elapsed, float start, float target) {
  elapsed += world().time().unscaledDeltaTime();
  float t = std::clamp(elapsed / fadeDuration, 0.0f, 1.0f);
  if (musicSource) musicSource->volume = start + (target - start) * t;
  return elapsed >= fadeDuration;
}

eng::Routine AudioManager::DuckMusicVolumeLerp(float sfxLength) {
  const float duckLevel = std::min(duckVolume, userMusicVolume);
  if (fadeDuration > 0) {
    float elapsed = 0;
    while (!FadeStep(elapsed, userMusicVolume, duckLevel)) co_await eng::NextFrame();
    co_await eng::NextFrame();
  }
  co_await eng::WaitSeconds(sfxLength);
  if (fadeDuration > 0) {
    // The target is read anew at every step: a volume set during the duck is where it ends.
    float elapsed = 0;
    while (!FadeStep(elapsed, duckLevel, userMusicVolume)) co_await eng::NextFrame();
    co_await eng::NextFrame();
  }
  if (musicSource) musicSource->volume = userMusicVolume;
}

void AudioManager::PlayMusic(const std::string& key) {
  auto it = musicDict.find(key);
  if (it == musicDict.end() || !musicSource) return;
  if (musicSource->clip == it->second) return;
  musicSource->clip = it->second;
  musicSource->Play();
}

void AudioManager::SetMusicVolume(float volume) {
  userMusicVolume = volume;
  if (musicSource) musicSource->volume = volume;
}

void AudioManager::SetSFXVolume(float volume) {
  if (sfxSource) sfxSource->volume = volume;
}

void AudioManager::SetMusic(bool isOn) {
  if (musicSource) musicSource->mute = !isOn;
}

void AudioManager::SetSFX(bool isOn) {
  if (sfxSource) sfxSource->mute = !isOn;
}

void AudioManager::Register() {
  eng::Registry::Global()
      .Add<AudioManager>("AudioManager")
      .Field("sounds", &AudioManager::sounds)
      .Field("musics", &AudioManager::musics)
      .Field("bgMusicVolume", &AudioManager::bgMusicVolume)
      .Field("duckVolume", &AudioManager::duckVolume)
      .Field("fadeDuration", &AudioManager::fadeDuration)
      .Op("PlayMusic", &AudioManager::PlayMusic)
      .Op("SetMusicVolume", &AudioManager::SetMusicVolume)
      .Op("SetSFXVolume", &AudioManager::SetSFXVolume)
      .Op("SetMusic", &AudioManager::SetMusic)
      .Op("SetSFX", &AudioManager::SetSFX);
}
