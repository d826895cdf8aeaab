// A panel carrying ShowInter opens its follow-up panel the first time it is closed, and never
// again; with no follow-up set, closing it does nothing. moderemote loads and does nothing.
#include <gtest/gtest.h>

#include "ads/ShowInter.h"
#include "engine/core/Log.h"
#include "tests/support/TestWorld.h"

namespace {

// Plain leaves Panel out where Shop names FollowUp by path, and FollowUp starts inactive, so its
// active flag alone tells whether a close opened it.
const char* kScene = R"({"objects": [
  {"name": "Canvas", "layer": "UI", "components": [{"type": "Canvas"}, {"type": "UIRect"}], "children": [
    {"name": "Shop", "layer": "UI", "components": [{"type": "UIRect"}, {"type": "ShowInter", "Panel": "/Canvas/FollowUp"}]},
    {"name": "Plain", "layer": "UI", "components": [{"type": "UIRect"}, {"type": "ShowInter"}]},
    {"name": "FollowUp", "layer": "UI", "active": false, "components": [{"type": "UIRect"}]}
  ]},
  {"name": "Brain", "components": [{"type": "moderemote", "brainMode": "/Canvas"}]}
]})";

class ShowInterPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    world = test::MakeWorld(dir.Path());
    ASSERT_TRUE(test::LoadSceneText(*world, kScene));
    world->StepFrames(1, test::kFrame);
  }
  eng::Object* At(const char* path) { return world->FindByPath(path); }
  // The path must name an object in kScene, because the result of At is used unchecked. The frame
  // after the switch lets an effect that waits for the next step show before the test looks.
  void Close(const char* path) {
    At(path)->SetActive(false);
    world->StepFrames(1, test::kFrame);
  }
  void Open(const char* path) {
    At(path)->SetActive(true);
    world->StepFrames(1, test::kFrame);
  }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
};

TEST_F(ShowInterPanel, FollowUpOpensOnTheFirstCloseOnly) {
  EXPECT_FALSE(At("/Canvas/FollowUp")->ActiveSelf());
  Close("/Canvas/Shop");
  EXPECT_TRUE(At("/Canvas/FollowUp")->ActiveSelf());

  // FollowUp is still open from the first close. Without shutting it here, the last check could
  // not tell a second opening from the first.
  Close("/Canvas/FollowUp");
  Open("/Canvas/Shop");
  Close("/Canvas/Shop");
  EXPECT_FALSE(At("/Canvas/FollowUp")->ActiveSelf());
  // The reference is empty after its one use, so a later close finds nothing to open.
  EXPECT_FALSE(At("/Canvas/Shop")->GetComponent<ShowInter>()->Panel);
}

TEST_F(ShowInterPanel, NoFollowUpSetDoesNothing) {
  // Capture starts after SetUp has run, so messages from loading the scene are not counted.
  eng::LogCapture log;
  Close("/Canvas/Plain");
  Open("/Canvas/Plain");
  Close("/Canvas/Plain");
  EXPECT_FALSE(At("/Canvas/FollowUp")->ActiveSelf());
  EXPECT_TRUE(At("/Canvas/Shop")->ActiveSelf());
  EXPECT_EQ(log.Count(eng::LogLevel::Warning) + log.Count(eng::LogLevel::Error), 0u);
}

}  // namespace
