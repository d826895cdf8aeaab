// Tests for TimelinePlayer: a clip of keyed tracks (position, rotation, active flag, camera)
// plays by itself when its object starts, on game time, shows the world through its camera
// while it plays, and stops (with one stopped notification) at its end, on Stop, or when its
// object is switched off or destroyed. A copy (Instantiate) starts on its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneManager.h"
#include "engine/timeline/TimelinePlayer.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::Camera;
using eng::TimelinePlayer;

std::string ClipScene(bool playOnAwake = true) {
  return std::string(R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
    {"name": "Mover"},
    {"name": "Sign", "active": false},
    {"name": "Clip", "components": [{"type": "TimelinePlayer", "duration": 2, "playOnAwake": )") +
         (playOnAwake ? "true" : "false") + R"(, "tracks": [
      {"kind": "Position", "target": "/Mover", "keys": [
        {"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [10, 0, 0]}]},
      {"kind": "Rotation", "target": "/Mover", "keys": [
        {"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 90, 0]}]},
      {"kind": "Active", "target": "/Sign", "keys": [
        {"time": 0.5, "active": true}, {"time": 1.5, "active": false}]},
      {"kind": "Camera", "target": "/Clip/Cam", "keys": [
        {"time": 0, "fieldOfView": 60}, {"time": 2, "fieldOfView": 40}]}]}],
     "children": [{"name": "Cam", "components": [{"type": "Camera"}]}]}
  ]})";
}

class TimelineTest : public ::testing::Test {
 protected:
  void Load(bool playOnAwake = true) {
    world = test::MakeWorld(dir.Path());
    ASSERT_TRUE(test::LoadSceneText(*world, ClipScene(playOnAwake))) << eng::SceneManager::Of(*world).LastError();
    player = Find("/Clip")->GetComponent<TimelinePlayer>();
    player->Stopped().Add([this](TimelinePlayer* p) {
      EXPECT_EQ(p, player);
      ++stops;
    });
  }
  eng::Object* Find(const char* path) { return world->FindByPath(path); }
  void Frames(int n) { world->StepFrames(n, test::kFrame); }
  float MoverX() { return Find("/Mover")->transform().localPosition.x; }
  Camera* ClipCamera() { return Find("/Clip/Cam")->GetComponent<Camera>(); }
  Camera* MainCamera() { return Find("/Main Camera")->GetComponent<Camera>(); }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  TimelinePlayer* player = nullptr;
  int stops = 0;
};

TEST_F(TimelineTest, PlaysItsTracksByItselfAndStopsAtItsEnd) {
  Load();
  EXPECT_EQ(Camera::Main(*world), MainCamera()) << "nothing plays before the first frame";
  Frames(1);
  EXPECT_TRUE(player->IsPlaying());
  EXPECT_EQ(Camera::Main(*world), ClipCamera()) << "the world is seen through the clip's camera";

  Frames(29);  // 0.5 s
  EXPECT_NEAR(MoverX(), 5, 0.01f);
  EXPECT_NEAR(eng::Quat::Angle(Find("/Mover")->transform().localRotation, eng::Quat::Euler(0, 45, 0)), 0,
              0.5f);
  EXPECT_TRUE(Find("/Sign")->ActiveSelf()) << "switched on by the key at 0.5 s";
  Frames(30);  // 1 s
  EXPECT_NEAR(ClipCamera()->fieldOfView, 50, 0.1f);
  Frames(40);  // past the last position key, past the sign's second key
  EXPECT_NEAR(MoverX(), 10, 1e-4f) << "held at the last key";
  EXPECT_FALSE(Find("/Sign")->ActiveSelf());
  EXPECT_EQ(stops, 0);

  Frames(20);  // past 2 s
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_EQ(stops, 1);
  EXPECT_NEAR(ClipCamera()->fieldOfView, 40, 1e-4f);
  EXPECT_EQ(Camera::Main(*world), MainCamera()) << "the view goes back when the clip ends";
  Frames(60);
  EXPECT_EQ(stops, 1);
}

TEST_F(TimelineTest, GameTimeDrivesItAndSwitchingItsObjectOffStopsIt) {
  Load();
  Frames(30);
  world->time().timeScale = 0;
  Frames(60);
  EXPECT_NEAR(MoverX(), 5, 0.01f) << "a paused game holds the clip";
  world->time().timeScale = 1;

  Find("/Clip")->SetActive(false);
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(Camera::Main(*world), MainCamera());
  Frames(90);
  EXPECT_NEAR(MoverX(), 5, 0.02f) << "a stopped clip moves nothing";
  EXPECT_EQ(stops, 1);

  // Played again by hand, then destroyed with its object: stopped once more.
  Find("/Clip")->SetActive(true);
  player->Play();
  EXPECT_NEAR(MoverX(), 0, 1e-4f) << "Play starts from the first keys at once";
  world->Destroy(Find("/Clip"));
  Frames(1);
  EXPECT_EQ(stops, 2);
  EXPECT_EQ(Camera::Main(*world), MainCamera());
}

TEST_F(TimelineTest, WithoutPlayOnAwakeItWaitsAndStopIsHeardOnce) {
  Load(false);
  Frames(30);
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_NEAR(MoverX(), 0, 1e-4f);
  EXPECT_FALSE(Find("/Sign")->ActiveSelf());
  player->Stop();
  EXPECT_EQ(stops, 0) << "stopping what does not play tells nobody";
  player->Play();
  Frames(30);
  EXPECT_NEAR(MoverX(), 5, 0.01f);
  player->Stop();
  player->Stop();
  EXPECT_EQ(stops, 1);
}

// A copy of a clip in mid-play is not mid-play: it starts from the beginning when its object
// starts, and its stop is nobody's news but its own listeners'.
TEST_F(TimelineTest, ACopyOfAPlayingClipStartsOverWithNoListeners) {
  Load();
  Frames(30);
  auto* copy = world->Instantiate(*Find("/Clip"))->GetComponent<TimelinePlayer>();
  EXPECT_FALSE(copy->IsPlaying());
  EXPECT_EQ(copy->Time(), 0);
  Frames(1);
  EXPECT_TRUE(copy->IsPlaying()) << "played on awake";
  EXPECT_NEAR(copy->Time(), test::kFrame, 1e-6);
  copy->Stop();
  EXPECT_EQ(stops, 0) << "the original's listener heard the copy";
  EXPECT_TRUE(player->IsPlaying());
  EXPECT_NEAR(player->Time(), 31 * test::kFrame, 1e-5);
}

}  // namespace
