#!/usr/bin/env python3
"""Writes assets/scenes/PlayGround.json, the default play scene: ground and scenery made from
primitives inside a fence the player cannot pass, the worker road with its points and mid-point
volume, the base with ten slots, the player with its camera rig, the HUD, a speed shop zone
(its panel closes with an X) and a weapon pickup, two stealers with their enemy bases, a melee
enemy guarding the enemy house, the player's house and the enemy house (walled yards whose
gates block the doorway while locked) with their entrance triggers and timer labels, and a
marked stolen worker inside the enemy house.
Enemies and the marked worker are copies of assets/templates (Stealer, MeleeEnemy,
PlacedWorker) written out in full, because a scene entry cannot change a template's component
fields: rerun this after editing those templates.
The pieces a second play scene shares (fence, camera rig, houses, speed shop, HUD) are
functions of their own.
Run from the repository root; the output is committed."""
import copy
import json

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

# ---- the map's edge ------------------------------------------------------------------------
# Walls the capsule controller cannot climb or jump (4 m, over twice a jump) stand just inside
# the ground's collider, with a wooden fence drawn along them; the grass runs on beyond it so
# the camera never looks past the ground's edge.

def fence(half=42.0, post_step=3.0):
    """Four walls round the square of side 2 * half, with posts and rails."""
    sides = []
    for name, pos, size in [("North", [0, 2, half], [2 * half + 1, 4, 0.6]),
                            ("South", [0, 2, -half], [2 * half + 1, 4, 0.6]),
                            ("East", [half, 2, 0], [0.6, 4, 2 * half + 1]),
                            ("West", [-half, 2, 0], [0.6, 4, 2 * half + 1])]:
        along_x = size[0] > size[2]
        count = int(2 * half / post_step)
        posts = [prim(f"Post{i}", "Box",
                      [(-half + i * post_step) if along_x else 0, 0.6, 0 if along_x else (-half + i * post_step)],
                      [0.22, 1.2, 0.22], "#f4efe4") for i in range(count + 1)]
        rails = [prim(f"Rail{j}", "Box", [0, y, 0],
                      [2 * half, 0.12, 0.08] if along_x else [0.08, 0.12, 2 * half], "#e8dcc4")
                 for j, y in enumerate([0.45, 0.95])]
        sides.append({"name": name, "position": pos, "components": [
            {"type": "BoxCollider", "size": size, "center": [0, 0, 0]}],
            "children": [dict(o, position=[o["position"][0], o["position"][1] - 2, o["position"][2]])
                         for o in posts + rails]})
    return {"name": "Fence", "children": sides}

def from_template(template, name, pos, rot=None, fields=None, children=()):
    """A full copy of assets/templates/<template>.json standing at the top of the scene as
    `name`: its own paths are renamed, `fields` ({type: {field: value}}) set on its components
    and `children` added."""
    with open(f"assets/templates/{template}.json") as f:
        t = json.load(f)
    old, new = "/" + t["name"], "/" + name

    def rename(v):
        if isinstance(v, str) and (v == old or v.startswith(old + "/")):
            return new + v[len(old):]
        if isinstance(v, list):
            return [rename(x) for x in v]
        if isinstance(v, dict):
            return {k: rename(x) for k, x in v.items()}
        return v

    o = rename(t)
    o["name"] = name
    o["position"] = pos
    if rot:
        o["rotation"] = rot
    for type_name, values in (fields or {}).items():
        matches = [c for c in o["components"] if c["type"] == type_name]
        if len(matches) != 1:
            raise SystemExit(f"template {template} has {len(matches)} {type_name} components")
        matches[0].update(copy.deepcopy(values))
    o.setdefault("children", []).extend(children)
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
                # Low over the pad, so from the camera above it does not sit on the worker's own.
                {"name": "Label", "position": [0, 0.35, -2.4], "components": [
                    {"type": "Text", "text": "$0", "worldSpace": True, "fontSize": 60, "color": "#2b2b2b"}]}]}]}

def ui(name, rect, extra=None, children=None, active=True):
    o = {"name": name, "layer": "UI", "components": [dict({"type": "UIRect"}, **rect)] + (extra or [])}
    if not active:
        o["active"] = False
    if children:
        o["children"] = children
    return o

def label(text, size=44, color="#ffffff", inset=16):
    """A label filling its parent, `inset` canvas units in from each side."""
    return ui("Label", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-2 * inset, -inset]},
              [{"type": "Text", "text": text, "fontSize": size, "color": color}])

def button(name, pos, size, color, text, onclick=None, active=True, anchor=(0.5, 0.5)):
    b = {"type": "Button"}
    if onclick:
        b["onClick"] = onclick
    return ui(name, {"anchorMin": list(anchor), "anchorMax": list(anchor), "anchoredPosition": pos, "sizeDelta": size},
              [{"type": "Image", "color": color}, b], [label(text)], active)

def panel(name, text, color="#d9534fe6"):
    return ui(name, {"sizeDelta": [900, 130], "anchoredPosition": [0, 160]},
              [{"type": "Image", "color": color}], [label(text, 52)], active=False)

def coin_effect():
    """The coin burst the HUD shows over the balance: round gold coins thrown up and falling
    back, fading as they go (canvas units)."""
    return ui("CoinEffect", {"anchorMin": [1, 1], "anchorMax": [1, 1], "anchoredPosition": [-240, -78],
                             "sizeDelta": [120, 120]},
              [{"type": "ParticleSystem", "playOnEnable": True, "loop": False, "duration": 0.3, "rate": 90,
                "lifetime": 0.9, "startSpeed": 420, "startSize": 36, "color": "#ffd34a", "colorOverLife": True,
                "endColor": "#ff9f1c00", "gravity": 1500, "maxParticles": 40}], active=False)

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
        coin_effect(),
    ] + extra_children
    return {"name": "Canvas", "layer": "UI",
            # Over the on-screen controls (order 10), so a panel covers them while it is open.
            "components": [{"type": "Canvas", "referenceResolution": [1920, 1080], "sortOrder": 11},
                           {"type": "UIRect"}, manager],
            "children": children}

WALKER_GAP = 2.5

def build(player=None, camera=None, hud_children=(), hud_fields=None, extras=()):
    sounds = [{"name": n, "clip": c} for n, c in
              [("Click", "click"), ("coin", "coin"), ("cash", "cash"), ("sold", "sold"), ("warn", "warn"),
               ("boing", "boing"), ("hit", "hit"), ("enemy_die", "enemy_die")]]
    objects = [
        {"name": "NavSettings", "components": [{"type": "NavMeshSettings", "cellSize": 0.25, "cellHeight": 0.1}]},
        {"name": "Sun", "rotation": [50, -35, 0],
         "components": [{"type": "Light", "color": "#fff4e0", "intensity": 1.1, "shadows": True}]},
        {"name": "Ground", "layer": "Ground", "components": [
            {"type": "MeshCollider", "plane": True, "planeSize": 90}], "children": [
            prim("Grass", "Plane", [0, 0, 0], [9, 1, 9], "#7ccf5b", shadows="Off"),
            prim("Meadow", "Plane", [0, -0.01, 0], [16, 1, 16], "#6dbb4f", shadows="Off")]},
        fence(),
        box("Road", [0, 0.02, 12], [62, 0.04, 4.4], "#8d8d96", collider=False),
        box("RoadLineA", [0, 0.05, 12], [60, 0.01, 0.18], "#f7f7f7", collider=False, shader="Unlit"),
        {"name": "RoadPoints", "children": [
            {"name": "Start", "position": [-28, 0, 12]}, {"name": "Mid", "position": [0, 0, 12]},
            {"name": "End", "position": [28, 0, 12]}, {"name": "BasePoint", "position": [0, 0, 4.5]}]},
        {"name": "MidVolume", "layer": "Trigger", "position": [0, 1, 12], "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [3, 2, 4]}, {"type": "DestinationNotifier"}]},
        # Walkers leave the start WALKER_GAP apart, more than the time one spends touching a
        # player on its line (its wide trigger, the WalkingWorker template), so the buy button
        # of one is never hidden by the next one's leaving.
        {"name": "Walkers", "components": [{"type": "AIManager", "workerPrefabs": ["WalkingWorker"] * 5,
                                            "spawnDelay": WALKER_GAP,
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
    objects.append({"name": "Managers", "components": [
        {"type": "CoinManager"}, {"type": "AudioManager", "sounds": sounds}]})
    objects += list(extras)
    if player:
        objects.append(player)
    if camera:
        objects.append(camera)
    objects.append(hud(list(hud_children), hud_fields or {}))
    return {"objects": objects}

# ---- speed shop ----------------------------------------------------------------------------
# Walking speed the player buys. Slot 0 sells firstSlotStep (+1), slot j sells
# otherSlotBaseStep x j (+1.5, +3); the cap keeps the top speed one that still handles on the
# map. docs/ARCHITECTURE.md gives the reasons.
SPEED_STEPS = {"firstSlotStep": 1, "otherSlotBaseStep": 1.5, "firstSlotPriceStep": 50, "otherSlotPriceStep": 100}
SPEED_PRICES = [50, 150, 400]
MAX_SPEED = 12

def upgrade_slot(i, y, text):
    return ui(f"Slot{i}", {"anchoredPosition": [0, y], "sizeDelta": [800, 120]},
              [{"type": "Image", "color": "#ffffffd9"}], [
                  ui("Title", {"anchoredPosition": [-250, 0], "sizeDelta": [260, 100]},
                     [{"type": "Text", "text": text, "fontSize": 40, "color": "#2b2b2b"}]),
                  ui("Speed", {"anchoredPosition": [0, 0], "sizeDelta": [220, 100]},
                     [{"type": "Text", "text": "2 - 3", "fontSize": 40, "color": "#2b2b2b"}]),
                  button("Buy", [260, 0], [240, 96], "#3cb371", "",
                         [{"target": "/Canvas/SpeedShop", "component": "SpeedUpgradePanel", "op": "BuyUpgrade",
                           "arg": i}]),
              ])

def speed_shop():
    """The shop panel the speed pad opens: a title, three slots and an X that closes it (the
    pad opens it again on the next step onto it)."""
    slots = [upgrade_slot(0, 95, "Speed +"), upgrade_slot(1, -35, "Speed ++"), upgrade_slot(2, -165, "Speed +++")]
    close = button("Close", [405, 235], [90, 90], "#d9534f", "X",
                   [{"target": "/Canvas/SpeedShop", "component": "UIRect", "op": "SetActive", "arg": False}])
    panel_obj = ui("SpeedShop", {"sizeDelta": [900, 580]}, [
        {"type": "Image", "color": "#1d3557e6"},
        dict({"type": "SpeedUpgradePanel", "slots": [
            {"button": f"/Canvas/SpeedShop/Slot{i}/Buy", "speedText": f"/Canvas/SpeedShop/Slot{i}/Speed",
             "priceText": f"/Canvas/SpeedShop/Slot{i}/Buy/Label", "price": p}
            for i, p in enumerate(SPEED_PRICES)]}, **SPEED_STEPS)],
        [ui("Header", {"anchoredPosition": [0, 215], "sizeDelta": [640, 90]},
            [{"type": "Text", "text": "SPEED SHOP", "fontSize": 56, "color": "#ffd34a"}])] + slots + [close],
        active=False)
    return panel_obj

# ---- enemies, their bases and the houses ------------------------------------------------------
# The player's own spots in the first seconds of play (the road's start, in front of the base,
# the first slot's pad) stay out of every enemy's reach: the stealers' patrol points lie more
# than their detection range (8) from them and the melee enemy guards the far enemy house.

def points(name, spots):
    return {"name": name, "children": [{"name": f"P{i}", "position": [x, 0, z]} for i, (x, z) in enumerate(spots)]}

def enemy_base(name, x, z, color, drops):
    """A stealer's base: a coloured floor, a sign and the drop points, used in turn."""
    return {"name": name, "position": [x, 0, z], "children": [
        prim("Floor", "Box", [0, 0.04, 0], [8, 0.06, 5], color, shadows="Off"),
        {"name": "Sign", "position": [0, 0.3, 2.6], "components": [
            {"type": "Text", "text": "ENEMY BASE", "worldSpace": True, "fontSize": 50, "color": "#ffffff"}]}] +
        [{"name": f"Drop{i}", "position": [dx, 0, 0]} for i, dx in enumerate(drops)]}

def stealer(name, pos, base, patrol, count):
    return from_template("Stealer", name, pos, fields={"EnemyStealerAI": {
        "player": "/Player", "patrolPoints": [f"/{patrol}/P{i}" for i in range(count)],
        "enemyBase": f"/{base}", "baseWorkerPoints": [f"/{base}/Drop{i}" for i in range(3)]}})

# A house is a walled yard, 6 m square, with a doorway in its +z wall. Its lock object is a
# gate across the doorway: a collider the player cannot pass and a carving navigation obstacle
# the stealers cannot path through, shown exactly while the house is locked, so a locked house
# keeps everyone out (or in) and the mesh is whole again when it opens. There is no roof, so
# the camera above and behind the player still sees it inside.
HOUSE_HALF = 3.0
WALL = 0.3
DOOR_HALF = 1.0
WALL_HEIGHT = 2.6

def house_walls(name, x, z, color, trim):
    inner = HOUSE_HALF - WALL / 2
    side = HOUSE_HALF - DOOR_HALF  # each front wall piece beside the doorway
    walls = [("Back", [0, 0, -inner], [2 * HOUSE_HALF, WALL_HEIGHT, WALL]),
             ("Left", [-inner, 0, 0], [WALL, WALL_HEIGHT, 2 * HOUSE_HALF]),
             ("Right", [inner, 0, 0], [WALL, WALL_HEIGHT, 2 * HOUSE_HALF]),
             ("FrontLeft", [-(DOOR_HALF + side / 2), 0, inner], [side, WALL_HEIGHT, WALL]),
             ("FrontRight", [DOOR_HALF + side / 2, 0, inner], [side, WALL_HEIGHT, WALL])]
    parts = [box(n, [p[0], WALL_HEIGHT / 2, p[2]], size, color) for n, p, size in walls]
    parts += [box(n + "Trim", [p[0], WALL_HEIGHT + 0.08, p[2]], [size[0] + 0.1, 0.16, size[2] + 0.1], trim,
                  collider=False) for n, p, size in walls]
    parts.append(prim("Floor", "Box", [0, 0.03, 0], [2 * inner, 0.04, 2 * inner], "#d8c9a8", shadows="Off"))
    return {"name": name, "position": [x, 0, z], "children": parts}

def house(name, x, z, kind, color, trim, gate_parts, stealer_name=None, duration=None):
    """A house: its walls, the gate (lock object) in the doorway, the entrance trigger and the
    timer label above the doorway."""
    door_z = z + HOUSE_HALF - WALL / 2
    unlock = {"type": "HouseUnlockTrigger", "houseType": kind, "lockObjects": [f"/{name}Locks"],
              "actionButton": "/Canvas/ActionButton", "btntxt": "/Canvas/ActionButton/Label",
              "watchImg": "/Canvas/ActionButton/VideoIcon", "timerText": f"/{name}Timer"}
    if duration is not None:
        unlock["duration"] = duration
    if stealer_name:
        unlock["enemyInThisBase"] = f"/{stealer_name}"
    if kind == "PlayerHouse":
        # Just inside the doorway, far enough from the gate that a player who touches it stands
        # clear of the gate when it closes behind them.
        trigger_z, depth = door_z - 1.55, 1.4
    else:
        # From the mat in front through the yard: a player still inside when the house locks
        # again is offered the button once more.
        trigger_z, depth = door_z - 1.6, 7.6
    entrance = {"name": f"{name}Entrance", "layer": "Trigger", "position": [x, 0, trigger_z], "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [2.4, 2, depth], "center": [0, 1, 0]}, unlock]}
    mat = prim(f"{name}Mat", "Box", [x, 0.03, door_z + 1.4], [2.4, 0.04, 1.8], "#e8d8b0", shadows="Off")
    # Scene data matches each kind's starting state; the house sets it again on its first frame.
    locked = kind == "UnlockableHouse"
    locks = {"name": f"{name}Locks", "position": [x, 0, door_z], "active": locked, "components": [
        {"type": "BoxCollider", "center": [0, WALL_HEIGHT / 2, 0], "size": [2 * DOOR_HALF, WALL_HEIGHT, WALL]},
        {"type": "NavMeshObstacle", "carving": True, "center": [0, WALL_HEIGHT / 2, 0],
         "size": [2 * DOOR_HALF, WALL_HEIGHT, WALL]}], "children": gate_parts}
    timer = {"name": f"{name}Timer", "position": [x, WALL_HEIGHT + 1.0, door_z + 0.3], "components": [
        {"type": "Text", "text": "Lock", "worldSpace": True, "fontSize": 72, "color": "#ffffff"}]}
    if locked:
        timer["active"] = False  # an enemy house shows its label once it has opened
    return [house_walls(name, x, z, color, trim), mat, locks, entrance, timer]

def padlock():
    return prim("Padlock", "Box", [0, 1.3, 0.22], [0.36, 0.36, 0.12], "#ffcc00")

def door_gate():
    return [prim("Door", "Box", [0, 1.3, 0], [2 * DOOR_HALF, WALL_HEIGHT, 0.12], "#8a5a33"),
            prim("Plank", "Box", [0, 1.9, 0.08], [2 * DOOR_HALF - 0.1, 0.14, 0.06], "#6b4226"),
            prim("Plank2", "Box", [0, 0.7, 0.08], [2 * DOOR_HALF - 0.1, 0.14, 0.06], "#6b4226"), padlock()]

def bar_gate():
    bars = [prim(f"Bar{i}", "Box", [dx, 1.3, 0], [0.1, WALL_HEIGHT, 0.1], "#c0392b")
            for i, dx in enumerate([-0.75, -0.45, -0.15, 0.15, 0.45, 0.75])]
    return bars + [prim("CrossBar", "Box", [0, 1.9, 0.06], [2 * DOOR_HALF, 0.12, 0.1], "#c0392b"),
                   prim("CrossBar2", "Box", [0, 0.7, 0.06], [2 * DOOR_HALF, 0.12, 0.1], "#c0392b"), padlock()]

# The player is shut in the own house while it is locked: a short safe spell from the enemies,
# not two minutes of waiting.
PLAYER_HOUSE_SECONDS = 20

def marked_worker(name, pos, rot=(0, 180, 0)):
    """A stolen worker standing in an enemy base from the start, marked for the take-back
    through the short filler, with its ad icon above its head."""
    icon = {"name": "AdIcon", "position": [0, 3.2, 0], "children": [
        {"name": "Screen", "scale": [0.62, 0.44, 0.44], "components": [
            {"type": "MeshRenderer", "mesh": "Box", "shadowCastingMode": "Off",
             "material": {"shader": "Unlit", "color": "#e53935"}}]},
        {"name": "Label", "position": [0, 0.45, 0], "components": [
            {"type": "Text", "text": "AD", "worldSpace": True, "fontSize": 44, "color": "#e53935"}]}]}
    return from_template("PlacedWorker", name, pos, rot=list(rot), children=[icon], fields={"CoinGenerator": {
        "workerType": "Enemy", "isRewardedWorker": True, "adImg": f"/{name}/AdIcon"}})

def enemies_and_houses():
    stealer_a_patrol = [(20, -6), (36, -2), (16, -20), (-1, -0.5)]
    stealer_b_patrol = [(-18, -12), (-36, -8), (-6, -24), (-3, -0.5)]
    guard_patrol = [(22, -15), (38, -15), (38, -31), (22, -31)]
    return [
        enemy_base("EnemyBaseA", 30, -12, "#b03a2e", [-2.5, 0, 2.5]),
        enemy_base("EnemyBaseB", -20, -32, "#7d3c98", [-2.5, 0, 2.5]),
        points("StealerAPatrol", stealer_a_patrol),
        points("StealerBPatrol", stealer_b_patrol),
        points("GuardPatrol", guard_patrol),
        stealer("StealerA", [27, 0, -9], "EnemyBaseA", "StealerAPatrol", len(stealer_a_patrol)),
        stealer("StealerB", [-20, 0, -28], "EnemyBaseB", "StealerBPatrol", len(stealer_b_patrol)),
        from_template("MeleeEnemy", "Guard", [26, 0, -15], fields={"EnemyAI": {
            "player": "/Player", "patrolPoints": [f"/GuardPatrol/P{i}" for i in range(len(guard_patrol))]}}),
        # Locked away in the enemy house: a rewarded video opens it for the take-back.
        marked_worker("MarkedWorker", [30, 0, -23.4], rot=[0, 0, 0]),
    ] + house("HouseA", -30, -22, "PlayerHouse", "#f2c14e", "#d9534f", door_gate(), duration=PLAYER_HOUSE_SECONDS) + \
        house("HouseB", 30, -22, "UnlockableHouse", "#9b7ede", "#5a4fcf", bar_gate(), stealer_name="StealerA")

def house_hud():
    """The action button every house shares (label and video icon) and the take-back filler."""
    icon = ui("VideoIcon", {"anchoredPosition": [-150, 0], "sizeDelta": [76, 54]}, [{"type": "Image", "color": "#e53935"}],
              [ui("Play", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                  [{"type": "Text", "text": ">", "fontSize": 40, "color": "#ffffff"}])])
    action = ui("ActionButton", {"anchoredPosition": [0, -330], "sizeDelta": [420, 120]},
                [{"type": "Image", "color": "#8e44ad"}, {"type": "Button"}], [label("Unlock"), icon], active=False)
    filler = ui("AdFiller", {"anchoredPosition": [0, -200], "sizeDelta": [520, 44]}, [{"type": "Image", "color": "#00000099"}],
                [ui("Bar", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-8, -8]},
                    [{"type": "Image", "imageType": "Filled", "fillAmount": 0, "color": "#4ad36a"}])], active=False)
    return [action, filler]

def camera_rig(position):
    """The main camera on a rig above and behind the player: the player's camera root is
    pitched down by the controller's CameraAngleOverride (the Player template), the rig sits
    cameraDistance behind it and shoulderOffset up and to the side in its axes, so the view looks
    down past the player, who stands below and beside the middle of the screen."""
    return {"name": "Main Camera", "tag": "MainCamera", "position": position, "components": [
        {"type": "Camera", "fieldOfView": 60, "clearColor": "#8fd3ff"},
        {"type": "FollowCamera", "targetTag": "Player", "targetPath": "PlayerCameraRoot",
         "cameraDistance": 10, "shoulderOffset": [0.6, 1.6, 0], "damping": 0.06}]}

# The player starts beyond the road, facing the base: the road runs across the foot of the
# view and the base lies ahead, as the start message says.
PLAYER_START = [0, 0.05, 15.5]

# ---- characters, the character shop, ad-reward items, the VIP base and the intro ----------------
# The three characters are models inside assets/templates/Player.json (Brawler, Runner, Tank,
# each with its own carry point); here are the HUD's shop and portraits that go with them.

CHARACTERS = [  # name, body colour, head colour, price, videos, shop buttons
    ("BRAWLER", "#1e90ff", "#ffd7b0", 0, 0, ()),
    ("RUNNER", "#2ecc71", "#c68642", 500, 0, ("buy",)),
    ("TANK", "#c0392b", "#95a5a6", 2500, 3, ("buy", "ad")),
]

def figure_icon(name, pos, body, head, scale=1.0):
    """A character's portrait: a head over a body on a light disc, made of UI rects."""
    s = scale
    return ui(name, {"anchoredPosition": pos, "sizeDelta": [150 * s, 170 * s]}, [], [
        ui("Back", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
           [{"type": "Image", "color": "#ffffff33"}]),
        ui("Body", {"anchoredPosition": [0, -28 * s], "sizeDelta": [84 * s, 88 * s]}, [{"type": "Image", "color": body}]),
        ui("Head", {"anchoredPosition": [0, 46 * s], "sizeDelta": [58 * s, 54 * s]}, [{"type": "Image", "color": head}])])

def character_button():
    """The HUD's way into the shop: the current character's portrait (one per character, the
    HUD shows one at a time) under the pause column. It waits for the intro to end."""
    portraits = [dict(figure_icon(f"Portrait{i}", [0, 18], body, head), active=(i == 0))
                 for i, (_, body, head, *_rest) in enumerate(CHARACTERS)]
    caption = ui("Caption", {"anchoredPosition": [0, -78], "sizeDelta": [230, 44]},
                 [{"type": "Text", "text": "CHARACTERS", "fontSize": 30, "color": "#ffffff"}])
    return ui("CharacterButton", {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                                  "anchoredPosition": [30, -428], "sizeDelta": [240, 230]},
              [{"type": "Image", "color": "#1d3557cc"},
               {"type": "Button", "onClick": [{"target": "/Canvas", "component": "UIManager", "op": "OpenPlayerShop"}]}],
              portraits + [caption], active=False)

def character_entry(i, name, body, head, price, videos, buttons):
    path = f"/Canvas/CharacterShop/Panel/PlayerPage/Entry{i}"
    children = [
        ui("Highlight", {"sizeDelta": [448, 628]}, [{"type": "Image", "color": "#ffd34a"}], active=False),
        ui("Card", {"sizeDelta": [430, 610]}, [{"type": "Image", "color": "#f4f6fb"}]),
        figure_icon("Figure", [0, 180], body, head, 1.2),
        ui("Name", {"anchoredPosition": [0, 48], "sizeDelta": [400, 60]},
           [{"type": "Text", "text": name, "fontSize": 44, "color": "#1d3557"}]),
        button("Select", [0, -40], [340, 84], "#3cb371", "SELECT"),
    ]
    entry = {"characterName": name.title(), "coinPrice": price, "adsRequired": videos,
             "selectButton": f"{path}/Select", "highlight": f"{path}/Highlight"}
    if "buy" in buttons:
        children.append(button("Buy", [0, -140], [340, 80], "#f0ad4e", f"BUY  $ {price}"))
        entry["buyButton"] = f"{path}/Buy"
    if "ad" in buttons:
        video = button("Ad", [-40, -236], [260, 80], "#8e44ad", "WATCH AD")
        counter = ui("Counter", {"anchoredPosition": [135, -236], "sizeDelta": [100, 80]},
                     [{"type": "Text", "text": "", "fontSize": 40, "color": "#8e44ad"}])
        children += [video, counter]
        entry["adButton"] = f"{path}/Ad"
        entry["adCounter"] = f"{path}/Counter"
    x = (i - 1) * 480
    return ui(f"Entry{i}", {"anchoredPosition": [x, 0], "sizeDelta": [448, 628]}, [], children), entry

REWARD_ITEMS = [  # title, description, rewardID, videos, coins, cooldown (s), gives a weapon
    ("FREE COINS", "1 video: + $ 100", "FreeCoins", 1, 100, 10, False),
    ("COIN CHEST", "3 videos: + $ 500", "CoinChest", 3, 500, 60, False),
    ("GOLDEN AXE", "1 video: the axe + $ 50", "AxeReward", 1, 50, 30, True),
]

def reward_item(i, title, desc, reward_id, videos, coins, cooldown, weapon):
    path = f"/Canvas/CharacterShop/Panel/ShopPage/Item{i}"
    item = {"type": "AdRewardItem", "rewardID": reward_id, "totalAdsRequired": videos, "coinsReward": coins,
            "cooldownTime": cooldown, "giveWeapon": weapon,
            "watchAdButton": f"{path}/Watch", "counterText": f"{path}/Counter"}
    if weapon:
        item["weaponManager"] = "/Player"
    return ui(f"Item{i}", {"anchoredPosition": [(i - 1) * 480, 0], "sizeDelta": [430, 610]},
              [{"type": "Image", "color": "#f4f6fb"}, item], [
                  ui("Title", {"anchoredPosition": [0, 220], "sizeDelta": [400, 70]},
                     [{"type": "Text", "text": title, "fontSize": 46, "color": "#1d3557"}]),
                  ui("Icon", {"anchoredPosition": [0, 90], "sizeDelta": [150, 150]},
                     [{"type": "Image", "color": "#b0b8c4" if weapon else "#ffd34a"}]),
                  ui("Desc", {"anchoredPosition": [0, -40], "sizeDelta": [400, 60]},
                     [{"type": "Text", "text": desc, "fontSize": 32, "color": "#2b2b2b"}]),
                  ui("Counter", {"anchoredPosition": [0, -120], "sizeDelta": [400, 60]},
                     [{"type": "Text", "text": f"{videos}/{videos}", "fontSize": 40, "color": "#8e44ad"}]),
                  button("Watch", [0, -220], [340, 90], "#8e44ad", "WATCH AD")])

def character_shop():
    """The shop panel, opened from the character button: a characters tab (the three entries)
    and a rewards tab (the three ad-reward items), each with its marker; a close button. The
    panel's backdrop swallows touches so they do not turn the camera behind it."""
    entries = [character_entry(i, *c) for i, c in enumerate(CHARACTERS)]
    tab = lambda name, x, text: button(name, [x, 370], [440, 90], "#457b9d", text)
    marker = lambda name, x: ui(name, {"anchoredPosition": [x, 318], "sizeDelta": [400, 10]},
                                [{"type": "Image", "color": "#ffd34a"}])
    panel = ui("Panel", {"sizeDelta": [1500, 880], "anchoredPosition": [0, -20]},
               [{"type": "Image", "color": "#1d3557f2"}, {"type": "Button"}], [
                   tab("PlayerTab", -250, "CHARACTERS"), tab("ShopTab", 250, "FREE REWARDS"),
                   marker("PlayerFlyer", -250), marker("ShopFlyer", 250),
                   button("Close", [690, 380], [90, 90], "#d9534f", "X",
                          [{"target": "/Canvas", "component": "UIManager", "op": "ClosePlayerShop"}]),
                   ui("PlayerPage", {"anchoredPosition": [0, -60], "sizeDelta": [1440, 640]}, [],
                      [e for e, _ in entries]),
                   ui("ShopPage", {"anchoredPosition": [0, -60], "sizeDelta": [1440, 640]}, [],
                      [reward_item(i, *r) for i, r in enumerate(REWARD_ITEMS)], active=False),
               ], active=False)
    shop = "/Canvas/CharacterShop/Panel"
    return ui("CharacterShop", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, [
        {"type": "CharacterUnlockManager", "switcher": "/Player", "characters": [e for _, e in entries]},
        {"type": "CharacterSelectionShop", "playerButton": f"{shop}/PlayerTab", "shopButton": f"{shop}/ShopTab",
         "playerPanel": f"{shop}/PlayerPage", "shopPanel": f"{shop}/ShopPage",
         "playerFlyer": f"{shop}/PlayerFlyer", "shopFlyer": f"{shop}/ShopFlyer"}], [panel])

def character_hud():
    """The HUD's children and UIManager fields for the characters."""
    fields = {"unlockManager": "/Canvas/CharacterShop", "PlayerSelectionShop": "/Canvas/CharacterShop/Panel",
              "playerImages": [f"/Canvas/CharacterButton/Portrait{i}" for i in range(len(CHARACTERS))]}
    return [character_button(), character_shop()], fields

def vip_base():
    """A walled golden platform across the road from the base. While locked, a barred gate with
    a padlock closes its front; its entrance trigger in front of the gate asks for a video.
    Once open, the gate stands aside and a trophy shows."""
    x, z = 0, 24
    walls = [box("WallBack", [0, 0.6, 3], [8, 1.2, 0.3], "#d4a017"), box("WallLeft", [-4, 0.6, 0], [0.3, 1.2, 6], "#d4a017"),
             box("WallRight", [4, 0.6, 0], [0.3, 1.2, 6], "#d4a017"),
             box("FrontLeft", [-2.9, 0.6, -3], [2.2, 1.2, 0.3], "#d4a017"),
             box("FrontRight", [2.9, 0.6, -3], [2.2, 1.2, 0.3], "#d4a017")]
    bars = [prim(f"Bar{i}", "Box", [dx, 0.9, -3], [0.12, 1.8, 0.12], "#7f8c8d") for i, dx in enumerate([-1.2, -0.6, 0, 0.6, 1.2])]
    locked = {"name": "Locked", "children": bars + [
        prim("CrossBar", "Box", [0, 1.3, -3.05], [3.6, 0.14, 0.14], "#7f8c8d"),
        prim("Padlock", "Box", [0, 1.0, -3.15], [0.4, 0.4, 0.14], "#ffcc00"),
        {"name": "Hint", "position": [0, 2.3, -3], "components": [
            {"type": "Text", "text": "WATCH AD TO OPEN", "worldSpace": True, "fontSize": 60, "color": "#ffffff"}]}],
        "components": [{"type": "BoxCollider", "center": [0, 0.9, -3], "size": [3.6, 1.8, 0.3]}]}
    opened = {"name": "Open", "active": False, "children": [
        prim("GateLeft", "Box", [-1.85, 0.9, -2.2], [0.1, 1.8, 1.4], "#7f8c8d"),
        prim("Pedestal", "Cylinder", [0, 0.35, 0.8], [1.4, 0.35, 1.4], "#f4f6fb"),
        prim("Trophy", "Sphere", [0, 1.3, 0.8], [0.9, 0.9, 0.9], "#ffd34a"),
        {"name": "Hint", "position": [0, 2.3, -3], "components": [
            {"type": "Text", "text": "VIP OPEN", "worldSpace": True, "fontSize": 60, "color": "#ffd34a"}]}]}
    base = {"name": "VIPBase", "position": [x, 0, z], "children": [
        prim("Floor", "Box", [0, 0.05, 0], [8, 0.1, 6], "#f7dc6f", shadows="Off")] + walls + [
        {"name": "Sign", "position": [0, 4.6, 3], "components": [
            {"type": "Text", "text": "VIP", "worldSpace": True, "fontSize": 120, "color": "#d4a017"}]},
        locked, opened]}
    entrance = {"name": "VIPEntrance", "layer": "Trigger", "position": [x, 0, z - 4.4], "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [3.6, 2, 2], "center": [0, 1, 0]},
        {"type": "VIPBaseTrigger", "vipID": "VIPBase1", "vipLockedObj": "/VIPBase/Locked",
         "vipUnlockedObj": "/VIPBase/Open"}],
        "children": [prim("Mat", "Box", [0, 0.03, 0], [3.4, 0.04, 1.8], "#ffd34a", shadows="Off")]}
    return [base, entrance]

# The intro's flight: (time, camera position, camera rotation in Euler degrees), ending behind
# the player where the follow camera takes over.
INTRO_FLIGHT = [
    (0.0, [-30, 16, -30], [21, 45, 0]),
    (2.5, [30, 14, -30], [18, -45, 0]),
    (5.0, [30, 12, 26], [17, -131, 0]),
    (7.0, [0, 8, 34], [34, -180, 0]),
    (9.5, [-0.6, 7.5, 23.6], [28, -180, 0]),  # where camera_rig settles behind PLAYER_START
]
INTRO_SECONDS = 10

def intro():
    """The intro played on the first run: its own camera flies over the map (a timeline of
    position, rotation and camera tracks) with a caption and a skip button; the manager shows
    the waiting HUD pieces when it ends."""
    track = lambda kind, target, keys: {"kind": kind, "target": target, "keys": keys}
    timeline = {"type": "TimelinePlayer", "duration": INTRO_SECONDS, "tracks": [
        track("Camera", "/Intro/IntroCamera", [{"time": 0, "fieldOfView": 60}, {"time": INTRO_SECONDS, "fieldOfView": 55}]),
        track("Position", "/Intro/IntroCamera", [{"time": t, "value": p} for t, p, _ in INTRO_FLIGHT]),
        track("Rotation", "/Intro/IntroCamera", [{"time": t, "value": r} for t, _, r in INTRO_FLIGHT]),
        track("Active", "/Intro/IntroCanvas/Caption",
              [{"time": 0, "active": False}, {"time": 3.7, "active": True}, {"time": 9.0, "active": False}])]}
    # Where the HUD's start message stands, once that is gone (3.5 s).
    caption = ui("Caption", {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "anchoredPosition": [0, -240],
                             "sizeDelta": [1200, 110]}, [{"type": "Image", "color": "#1d3557cc"}],
                 [label("Guard your base and take your workers back!", 48)], active=False)
    skip = button("Skip", [-150, -200], [240, 100], "#f0ad4e", "SKIP",
                  [{"target": "/Cutscene", "component": "CutsceneManager", "op": "CutsceneEnd"}], anchor=(1, 1))
    canvas = {"name": "IntroCanvas", "layer": "UI", "components": [
        {"type": "Canvas", "referenceResolution": [1920, 1080], "sortOrder": 5}, {"type": "UIRect"}],
        "children": [caption, skip]}
    camera = {"name": "IntroCamera", "position": INTRO_FLIGHT[0][1], "rotation": INTRO_FLIGHT[0][2],
              "components": [{"type": "Camera", "fieldOfView": 60, "clearColor": "#8fd3ff"}]}
    manager = {"name": "Cutscene", "components": [
        {"type": "CutsceneManager", "cutsceneObject": "/Intro", "playableDirector": "/Intro",
         "objectsToEnable": ["/Canvas/CharacterButton"]}]}
    return [{"name": "Intro", "components": [timeline], "children": [camera, canvas]}, manager]

def extras_for_play():
    player = {"name": "Player", "template": "Player", "position": PLAYER_START, "rotation": [0, 180, 0]}
    camera = camera_rig([PLAYER_START[0], 8, PLAYER_START[2] + 8])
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
        {"type": "PlayerSpeedController", "controller": "/Player", "speedUpgradePanel": "/Canvas/SpeedShop",
         "maxSpeed": MAX_SPEED}]}
    hud_children = [
        ui("SpeedBar", {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "anchoredPosition": [30, -30],
                        "sizeDelta": [420, 96]}, [{"type": "Image", "color": "#00000080"}], [
            ui("SpeedText", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
               [{"type": "Text", "text": "Speed : 2", "fontSize": 52, "color": "#ffffff"}])]),
        ui("StartMessage", {"anchoredPosition": [0, 300], "sizeDelta": [1340, 140]},
           [{"type": "Image", "color": "#1d3557cc"}],
           [label("Buy workers on the road, they earn coins in your base!", 46)], active=False),
        # The HUD binds this button itself, once, when it is created.
        button("WatchButton", [0, -330], [560, 120], "#f0ad4e", "WATCH AD: HAMMER", active=False),
        speed_shop(),
    ] + house_hud()
    hud_fields = {"playerSpeed": "/Canvas/SpeedBar/SpeedText", "startMsgPanel": "/Canvas/StartMessage",
                  "watchButtonGO": "/Canvas/WatchButton", "watchButton": "/Canvas/WatchButton",
                  "adFillerPanel": "/Canvas/AdFiller", "adFillerImage": "/Canvas/AdFiller/Bar"}
    characters_children, characters_fields = character_hud()
    hud_children += characters_children
    hud_fields.update(characters_fields)
    return player, camera, hud_children, hud_fields, [shop, pickup, speed] + enemies_and_houses() + vip_base() + intro()

# ---- pause menu, settings and return home ------------------------------------------------------
# Kept apart from the HUD above so other layouts (GamePlay2, the main menu) take the same pieces.

def blocker(name, children, color="#000000a0", active=False):
    """A full-screen dimmed layer whose call-less button keeps pointers off what lies beneath."""
    return ui(name, {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
              [{"type": "Image", "color": color}, {"type": "Button"}], children, active)

def ui_box(name, size, children, color="#1d3557f2", pos=(0, 0)):
    return ui(name, {"anchoredPosition": list(pos), "sizeDelta": size}, [{"type": "Image", "color": color}], children)

def ui_text(name, words, pos, size, font, color="#ffffff"):
    return ui(name, {"anchoredPosition": pos, "sizeDelta": size},
              [{"type": "Text", "text": words, "fontSize": font, "color": color}])

def call(target, component, op, arg=None):
    c = {"target": target, "component": component, "op": op}
    if arg is not None:
        c["arg"] = arg
    return c

def settings_panel(path):
    """The settings panel at `path` (its parent must exist): one on and one off button per
    channel, in the same place, and SAVE, which stores and closes it."""
    name = path.rsplit("/", 1)[1]
    inner = f"{path}/Box"
    def switch(row, y):
        return [ui_text(f"{row}Label", row, [-170, y], [260, 90], 52),
                button(f"{row}On", [150, y], [220, 100], "#3cb371", "ON",
                       [call(path, "SettingsManager", f"On{row}OnClicked")]),
                button(f"{row}Off", [150, y], [220, 100], "#7f8c8d", "OFF",
                       [call(path, "SettingsManager", f"On{row}OffClicked")], active=False)]
    contents = [ui_text("Header", "SETTINGS", [0, 190], [600, 90], 64, "#ffd34a")] + switch("Music", 60) + \
        switch("Sound", -70) + [button("Save", [0, -195], [300, 100], "#f0ad4e", "SAVE", [call(path, "SettingsManager", "Save")])]
    panel = blocker(name, [ui_box("Box", [720, 520], contents)])
    panel["components"].append({"type": "SettingsManager", "musicOnBtn": f"{inner}/MusicOn",
                                "musicOffBtn": f"{inner}/MusicOff", "soundOnBtn": f"{inner}/SoundOn",
                                "soundOffBtn": f"{inner}/SoundOff"})
    return panel

def pause_hud():
    """The HUD's pause, settings and return-home buttons (top left, under the speed), the pause
    panel (resume, main menu, restart) and the settings panel, with the UIManager fields."""
    hud_op = lambda op: [call("/Canvas", "UIManager", op)]
    def corner(name, y, words, op):
        return ui(name, {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "anchoredPosition": [30, y],
                         "sizeDelta": [240, 84]},
                  [{"type": "Image", "color": "#1d3557d9"}, {"type": "Button", "onClick": hud_op(op)}], [label(words, 36)])
    # A column under the speed, clear of the start message in the middle.
    buttons = [corner("PauseButton", -140, "PAUSE", "PauseGame"),
               corner("SettingsButton", -236, "SETTINGS", "OpenSetting"),
               corner("HomeButton", -332, "HOME", "BackHomePlayerPos")]
    menu = [ui_text("Header", "PAUSED", [0, 200], [560, 100], 72, "#ffd34a"),
            button("Resume", [0, 70], [420, 110], "#3cb371", "RESUME", hud_op("ResumeGame")),
            button("MainMenu", [0, -60], [420, 110], "#5bc0de", "MAIN MENU", hud_op("HomeGame")),
            button("Restart", [0, -190], [420, 110], "#d9534f", "RESTART", hud_op("RestartGame"))]
    pause = blocker("PausePanel", [ui_box("Box", [600, 560], menu)])
    fields = {"PausePanel": "/Canvas/PausePanel", "settingPanel": "/Canvas/SettingsPanel",
              "StartPos": "/StartPos", "player": "/Player"}
    return buttons + [pause, settings_panel("/Canvas/SettingsPanel")], fields

def start_pos(pos, yaw):
    """Where return home brings the player: its position and its facing."""
    return {"name": "StartPos", "position": pos, "rotation": [0, yaw, 0]}

if __name__ == "__main__":
    player, camera, hud_children, hud_fields, extras = extras_for_play()
    pause_children, pause_fields = pause_hud()
    hud_fields.update(pause_fields)
    scene = build(player, camera, hud_children + pause_children, hud_fields,
                  extras + [start_pos(player["position"], player["rotation"][1])])
    with open("assets/scenes/PlayGround.json", "w") as f:
        json.dump(scene, f, indent=1)
        f.write("\n")
