// Weapons and weapon pickups: equipping by index, the stored weapon at scene start, the
// pickup's watch-ad button, and the watched-video grant when the player has walked on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ads/Ads_Manager.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/assets/Assets.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Button.h"
#include "game/hud/UIManager.h"
#include "game/player/AttackSimpleAddon.h"
#include "game/player/ThirdPersonController.h"
#include "game/weapons/RewardableObject.h"
#include "game/weapons/WeaponManager.h"
#include "tests/game/hud/HudScene.h"
#include "tests/support/FakeAds.h"
#include "tests/support/TestWorld.h"

namespace {

// Three weapon models, the first two with their trigger colliders; weapon 0 is what the
// scene itself hands the attack.
const char* kPlayer = R"(
  {"name": "Player", "tag": "Player", "layer": "Player", "position": [-30, 0, 0], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
    {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "AttackSimpleAddon", "playerbatCollidrTrigger": "/Player/W0"},
    {"type": "WeaponManager", "weapons": ["/Player/W0", "/Player/W1", "/Player/W2"],
     "weaponColliders": ["/Player/W0", "/Player/W1"]}
  ], "children": [
    {"name": "W0", "tag": "playerBat", "components": [{"type": "BoxCollider", "isTrigger": true}]},
    {"name": "W1", "tag": "playerBat", "active": false, "components": [{"type": "BoxCollider", "isTrigger": true}]},
    {"name": "W2", "active": false}
  ]})";

const char* kPickups = R"(
  {"name": "Pickup", "layer": "Trigger", "position": [0, 0, 0], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2], "center": [0, 1, 0]},
    {"type": "RewardableObject", "weaponIndex": 2}]},
  {"name": "Pickup1", "layer": "Trigger", "position": [10, 0, 0], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2], "center": [0, 1, 0]},
    {"type": "RewardableObject", "weaponIndex": 1}]},
  {"name": "Ads", "components": [{"type": "Ads_Manager"}]})";

class Weapons : public ::testing::Test {
 protected:
  // `stored` < -1 leaves "EquippedWeaponIndex" absent.
  void Load(int stored = -2) {
    world = test::MakeWorld(dir.Path());
    ads = std::make_unique<test::AdsHarness>(*world);
    if (stored >= -1) eng::Prefs::Of(*world).SetInt("EquippedWeaponIndex", stored);
    std::string hud = hudtest::HudWithWatchButton();
    std::string scene = hudtest::Scene({hudtest::kManagers, hud.c_str(), kPlayer, kPickups});
    ASSERT_TRUE(test::LoadSceneText(*world, scene, "PlayGround"));
    world->StepFrames(2, test::kFrame);
  }

  eng::Object* Find(const std::string& path) { return world->FindByPath(path); }
  WeaponManager* Manager() { return Find("/Player")->GetComponent<WeaponManager>(); }
  eng::Collider* AttackCollider() {
    return Find("/Player")->GetComponent<AttackSimpleAddon>()->playerbatCollidrTrigger.Get();
  }
  eng::Collider* ColliderOf(int weapon) {
    return Find("/Player/W" + std::to_string(weapon))->GetComponent<eng::Collider>();
  }
  // Which weapon models show, as "010".
  std::string Shown() {
    std::string s;
    for (int i = 0; i < 3; ++i) s += Find("/Player/W" + std::to_string(i))->ActiveSelf() ? '1' : '0';
    return s;
  }
  bool WatchShown() { return Find("/Canvas/WatchButton")->ActiveInHierarchy(); }
  void WalkTo(eng::Vec3 p) {
    Find("/Player")->transform().SetPosition(p);
    world->StepFrames(2, test::kFrame);
  }

  // The video asked for by the last press plays to its reward, through the ad manager.
  bool PayReward() { return ads->EarnReward(); }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  std::unique_ptr<test::AdsHarness> ads;
};

TEST_F(Weapons, EquipWeaponByIndexWithinBounds) {
  struct Case {
    int index;
    std::string shown;
    int current;
    int collider;  // -1: none
  };
  // The scene shows weapon 0 and hands the attack its collider; out-of-range indices keep that.
  const Case cases[] = {
      {.index = -1, .shown = "100", .current = -1, .collider = 0},
      {.index = 3, .shown = "100", .current = -1, .collider = 0},
      {.index = 1, .shown = "010", .current = 1, .collider = 1},
      {.index = 2, .shown = "001", .current = 2, .collider = -1},
      {.index = 0, .shown = "100", .current = 0, .collider = 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index);
    Load();
    Manager()->EquipWeapon(c.index);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(Manager()->GetCurrentIndex(), c.current);
    EXPECT_EQ(AttackCollider(), c.collider < 0 ? nullptr : ColliderOf(c.collider));
  }
  // The collider handed over keeps its state; the previous one is only hidden with its model.
  Load();
  ColliderOf(0)->SetEnabled(true);
  Manager()->EquipWeapon(1);
  EXPECT_TRUE(ColliderOf(0)->IsEnabled());
}

TEST_F(Weapons, StoredWeaponIsEquippedWhenThePlaySceneStarts) {
  struct Case {
    int stored;  // < -1: absent
    std::string shown;
    int current;
  };
  const Case cases[] = {{-2, "100", -1}, {-1, "100", -1}, {3, "100", -1}, {1, "010", 1}, {2, "001", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stored " << c.stored);
    Load(c.stored);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(Manager()->GetCurrentIndex(), c.current);
    EXPECT_EQ(AttackCollider(), c.current == 1 ? ColliderOf(1) : c.current == 2 ? nullptr : ColliderOf(0));
  }
}

TEST_F(Weapons, PickupShowsTheWatchButtonWhileThePlayerStandsInIt) {
  Load();
  EXPECT_FALSE(WatchShown());
  WalkTo({0, 0, 0});
  EXPECT_TRUE(WatchShown());
  EXPECT_EQ(UIManager::Instance->run->pendingWeaponIndex, 2);
  EXPECT_EQ(UIManager::Instance->run->pendingWeaponManager.Get(), Manager());
  // The next pickup replaces the first; leaving it hides the button and forgets both.
  WalkTo({10, 0, 0});
  EXPECT_TRUE(WatchShown());
  EXPECT_EQ(UIManager::Instance->run->pendingWeaponIndex, 1);
  EXPECT_EQ(UIManager::Instance->run->currentRewardSource.Get(),
            Find("/Pickup1")->GetComponent<RewardableObject>());
  WalkTo({-30, 0, 0});
  EXPECT_FALSE(WatchShown());
  EXPECT_EQ(UIManager::Instance->run->pendingWeaponIndex, -1);
  EXPECT_FALSE(UIManager::Instance->run->pendingWeaponManager);

  // The manager must sit on the "Player" collider's own object.
  world->Destroy(Manager());
  WalkTo({0, 0, 0});
  EXPECT_FALSE(WatchShown());
}

TEST_F(Weapons, WatchedVideoGrantsThePickupPressedEvenAfterWalkingOn) {
  Load();
  ads->ReadyMediation();
  EXPECT_FALSE(PayReward()) << "no request yet";
  WalkTo({0, 0, 0});
  ASSERT_TRUE(Find("/Canvas/WatchButton")->GetComponent<eng::Button>()->Click());
  WalkTo({-30, 0, 0});  // the video runs on while the player walks out
  EXPECT_FALSE(WatchShown());
  ASSERT_TRUE(PayReward());
  EXPECT_EQ(Shown(), "001");
  EXPECT_EQ(eng::Prefs::Of(*world).GetInt("EquippedWeaponIndex", -1), 2);
  EXPECT_EQ(eng::Prefs(dir.Path()).GetInt("EquippedWeaponIndex", -1), 2) << "saved";
  EXPECT_FALSE(Find("/Pickup")->ActiveSelf()) << "consumed";

  // A pickup gone before the reward: what still exists is granted.
  WalkTo({10, 0, 0});
  ads->ReadyMediation();
  ASSERT_TRUE(Find("/Canvas/WatchButton")->GetComponent<eng::Button>()->Click());
  world->Destroy(Find("/Pickup1"));
  world->StepFrames(1, test::kFrame);
  ASSERT_TRUE(PayReward());
  EXPECT_EQ(Shown(), "010");
  EXPECT_EQ(eng::Prefs::Of(*world).GetInt("EquippedWeaponIndex", -1), 1);
}

TEST_F(Weapons, PlayerTemplateCarriesItsWeaponsWired) {
  world = test::MakeWorld(dir.Path());
  eng::Prefs::Of(*world).SetInt("EquippedWeaponIndex", 2);
  auto tmpl = eng::Assets::Of(*world).Load<eng::Template>("Player");
  ASSERT_TRUE(tmpl);
  eng::Object* player = tmpl->Instantiate({0, 0, 0}, {});
  auto* manager = player->GetComponent<WeaponManager>();
  auto* addon = player->GetComponent<AttackSimpleAddon>();
  ASSERT_TRUE(manager && addon);
  ASSERT_EQ(manager->weapons.size(), 4u);
  // The stored weapon is equipped as the player is created.
  EXPECT_EQ(manager->GetCurrentIndex(), 2);
  EXPECT_TRUE(player->Find("Weapons/Hammer")->ActiveSelf());
  EXPECT_FALSE(player->Find("Weapons/Bat")->ActiveSelf());
  EXPECT_EQ(addon->playerbatCollidrTrigger.Get(),
            player->Find("Weapons/Hammer")->GetComponent<eng::Collider>());
  EXPECT_TRUE(addon->slap);
  EXPECT_EQ(addon->controller.Get(), player->GetComponent<ThirdPersonController>());
}

}  // namespace
