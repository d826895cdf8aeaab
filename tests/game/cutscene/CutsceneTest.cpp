// The intro: played on the first run only. Its timeline's stop (or the skip button) stores
// "CutscenePlayed", shows the waiting objects and hides the intro, once however often it is
// asked; an intro cut short by quitting or leaving the scene plays again next time.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/timeline/TimelinePlayer.h"
#include "engine/ui/Button.h"
#include "game/cutscene/CutsceneManager.h"
#include "tests/support/TestWorld.h"

namespace {

// Both "Intro" and "Waiting" start inactive, so whatever a test sees shown was switched on at run
// time. The null beside "/Waiting" puts an empty entry in the list of objects to enable. "Cam" has
// no position of its own, while its track runs from height 10 to 2 within one second.
const char* kIntroScene = R"({"objects": [
  {"name": "Waiting", "active": false},
  {"name": "Intro", "active": false, "components": [{"type": "TimelinePlayer", "duration": 1, "tracks": [
    {"kind": "Position", "target": "/Intro/Cam", "keys": [{"time": 0, "value": [0, 10, 0]}, {"time": 1, "value": [0, 2, 0]}]}]}],
   "children": [{"name": "Cam"}, {"name": "Skip", "layer": "UI", "components": [{"type": "UIRect"}, {"type": "Button",
     "onClick": [{"target": "/Cutscene", "component": "CutsceneManager", "op": "CutsceneEnd"}]}]}]},
  {"name": "Cutscene", "components": [{"type": "CutsceneManager", "cutsceneObject": "/Intro",
    "playableDirector": "/Intro", "objectsToEnable": ["/Waiting", null]}]}
]})";

class Intro : public ::testing::Test {
 protected:
  // Acts as a restart of the game: the old world is gone before the next one opens the same
  // directory, so only what was saved carries over. Object pointers from before the call are dead.
  void Start() {
    world.reset();
    world = test::MakeWorld(dir.Path());
    ASSERT_TRUE(test::LoadSceneText(*world, kIntroScene, "PlayGround")) << eng::SceneManager::Of(*world).LastError();
  }
  eng::Object* Find(const char* path) { return world->FindByPath(path); }
  bool Shown(const char* path) { return Find(path)->ActiveSelf(); }
  eng::TimelinePlayer* Director() { return Find("/Intro")->GetComponent<eng::TimelinePlayer>(); }
  // Reads through a new Prefs over the directory rather than the world's own, so it sees what
  // reached the disk; -1 means the key was never saved.
  int Stored() { return eng::Prefs(dir.Path()).GetInt("CutscenePlayed", -1); }

  // Declared before the world so that it is destroyed after it.
  test::TempDir dir;
  std::unique_ptr<eng::World> world;
};

TEST_F(Intro, PlaysOnTheFirstRunAndNeverAgainOnceItEnded) {
  Start();
  EXPECT_TRUE(Shown("/Intro"));
  EXPECT_FALSE(Shown("/Waiting"));
  world->StepSeconds(0.5f, test::kFrame);
  EXPECT_TRUE(Director()->IsPlaying());
  EXPECT_EQ(Stored(), -1);
  // 0.5 s and 0.6 s make 1.1 s, just past the timeline's one second.
  world->StepSeconds(0.6f, test::kFrame);
  EXPECT_EQ(Stored(), 1) << "stored and saved when the timeline stopped";
  EXPECT_TRUE(Shown("/Waiting"));
  EXPECT_FALSE(Shown("/Intro"));

  Start();
  EXPECT_FALSE(Shown("/Intro")) << "hidden at once";
  EXPECT_TRUE(Shown("/Waiting"));
  world->StepSeconds(2, test::kFrame);
  EXPECT_FALSE(Director()->IsPlaying());
  // Any evaluated frame would have put the camera between 10 and 2, so a height of 0 shows that
  // none was.
  EXPECT_NEAR(Find("/Intro/Cam")->transform().localPosition.y, 0, 1e-4f) << "its timeline never ran";
}

TEST_F(Intro, SkippingEndsItOnceThoughTheTimelineStopsToo) {
  Start();
  world->StepSeconds(0.3f, test::kFrame);
  ASSERT_TRUE(Find("/Intro/Skip")->GetComponent<eng::Button>()->Click());
  EXPECT_EQ(Stored(), 1);
  EXPECT_FALSE(Shown("/Intro"));
  EXPECT_FALSE(Director()->IsPlaying()) << "hiding the intro stopped its timeline";
  EXPECT_TRUE(Shown("/Waiting"));
  // Asked again (another control, a late stop): nothing happens a second time.
  Find("/Waiting")->SetActive(false);
  // "Waiting" was hidden by hand first, since a second ending would show itself by enabling it
  // again.
  Find("/Cutscene")->GetComponent<CutsceneManager>()->CutsceneEnd();
  EXPECT_FALSE(Shown("/Waiting"));
  // Runs to 1.3 s in total, past the point where the timeline would have ended by itself.
  world->StepSeconds(1, test::kFrame);
  EXPECT_FALSE(Shown("/Waiting"));
}

TEST_F(Intro, AnIntroCutShortByQuittingOrLeavingPlaysAgain) {
  // Both passes share one directory, so the second also relies on the first having stored nothing.
  for (bool quit : {true, false}) {
    SCOPED_TRACE(quit ? "quit" : "left the scene");
    Start();
    world->StepSeconds(0.5f, test::kFrame);
    if (quit)
      world.reset();
    else
      ASSERT_TRUE(test::LoadSceneText(*world, R"({"objects": []})", "MainMenu"));
    // Tearing down the world or replacing the scene mid-play must not count as the timeline's
    // stop.
    EXPECT_EQ(Stored(), -1);
    Start();
    EXPECT_TRUE(Shown("/Intro"));
    world->StepSeconds(0.2f, test::kFrame);
    EXPECT_TRUE(Director()->IsPlaying());
  }
}

}  // namespace
