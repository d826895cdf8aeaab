// Test scene pieces for the play scene's HUD and managers: a minimal canvas with the buy
// button, the worker panel (collect, sell), the steal-back and watch-ad buttons, the filler,
// the timed panels, the start message, the coin effect, the coin and speed texts and the
// character shop panel with two portraits, wired to a UIManager; and the persistent managers
// with the game's sound names.
// Tests join the pieces they need into one scene with Scene().
#pragma once

#include <initializer_list>
#include <string>

namespace hudtest {

// A piece is bare JSON objects, with no enclosing list and no comma at the end, because Scene()
// adds both. The clip names are what the sound checks compare with: a steal press on a full base,
// for example, expects "warn". A sound that is missing here cannot be found by its name in these
// scenes.
inline const char* kManagers = R"(
  {"name": "Managers", "components": [
    {"type": "CoinManager"},
    {"type": "AudioManager", "sounds": [
      {"name": "Click", "clip": "click"}, {"name": "coin", "clip": "coin"}, {"name": "cash", "clip": "cash"},
      {"name": "sold", "clip": "sold"}, {"name": "warn", "clip": "warn"}]}
  ]})";

// UIManager's fields are paths into this same piece, so renaming a child means changing its path
// too, along with the paths used in the tests. BuyButton carries its press in the scene, while
// Collect, Sell and StealButton have no onClick and depend on listeners bound in code. BuyButton
// and WorkerPanel are left active on purpose: a test checks that the HUD hides them at creation.
// HudWithWatchButton() searches this text for exact strings, so spacing inside them matters as
// well.
inline const char* kHud = R"(
  {"name": "Canvas", "layer": "UI", "components": [
    {"type": "Canvas"}, {"type": "UIRect"},
    {"type": "UIManager", "buyButtonGO": "/Canvas/BuyButton", "workerPanel": "/Canvas/WorkerPanel",
     "collectButton": "/Canvas/WorkerPanel/Collect", "sellButton": "/Canvas/WorkerPanel/Sell",
     "stealButton": "/Canvas/StealButton", "coinText": "/Canvas/Coins",
     "NotEnoughCoins": "/Canvas/NotEnoughCoins", "NotFreeSlot": "/Canvas/NotFreeSlot",
     "stealingMsgPanel": "/Canvas/StealingMsg", "UiParticle": "/Canvas/CoinEffect",
     "adFillerPanel": "/Canvas/AdFiller", "adFillerImage": "/Canvas/AdFiller/Bar",
     "startMsgPanel": "/Canvas/StartMsg", "playerSpeed": "/Canvas/Speed",
     "PlayerSelectionShop": "/Canvas/PlayerShop",
     "playerImages": ["/Canvas/PlayerShop/Portrait0", "/Canvas/PlayerShop/Portrait1"]}
  ], "children": [
    {"name": "Coins", "layer": "UI", "components": [
      {"type": "UIRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [360, 80]},
      {"type": "Text", "text": "$ 0", "fontSize": 56}]},
    {"name": "BuyButton", "layer": "UI", "components": [
      {"type": "UIRect", "anchoredPosition": [0, -300], "sizeDelta": [300, 110]}, {"type": "Image"},
      {"type": "Button", "onClick": [
        {"target": "/Canvas", "component": "UIManager", "op": "OnBuyButtonPressed"}]}
    ], "children": [{"name": "Label", "layer": "UI", "components": [
      {"type": "UIRect"}, {"type": "Text", "text": "BUY"}]}]},
    {"name": "WorkerPanel", "layer": "UI", "components": [
      {"type": "UIRect", "anchoredPosition": [0, -300], "sizeDelta": [640, 140]}, {"type": "Image"}
    ], "children": [
      {"name": "Collect", "layer": "UI", "components": [
        {"type": "UIRect", "anchoredPosition": [-160, 0], "sizeDelta": [280, 110]},
        {"type": "Image"}, {"type": "Button"}
      ], "children": [{"name": "Label", "layer": "UI", "components": [
        {"type": "UIRect"}, {"type": "Text", "text": "COLLECT"}]}]},
      {"name": "Sell", "layer": "UI", "components": [
        {"type": "UIRect", "anchoredPosition": [160, 0], "sizeDelta": [280, 110]},
        {"type": "Image"}, {"type": "Button"}
      ], "children": [{"name": "Label", "layer": "UI", "components": [
        {"type": "UIRect"}, {"type": "Text", "text": "SELL"}]}]}
    ]},
    {"name": "StealButton", "layer": "UI", "active": false, "components": [
      {"type": "UIRect", "anchoredPosition": [0, -300], "sizeDelta": [300, 110]},
      {"type": "Image"}, {"type": "Button"}]},
    {"name": "NotEnoughCoins", "layer": "UI", "active": false, "components": [
      {"type": "UIRect", "sizeDelta": [700, 120]}, {"type": "Text", "text": "Not enough coins!"}]},
    {"name": "NotFreeSlot", "layer": "UI", "active": false, "components": [
      {"type": "UIRect", "sizeDelta": [700, 120]}, {"type": "Text", "text": "No free slot!"}]},
    {"name": "StealingMsg", "layer": "UI", "active": false, "components": [
      {"type": "UIRect", "sizeDelta": [700, 120]}, {"type": "Text", "text": "A worker is being stolen!"}]},
    {"name": "CoinEffect", "layer": "UI", "active": false, "components": [
      {"type": "UIRect", "sizeDelta": [200, 200]}, {"type": "Image", "color": "#ffd34a"}]},
    {"name": "Speed", "layer": "UI", "components": [
      {"type": "UIRect", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [360, 80]},
      {"type": "Text", "text": "Speed : 0", "fontSize": 48}]},
    {"name": "StartMsg", "layer": "UI", "active": false, "components": [
      {"type": "UIRect", "sizeDelta": [900, 160]}, {"type": "Text", "text": "Buy workers, earn coins!"}]},
    {"name": "AdFiller", "layer": "UI", "active": false, "components": [
      {"type": "UIRect", "anchoredPosition": [0, -200], "sizeDelta": [500, 40]}, {"type": "Image"}
    ], "children": [{"name": "Bar", "layer": "UI", "components": [
      {"type": "UIRect"}, {"type": "Image", "imageType": "Filled", "fillAmount": 0, "color": "#4ad36a"}]}]},
    {"name": "PlayerShop", "layer": "UI", "active": false, "components": [
      {"type": "UIRect", "sizeDelta": [1200, 800]}, {"type": "Image"}
    ], "children": [
      {"name": "Portrait0", "layer": "UI", "components": [{"type": "UIRect"}, {"type": "Image"}]},
      {"name": "Portrait1", "layer": "UI", "components": [{"type": "UIRect"}, {"type": "Image"}]}]}
  ]})";

// The HUD with a watch-ad button at /Canvas/WatchButton, shown as the scene starts.
inline std::string HudWithWatchButton() {
  // Works on a copy, so scenes that use kHud directly stay without a watch button.
  std::string hud = kHud;
  // Must match kHud character for character, since the result of find is used without a check. The
  // same holds for the children text below.
  const std::string anchor = R"("UiParticle": "/Canvas/CoinEffect")";
  // Goes in between the UiParticle value and the comma that already follows it. The new text
  // therefore starts with a comma and ends without one. Both fields name the same object.
  hud.insert(hud.find(anchor) + anchor.size(),
             R"(, "watchButtonGO": "/Canvas/WatchButton", "watchButton": "/Canvas/WatchButton")");
  const std::string children = R"("children": [)";
  // The first match is the canvas's own child list, because it opens before those of the buttons
  // and panels inside it. The watch button becomes the first child, ahead of Coins, and so needs
  // the comma at its end. It is not marked inactive, which lets a test see the HUD hide it at
  // creation.
  hud.insert(hud.find(children) + children.size(), R"(
    {"name": "WatchButton", "layer": "UI", "components": [
      {"type": "UIRect", "sizeDelta": [300, 110]}, {"type": "Image"}, {"type": "Button"}]},)");
  return hud;
}

// {"objects": [pieces...]}
inline std::string Scene(std::initializer_list<const char*> pieces) {
  // Pieces are joined as plain text, neither parsed nor escaped. One piece may hold several
  // objects, as kWeaponPlayer does with four. The text is copied, so a pointer has to stay valid
  // only during the call, and none may be null.
  std::string s = R"({"objects": [)";
  bool first = true;
  for (const char* p : pieces) {
    // The comma goes before every piece but the first, since JSON allows none after the last:
    // pieces A and B give {"objects": [A,B]}, and no pieces give an empty list. An empty string as
    // a piece would leave a stray comma.
    if (!first) s += ",";
    s += p;
    first = false;
  }
  return s + "]}";
}

}  // namespace hudtest
