#!/usr/bin/env python3
"""Writes assets/scenes/PlayGround.json, the default play scene: ground and scenery made from
primitives, the worker road with its points and mid-point volume, the base with ten slots, the
player with its camera rig, the HUD, a speed shop zone and a weapon pickup.
Run from the repository root; the output is committed."""
import json
import math

def box(name, pos, size, color, collider=True, layer=None, rot=None, shader="Standard", extra=None):
    o = {"name": name, "position": pos, "scale": size,
         "components": [{"type": "MeshRenderer", "mesh": "Box", "material": {"shader": shader, "color": color}}]}
    if collider:
        o["components"].append({"type": "BoxCollider"})
    if layer:
        o["layer"] = layer
    if rot:
        o["rotation"] = rot
    if extra:
        o["components"] += extra
    return o

def prim(name, mesh, pos, scale, color, rot=None, shadows="On"):
    o = {"name": name, "position": pos, "scale": scale,
         "components": [{"type": "MeshRenderer", "mesh": mesh, "shadowCastingMode": shadows,
                         "material": {"color": color}}]}
    if rot:
        o["rotation"] = rot
    return o

def tree(i, x, z, s=1.0):
    return {"name": f"Tree{i}", "position": [x, 0, z], "children": [
        prim("Trunk", "Cylinder", [0, 1.0 * s, 0], [0.45 * s, 1.0 * s, 0.45 * s], "#8a5a33"),
        prim("Crown", "Sphere", [0, 2.9 * s, 0], [2.6 * s, 2.4 * s, 2.6 * s], "#3fae4a"),
        prim("Top", "Sphere", [0, 4.0 * s, 0], [1.6 * s, 1.5 * s, 1.6 * s], "#5cc95a")],
        "components": [{"type": "BoxCollider", "center": [0, 1.0 * s, 0], "size": [0.6 * s, 2.0 * s, 0.6 * s]}]}

def rock(i, x, z, s):
    return prim(f"Rock{i}", "Sphere", [x, 0.2 * s, z], [1.4 * s, 0.8 * s, 1.1 * s], "#9aa3ad")

def slot(i):
    n = f"Slot{i}"
    path = f"/Base/{n}"
    return {
        "name": n, "position": [-9 + 2 * i, 0, 0],
        "components": [{"type": "BaseSlot", "trigger": f"{path}/Group/Pad", "triggerParnet": f"{path}/Group"}],
        "children": [
            prim("Mat", "Box", [0, 0.06, 0], [1.6, 0.04, 1.6], "#e9eef5", shadows="Off"),
            {"name": "Group", "active": False, "children": [
                {"name": "Pad", "layer": "Trigger", "position": [0, 0, -2.4], "components": [
                    {"type": "BoxCollider", "isTrigger": True, "size": [1.4, 1, 1.4], "center": [0, 0.5, 0]},
                    {"type": "BaseSlotTrigger", "coinText": f"{path}/Group/Label", "baseSlot": path},
                    {"type": "MeshRenderer", "mesh": "Box", "shadowCastingMode": "Off",
                     "material": {"shader": "Unlit", "color": "#ffd34a"}}],
                 "scale": [1, 1, 1]},
                {"name": "Label", "position": [0, 0.9, -2.4], "components": [
                    {"type": "Text", "text": "$0", "worldSpace": True, "fontSize": 60, "color": "#2b2b2b"}]}]}]}

def ui(name, rect, extra=None, children=None, active=True):
    o = {"name": name, "layer": "UI", "components": [dict({"type": "UIRect"}, **rect)] + (extra or [])}
    if not active:
        o["active"] = False
    if children:
        o["children"] = children
    return o

def label(text, size=44, color="#ffffff"):
    return ui("Label", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
              [{"type": "Text", "text": text, "fontSize": size, "color": color}])

def button(name, pos, size, color, text, onclick=None, active=True, anchor=(0.5, 0.5)):
    b = {"type": "Button"}
    if onclick:
        b["onClick"] = onclick
    return ui(name, {"anchorMin": list(anchor), "anchorMax": list(anchor), "anchoredPosition": pos, "sizeDelta": size},
              [{"type": "Image", "color": color}, b], [label(text)], active)

def panel(name, text, color="#d9534fe6"):
    return ui(name, {"sizeDelta": [760, 130], "anchoredPosition": [0, 160]},
              [{"type": "Image", "color": color}], [label(text, 52)], active=False)

def hud(extra_children, extra_manager_fields):
    manager = {"type": "UIManager", "buyButtonGO": "/Canvas/BuyButton", "workerPanel": "/Canvas/WorkerPanel",
               "collectButton": "/Canvas/WorkerPanel/Collect", "sellButton": "/Canvas/WorkerPanel/Sell",
               "stealButton": "/Canvas/StealButton", "coinText": "/Canvas/CoinBar/Coins",
               "NotEnoughCoins": "/Canvas/NotEnoughCoins", "NotFreeSlot": "/Canvas/NotFreeSlot",
               "stealingMsgPanel": "/Canvas/StealingMsg", "UiParticle": "/Canvas/CoinEffect"}
    manager.update(extra_manager_fields)
    children = [
        ui("CoinBar", {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "anchoredPosition": [-30, -30],
                       "sizeDelta": [420, 96]}, [{"type": "Image", "color": "#00000080"}], [
            ui("Coins", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
               [{"type": "Text", "text": "$ 0", "fontSize": 60, "color": "#ffd34a"}])]),
        button("BuyButton", [0, -330], [340, 120], "#3cb371", "BUY  $10",
               [{"target": "/Canvas", "component": "UIManager", "op": "OnBuyButtonPressed"}], active=False),
        ui("WorkerPanel", {"anchoredPosition": [0, -330], "sizeDelta": [700, 150]},
           [{"type": "Image", "color": "#00000066"}], [
               button("Collect", [-170, 0], [300, 120], "#f0ad4e", "COLLECT"),
               button("Sell", [170, 0], [300, 120], "#d9534f", "SELL")], active=False),
        button("StealButton", [0, -330], [360, 120], "#5bc0de", "TAKE BACK", active=False),
        panel("NotEnoughCoins", "Not enough coins!"),
        panel("NotFreeSlot", "No free slot in your base!"),
        panel("StealingMsg", "A worker is being stolen!", "#f0ad4ee6"),
        ui("CoinEffect", {"anchorMin": [1, 1], "anchorMax": [1, 1], "anchoredPosition": [-380, -80],
                          "sizeDelta": [120, 120]}, [{"type": "Image", "color": "#ffd34a"}], active=False),
    ] + extra_children
    return {"name": "Canvas", "layer": "UI",
            "components": [{"type": "Canvas", "referenceResolution": [1920, 1080]}, {"type": "UIRect"}, manager],
            "children": children}

def build(player=None, camera=None, hud_children=(), hud_fields=None, extras=()):
    sounds = [{"name": n, "clip": c} for n, c in
              [("Click", "click"), ("coin", "coin"), ("cash", "cash"), ("sold", "sold"), ("warn", "warn"),
               ("boing", "boing")]]
    objects = [
        {"name": "NavSettings", "components": [{"type": "NavMeshSettings", "cellSize": 0.25, "cellHeight": 0.1}]},
        {"name": "Sun", "rotation": [50, -35, 0],
         "components": [{"type": "Light", "color": "#fff4e0", "intensity": 1.1, "shadows": True}]},
        {"name": "Ground", "layer": "Ground", "components": [
            {"type": "MeshCollider", "plane": True, "planeSize": 90}], "children": [
            prim("Grass", "Plane", [0, 0, 0], [9, 1, 9], "#7ccf5b", shadows="Off")]},
        box("Road", [0, 0.02, 12], [62, 0.04, 4.4], "#8d8d96", collider=False),
        box("RoadLineA", [0, 0.05, 12], [60, 0.01, 0.18], "#f7f7f7", collider=False, shader="Unlit"),
        {"name": "RoadPoints", "children": [
            {"name": "Start", "position": [-28, 0, 12]}, {"name": "Mid", "position": [0, 0, 12]},
            {"name": "End", "position": [28, 0, 12]}, {"name": "BasePoint", "position": [0, 0, 4.5]}]},
        {"name": "MidVolume", "layer": "Trigger", "position": [0, 1, 12], "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [3, 2, 4]}, {"type": "DestinationNotifier"}]},
        {"name": "Walkers", "components": [{"type": "AIManager", "workerPrefabs": ["WalkingWorker"] * 5,
                                            "startPoint": "/RoadPoints/Start", "endPoint": "/RoadPoints/End",
                                            "basePoint": "/RoadPoints/BasePoint", "midPoint": "/RoadPoints/Mid"}]},
        {"name": "Base", "position": [0, 0, 0], "components": [{"type": "BaseSlotManager"}],
         "children": [box("Floor", [0, 0.03, -1], [23, 0.06, 7], "#6a8fd6", collider=False)] +
                     [slot(i) for i in range(10)]},
        {"name": "BaseArea", "layer": "Trigger", "position": [0, 0, -1], "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [23, 2, 7], "center": [0, 1, 0]},
            {"type": "BaseTrigger"}]},
    ]
    trees = [(-36, -30), (-30, -36), (-38, -10), (-36, 28), (-26, 34), (34, 30), (38, 8), (36, -28), (26, -36),
             (-12, -32), (12, -34), (0, -38), (-38, 0), (38, -12), (20, 34), (-18, 36)]
    objects += [tree(i, x, z, 1.0 + 0.15 * (i % 3)) for i, (x, z) in enumerate(trees)]
    rocks = [(-20, -20, 1.2), (22, -18, 1.0), (-24, 22, 0.8), (18, 24, 1.3), (-6, -26, 0.9)]
    objects += [rock(i, x, z, s) for i, (x, z, s) in enumerate(rocks)]
    objects += [
        box("HouseA", [-30, 2, -22], [6, 4, 6], "#f2c14e", extra=None),
        box("HouseARoof", [-30, 4.6, -22], [6.6, 1.2, 6.6], "#d9534f", collider=False),
        box("HouseB", [30, 2, -22], [6, 4, 6], "#9b7ede"),
        box("HouseBRoof", [30, 4.6, -22], [6.6, 1.2, 6.6], "#5a4fcf", collider=False),
    ]
    objects.append({"name": "Managers", "components": [
        {"type": "CoinManager"}, {"type": "AudioManager", "sounds": sounds}]})
    objects += list(extras)
    if player:
        objects.append(player)
    if camera:
        objects.append(camera)
    objects.append(hud(list(hud_children), hud_fields or {}))
    return {"objects": objects}

def upgrade_slot(i, y, text):
    path = f"/Canvas/SpeedShop/Slot{i}"
    return ui(f"Slot{i}", {"anchoredPosition": [0, y], "sizeDelta": [760, 130]},
              [{"type": "Image", "color": "#ffffffd9"}], [
                  ui("Title", {"anchoredPosition": [-230, 0], "sizeDelta": [280, 110]},
                     [{"type": "Text", "text": text, "fontSize": 40, "color": "#2b2b2b"}]),
                  ui("Speed", {"anchoredPosition": [0, 0], "sizeDelta": [200, 110]},
                     [{"type": "Text", "text": "2 - 3", "fontSize": 40, "color": "#2b2b2b"}]),
                  button("Buy", [250, 0], [220, 100], "#3cb371", "",
                         [{"target": "/Canvas/SpeedShop", "component": "SpeedUpgradePanel", "op": "BuyUpgrade",
                           "arg": i}]),
              ])

def speed_shop():
    slots = [upgrade_slot(0, 170, "Speed +"), upgrade_slot(1, 20, "Speed ++"), upgrade_slot(2, -130, "Speed +++")]
    panel_obj = ui("SpeedShop", {"sizeDelta": [900, 560]}, [
        {"type": "Image", "color": "#1d3557e6"},
        {"type": "SpeedUpgradePanel", "slots": [
            {"button": f"/Canvas/SpeedShop/Slot{i}/Buy", "speedText": f"/Canvas/SpeedShop/Slot{i}/Speed",
             "priceText": f"/Canvas/SpeedShop/Slot{i}/Buy/Label", "price": p}
            for i, p in enumerate([50, 200, 500])]}],
        [ui("Header", {"anchoredPosition": [0, 230], "sizeDelta": [800, 80]},
            [{"type": "Text", "text": "SPEED SHOP", "fontSize": 56, "color": "#ffd34a"}])] + slots, active=False)
    return panel_obj

def extras_for_play():
    player = {"name": "Player", "template": "Player", "position": [0, 0.05, 7.5], "rotation": [0, 180, 0]}
    camera = {"name": "Main Camera", "tag": "MainCamera", "position": [0, 4, 14], "components": [
        {"type": "Camera", "fieldOfView": 55, "clearColor": "#8fd3ff"},
        {"type": "FollowCamera", "targetTag": "Player", "targetPath": "PlayerCameraRoot"}]}
    shop = {"name": "SpeedShopZone", "layer": "Trigger", "position": [-15, 0, 3], "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [4, 2, 4], "center": [0, 1, 0]},
        {"type": "ShopTrigger", "speedUpgrade": "/Canvas/SpeedShop"}], "children": [
        prim("Pad", "Box", [0, 0.05, 0], [4, 0.1, 4], "#ff8c42", shadows="Off"),
        prim("Sign", "Box", [0, 2.2, -1.8], [3.4, 1.2, 0.2], "#ffd34a"),
        {"name": "SignText", "position": [0, 3.2, -1.6], "components": [
            {"type": "Text", "text": "SPEED", "worldSpace": True, "fontSize": 90, "color": "#1d3557"}]}]}
    pickup = {"name": "HammerPickup", "layer": "Trigger", "position": [15, 0, 3], "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [3, 2, 3], "center": [0, 1, 0]},
        {"type": "RewardableObject", "weaponIndex": 2}], "children": [
        prim("Stand", "Cylinder", [0, 0.25, 0], [1.6, 0.25, 1.6], "#5a4fcf"),
        prim("Handle", "Box", [0, 1.3, 0], [0.18, 1.4, 0.18], "#8a5a33"),
        prim("HeadPiece", "Box", [0, 2.0, 0], [0.8, 0.4, 0.4], "#b0b8c4"),
        {"name": "Hint", "position": [0, 3.0, 0], "components": [
            {"type": "Text", "text": "FREE HAMMER", "worldSpace": True, "fontSize": 70, "color": "#ffffff"}]}]}
    speed = {"name": "Speed", "components": [
        {"type": "PlayerSpeedController", "controller": "/Player", "speedUpgradePanel": "/Canvas/SpeedShop"}]}
    hud_children = [
        ui("SpeedBar", {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "anchoredPosition": [30, -30],
                        "sizeDelta": [420, 96]}, [{"type": "Image", "color": "#00000080"}], [
            ui("SpeedText", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
               [{"type": "Text", "text": "Speed : 2", "fontSize": 52, "color": "#ffffff"}])]),
        ui("StartMessage", {"anchoredPosition": [0, 300], "sizeDelta": [1100, 140]},
           [{"type": "Image", "color": "#1d3557cc"}],
           [label("Buy workers on the road, they earn coins in your base!", 46)], active=False),
        # The HUD binds this button itself, once, when it is created.
        button("WatchButton", [0, -330], [420, 120], "#f0ad4e", "WATCH AD: HAMMER", active=False),
        speed_shop(),
    ]
    hud_fields = {"playerSpeed": "/Canvas/SpeedBar/SpeedText", "startMsgPanel": "/Canvas/StartMessage",
                  "watchButtonGO": "/Canvas/WatchButton", "watchButton": "/Canvas/WatchButton"}
    return player, camera, hud_children, hud_fields, [shop, pickup, speed]

if __name__ == "__main__":
    player, camera, hud_children, hud_fields, extras = extras_for_play()
    scene = build(player, camera, hud_children, hud_fields, extras)
    with open("assets/scenes/PlayGround.json", "w") as f:
        json.dump(scene, f, indent=1)
        f.write("\n")
