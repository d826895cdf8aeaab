// SettingsManager: the settings panel's music and sound switches, on the panel's own object
// (the main menu and the HUD each have one). On the panel's first frame in a scene it applies
// the stored "MusicState" and "SoundState" (1 on, anything else off) to the AudioManager as
// volumes (music 0.3 or 0, sound 1 or 0) and shows one button per channel; a click applies,
// then stores without a save; Save saves the store and closes the panel.
// Depends on: engine core, prefs; game/PrefKeys, audio/AudioManager.
#pragma once

#include "engine/core/Object.h"

class SettingsManager : public eng::Component {
 public:
  static constexpr float kMusicOnVolume = 0.3f;
  static constexpr float kSoundOnVolume = 1.0f;

  eng::Ref<eng::Object> musicOnBtn;
  eng::Ref<eng::Object> musicOffBtn;
  eng::Ref<eng::Object> soundOnBtn;
  eng::Ref<eng::Object> soundOffBtn;

  void OnMusicOnClicked();
  void OnMusicOffClicked();
  void OnSoundOnClicked();
  void OnSoundOffClicked();
  void Save();

  void OnStart() override;

  static void Register();

 private:
  void ApplyMusic(bool isOn);
  void ApplySound(bool isOn);
};
