// Skins and accessories on the shipped scenes: the skin screen's first run, browsing and select
// through the bar; the accessory screen's free, priced and bought accessories; the stored skin
// and accessory worn by the player in both play scenes, out-of-range values included.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/assets/Assets.h"
#include "engine/ui/Text.h"
#include "game/characters/CharacterSwitcher.h"
#include "game/economy/CoinManager.h"
#include "game/screens/LoadingManager.h"
#include "game/skins/AccessorySelectionUI.h"
#include "game/skins/PlayerSelection.h"
#include "tests/game/screens/MenuScene.h"

namespace {

constexpr const char* kScreen = "/Canvas/CharacterSelection";
constexpr const char* kCustom = "/Canvas/Customisation";
// Valid skin indices run from 0 to 3. The loops and the wrap-around test count up to this, so it
// must match the length of the name list in SkinColor and the number of Skin children under
// CatHolder.
constexpr int kSkins = 4;
// The position is the index handed to SwitchCharacter and the name is the child under /Player, so
// the order matters: 0 is Brawler, 1 Runner, 2 Tank.
constexpr const char* kCharacters[] = {"Brawler", "Runner", "Tank"};

// Puts in the slash itself, so `rest` must not begin with one.
std::string At(const char* root, const std::string& rest) {
  return std::string(root) + "/" + rest;
}

// Takes the expected colour from the material asset instead of a literal, so recolouring a skin
// needs no change here. `skin` is used as an index unchecked and must be 0 to 3.
eng::Color SkinColor(eng::World& world, int skin) {
  static const char* const names[] = {"SkinBlue", "SkinRed", "SkinGreen", "SkinPurple"};
  return eng::Assets::Of(world).Load<eng::Material>(names[skin])->color;
}

// Reads the colour from the renderer's own material, which is compared with the asset's colour in
// SkinColor. The limb must exist and carry a MeshRenderer, as neither is checked.
eng::Color ColorOf(eng::Object* limb) {
  return limb->GetComponent<eng::MeshRenderer>()->material.color;
}

class Skins : public menutest::Menu {
 protected:
  // The one skin model shown (-1 for none or several).
  int ShownSkin() {
    int shown = -1;
    for (int i = 0; i < kSkins; ++i)
      if (Shown(At(kScreen, "CatHolder/Skin" + std::to_string(i)))) shown = shown < 0 ? i : -2;
    return shown < 0 ? -1 : shown;
  }
  std::string StateOf(const std::string& path) {
    return Find(path)->GetComponent<eng::Animator>()->GetCurrentAnimatorStateInfo().name;
  }
  // Gives direct access to the component, for calls that the tests make without a button, such as
  // an index past the end of the list.
  PlayerSelection* Screen() { return Find(kScreen)->GetComponent<PlayerSelection>(); }
  int Coins() { return CoinManager::Instance->Coins(); }
};

TEST_F(Skins, TheFirstOpeningOwnsEverySkinAndShowsSkinZeroWithItsSelectButton) {
  // Loading the menu must not write the key by itself; otherwise the checks below would not show
  // that the opening did it.
  EXPECT_FALSE(Prefs().HasKey("selectedcat"));
  ASSERT_TRUE(Click("/Canvas/MainPanel/Play"));
  // The default of -1 differs from the expected 0, so a key that was never written fails here
  // instead of passing as skin 0.
  EXPECT_EQ(Prefs().GetInt("selectedcat", -1), 0);
  for (int i = 0; i < kSkins; ++i) EXPECT_EQ(Prefs().GetInt("cat" + std::to_string(i), 0), 1) << i;
  EXPECT_EQ(Prefs().GetInt("allcat", 0), 1);
  EXPECT_EQ(ShownSkin(), 0);
  EXPECT_TRUE(Shown(At(kScreen, "Select")));
  for (const char* hidden : {"Buy", "WatchVideo", "Lock", "PriceBar"})
    EXPECT_FALSE(Shown(At(kScreen, hidden))) << hidden;
  world->StepFrames(1, test::kFrame);
  EXPECT_EQ(StateOf(At(kScreen, "CatHolder")), "popup");
  EXPECT_EQ(StateOf(At(kScreen, "CatHolder/Skin0/Figure")), "Dance0");
}

// Starts on skin 0: Previous goes to 3, Next comes back to 0, and Pick2 jumps straight to 2
// without passing 1.
TEST_F(Skins, BrowsingWrapsAroundBothWays) {
  ASSERT_TRUE(Click("/Canvas/MainPanel/Play"));
  ASSERT_TRUE(Click(At(kScreen, "Previous")));
  EXPECT_EQ(ShownSkin(), kSkins - 1) << "previous before the first is the last";
  ASSERT_TRUE(Click(At(kScreen, "Next")));
  EXPECT_EQ(ShownSkin(), 0) << "next after the last is the first";
  ASSERT_TRUE(Click(At(kScreen, "Pick2")));
  EXPECT_EQ(ShownSkin(), 2);
  EXPECT_EQ(StateOf(At(kScreen, "CatHolder/Skin2/Figure")), "Dance2");
  eng::LogCapture logs;
  // 9 lies past the last index, 3. The call must warn and leave skin 2 on show.
  Screen()->ShowCharacterByIndex(9);
  EXPECT_TRUE(logs.Contains(eng::LogLevel::Warning, "Invalid character index: 9"));
  EXPECT_EQ(ShownSkin(), 2);
  EXPECT_EQ(Prefs().GetInt("selectedcat", -1), 0) << "browsing alone stores nothing";
}

TEST_F(Skins, SelectStoresAtOnceAndTheBarOpensTheCustomisationWearingIt) {
  ASSERT_TRUE(Click("/Canvas/MainPanel/Play"));
  ASSERT_TRUE(Click(At(kScreen, "Next")));
  ASSERT_TRUE(Click(At(kScreen, "Select")));
  EXPECT_EQ(Prefs().GetInt("selectedcat", -1), 1);
  // The two steps bracket the end of the bar: after 4.9 s the customisation is still hidden, and
  // after 5.1 s in all it has replaced the skin screen.
  world->StepSeconds(4.9f, test::kFrame);
  EXPECT_FALSE(Shown(kCustom));
  world->StepSeconds(0.2f, test::kFrame);
  EXPECT_TRUE(Shown(kCustom));
  EXPECT_FALSE(Shown(kScreen));
  EXPECT_FALSE(Shown("/Canvas/MainPanel"));
  EXPECT_TRUE(Shown(At(kCustom, "PreviewStage")));
  EXPECT_TRUE(Shown(At(kCustom, "Sparkles")));
  // The preview is compared with skin 1, the one just selected. Skin 0 was stored by the first
  // opening, so a preview that missed the new choice would fail.
  for (const char* limb : {"Body", "LeftArm", "RightArm"})
    EXPECT_EQ(ColorOf(Find(At(kCustom, std::string("PreviewStage/PreviewFigure/") + limb))),
              SkinColor(*world, 1))
        << limb;

  // Back on the main panel and into the skin screen again: the models show again.
  ASSERT_TRUE(Click(At(kCustom, "Back")));
  ASSERT_TRUE(Click("/Canvas/MainPanel/Play"));
  EXPECT_EQ(ShownSkin(), 1) << "the screen opens on the stored skin";
  EXPECT_TRUE(Shown(At(kScreen, "CatHolder")));
}

TEST_F(Skins, SelectDuringAnotherBarStoresTheSkinButOpensNothing) {
  ASSERT_TRUE(Click("/Canvas/MainPanel/Play"));
  // Started directly, so that a bar is already running when Select is pressed. The store does not
  // depend on getting a bar: 3 is written, but once the time has passed the skin screen is still
  // the one shown.
  LoadingManager::Instance->RunWithLoading({}, false, "");
  ASSERT_TRUE(Click(At(kScreen, "Pick3")));
  ASSERT_TRUE(Click(At(kScreen, "Select")));
  EXPECT_EQ(Prefs().GetInt("selectedcat", -1), 3);
  PastTheBar();
  EXPECT_FALSE(Shown(kCustom));
  EXPECT_TRUE(Shown(kScreen));
}

class SkinsStored : public Skins {
 protected:
  // The values have to be stored before the scene loads, because the menu figure already wears the
  // stored skin at that point. 120 coins are enough for the accessory at 100 but not for the one
  // at 500, so one balance serves both outcomes.
  void BeforeLoad() override {
    Prefs().SetInt("selectedcat", 7);  // another build's skin
    Prefs().SetInt("PlayerCoins", 120);
    Prefs().SetInt("SelectedAccessory", 2);
  }
  // Goes through Select and the bar as a player would. A failed ASSERT here returns only from this
  // helper, not from the test that called it.
  void ToAccessories() {
    ASSERT_TRUE(Click("/Canvas/MainPanel/Play"));
    ASSERT_TRUE(Click(At(kScreen, "Select")));
    PastTheBar();
    ASSERT_TRUE(Shown(kCustom));
  }
  // Tells what the preview figure has on, which is not always what is stored: a priced accessory
  // is worn here before it is bought.
  bool Wears(const char* accessory) {
    return Shown(At(kCustom, std::string("PreviewStage/PreviewFigure/Head/") + accessory));
  }
  std::string Price() {
    return Find(At(kCustom, "PriceTag/PriceText"))->GetComponent<eng::Text>()->GetText();
  }
};

TEST_F(SkinsStored, ASkinOutsideTheListOpensAndWearsSkinZero) {
  // The fallback already holds on the main panel, before any screen is opened.
  EXPECT_EQ(ColorOf(Find("/Canvas/MainPanel/MenuFigure/Body")), SkinColor(*world, 0));
  // Capturing starts after the menu has loaded, so the warning found below comes from opening the
  // skin screen.
  eng::LogCapture logs;
  ASSERT_TRUE(Click("/Canvas/MainPanel/Play"));
  EXPECT_EQ(ShownSkin(), 0);
  EXPECT_TRUE(logs.Contains(eng::LogLevel::Warning, "\"selectedcat\" 7"));
}

// Screens whose lists scene data left empty do nothing, whatever is pressed.
TEST(SkinsEmpty, ScreensWithEmptyListsDoNothing) {
  test::TempDir dir;
  auto world = test::MakeWorld(dir.Path());
  // Both stored values differ from 0 so that a stray write of index 0 would be noticed.
  eng::Prefs::Of(*world).SetInt("selectedcat", 2);
  eng::Prefs::Of(*world).SetInt("SelectedAccessory", 1);
  ASSERT_TRUE(test::LoadSceneText(*world, R"({"objects": [
    {"name": "Managers", "components": [{"type": "CoinManager"}]},
    {"name": "Skins", "components": [{"type": "PlayerSelection"}]},
    {"name": "Model", "components": [{"type": "PlayerAccessoryManager"}, {"type": "PlayerAccessoryLoader",
      "playerManager": "/Model"}, {"type": "ApplySelectedMaterial"}]},
    {"name": "Accessories", "components": [{"type": "AccessorySelectionUI", "playerManager": "/Model"}]}]})"))
      << eng::SceneManager::Of(*world).LastError();
  // Problems in loading are caught by the assertion above; from here on, errors from the first
  // frames and the presses are counted.
  eng::LogCapture logs;
  world->StepFrames(2, test::kFrame);
  auto* skins = world->FindByPath("/Skins")->GetComponent<PlayerSelection>();
  // With no entries there is no index to wrap round to, so each of these presses must return
  // without touching a list.
  skins->Btn_Next();
  skins->Btn_Perivious();
  skins->Btn_Select();
  auto* accessories = world->FindByPath("/Accessories")->GetComponent<AccessorySelectionUI>();
  accessories->OnBuyButtonClick();
  world->StepFrames(2, test::kFrame);
  EXPECT_EQ(accessories->run->selectedIndex, -1);
  EXPECT_EQ(eng::Prefs::Of(*world).GetInt("SelectedAccessory", -9), 1) << "nothing chosen on an empty screen";
  // No "PlayerCoins" was stored in this world, so 1000 is the starting balance, and the buy press
  // took nothing from it.
  EXPECT_EQ(CoinManager::Instance->Coins(), 1000);
  EXPECT_EQ(logs.Count(eng::LogLevel::Error), 0u);
}

// One continuous session: each part relies on the coins, the stored choice and the bought marks
// left by the part before, so the steps cannot be reordered.
TEST_F(SkinsStored, AccessoriesFreePricedBoughtAndNotEnoughCoins) {
  ToAccessories();
  // The screen opens on the free accessory 0 and stores it in place of the stored 2.
  EXPECT_EQ(Prefs().GetInt("SelectedAccessory", -9), 0);
  EXPECT_TRUE(Wears("Cap"));
  EXPECT_TRUE(Shown(At(kCustom, "Next")));
  EXPECT_FALSE(Shown(At(kCustom, "Buy")));
  EXPECT_FALSE(Shown(At(kCustom, "PriceTag")));

  // A priced one is previewed, not chosen.
  ASSERT_TRUE(Click(At(kCustom, "Accessory3")));
  EXPECT_TRUE(Wears("Crown"));
  EXPECT_FALSE(Wears("Cap"));
  EXPECT_TRUE(Shown(At(kCustom, "Buy")));
  EXPECT_FALSE(Shown(At(kCustom, "Next")));
  EXPECT_EQ(Price(), "500");
  EXPECT_EQ(Prefs().GetInt("SelectedAccessory", -9), 0);

  // 120 coins do not buy it: the panel shows for 1.5 s of real time, even paused.
  world->time().timeScale = 0;
  ASSERT_TRUE(Click(At(kCustom, "Buy")));
  EXPECT_TRUE(Shown(At(kCustom, "NotEnoughCoins")));
  // 1.4 s is just short of the limit and the next 0.15 s makes 1.55 s, just past it. With the time
  // scale at 0, a timer on game time would never hide the panel.
  world->StepSeconds(1.4f, test::kFrame);
  EXPECT_TRUE(Shown(At(kCustom, "NotEnoughCoins")));
  world->StepSeconds(0.15f, test::kFrame);
  EXPECT_FALSE(Shown(At(kCustom, "NotEnoughCoins")));
  world->time().timeScale = 1;
  // A refused purchase leaves all three alone: the balance, the bought mark and the stored choice,
  // still the free 0.
  EXPECT_EQ(Coins(), 120);
  EXPECT_EQ(Prefs().GetInt("AccessoryBought_3", 0), 0);
  EXPECT_EQ(Prefs().GetInt("SelectedAccessory", -9), 0);

  // 100 coins buy the glasses, which are then chosen.
  ASSERT_TRUE(Click(At(kCustom, "Accessory1")));
  ASSERT_TRUE(Click(At(kCustom, "Buy")));
  // 120 - 100 = 20.
  EXPECT_EQ(Coins(), 20);
  EXPECT_EQ(Prefs().GetInt("AccessoryBought_1", 0), 1);
  EXPECT_EQ(Prefs().GetInt("SelectedAccessory", -9), 1);
  EXPECT_TRUE(Shown(At(kCustom, "Next")));
  EXPECT_FALSE(Shown(At(kCustom, "PriceTag")));
  EXPECT_FALSE(Prefs().HasKey("AccessoryBought_0")) << "a free one is never marked bought";

  // Once bought, a click chooses it at once, with no price.
  ASSERT_TRUE(Click(At(kCustom, "Accessory0")));
  // The click on accessory 0 first moves the choice away, so the stored 1 below must come from
  // this click. The remaining 20 coins could not pay the price of 100 again.
  ASSERT_TRUE(Click(At(kCustom, "Accessory1")));
  EXPECT_EQ(Prefs().GetInt("SelectedAccessory", -9), 1);
  EXPECT_TRUE(Shown(At(kCustom, "Next")));
  EXPECT_FALSE(Shown(At(kCustom, "PriceTag")));
  EXPECT_EQ(Coins(), 20);
}

// Every call a scene file binds (to a button or anything else), as "Component.op".
void CollectCalls(const nlohmann::json& j, std::vector<std::string>& out) {
  // Walks the whole tree and appends to `out` without clearing it. An object that is itself a call
  // is still searched further, so calls nested inside it are found too. "component" must hold a
  // string wherever "op" does, or get throws.
  if (j.is_object()) {
    if (j.contains("component") && j.contains("op") && j["op"].is_string())
      out.push_back(j["component"].get<std::string>() + "." + j["op"].get<std::string>());
    for (const auto& [key, value] : j.items()) CollectCalls(value, out);
  } else if (j.is_array()) {
    for (const auto& value : j) CollectCalls(value, out);
  }
}

TEST_F(Skins, TheBalanceDoublerAndTheUnbuiltSceneAreBoundToNoShippedButton) {
  // Brings the starting 1000 down to 250, so that doubling gives 500, a figure that differs from
  // both earlier balances.
  CoinManager::Instance->TrySpendCoins(750);
  Screen()->Btn_AddCoins();
  EXPECT_EQ(Coins(), 500);
  for (const auto& file :
       std::filesystem::directory_iterator(std::filesystem::path(SKORVA_ASSETS_DIR) / "scenes")) {
    std::ifstream in(file.path());
    std::vector<std::string> calls;
    CollectCalls(nlohmann::json::parse(in), calls);
    // These must match the "Component.op" spelling exactly and follow any renaming, since a name
    // that no scene uses counts 0 as well.
    for (const char* unbound :
         {"PlayerSelection.Btn_AddCoins", "PlayerSelection.ShowCoins", "LoadingManager.PlayGame"})
      EXPECT_EQ(std::count(calls.begin(), calls.end(), unbound), 0) << file.path() << " binds " << unbound;
  }
}

// The player of both play scenes wears the stored skin and accessory, on whichever character is
// shown: the first at the start, and each one the player switches to.
struct Worn {
  // `skin` and `accessory` are what is stored; the two `Shown` fields are what must be seen, which
  // differs when the stored index is out of range.
  const char* scene;
  int skin, accessory;
  int skinShown;
  const char* accessoryShown;
};

class PlayerLooks : public ::testing::TestWithParam<Worn> {};

TEST_P(PlayerLooks, EveryCharacterWearsTheStoredChoice) {
  const Worn& w = GetParam();
  test::TempDir dir;
  auto world = test::MakeWorld(dir.Path());
  eng::Prefs::Of(*world).SetInt("selectedcat", w.skin);
  eng::Prefs::Of(*world).SetInt("SelectedAccessory", w.accessory);
  ASSERT_TRUE(eng::SceneManager::Of(*world).LoadSceneNow("Loading"));
  // Created after "Loading" has loaded, so only the warnings of the play scene and the switches
  // are counted.
  eng::LogCapture logs;
  ASSERT_TRUE(eng::SceneManager::Of(*world).LoadSceneNow(w.scene));
  world->StepFrames(2, test::kFrame);
  auto* switcher = world->FindByPath("/Player")->GetComponent<CharacterSwitcher>();
  ASSERT_NE(switcher, nullptr);
  // Tank, then back to Brawler: a model shown again keeps what it wore.
  for (int character : {0, 2, 1, 0}) {
    switcher->SwitchCharacter(character);
    world->StepFrames(2, test::kFrame);
    const std::string model = std::string("/Player/") + kCharacters[character];
    SCOPED_TRACE(model);
    ASSERT_TRUE(world->FindByPath(model)->ActiveInHierarchy());
    for (const char* limb : {"Body", "LeftArm", "RightArm"})
      EXPECT_EQ(ColorOf(world->FindByPath(model + "/" + limb)), SkinColor(*world, w.skinShown)) << limb;
    // Checks all four, so a figure wearing a second accessory besides the right one fails.
    for (const char* accessory : {"Cap", "Glasses", "TopHat", "Crown"})
      EXPECT_EQ(world->FindByPath(model + "/Head/" + accessory)->ActiveSelf(),
                std::string(accessory) == w.accessoryShown)
          << accessory;
  }
  // An accessory no character has is bad stored data: said once per character shown, none put on.
  const auto& lines = logs.Lines();
  // The switches show Brawler, Tank, Runner and Brawler again. For accessory 9 that makes 3
  // warnings, not 4, because the second showing of Brawler adds none. An index of -1 means nothing
  // stored and gives 0.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const eng::LogCapture::Line& l) {
                            // The quoted key keeps warnings about other stored values, such as the
                            // skin, out of the count.
                            return l.level == eng::LogLevel::Warning &&
                                   l.text.find("\"SelectedAccessory\"") != std::string::npos;
                          }),
            w.accessory >= 4 ? 3 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    BothPlayScenes, PlayerLooks,
    ::testing::Values(Worn{"PlayGround", 2, 3, 2, "Crown"}, Worn{"GamePlay2", 3, 1, 3, "Glasses"},
                      // None stored: the scene's own cap. Out of range: skin 0, no change.
                      Worn{"PlayGround", 0, -1, 0, "Cap"}, Worn{"GamePlay2", 9, 9, 0, "Cap"}));

}  // namespace
