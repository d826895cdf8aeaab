// The settings panel of the shipped menu: the stored switches take effect when the panel first
// opens (not before, not at a reopening), a click applies and stores without a save, and the
// save button saves and closes.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "game/audio/AudioManager.h"
#include "tests/game/screens/MenuScene.h"

namespace {

class Settings : public menutest::Menu {
 protected:
  void SetUp() override {
    menutest::Menu::SetUp();
    auto sources = Find("/Managers")->GetComponents<eng::AudioSource>();
    ASSERT_EQ(sources.size(), 2u);
    music = sources[0];
    sfx = sources[1];
  }
  void Open() {
    ASSERT_TRUE(Click("/Canvas/MainPanel/Settings"));
    // The panel's first frame, and past the duck of the button's own click.
    world->StepSeconds(1, test::kFrame);
  }
  // Which of a channel's two buttons shows: "on", "off", or something wrong.
  std::string Switch(const std::string& channel) {
    const std::string box = "/Canvas/SettingsPanel/Box/" + channel;
    const bool on = Shown(box + "On"), off = Shown(box + "Off");
    return on && !off ? "on" : off && !on ? "off" : "both or neither";
  }
  static constexpr const char* kPanel = "/Canvas/SettingsPanel";
  eng::AudioSource* music = nullptr;
  eng::AudioSource* sfx = nullptr;
};

TEST_F(Settings, AFreshInstallPlaysAt07UntilThePanelOpensThenAt03) {
  world->StepSeconds(0.5f, test::kFrame);
  EXPECT_FLOAT_EQ(music->volume, 0.7f);
  Open();
  EXPECT_EQ(Switch("Music"), "on");
  EXPECT_EQ(Switch("Sound"), "on");
  EXPECT_FLOAT_EQ(music->volume, 0.3f);
  EXPECT_FLOAT_EQ(sfx->volume, 1.0f);
}

TEST_F(Settings, ClicksApplyAndStoreAndOnlySaveMakesThemDurable) {
  Open();
  ASSERT_TRUE(Click(std::string(kPanel) + "/Box/MusicOn"));
  ASSERT_TRUE(Click(std::string(kPanel) + "/Box/SoundOn"));
  EXPECT_EQ(Switch("Music"), "off");
  EXPECT_EQ(Switch("Sound"), "off");
  EXPECT_FLOAT_EQ(music->volume, 0);
  EXPECT_FLOAT_EQ(sfx->volume, 0);
  EXPECT_EQ(Prefs().GetInt("MusicState", -1), 0);
  EXPECT_EQ(Prefs().GetInt("SoundState", -1), 0);
  EXPECT_EQ(eng::Prefs(dir.Path()).GetInt("MusicState", -1), -1) << "not saved yet";

  ASSERT_TRUE(Click(std::string(kPanel) + "/Box/MusicOff"));
  EXPECT_EQ(Switch("Music"), "on");
  EXPECT_FLOAT_EQ(music->volume, 0.3f);
  ASSERT_TRUE(Click(std::string(kPanel) + "/Box/Save"));
  EXPECT_FALSE(Shown(kPanel));
  eng::Prefs saved(dir.Path());
  EXPECT_EQ(saved.GetInt("MusicState", -1), 1);
  EXPECT_EQ(saved.GetInt("SoundState", -1), 0);
  EXPECT_EQ(eng::AudioSystem::Of(*world).StartedSounds().back(), "click") << "the save clicks (sound is off: heard at 0)";

  // Reopened in the same scene: not applied again, and the buttons keep the last choice.
  AudioManager::Instance->SetMusicVolume(0.55f);
  Open();
  EXPECT_FLOAT_EQ(music->volume, 0.55f);
  EXPECT_EQ(Switch("Music"), "on");
  EXPECT_EQ(Switch("Sound"), "off");
}

struct StoredStates {
  int music, sound;
  const char* musicShown;
  float musicVolume;
  const char* soundShown;
  float soundVolume;
};

class SettingsStored : public Settings, public ::testing::WithParamInterface<StoredStates> {
 protected:
  void BeforeLoad() override {
    Prefs().SetInt("MusicState", GetParam().music);
    Prefs().SetInt("SoundState", GetParam().sound);
  }
};

TEST_P(SettingsStored, OnlyAStoredOneIsOn) {
  const StoredStates& p = GetParam();
  Open();
  EXPECT_EQ(Switch("Music"), p.musicShown);
  EXPECT_EQ(Switch("Sound"), p.soundShown);
  EXPECT_FLOAT_EQ(music->volume, p.musicVolume);
  EXPECT_FLOAT_EQ(sfx->volume, p.soundVolume);
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsStored,
                         ::testing::Values(StoredStates{1, 0, "on", 0.3f, "off", 0},
                                           StoredStates{0, 1, "off", 0, "on", 1},
                                           StoredStates{2, 2, "off", 0, "off", 0},
                                           StoredStates{-1, 1, "off", 0, "on", 1}));

}  // namespace
