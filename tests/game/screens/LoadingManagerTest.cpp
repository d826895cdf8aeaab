// The loading screen and consent panel: the first run's consent on the shipped first scene and
// the next run without it; the bar's runs (dropped calls, an empty bar, a scene load and a load
// that fails) and the pictures' cross-fade on a small screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/screens/LoadingManager.h"
#include "tests/support/TestWorld.h"

namespace {

eng::Object* Find(eng::World& world, const std::string& path) {
  eng::Object* o = world.FindByPath(path);
  EXPECT_TRUE(o) << path;
  return o;
}

bool Shown(eng::World& world, const std::string& path) {
  eng::Object* o = Find(world, path);
  return o && o->ActiveInHierarchy();
}

TEST(LoadingScreen, FirstRunAsksForConsentOnceThenTheBarLeadsToTheMenu) {
  test::TempDir dir;
  {
    auto world = test::MakeWorld(dir.Path());
    ASSERT_TRUE(eng::SceneManager::Of(*world).LoadSceneNow("Loading"));
    world->StepFrames(2, test::kFrame);
    EXPECT_TRUE(Shown(*world, "/Canvas/ConsentPanel"));
    EXPECT_FALSE(Shown(*world, "/Canvas/LoadingScreen"));
    world->StepSeconds(10, test::kFrame);
    EXPECT_EQ(eng::SceneManager::Of(*world).ActiveSceneName(), "Loading") << "nothing happens until OK";

    ASSERT_TRUE(Find(*world, "/Canvas/ConsentPanel/Box/OK")->GetComponent<eng::Button>()->Click());
    EXPECT_EQ(eng::Prefs::Of(*world).GetInt("ConsentAd", -1), 1);
    EXPECT_FALSE(Shown(*world, "/Canvas/ConsentPanel"));
    EXPECT_TRUE(Shown(*world, "/Canvas/LoadingScreen"));
    world->StepSeconds(4.9f, test::kFrame);
    EXPECT_EQ(eng::SceneManager::Of(*world).ActiveSceneName(), "Loading") << "the bar takes 5 s";
    world->StepSeconds(0.2f, test::kFrame);
    EXPECT_EQ(eng::SceneManager::Of(*world).ActiveSceneName(), "MainMenu");
    // Consent is written without a save of its own; quitting saves the store.
    eng::Prefs::Of(*world).Save();
  }
  auto world = test::MakeWorld(dir.Path());
  ASSERT_TRUE(eng::SceneManager::Of(*world).LoadSceneNow("Loading"));
  world->StepFrames(2, test::kFrame);
  EXPECT_FALSE(Shown(*world, "/Canvas/ConsentPanel"));
  EXPECT_TRUE(Shown(*world, "/Canvas/LoadingScreen")) << "the bar runs at once";
  world->StepSeconds(5.2f, test::kFrame);
  EXPECT_EQ(eng::SceneManager::Of(*world).ActiveSceneName(), "MainMenu");
}

// A loading screen of its own, with a 1 s bar (unless the test sets another) and no consent.
const char* kScreen = R"({"objects": [
  {"name": "LM", "components": [{"type": "LoadingManager", "Loading": "/Canvas/Loading",
    "fillImage": "/Canvas/Loading/Bar", "fillDuration": 1, "imageA": "/Canvas/Loading/A",
    "imageB": "/Canvas/Loading/B"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "UIRect"}], "children": [
    {"name": "Loading", "active": false, "components": [{"type": "UIRect"}], "children": [
      {"name": "A", "components": [{"type": "UIRect"}, {"type": "Image"}]},
      {"name": "B", "components": [{"type": "UIRect"}, {"type": "Image"}]},
      {"name": "Bar", "components": [{"type": "UIRect"}, {"type": "Image", "imageType": "Filled",
                                      "fillAmount": 0}]}]}]}]})";

class LoadingBar : public ::testing::Test {
 protected:
  void SetUp() override {
    world = test::MakeWorld(dir.Path());
    ASSERT_TRUE(test::LoadSceneText(*world, kScreen));
    world->StepFrames(1, test::kFrame);
    lm = LoadingManager::Instance.Get();
    ASSERT_TRUE(lm);
  }
  bool ScreenUp() { return Shown(*world, "/Canvas/Loading"); }
  float Alpha(const char* image) {
    return Find(*world, std::string("/Canvas/Loading/") + image)->GetComponent<eng::Image>()->color.a;
  }
  // An action that notes, when it runs, the scene and whether the screen was up.
  std::function<void()> Note(const std::string& name) {
    return [this, name] {
      ran.push_back(name + (ScreenUp() ? " up" : " down") + " in " + eng::SceneManager::Of(*world).ActiveSceneName());
    };
  }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  LoadingManager* lm = nullptr;
  std::vector<std::string> ran;
};

TEST_F(LoadingBar, OnlyOneRunAtATimeAndTheScreenComesDownBeforeTheAction) {
  lm->RunWithLoading(Note("first"), false, "");
  lm->RunWithLoading(Note("same frame"), false, "");
  EXPECT_TRUE(ScreenUp());
  world->StepSeconds(0.5f, test::kFrame);
  EXPECT_NEAR(Find(*world, "/Canvas/Loading/Bar")->GetComponent<eng::Image>()->FillAmount(), 0.5f, 0.05f);
  lm->RunWithLoading(Note("during"), false, "");
  world->StepSeconds(0.55f, test::kFrame);
  EXPECT_EQ(ran, std::vector<std::string>{"first down in Test"});
  EXPECT_FALSE(lm->run->isFilling);
  // The next call starts a new run.
  lm->RunWithLoading(Note("next"), false, "");
  EXPECT_TRUE(ScreenUp());
  EXPECT_TRUE(lm->run->isFilling);
}

TEST_F(LoadingBar, AnEmptyBarCompletesInsideTheCall) {
  lm->fillDuration = 0;
  lm->RunWithLoading(Note("at once"), false, "");
  EXPECT_EQ(ran, std::vector<std::string>{"at once down in Test"});
  EXPECT_FALSE(lm->run->isFilling);
}

TEST_F(LoadingBar, ARunWithASceneKeepsTheScreenUpThroughTheLoad) {
  lm->RunWithLoading(Note("load"), true, "MainMenu");
  for (int i = 0; i < 70 && ran.empty(); ++i) world->StepFrames(1, test::kFrame);
  ASSERT_EQ(ran, std::vector<std::string>{"load up in Test"})
      << "the action runs at the full bar, before the load";
  EXPECT_TRUE(ScreenUp());
  lm->RunWithLoading(Note("while loading"), false, "");
  world->StepFrames(3, test::kFrame);
  EXPECT_EQ(eng::SceneManager::Of(*world).ActiveSceneName(), "MainMenu");
  EXPECT_EQ(ran.size(), 1u) << "a call during the load is dropped";
}

TEST_F(LoadingBar, AFailedLoadTakesTheScreenDownAndLaterBarsStillRun) {
  eng::LogCapture logs;
  lm->RunWithLoading({}, true, "GamePlay");  // not in the build order
  world->StepSeconds(1.2f, test::kFrame);
  EXPECT_EQ(eng::SceneManager::Of(*world).ActiveSceneName(), "Test");
  EXPECT_EQ(logs.Count(eng::LogLevel::Error), 1u);
  EXPECT_TRUE(logs.Contains(eng::LogLevel::Error, "\"GamePlay\""));
  EXPECT_FALSE(ScreenUp());
  EXPECT_FALSE(lm->run->isFilling);
  lm->RunWithLoading(Note("later"), false, "");
  world->StepSeconds(1.1f, test::kFrame);
  EXPECT_EQ(ran, std::vector<std::string>{"later down in Test"});
}

TEST_F(LoadingBar, PicturesHoldAndCrossFadeAndANewRunStopsTheOldLoop) {
  lm->fillDuration = 5;  // the shipped timings: hold 2 s, fade 1.5 s
  lm->RunWithLoading({}, false, "");
  world->StepSeconds(1.9f, test::kFrame);
  EXPECT_EQ(Alpha("A"), 1);
  EXPECT_EQ(Alpha("B"), 0);
  world->StepSeconds(0.85f, test::kFrame);  // half way through the fade
  EXPECT_NEAR(Alpha("B"), 0.5f, 0.05f);
  EXPECT_NEAR(Alpha("A") + Alpha("B"), 1, 1e-4f);
  world->StepSeconds(1.25f, test::kFrame);  // 4 s: the second picture alone
  EXPECT_NEAR(Alpha("B"), 1, 1e-4f);
  // The bar ends at 5 s; its loop still holds until 5.5 s and would then fade back to A.
  world->StepSeconds(1.2f, test::kFrame);
  ASSERT_FALSE(lm->run->isFilling);
  lm->RunWithLoading({}, false, "");
  EXPECT_EQ(Alpha("A"), 1);
  world->StepSeconds(0.8f, test::kFrame);  // 6 s: the new loop still holds the first picture
  EXPECT_EQ(Alpha("A"), 1);
  EXPECT_EQ(Alpha("B"), 0);
}

}  // namespace
