// Test fixture for the shipped main menu: a World with the ad fakes installed, the first
// scene's persistent managers (coins, audio, ads) and then "MainMenu", as a player reaches it.
// Tests press the scene's own buttons by path.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "tests/support/FakeAds.h"
#include "tests/support/TestWorld.h"

namespace menutest {

class Menu : public ::testing::Test {
 protected:
  void SetUp() override {
    world = test::MakeWorld(dir.Path());
    ads = std::make_unique<test::AdsHarness>(*world);
    BeforeLoad();
    ASSERT_TRUE(eng::SceneManager::Of(*world).LoadSceneNow("Loading"));
    ASSERT_TRUE(eng::SceneManager::Of(*world).LoadSceneNow("MainMenu"));
    world->StepFrames(2, test::kFrame);
  }
  // Stored values a test wants in place before the menu starts.
  virtual void BeforeLoad() {}

  eng::Object* Find(const std::string& path) {
    eng::Object* o = world->FindByPath(path);
    EXPECT_TRUE(o) << path;
    return o;
  }
  bool Shown(const std::string& path) {
    eng::Object* o = Find(path);
    return o && o->ActiveInHierarchy();
  }
  // Presses a shipped button (false when it is hidden or missing).
  bool Click(const std::string& path) {
    eng::Object* o = Find(path);
    auto* b = o ? o->GetComponent<eng::Button>() : nullptr;
    return b && b->Click();
  }
  eng::Prefs& Prefs() { return eng::Prefs::Of(*world); }
  // Steps past a full loading bar (5 s) and the frame after it.
  void PastTheBar() { world->StepSeconds(5.1f, test::kFrame); }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  std::unique_ptr<test::AdsHarness> ads;
};

}  // namespace menutest
