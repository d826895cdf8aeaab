// Test scene for the playable characters: the HUD (with one portrait per character and the
// shop's manager), the persistent managers, the ad manager, ground, and the player from the
// shipped template with its three character models; a shop of three entries beside it:
// character 0 free, 1 for 500 coins, 2 for two videos (or 9000 coins through its select
// button), each entry with its select, buy and video buttons, counter and highlight.
#pragma once

#include <string>

#include "tests/game/hud/HudScene.h"

namespace chartest {

inline std::string Entry(int i) {
  std::string n = "E" + std::to_string(i);
  auto button = [](const std::string& name) {
    return R"({"name": ")" + name + R"(", "layer": "UI", "components": [{"type": "UIRect"}, {"type": "Image"},
        {"type": "Button"}]})";
  };
  return R"({"name": ")" + n + R"(", "layer": "UI", "components": [{"type": "UIRect"}], "children": [)" +
         button("Select") + "," + button("Buy") + "," + button("Ad") +
         R"(, {"name": "Counter", "layer": "UI", "components": [{"type": "UIRect"}, {"type": "Text", "text": "?"}]},
      {"name": "Highlight", "layer": "UI", "active": false, "components": [{"type": "UIRect"}, {"type": "Image"}]}]})";
}

inline std::string EntryData(int i, int price, int ads) {
  std::string p = "/Shop/E" + std::to_string(i);
  return R"({"characterName": "C)" + std::to_string(i) + R"(", "coinPrice": )" + std::to_string(price) +
         R"(, "adsRequired": )" + std::to_string(ads) + R"(, "selectButton": ")" + p +
         R"(/Select", "buyButton": ")" + p + R"(/Buy", "adButton": ")" + p + R"(/Ad", "adCounter": ")" + p +
         R"(/Counter", "highlight": ")" + p + R"(/Highlight"})";
}

// The shop, with its tabs: the player page holds the entries, the shop page is empty.
inline std::string Shop() {
  return R"({"name": "Shop", "layer": "UI", "components": [{"type": "UIRect"},
    {"type": "CharacterUnlockManager", "switcher": "/Player", "characters": [)" +
         EntryData(0, 0, 0) + "," + EntryData(1, 500, 0) + "," + EntryData(2, 9000, 2) + R"(]},
    {"type": "CharacterSelectionShop", "playerButton": "/Shop/PlayerTab", "shopButton": "/Shop/ShopTab",
     "playerPanel": "/Shop/PlayerPage", "shopPanel": "/Shop/ShopPage", "playerFlyer": "/Shop/PlayerFlyer",
     "shopFlyer": "/Shop/ShopFlyer"}
  ], "children": [)" +
         Entry(0) + "," + Entry(1) + "," + Entry(2) + R"(,
    {"name": "PlayerTab", "layer": "UI", "components": [{"type": "UIRect"}, {"type": "Image"}, {"type": "Button"}]},
    {"name": "ShopTab", "layer": "UI", "components": [{"type": "UIRect"}, {"type": "Image"}, {"type": "Button"}]},
    {"name": "PlayerPage", "layer": "UI", "active": false, "components": [{"type": "UIRect"}]},
    {"name": "ShopPage", "layer": "UI", "components": [{"type": "UIRect"}]},
    {"name": "PlayerFlyer", "layer": "UI", "active": false, "components": [{"type": "UIRect"}]},
    {"name": "ShopFlyer", "layer": "UI", "components": [{"type": "UIRect"}]}]})";
}

// The HUD with a third portrait and the shop as its unlock manager.
inline std::string Hud() {
  std::string hud = hudtest::kHud;
  const std::string images = R"("/Canvas/PlayerShop/Portrait1"])";
  hud.replace(hud.find(images), images.size(),
              R"("/Canvas/PlayerShop/Portrait1", "/Canvas/PlayerShop/Portrait2"], "unlockManager": "/Shop")");
  const std::string portrait1 =
      R"({"name": "Portrait1", "layer": "UI", "components": [{"type": "UIRect"}, {"type": "Image"}]})";
  hud.insert(
      hud.find(portrait1) + portrait1.size(),
      R"(, {"name": "Portrait2", "layer": "UI", "components": [{"type": "UIRect"}, {"type": "Image"}]})");
  return hud;
}

inline const char* kGround = R"({"name": "Ground", "layer": "Ground", "components": [
    {"type": "MeshCollider", "plane": true, "planeSize": 60}]})";
inline const char* kPlayer = R"({"name": "Player", "template": "Player", "position": [0, 0.05, 0]})";
inline const char* kAds = R"({"name": "Ads", "components": [{"type": "Ads_Manager"}]})";

inline std::string Scene() {
  std::string hud = Hud(), shop = Shop();
  return hudtest::Scene({hudtest::kManagers, hud.c_str(), kGround, kPlayer, shop.c_str(), kAds});
}

}  // namespace chartest
