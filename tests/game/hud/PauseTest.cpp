// The HUD's pause menu, Escape, settings opener and return home, on the shipped PlayGround.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "game/hud/UIManager.h"
#include "game/player/ThirdPersonController.h"
#include "tests/support/TestWorld.h"

namespace {

// Runs the HUD as the shipped scene wires it: presses go through the scene's own buttons, so a
// missing binding fails here too.
class Pause : public ::testing::Test {
 protected:
  void SetUp() override {
    world = test::MakeWorld(dir.Path());
    ASSERT_TRUE(eng::SceneManager::Of(*world).LoadSceneNow("PlayGround"));
    world->StepFrames(2, test::kFrame);
    hud = UIManager::Instance.Get();
    ASSERT_TRUE(hud);
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value; the failure
  // names the path that was not found.
  eng::Object* Find(const std::string& path) {
    eng::Object* o = world->FindByPath(path);
    EXPECT_TRUE(o) << path;
    return o;
  }
  bool Click(const std::string& path) { return Find(path)->GetComponent<eng::Button>()->Click(); }
  bool Shown(const std::string& path) { return Find(path)->ActiveInHierarchy(); }
  float TimeScale() { return world->time().timeScale; }
  // A running total since the sounds were first recorded, not a count since the last call. Tests
  // take it before the presses and compare the difference.
  size_t Clicks() {
    const auto& s = eng::AudioSystem::Of(*world).StartedSounds();
    return static_cast<size_t>(std::count(s.begin(), s.end(), "click"));
  }
  eng::Object* Player() { return Find("/Player"); }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  UIManager* hud = nullptr;
};

TEST_F(Pause, PauseStopsGameTimeUntilResumed) {
  // Started before the pause so that a wait is already under way when game time stops.
  hud->StartRoutine(hud->startCoins());  // the coin effect: 1.5 s of game time
  size_t clicks = Clicks();
  ASSERT_TRUE(Click("/Canvas/PauseButton"));
  EXPECT_EQ(TimeScale(), 0);
  EXPECT_TRUE(Shown("/Canvas/PausePanel"));
  const double gameTime = world->time().time();
  // Twice the effect's 1.5 s. Had the wait run on real time, the coin effect would be gone by the
  // check below.
  world->StepSeconds(3, test::kFrame);
  EXPECT_EQ(world->time().time(), gameTime);
  EXPECT_TRUE(Shown("/Canvas/CoinEffect")) << "a game-time wait stands still";
  ASSERT_TRUE(Click("/Canvas/PausePanel/Box/Resume"));
  EXPECT_EQ(TimeScale(), 1);
  EXPECT_FALSE(Shown("/Canvas/PausePanel"));
  // One click for the pause button and one for Resume.
  EXPECT_EQ(Clicks(), clicks + 2);
  // Just over the full 1.5 s, since none of the wait had passed before or during the pause.
  world->StepSeconds(1.6f, test::kFrame);
  EXPECT_FALSE(Shown("/Canvas/CoinEffect"));
}

TEST_F(Pause, EscapePausesAndOnThePausePanelResumes) {
  eng::Input& input = eng::Input::Of(*world);
  // The first press must give time scale 0 and the second 1. The second is read while the game is
  // paused, so handling Escape cannot depend on game time.
  for (float expected : {0.0f, 1.0f}) {
    input.SetKeyboardKey(eng::Key::Escape, true);
    world->StepFrames(1, test::kFrame);
    // The release gets a frame of its own; without it the key would stay down and the next round
    // would not count as a new press.
    input.SetKeyboardKey(eng::Key::Escape, false);
    world->StepFrames(1, test::kFrame);
    EXPECT_EQ(TimeScale(), expected);
    EXPECT_EQ(Shown("/Canvas/PausePanel"), expected == 0);
  }
}

TEST_F(Pause, MainMenuAndRestartLeaveWithTheTimeScaleBackAtOne) {
  for (auto [button, scene] : {std::pair{"MainMenu", "MainMenu"}, std::pair{"Restart", "PlayGround"}}) {
    SCOPED_TRACE(button);
    // Needed in each round, because the first one ends in the MainMenu scene, which is not the one
    // under test. Objects are looked up by path again after the load.
    ASSERT_TRUE(eng::SceneManager::Of(*world).LoadSceneNow("PlayGround"));
    world->StepFrames(1, test::kFrame);
    ASSERT_TRUE(Click("/Canvas/PauseButton"));
    ASSERT_TRUE(Click(std::string("/Canvas/PausePanel/Box/") + button));
    // Checked before any frame runs: the press itself restores the time scale, and the scene
    // changes in the following frame. The second check makes sure the new scene keeps it.
    EXPECT_EQ(TimeScale(), 1);
    world->StepFrames(1, test::kFrame);
    EXPECT_EQ(eng::SceneManager::Of(*world).ActiveSceneName(), scene);
    EXPECT_EQ(TimeScale(), 1);
  }
}

TEST_F(Pause, TheSettingsButtonOpensTheSettingsPanelWhichSaveCloses) {
  ASSERT_TRUE(Click("/Canvas/SettingsButton"));
  ASSERT_TRUE(Shown("/Canvas/SettingsPanel"));
  world->StepFrames(1, test::kFrame);
  ASSERT_TRUE(Click("/Canvas/SettingsPanel/Box/Save"));
  EXPECT_FALSE(Shown("/Canvas/SettingsPanel"));
}

TEST_F(Pause, ReturnHomeWhilePausedTakesOneRealSecondAndRestoresExactlyWhatItSwitchedOff) {
  auto* cc = Player()->GetComponent<eng::CharacterController>();
  auto* tpc = Player()->GetComponent<ThirdPersonController>();
  auto* anim = Player()->GetComponent<eng::Animator>();
  // Together with the enabled character controller this covers both cases: what was on comes back
  // on, and what was off is not switched on by the restore.
  tpc->SetEnabled(false);  // already off: it must stay off
  anim->applyRootMotion = true;
  // Far from the start point and turned by 40 degrees, so both the movement and the rotation of
  // the return have something to do.
  Player()->transform().SetPosition({12, 0.05f, -4});
  Player()->transform().SetEulerAngles({0, 40, 0});
  const eng::Vec3 home = Find("/StartPos")->transform().Position();
  const eng::Quat facing = Find("/StartPos")->transform().Rotation();

  ASSERT_TRUE(Click("/Canvas/PauseButton"));
  ASSERT_TRUE(Click("/Canvas/PausePanel/Box/Resume"));
  world->time().timeScale = 0;  // paused without the panel in the way
  ASSERT_TRUE(Click("/Canvas/HomeButton"));
  EXPECT_TRUE(hud->run->isReturningHome);
  EXPECT_FALSE(cc->IsEnabled());
  EXPECT_FALSE(anim->applyRootMotion);
  // The time scale is 0, so any movement here proves that the tween runs on real time. The player
  // must be nearer home than at the start, yet still more than 1 away.
  world->StepSeconds(0.5f, test::kFrame);
  const eng::Vec3 halfWay = Player()->transform().Position();
  EXPECT_GT((halfWay - home).Length(), 1);
  EXPECT_LT((halfWay - home).Length(), (eng::Vec3{12, 0.05f, -4} - home).Length());
  // Pressed at 0.5 s. A restarted tween would end at 1.5 s and miss the checks at 1.05 s, and a
  // second recording would note the controller as off and leave it off.
  ASSERT_TRUE(Click("/Canvas/HomeButton"));  // a second press changes nothing
  // Brings the total to 0.95 s, just short of the end; the next 0.1 s carries it to 1.05 s, just
  // past it.
  world->StepSeconds(0.45f, test::kFrame);
  EXPECT_FALSE(cc->IsEnabled()) << "restored only at the end";
  world->StepSeconds(0.1f, test::kFrame);
  EXPECT_LT((Player()->transform().Position() - home).Length(), 1e-3f);
  EXPECT_LT(eng::Quat::Angle(Player()->transform().Rotation(), facing), 0.1f);
  EXPECT_TRUE(cc->IsEnabled());
  EXPECT_FALSE(tpc->IsEnabled());
  EXPECT_TRUE(anim->applyRootMotion);
  EXPECT_FALSE(hud->run->isReturningHome);
  EXPECT_EQ(TimeScale(), 0) << "return home does not resume";
}

TEST_F(Pause, ReturnHomeWithoutAStartPointWarnsAndSwitchesNothingOff) {
  // Only the HUD's reference is cleared. The press must find this out before it disables anything,
  // or the player would be left without controls.
  hud->StartPos.Reset();
  eng::LogCapture logs;
  ASSERT_TRUE(Click("/Canvas/HomeButton"));
  EXPECT_EQ(logs.Count(eng::LogLevel::Warning), 1u);
  EXPECT_TRUE(logs.Contains(eng::LogLevel::Warning, "StartPos"));
  EXPECT_TRUE(Player()->GetComponent<ThirdPersonController>()->IsEnabled());
  EXPECT_TRUE(Player()->GetComponent<eng::CharacterController>()->IsEnabled());
  EXPECT_FALSE(hud->run->isReturningHome);
}

TEST_F(Pause, APlayerDestroyedDuringTheTweenLetsTheNextReturnHomeRun) {
  ASSERT_TRUE(Click("/Canvas/HomeButton"));
  // A fifth of the one-second tween, so the player disappears while it is still moving.
  world->StepSeconds(0.2f, test::kFrame);
  world->Destroy(Player());
  world->StepFrames(3, test::kFrame);
  // While this flag is set a press on Home is ignored, so leaving it set would block every later
  // return.
  EXPECT_FALSE(hud->run->isReturningHome);
}

}  // namespace
