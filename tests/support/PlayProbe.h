// Test support: a fixture base for tests that run a play scene over a store that survives
// restarts. It owns the data directory, the World and the ad fakes, and reads the scene as a
// player sees it: objects by path, whether they show, button presses, label texts and a key
// pressed and released on the keyboard.
// Depends on: engine core, input, ui (Button, Text); tests/support (TestWorld, FakeAds).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/Key.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "tests/support/FakeAds.h"
#include "tests/support/TestWorld.h"

namespace test {

class PlayProbe : public ::testing::Test {
 protected:
  // Ends the running World; with `freshStore` the next one starts over an empty store.
  void Stop(bool freshStore = false) {
    ads.reset();
    world.reset();
    if (freshStore) dir = std::make_unique<TempDir>();
  }

  eng::Object* Find(const std::string& path) {
    eng::Object* o = world->FindByPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  bool Shown(const std::string& path) { return Find(path)->ActiveInHierarchy(); }
  bool Click(const std::string& path) { return Find(path)->GetComponent<eng::Button>()->Click(); }
  std::string TextOf(const std::string& path) { return Find(path)->GetComponent<eng::Text>()->GetText(); }
  // Down for one frame, up the next, as a tap of a keyboard key.
  void PressKey(eng::Key key) {
    auto& input = eng::Input::Of(*world);
    input.SetKeyboardKey(key, true);
    world->Step(kFrame);
    input.SetKeyboardKey(key, false);
    world->Step(kFrame);
  }

  std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
  std::unique_ptr<eng::World> world;
  std::unique_ptr<AdsHarness> ads;
};

}  // namespace test
