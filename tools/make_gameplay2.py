#!/usr/bin/env python3
"""Writes assets/scenes/GamePlay2.json, the second mode's play scene ("Riverside"): a long
valley between two cliffs with a river along its east side, the worker road running its whole
length on the west side, the base turned to face the road in the middle, the houses at the
southern end, two stealers with their bases east of the base and a melee enemy by the enemy
house. The managers, the player, its camera, the HUD (pause, settings and return home
included), the speed shop and the weapon pickup are PlayGround's own, from
tools/make_playground.py, so every improvement to those reaches both scenes; only the layout
is this file's. Run from the repository root; the output is committed."""
import json

import make_playground as pg

# Objects of PlayGround's layout that this scene lays out again in its own way.
# The valley's cliffs are its edge, so PlayGround's fence goes too.
REPLACED = {"Road", "RoadLineA", "RoadPoints", "MidVolume", "Base", "BaseArea", "Fence"}
REPLACED_PREFIXES = ("Tree", "Rock")
KEPT_EXTRAS = {"SpeedShopZone": [-6, 0, 22], "HammerPickup": [-6, 0, -22], "Speed": None}

PLAYER_START = [-6, 0.05, 8]
PLAYER_YAW = 0  # facing north, down the valley: the road on the left, the base on the right


def valley():
    """The cliffs and the river that shape the valley, and its trees and rocks. Every edge is a
    wall higher than a jump, so nothing leaves the valley."""
    def cliff(name, x, z, sx, sz, color="#c9b08f"):
        # A kinematic body keeps a cliff out of the navigation mesh: nobody walks there, and a
        # wall the length of the map skews the polygons the walkers' paths run through (they
        # hugged the west cliff instead of the road). It still stops the player.
        return pg.box(name, [x, 4, z], [sx, 8, sz], color,
                      extra=[{"type": "Rigidbody", "isKinematic": True, "useGravity": False}])
    river = [pg.box("River", [19.5, 0.03, 0], [3, 0.04, 86], "#3fa9f5", collider=False, shader="Unlit"),
             pg.box("RiverBank", [17.6, 0.35, 0], [0.6, 0.7, 86], "#9aa3ad")]
    cliffs = [cliff("WestCliff", -24, 0, 6, 96), cliff("EastCliff", 24, 0, 6, 96),
              cliff("NorthCliff", 0, 45, 54, 6, "#b89b7a"), cliff("SouthCliff", 0, -45, 54, 6, "#b89b7a")]
    trees = [pg.tree(i, x, z, 1.0 + 0.15 * (i % 3)) for i, (x, z) in enumerate(
        [(-18, 30), (-18, 14), (-18, -6), (-18, -26), (15, 38), (15, 8), (15, -8), (-8, 40), (4, 41), (-17, -40)])]
    rocks = [pg.rock(i, x, z, s) for i, (x, z, s) in enumerate(
        [(6, 14, 1.1), (-8, -12, 0.9), (14, -2, 1.2), (-2, 36, 0.8), (2, -24, 1.0)])]
    return cliffs + river + trees + rocks


def road_and_base():
    """The road along the west side (walkers go north to south), the base turned a quarter so
    its pads face the road, and the volumes the economy needs."""
    return [
        pg.box("Road", [-13, 0.02, 0], [4.4, 0.04, 84], "#8d8d96", collider=False),
        pg.box("RoadLineA", [-13, 0.05, 0], [0.18, 0.01, 82], "#f7f7f7", collider=False, shader="Unlit"),
        {"name": "RoadPoints", "children": [
            {"name": "Start", "position": [-13, 0, 38]}, {"name": "Mid", "position": [-13, 0, 0]},
            {"name": "End", "position": [-13, 0, -38]}, {"name": "BasePoint", "position": [-6.5, 0, 0]}]},
        {"name": "MidVolume", "layer": "Trigger", "position": [-13, 1, 0], "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [4, 2, 3]}, {"type": "DestinationNotifier"}]},
        {"name": "Base", "position": [0, 0, 0], "rotation": [0, 90, 0], "components": [{"type": "BaseSlotManager"}],
         "children": [pg.box("Floor", [0, 0.03, -1], [23, 0.06, 7], "#6a8fd6", collider=False)] +
                     [pg.slot(i) for i in range(10)]},
        {"name": "BaseArea", "layer": "Trigger", "position": [1, 0, 0], "rotation": [0, 90, 0], "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [23, 2, 7], "center": [0, 1, 0]},
            {"type": "BaseTrigger"}]},
    ]


def enemies_and_houses():
    """Houses at the southern end, the stealers' bases east of the base and the guard by the
    enemy house. The player's first spots (its start, the road's start, the first slot's pad at
    about (-2.4, 9)) lie more than a stealer's detection range (8) from every patrol point."""
    stealer_a_patrol = [(12, -12), (16, -24), (4, -20), (4, -6)]
    stealer_b_patrol = [(12, 28), (16, 36), (4, 34), (5, 2)]
    guard_patrol = [(4, -26), (16, -26), (16, -40), (4, -40)]
    return [
        pg.enemy_base("EnemyBaseA", 12, -16, "#b03a2e", [-2.5, 0, 2.5]),
        pg.enemy_base("EnemyBaseB", 12, 24, "#7d3c98", [-2.5, 0, 2.5]),
        pg.points("StealerAPatrol", stealer_a_patrol),
        pg.points("StealerBPatrol", stealer_b_patrol),
        pg.points("GuardPatrol", guard_patrol),
        pg.stealer("StealerA", [12, 0, -13], "EnemyBaseA", "StealerAPatrol", len(stealer_a_patrol)),
        pg.stealer("StealerB", [12, 0, 27], "EnemyBaseB", "StealerBPatrol", len(stealer_b_patrol)),
        pg.from_template("MeleeEnemy", "Guard", [6, 0, -27], fields={"EnemyAI": {
            "player": "/Player", "patrolPoints": [f"/GuardPatrol/P{i}" for i in range(len(guard_patrol))]}}),
        pg.marked_worker("MarkedWorker", [12, 0, -14.5]),
    ] + pg.house("HouseA", -4, -34, "PlayerHouse", "#f2c14e", "#d9534f", pg.door_gate(),
                 duration=pg.PLAYER_HOUSE_SECONDS) + \
        pg.house("HouseB", 10, -34, "UnlockableHouse", "#9b7ede", "#5a4fcf", pg.bar_gate(), stealer_name="StealerA")


def scene():
    player, camera, hud_children, hud_fields, extras = pg.extras_for_play()
    player["position"], player["rotation"] = PLAYER_START, [0, PLAYER_YAW, 0]
    # Where PlayGround's camera rig settles behind a player facing north.
    camera["position"] = [PLAYER_START[0] + 0.6, 7.5, PLAYER_START[2] - 8.1]
    kept = []
    for o in extras:
        if o["name"] in KEPT_EXTRAS:
            if KEPT_EXTRAS[o["name"]]:
                o["position"] = KEPT_EXTRAS[o["name"]]
            kept.append(o)
    # No intro here to show the character button at its end: it is there from the start.
    for child in hud_children:
        if child["name"] == "CharacterButton":
            child.pop("active", None)
    pause_children, pause_fields = pg.pause_hud()
    hud_fields.update(pause_fields)
    shared = pg.build(player, camera, hud_children + pause_children, hud_fields,
                      kept + [pg.start_pos(PLAYER_START, PLAYER_YAW)])
    objects = [o for o in shared["objects"]
               if o["name"] not in REPLACED and not o["name"].startswith(REPLACED_PREFIXES)]
    # The layout goes where PlayGround's stood, before the managers and the player.
    at = next(i for i, o in enumerate(objects) if o["name"] == "Managers")
    objects[at:at] = road_and_base() + valley() + enemies_and_houses()
    return {"objects": objects}


if __name__ == "__main__":
    with open("assets/scenes/GamePlay2.json", "w") as f:
        json.dump(scene(), f, indent=1)
        f.write("\n")
