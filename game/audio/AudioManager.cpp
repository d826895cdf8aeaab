/*
 * Keeps one audio object alive across scene loads, with a looping source for music and a second
 * source for one-shot effects. OnCreate turns the configured lists into lookup tables and applies
 * the stored volumes; after that, each loaded scene's name selects the music track. Playing an
 * effect also starts a routine that lowers the music, waits for the clip's length and raises it
 * again. That routine and the volume setter share userMusicVolume, the level the music returns to.
 */
#include "game/audio/AudioManager.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "game/PrefKeys.h"

void AudioManager::OnCreate() {
  // A second instance destroys its object and returns before isInstance is set, so its OnEnable
  // doesn't subscribe to scene loads.
  if (Instance) {
    world().Destroy(&object());
    return;
  }
  Instance = this;
  run->isInstance = true;
  world().DontDestroyOnLoad(&object());

  // A later entry with the same name replaces an earlier one.
  for (const auto& s : sounds)
    if (!s.name.empty()) run->clipDict[s.name] = s.clip;
  for (const auto& m : musics)
    if (!m.key.empty()) run->musicDict[m.key] = m.clip;

  run->musicSource = AddComponent<eng::AudioSource>();
  run->musicSource->loop = true;
  run->musicSource->playOnEnable = true;

  const eng::Prefs& prefs = eng::Prefs::Of(world());
  float musicVolume =
      prefs.GetFloat(prefkeys::kMusicVolume, bgMusicVolume, prefkeys::kVolumeMin, prefkeys::kVolumeMax);
  float soundVolume = prefs.GetFloat(prefkeys::kSoundVolume, prefkeys::kSoundVolumeDefault, prefkeys::kVolumeMin,
                                     prefkeys::kVolumeMax);

  run->sfxSource = AddComponent<eng::AudioSource>();

  // Both sources must exist by now, because the setters skip a null source and the stored volume
  // would not reach it.
  SetMusicVolume(musicVolume);
  SetSFXVolume(soundVolume);
}

void AudioManager::OnEnable() {
  if (run->isInstance) eng::SceneManager::Of(world()).sceneLoaded.Add(this, &AudioManager::OnSceneLoaded);
}

void AudioManager::OnDisable() {
  eng::SceneManager::Of(world()).sceneLoaded.Remove(this, &AudioManager::OnSceneLoaded);
}

void AudioManager::OnSceneLoaded(const eng::Scene& scene, eng::LoadSceneMode) {
  PlayMusic(scene.name);
}

void AudioManager::Play(const std::string& soundName, float volume) {
  auto it = run->clipDict.find(soundName);
  if (it == run->clipDict.end() || !it->second || !run->sfxSource) return;
  run->sfxSource->PlayOneShot(it->second, volume);
  // The earlier duck is stopped first; otherwise two routines would write the music volume in the
  // same frames.
  run->currentDuckRoutine.Stop();
  run->currentDuckRoutine = StartRoutine(DuckMusicVolumeLerp(it->second->length));
}

// Moves the volume linearly by unscaled time and returns true once the fade is over. With
// fadeDuration 0.5, start 0.7 and target 0.2, an elapsed time of 0.25 gives t = 0.5 and volume
// 0.45. Callers check that fadeDuration is above 0, since it is the divisor.
bool AudioManager::FadeStep(float& elapsed, float start, float target) {
  elapsed += world().time().unscaledDeltaTime();
  float t = std::clamp(elapsed / fadeDuration, 0.0f, 1.0f);
  if (run->musicSource) run->musicSource->volume = start + (target - start) * t;
  return elapsed >= fadeDuration;
}

eng::Routine AudioManager::DuckMusicVolumeLerp(float sfxLength) {
  // The minimum keeps ducking from raising quiet music: with duckVolume 0.2 and a user volume of
  // 0.1, the level stays 0.1.
  const float duckLevel = std::min(duckVolume, run->userMusicVolume);
  if (fadeDuration > 0) {
    float elapsed = 0;
    while (!FadeStep(elapsed, run->userMusicVolume, duckLevel)) co_await eng::NextFrame();
    co_await eng::NextFrame();
  }
  co_await eng::WaitSeconds(sfxLength);
  if (fadeDuration > 0) {
    // The target is read anew at every step: a volume set during the duck is where it ends.
    float elapsed = 0;
    while (!FadeStep(elapsed, duckLevel, run->userMusicVolume)) co_await eng::NextFrame();
    co_await eng::NextFrame();
  }
  if (run->musicSource) run->musicSource->volume = run->userMusicVolume;
}

void AudioManager::PlayMusic(const std::string& key) {
  auto it = run->musicDict.find(key);
  if (it == run->musicDict.end() || !run->musicSource) return;
  // A track that is already set is left alone, so scenes sharing a clip don't restart it.
  if (run->musicSource->clip == it->second) return;
  run->musicSource->clip = it->second;
  run->musicSource->Play();
}

void AudioManager::SetMusicVolume(float volume) {
  run->userMusicVolume = volume;
  if (run->musicSource) run->musicSource->volume = volume;
}

void AudioManager::SetSFXVolume(float volume) {
  if (run->sfxSource) run->sfxSource->volume = volume;
}

void AudioManager::SetMusic(bool isOn) {
  // Muting leaves the volume untouched, so unmuting needs no restore.
  if (run->musicSource) run->musicSource->mute = !isOn;
}

void AudioManager::SetSFX(bool isOn) {
  if (run->sfxSource) run->sfxSource->mute = !isOn;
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
