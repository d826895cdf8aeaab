// Test scene pieces for the play scene's HUD and managers: a minimal canvas with the buy
// button, the worker panel (collect, sell), the timed panels, the coin effect and the coin
// counter, wired to a UIManager; and the persistent managers with the game's sound names.
// Tests join the pieces they need into one scene with Scene().
#pragma once

#include <initializer_list>
#include <string>

namespace hudtest {

inline const char* kManagers = R"(
  {"name": "Managers", "components": [
    {"type": "CoinManager"},
    {"type": "AudioManager", "sounds": [
      {"name": "Click", "clip": "click"}, {"name": "coin", "clip": "coin"}, {"name": "cash", "clip": "cash"},
      {"name": "sold", "clip": "sold"}, {"name": "warn", "clip": "warn"}]}
  ]})";

inline const char* kHud = R"(
  {"name": "Canvas", "layer": "UI", "components": [
    {"type": "Canvas"}, {"type": "UIRect"},
    {"type": "UIManager", "buyButtonGO": "/Canvas/BuyButton", "workerPanel": "/Canvas/WorkerPanel",
     "collectButton": "/Canvas/WorkerPanel/Collect", "sellButton": "/Canvas/WorkerPanel/Sell",
     "stealButton": "/Canvas/StealButton", "coinText": "/Canvas/Coins",
     "NotEnoughCoins": "/Canvas/NotEnoughCoins", "NotFreeSlot": "/Canvas/NotFreeSlot",
     "stealingMsgPanel": "/Canvas/StealingMsg", "UiParticle": "/Canvas/CoinEffect"}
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
      {"type": "UIRect", "sizeDelta": [200, 200]}, {"type": "Image", "color": "#ffd34a"}]}
  ]})";

// {"objects": [pieces...]}
inline std::string Scene(std::initializer_list<const char*> pieces) {
  std::string s = R"({"objects": [)";
  bool first = true;
  for (const char* p : pieces) {
    if (!first) s += ",";
    s += p;
    first = false;
  }
  return s + "]}";
}

}  // namespace hudtest
