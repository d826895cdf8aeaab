#!/usr/bin/env python3
"""Writes the two screen scenes around play:
- assets/scenes/Loading.json, the first scene: the persistent managers (coins, audio, ads and
  remote configuration), the loading screen (two cross-fading pictures from
  tools/make_pictures.py, the bar) and the consent panel (its text, privacy and OK buttons);
  its LoadingManager loads "MainMenu" once consent is given.
- assets/scenes/MainMenu.json: a small 3D stage with the player's figure, and the menu's panels:
  the main panel (balance, play, settings, exit with its confirmation, more games, privacy, rate
  us, the 300-coin video), the skin screen (four skins), the customisation panel with the
  accessory screen (four accessories, the first free), the mode panel (PlayGround and
  GamePlay2), the settings panel, and a LoadingManager with no scene of its own for the bars.
The figures are the limbs of the player template's first character, so they look like the player in
play.
UI helpers come from tools/make_playground.py. Run from the repository root; the output is
committed."""
import copy
import json

from make_playground import blocker, button, call, label, prim, settings_panel, ui, ui_box, ui_text

SKINS = ["SkinBlue", "SkinRed", "SkinGreen", "SkinPurple"]
# (object under the player's head, shown name, price)
ACCESSORIES = [("Cap", "CAP", 0), ("Glasses", "GLASSES", 100), ("TopHat", "TOP HAT", 250), ("Crown", "CROWN", 500)]
LIMBS = ["Body", "Head", "LeftArm", "RightArm", "LeftLeg", "RightLeg"]


def skin_color(skin):
    with open(f"assets/materials/{skin}.json") as f:
        return json.load(f)["color"]


def write(path, objects):
    with open(path, "w") as f:
        json.dump({"objects": objects}, f, indent=1)
        f.write("\n")


def stretch():
    return {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


# ---- figures ------------------------------------------------------------------------------------

def figure(name, path, pos, yaw=0, skin=None, accessories=False, dance=False, apply_skin=False, active=True):
    """A figure made of the player template's limbs at `path` (its own object path).
    skin: the skin index its body wears as scene data; accessories: it carries a
    PlayerAccessoryManager over its head pieces (the preview model); dance: an animator with the
    skin dances; apply_skin: it wears the stored skin whenever it is shown."""
    with open("assets/templates/Player.json") as f:
        t = json.load(f)
    # The first character's model: the one every play scene starts with.
    switcher = next(c for c in t["components"] if c["type"] == "CharacterSwitcher")
    model_path = switcher["players"][0]["model"]
    model = next(c for c in t["children"] if "/Player/" + c["name"] == model_path)

    def rename(v):
        if isinstance(v, str) and (v == model_path or v.startswith(model_path + "/")):
            return path + v[len(model_path):]
        if isinstance(v, list):
            return [rename(x) for x in v]
        if isinstance(v, dict):
            return {k: rename(x) for k, x in v.items() if k not in ("tag", "layer")}
        return v

    limbs = [rename(c) for c in model["children"] if c["name"] in LIMBS]
    # Stands with its lowest limb on `pos`: the template's limbs rise from wherever its feet are.
    half = {"Capsule": 1.0, "Cylinder": 1.0, "Box": 0.5, "Sphere": 0.5}
    lowest = min(l["position"][1] - half[l["components"][0]["mesh"]] * l.get("scale", [1, 1, 1])[1] for l in limbs)
    pos = [pos[0], pos[1] - lowest, pos[2]]
    if skin is not None:
        color = skin_color(SKINS[skin])
        for limb in limbs:
            if limb["name"] in ("Body", "LeftArm", "RightArm"):
                limb["components"][0]["material"] = {"color": color}
    components = [{"type": "FigurePose"}]
    if dance:
        components.insert(0, {"type": "Animator", "controller": "SkinDance"})
    manager = next(c for c in model["components"] if c["type"] == "PlayerAccessoryManager")
    if accessories:
        components.append(rename(manager))
    if apply_skin:
        components.append({"type": "ApplySelectedMaterial", "skin": f"{path}/Body",
                           "allMaterials": manager["allMaterials"]})
    o = {"name": name, "position": pos, "rotation": [0, yaw, 0], "components": components, "children": limbs}
    if not active:
        o["active"] = False
    return o


STAGE_TOP = 0.12  # a stage is a flat cylinder standing on the ground


def stage(name, x, color="#f0e6d2"):
    return prim(name, "Cylinder", [x, STAGE_TOP / 2, 0], [2.4, STAGE_TOP / 2, 2.4], color, shadows="Off")


def scenery():
    """Ground, light, camera and a few trees behind the stage; the camera looks at the stage
    from the front (the figures face it)."""
    trees = []
    for i, (x, z, s) in enumerate([(-7, -9, 1.2), (-3, -12, 1.0), (2.5, -11, 1.3), (7, -8, 1.1), (10, -14, 1.4),
                                   (-11, -13, 1.3)]):
        trees.append({"name": f"Tree{i}", "position": [x, 0, z], "children": [
            prim("Trunk", "Cylinder", [0, 1.0 * s, 0], [0.45 * s, 1.0 * s, 0.45 * s], "#8a5a33"),
            prim("Crown", "Sphere", [0, 2.9 * s, 0], [2.6 * s, 2.4 * s, 2.6 * s], "#3fae4a")]})
    return [
        {"name": "Sun", "rotation": [50, 150, 0],
         "components": [{"type": "Light", "color": "#fff4e0", "intensity": 1.1, "shadows": True}]},
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 2.1, 7.2], "rotation": [9, 180, 0],
         "components": [{"type": "Camera", "fieldOfView": 45, "clearColor": "#8fd3ff"}]},
        prim("Ground", "Plane", [0, 0, -5], [6, 1, 4], "#7ccf5b", shadows="Off"),
    ] + trees


# ---- the loading screen (both scenes) --------------------------------------------------------------

def loading_screen(canvas):
    """The loading screen's root under `canvas`: the two pictures (imageB starts clear), the
    title, the bar and its caption; a call-less button keeps pointers off what lies beneath."""
    root = f"{canvas}/LoadingScreen"
    pictures = [ui("PictureA", stretch(), [{"type": "Image", "texture": "loading_a", "color": "#ffffffff"}]),
                ui("PictureB", stretch(), [{"type": "Image", "texture": "loading_b", "color": "#ffffff00"}])]
    title = ui_box("TitleBar", [900, 170], [ui_text("Title", "SKORVA", [0, 0], [860, 150], 120, "#ffd34a")],
                   color="#1d355799", pos=(0, 330))
    bar = ui("Bar", {"anchoredPosition": [0, -400], "sizeDelta": [1000, 56]}, [{"type": "Image", "color": "#000000b0"}], [
        ui("Fill", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-12, -12]},
           [{"type": "Image", "imageType": "Filled", "fillAmount": 0, "color": "#4ad36a"}])])
    caption = ui_box("CaptionBar", [420, 80], [ui_text("Caption", "Loading...", [0, 0], [400, 70], 52)],
                     color="#00000080", pos=(0, -320))
    screen = ui("LoadingScreen", stretch(), [{"type": "Image", "color": "#000000ff"}, {"type": "Button"}],
                pictures + [title, caption, bar], active=False)
    fields = {"Loading": root, "fillImage": f"{root}/Bar/Fill", "imageA": f"{root}/PictureA",
              "imageB": f"{root}/PictureB"}
    return screen, fields


def loading_manager(fields, scene_to_load, consent=None):
    c = dict({"type": "LoadingManager", "SceneToLoad": scene_to_load, "fillDuration": 5}, **fields)
    if consent:
        c["consentPanal"] = consent
    return {"name": "LoadingManager", "components": [c]}


# ---- Loading -------------------------------------------------------------------------------------------

def managers():
    sounds = [{"name": n, "clip": c} for n, c in
              [("Click", "click"), ("coin", "coin"), ("cash", "cash"), ("sold", "sold"), ("warn", "warn"),
               ("boing", "boing"), ("hit", "hit"), ("enemy_die", "enemy_die"), ("jump", "jump")]]
    musics = [{"key": k, "clip": c} for k, c in
              [("Loading", "music_loading"), ("MainMenu", "music_mainmenu"), ("PlayGround", "music_playground"),
               ("GamePlay2", "music_gameplay2"), ("GamePlay", "music_gameplay"), ("Beat", "music_beat"),
               ("Playground", "music_playground_zone")]]
    return [
        {"name": "Managers", "components": [
            {"type": "CoinManager", "initialCoins": 1000},
            {"type": "AudioManager", "sounds": sounds, "musics": musics, "bgMusicVolume": 0.7, "duckVolume": 0.3,
             "fadeDuration": 0.2}]},
        {"name": "AdsManager", "components": [
            {"type": "Ads_Manager", "remoteSetting": "/AdsManager"},
            {"type": "RemoteConfigurationSetting", "adInitializattion": True},
            {"type": "GDPR"}]},
    ]


CONSENT_TEXT = ("We and our ad partners use data from this device\n"
                "to show ads and to see how the game is played.\n"
                "Read how in our privacy policy.\n"
                "Press OK to accept and start the game.")


def consent_panel():
    lm = "/LoadingManager"
    contents = [
        ui_text("Header", "Your privacy", [0, 220], [900, 100], 72, "#ffd34a"),
        ui_text("Message", CONSENT_TEXT, [0, 50], [1000, 240], 44),
        button("Privacy", [-240, -180], [440, 110], "#5bc0de", "PRIVACY POLICY",
               [call(lm, "LoadingManager", "OpenPrivacy")]),
        button("OK", [240, -180], [440, 110], "#3cb371", "OK", [call(lm, "LoadingManager", "OkAccepted")]),
    ]
    panel = blocker("ConsentPanel", [ui_box("Box", [1160, 620], contents)], color="#9aa6b8ff")
    # The day picture, dimmed, behind the panel.
    panel["components"][1]["texture"] = "loading_a"
    return panel


def loading_scene():
    screen, fields = loading_screen("/Canvas")
    canvas = {"name": "Canvas", "layer": "UI",
              "components": [{"type": "Canvas", "referenceResolution": [1920, 1080]}, {"type": "UIRect"}],
              "children": [screen, consent_panel()]}
    return managers() + [loading_manager(fields, "MainMenu", "/Canvas/ConsentPanel"), canvas]


# ---- MainMenu ------------------------------------------------------------------------------------------

MENU = "/Canvas"


def menu_op(op, arg=None):
    return call(MENU, "MainMenuManager", op, arg)


def header(words):
    return ui_box("HeaderBar", [1000, 120], [ui_text("Header", words, [0, 0], [960, 100], 68, "#ffd34a")],
                  color="#1d3557cc", pos=(0, 330))


def back_button(calls):
    return ui("Back", {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "anchoredPosition": [40, -40],
                       "sizeDelta": [220, 100]}, [{"type": "Image", "color": "#d9534f"}, {"type": "Button", "onClick": calls}],
              [label("BACK", 44)])


def coin_bar():
    return ui("CoinBar", {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "anchoredPosition": [-30, -30],
                          "sizeDelta": [560, 100]}, [{"type": "Image", "color": "#00000080"}], [
        ui("Icon", {"anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "anchoredPosition": [60, 0], "sizeDelta": [64, 64]},
           [{"type": "Image", "color": "#ffd34a"}]),
        ui("Coins", {"anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5], "anchoredPosition": [110, 0],
                     "sizeDelta": [220, 90]}, [{"type": "Text", "text": "0", "fontSize": 60, "color": "#ffd34a",
                                               "alignment": "MiddleLeft"}]),
        ui("Video", {"anchorMin": [1, 0.5], "anchorMax": [1, 0.5], "pivot": [1, 0.5], "anchoredPosition": [-12, 0],
                     "sizeDelta": [200, 78]}, [{"type": "Image", "color": "#e53935"},
                                              {"type": "Button", "onClick": [menu_op("AddCoiins")]}],
           [label("+300 AD", 36)]),
    ])


def main_panel():
    left = lambda name, y, words, calls, color: button(name, [-560, y], [440, 120], color, words, calls)
    play_calls = [menu_op("SelectionNew"),
                  {"target": "/Canvas/CharacterSelection/CatHolder", "component": "Object", "op": "SetActive",
                   "arg": True}]
    children = [
        ui_box("TitleBar", [640, 170], [ui_text("Title", "SKORVA", [0, 0], [600, 150], 120, "#ffd34a")],
               color="#1d3557b3", pos=(-560, 340)),
        left("Play", 120, "PLAY", play_calls, "#3cb371"),
        left("Settings", -20, "SETTINGS", [menu_op("SettingClick")], "#5bc0de"),
        left("Exit", -160, "EXIT", [menu_op("ExitClick")], "#d9534f"),
        button("MoreGames", [-600, -380], [340, 90], "#1d3557d9", "MORE GAMES", [menu_op("MoreGamesClick")]),
        button("Privacy", [-240, -380], [340, 90], "#1d3557d9", "PRIVACY", [menu_op("PrivacyClick")]),
        button("RateUs", [120, -380], [340, 90], "#1d3557d9", "RATE US", [menu_op("RateusClick")]),
        # The player as they will play, on the stage beside the buttons.
        stage("Stage", -1.7),
        figure("MenuFigure", "/Canvas/MainPanel/MenuFigure", [-1.7, STAGE_TOP, 0], yaw=-15, apply_skin=True),
    ]
    return ui("MainPanel", stretch(), [], children)


def skin_screen():
    path = "/Canvas/CharacterSelection"
    holder = f"{path}/CatHolder"
    screen_op = lambda op, arg=None: call(path, "PlayerSelection", op, arg)
    models = []
    for i in range(len(SKINS)):
        # The skin model's first child is the figure whose animator dances for it.
        models.append({"name": f"Skin{i}", "active": False, "children": [
            figure("Figure", f"{holder}/Skin{i}/Figure", [0, 0, 0], skin=i, dance=True)]})
    cat_holder = {"name": "CatHolder", "position": [0, STAGE_TOP, 0],
                  "components": [{"type": "Animator", "controller": "SkinPopup"}, {"type": "ScalePose"}],
                  "children": models}
    dots = [button(f"Pick{i}", [-180 + 120 * i, -250], [90, 90], skin_color(SKINS[i]), str(i + 1),
                   [screen_op("ShowCharacterByIndex", i)]) for i in range(len(SKINS))]
    children = [
        header("CHOOSE YOUR SKIN"),
        back_button([screen_op("Btn_Back"), {"target": "/Canvas/MainPanel", "component": "Object", "op": "SetActive",
                                            "arg": True},
                     {"target": path, "component": "Object", "op": "SetActive", "arg": False}]),
        button("Previous", [-520, 40], [150, 150], "#1d3557d9", "<", [screen_op("Btn_Perivious")]),
        button("Next", [520, 40], [150, 150], "#1d3557d9", ">", [screen_op("Btn_Next")]),
        button("Select", [0, -390], [420, 120], "#3cb371", "SELECT", [screen_op("Btn_Select")]),
        # An owned skin never shows these; every skin is owned.
        button("Buy", [-250, -390], [300, 110], "#f0ad4e", "BUY", active=False),
        button("WatchVideo", [250, -390], [300, 110], "#e53935", "WATCH AD", active=False),
        ui("Lock", {"anchoredPosition": [0, 60], "sizeDelta": [120, 120]}, [{"type": "Image", "color": "#00000099"}],
           active=False),
        ui("PriceBar", {"anchoredPosition": [0, -250], "sizeDelta": [300, 80]}, [{"type": "Image", "color": "#00000099"}],
           active=False),
        stage("Stage", 0),
        cat_holder,
    ] + dots
    panel = ui("CharacterSelection", stretch(), [{"type": "PlayerSelection",
        "menu": MENU, "accessoriesManager": "/Canvas/Customisation/PreviewStage/PreviewFigure",
        "btn_select": f"{path}/Select", "btn_buy": f"{path}/Buy", "btn_watchvideo": f"{path}/WatchVideo",
        "image_lock": f"{path}/Lock", "price_bar": f"{path}/PriceBar", "catholder": holder,
        "allcats": [f"{holder}/Skin{i}" for i in range(len(SKINS))], "catpopup": holder,
        "customizationObject": "/Canvas/Customisation/PreviewStage",
        "customizationParticle": "/Canvas/Customisation/Sparkles"}], children, active=False)
    return panel


def customisation():
    path = "/Canvas/Customisation"
    ui_op = lambda op, arg=None: call(path, "AccessorySelectionUI", op, arg)
    picks = []
    for i, (_, shown, price) in enumerate(ACCESSORIES):
        picks.append(ui(f"Accessory{i}", {"anchoredPosition": [620, 260 - 140 * i], "sizeDelta": [400, 120]},
                        [{"type": "Image", "color": "#1d3557d9"},
                         {"type": "Button", "onClick": [ui_op("OnAccessoryButtonClick", i)]}],
                        [ui_text("Name", shown, [0, 18], [380, 60], 44),
                         ui_text("Price", "FREE" if price == 0 else f"{price} coins", [0, -30], [380, 50], 34,
                                 "#ffd34a")]))
    price_tag = ui("PriceTag", {"anchoredPosition": [-560, 40], "sizeDelta": [340, 100]},
                   [{"type": "Image", "color": "#000000b0"}],
                   [ui("PriceText", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                       [{"type": "Text", "text": "", "fontSize": 56, "color": "#ffd34a"}])], active=False)
    not_enough = ui("NotEnoughCoins", {"anchoredPosition": [0, 160], "sizeDelta": [760, 130]},
                    [{"type": "Image", "color": "#d9534fe6"}], [label("Not enough coins!", 52)], active=False)
    preview = {"name": "PreviewStage", "active": False, "children": [
        stage("Stage", 0),
        figure("PreviewFigure", f"{path}/PreviewStage/PreviewFigure", [0, STAGE_TOP, 0], accessories=True)]}
    sparkles = {"name": "Sparkles", "position": [0, 0.3, 0], "active": False, "components": [
        {"type": "ParticleSystem", "loop": False, "duration": 0.6, "rate": 60, "lifetime": 1.2, "startSpeed": 2.2,
         "startSize": 0.12, "color": "#ffd34a", "gravity": 2.5, "maxParticles": 60}]}
    children = [
        header("PICK AN ACCESSORY"),
        back_button([menu_op("GoBackFromPlayer")]),
        price_tag,
        button("Buy", [-560, -100], [340, 120], "#f0ad4e", "BUY", [ui_op("OnBuyButtonClick")], active=False),
        button("Next", [0, -390], [420, 120], "#3cb371", "NEXT", [menu_op("ModeSelection")], active=False),
        preview, sparkles, not_enough,
    ] + picks
    component = {"type": "AccessorySelectionUI",
                 "accessories": [{"name": shown, "price": price} for _, shown, price in ACCESSORIES],
                 "playerManager": f"{path}/PreviewStage/PreviewFigure", "priceText": f"{path}/PriceTag/PriceText",
                 "buyButton": f"{path}/Buy", "nextButton": f"{path}/Next", "notEnoughCoins": f"{path}/NotEnoughCoins"}
    return ui("Customisation", stretch(), [component], children, active=False)


def mode_panel():
    def mode(name, x, title, line, op, color):
        return ui(name, {"anchoredPosition": [x, 0], "sizeDelta": [560, 420]},
                  [{"type": "Image", "color": color}, {"type": "Button", "onClick": [menu_op(op)]}],
                  [ui_text("Title", title, [0, 90], [520, 110], 72),
                   ui_text("Line", line, [0, -60], [520, 160], 38)])
    children = [
        header("CHOOSE A MODE"),
        back_button([menu_op("GoBackFromMode")]),
        mode("PlayGround", -330, "PLAYGROUND", "The open field:\nroad, base and houses", "PlayGame", "#3cb371e6"),
        mode("GamePlay2", 330, "RIVERSIDE", "The long valley:\na winding road", "PlayGameCar", "#5a4fcfe6"),
    ]
    return ui("ModeSelection", stretch(), [{"type": "Image", "color": "#00000066"}], children, active=False)


def exit_panel():
    contents = [ui_text("Header", "Leave the game?", [0, 110], [700, 100], 64),
                button("Yes", [-170, -90], [280, 110], "#d9534f", "YES", [menu_op("YesClick")]),
                button("No", [170, -90], [280, 110], "#3cb371", "NO", [menu_op("NoClick")])]
    return blocker("ExitPanel", [ui_box("Box", [760, 420], contents)])


def menu_scene():
    menu = {"type": "MainMenuManager", "ExitPanel": "/Canvas/ExitPanel", "SettingPanel": "/Canvas/SettingsPanel",
            "coinText": "/Canvas/CoinBar/Coins", "ModeSelectionPanel": "/Canvas/ModeSelection",
            "PlayerSelection": "/Canvas/Customisation", "mainBGPanel": "/Canvas/MainPanel",
            "characterSelection": "/Canvas/CharacterSelection"}
    canvas = {"name": "Canvas", "layer": "UI",
              "components": [{"type": "Canvas", "referenceResolution": [1920, 1080]}, {"type": "UIRect"}, menu],
              "children": [main_panel(), skin_screen(), customisation(), mode_panel(), coin_bar(),
                           settings_panel("/Canvas/SettingsPanel"), exit_panel()]}
    # The bars draw over every panel.
    screen, fields = loading_screen("/LoadingCanvas")
    loading_canvas = {"name": "LoadingCanvas", "layer": "UI",
                      "components": [{"type": "Canvas", "referenceResolution": [1920, 1080], "sortOrder": 5},
                                     {"type": "UIRect"}],
                      "children": [screen]}
    return scenery() + [canvas, loading_canvas, loading_manager(fields, "")]


if __name__ == "__main__":
    write("assets/scenes/Loading.json", loading_scene())
    write("assets/scenes/MainMenu.json", menu_scene())
