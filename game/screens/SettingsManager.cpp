// SettingsManager: the music and sound switches. See SettingsManager.h.
#include "game/screens/SettingsManager.h"

#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Registry.h"
#include "game/PrefKeys.h"
#include "game/audio/AudioManager.h"

namespace {

void SetShown(const eng::Ref<eng::Object>& object, bool shown) {
  if (eng::Object* o = object.Get()) o->SetActive(shown);
}

}  // namespace

// Goes through the Apply methods, which do not write prefs, so opening the panel stores nothing.
void SettingsManager::OnStart() {
  eng::Prefs& prefs = eng::Prefs::Of(world());
  ApplyMusic(prefs.GetInt(prefkeys::kMusicState, prefkeys::kMusicStateDefault) == 1);
  ApplySound(prefs.GetInt(prefkeys::kSoundState, prefkeys::kSoundStateDefault) == 1);
}

// One button of the pair shows at a time: on shows musicOnBtn and sets volume 0.3, off shows
// musicOffBtn and sets 0. The buttons change even without an AudioManager.
void SettingsManager::ApplyMusic(bool isOn) {
  SetShown(musicOnBtn, isOn);
  SetShown(musicOffBtn, !isOn);
  if (AudioManager* audio = AudioManager::Instance.Get()) audio->SetMusicVolume(isOn ? kMusicOnVolume : 0);
}

void SettingsManager::ApplySound(bool isOn) {
  SetShown(soundOnBtn, isOn);
  SetShown(soundOffBtn, !isOn);
  if (AudioManager* audio = AudioManager::Instance.Get()) audio->SetSFXVolume(isOn ? kSoundOnVolume : 0);
}

// The handlers are named after the button pressed, not the result: musicOnBtn shows while music is
// on, so pressing it turns music off and stores 0. The other three handlers follow the same
// pattern.
void SettingsManager::OnMusicOnClicked() {
  ApplyMusic(false);
  eng::Prefs::Of(world()).SetInt(prefkeys::kMusicState, 0);
}

void SettingsManager::OnMusicOffClicked() {
  ApplyMusic(true);
  eng::Prefs::Of(world()).SetInt(prefkeys::kMusicState, 1);
}

void SettingsManager::OnSoundOnClicked() {
  ApplySound(false);
  eng::Prefs::Of(world()).SetInt(prefkeys::kSoundState, 0);
}

void SettingsManager::OnSoundOffClicked() {
  ApplySound(true);
  eng::Prefs::Of(world()).SetInt(prefkeys::kSoundState, 1);
}

// Saves the whole store, so values other screens have set without saving go out too. This
// component sits on the panel's own object, so deactivating that object closes the panel; it comes
// last, after the click is started.
void SettingsManager::Save() {
  eng::Prefs::Of(world()).Save();
  AudioManager::PlayIfAny("Click");
  object().SetActive(false);
}

void SettingsManager::Register() {
  eng::Registry::Global()
      .Add<SettingsManager>("SettingsManager")
      .Field("musicOnBtn", &SettingsManager::musicOnBtn)
      .Field("musicOffBtn", &SettingsManager::musicOffBtn)
      .Field("soundOnBtn", &SettingsManager::soundOnBtn)
      .Field("soundOffBtn", &SettingsManager::soundOffBtn)
      .Op("OnMusicOnClicked", &SettingsManager::OnMusicOnClicked)
      .Op("OnMusicOffClicked", &SettingsManager::OnMusicOffClicked)
      .Op("OnSoundOnClicked", &SettingsManager::OnSoundOnClicked)
      .Op("OnSoundOffClicked", &SettingsManager::OnSoundOffClicked)
      .Op("Save", &SettingsManager::Save);
}
