#!/usr/bin/env python3
"""Writes tests/fixtures/Economy.json: the economy loop's test scene (a road with its mid-point
volume, a base point, a base of ten slots, the HUD, the managers and a player).
Run from the repository root; the output is committed."""
import json

def point(name, p):
    return {"name": name, "position": p}

slots = []
for i in range(10):
    n = f"Slot{i}"
    path = f"/Base/{n}"
    slots.append({
        "name": n, "position": [-9 + 2 * i, 0, 0],
        "components": [{"type": "BaseSlot", "trigger": f"{path}/Group/Pad", "triggerParnet": f"{path}/Group"}],
        "children": [{"name": "Group", "active": False, "children": [
            {"name": "Pad", "layer": "Trigger", "position": [0, 0, -2], "components": [
                {"type": "BoxCollider", "isTrigger": True, "size": [1.2, 1, 1.2], "center": [0, 0.5, 0]},
                {"type": "BaseSlotTrigger", "coinText": f"{path}/Group/Label", "baseSlot": path}]},
            {"name": "Label", "position": [0, 0.2, -2], "components": [
                {"type": "Text", "text": "$0", "worldSpace": True}]}]}]})

def ui(name, rect, extra=None, children=None, active=True):
    o = {"name": name, "layer": "UI", "components": [dict({"type": "UIRect"}, **rect)] + (extra or [])}
    if not active:
        o["active"] = False
    if children:
        o["children"] = children
    return o

def label(text):
    return ui("Label", {}, [{"type": "Text", "text": text}])

hud = {
    "name": "Canvas", "layer": "UI",
    "components": [
        {"type": "Canvas"}, {"type": "UIRect"},
        {"type": "UIManager", "buyButtonGO": "/Canvas/BuyButton", "workerPanel": "/Canvas/WorkerPanel",
         "collectButton": "/Canvas/WorkerPanel/Collect", "sellButton": "/Canvas/WorkerPanel/Sell",
         "stealButton": "/Canvas/StealButton", "coinText": "/Canvas/Coins",
         "NotEnoughCoins": "/Canvas/NotEnoughCoins", "NotFreeSlot": "/Canvas/NotFreeSlot",
         "stealingMsgPanel": "/Canvas/StealingMsg", "UiParticle": "/Canvas/CoinEffect"}],
    "children": [
        ui("Coins", {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [360, 80]},
           [{"type": "Text", "text": "$ 0", "fontSize": 56}]),
        ui("BuyButton", {"anchoredPosition": [0, -300], "sizeDelta": [300, 110]},
           [{"type": "Image"}, {"type": "Button", "onClick": [
               {"target": "/Canvas", "component": "UIManager", "op": "OnBuyButtonPressed"}]}],
           [label("BUY")], active=False),
        ui("WorkerPanel", {"anchoredPosition": [0, -300], "sizeDelta": [640, 140]}, [{"type": "Image"}], [
            ui("Collect", {"anchoredPosition": [-160, 0], "sizeDelta": [280, 110]},
               [{"type": "Image"}, {"type": "Button"}], [label("COLLECT")]),
            ui("Sell", {"anchoredPosition": [160, 0], "sizeDelta": [280, 110]},
               [{"type": "Image"}, {"type": "Button"}], [label("SELL")])], active=False),
        ui("StealButton", {"anchoredPosition": [0, -300], "sizeDelta": [300, 110]},
           [{"type": "Image"}, {"type": "Button"}], active=False),
        ui("NotEnoughCoins", {"sizeDelta": [700, 120]}, [{"type": "Text", "text": "Not enough coins!"}], active=False),
        ui("NotFreeSlot", {"sizeDelta": [700, 120]}, [{"type": "Text", "text": "No free slot!"}], active=False),
        ui("StealingMsg", {"sizeDelta": [700, 120]}, [{"type": "Text", "text": "A worker is being stolen!"}],
           active=False),
        ui("CoinEffect", {"sizeDelta": [200, 200]}, [{"type": "Image", "color": "#ffd34a"}], active=False),
    ]}

sounds = [{"name": n, "clip": c} for n, c in
          [("Click", "click"), ("coin", "coin"), ("cash", "cash"), ("sold", "sold"), ("warn", "warn")]]

scene = {"objects": [
    {"name": "Managers", "components": [{"type": "CoinManager"}, {"type": "AudioManager", "sounds": sounds}]},
    {"name": "Ground", "layer": "Ground",
     "components": [{"type": "MeshCollider", "plane": True, "planeSize": 60}]},
    {"name": "Road", "children": [point("Start", [-20, 0, 12]), point("Mid", [0, 0, 12]),
                                  point("End", [20, 0, 12]), point("Base", [0, 0, 4])]},
    {"name": "MidVolume", "layer": "Trigger", "position": [0, 1, 12], "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [3, 2, 3]}, {"type": "DestinationNotifier"}]},
    {"name": "Walkers", "components": [{"type": "AIManager", "workerPrefabs": ["WalkingWorker"] * 5,
                                        "startPoint": "/Road/Start", "endPoint": "/Road/End",
                                        "basePoint": "/Road/Base", "midPoint": "/Road/Mid"}]},
    {"name": "Base", "components": [{"type": "BaseSlotManager"}], "children": slots},
    hud,
    {"name": "Player", "tag": "Player", "layer": "Player", "position": [30, 0, 30], "components": [
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
        {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]}]},
]}

with open("tests/fixtures/Economy.json", "w") as f:
    json.dump(scene, f, indent=1)
    f.write("\n")
