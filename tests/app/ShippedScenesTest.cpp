// What every shipped scene shows and plays, checked in the scene data itself: no label (the
// scenes', the on-screen controls' and the consent overlay's) overflows its rect at 1280x720
// or 1920x1080, hidden panels and the longest texts the game writes included; and every sound
// field of the player, the enemies and the sound table has a clip made by tools/soundgen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/OverlayView.h"
#include "app/TouchControls.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/assets/Assets.h"
#include "engine/core/World.h"
#include "engine/render/Font.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Desktop.h"
#include "engine/ui/UiComponents.h"
#include "game/audio/AudioManager.h"
#include "game/enemies/EnemyAI.h"
#include "game/enemies/EnemyStealerAI.h"
#include "game/player/AttackSimpleAddon.h"
#include "game/player/PlayerHitReaction.h"
#include "game/player/ThirdPersonController.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using eng::CanvasRect;
using eng::Vec2;

fs::path SourceRoot() {
  return fs::path(SKORVA_TEST_FIXTURES).parent_path().parent_path();
}

// The longest texts the game writes into labels at run time.
const std::map<std::string, std::string> kLongestTexts = {
    {"/Canvas/CoinBar/Coins", "$ 9999999"},
    {"/Canvas/SpeedBar/SpeedText", "Speed : 12"},
    {"/Canvas/SpeedShop/Slot0/Speed", "10.5 - 12"},
    {"/Canvas/SpeedShop/Slot1/Speed", "10.5 - 12"},
    {"/Canvas/SpeedShop/Slot2/Speed", "10.5 - 12"},
    {"/Canvas/SpeedShop/Slot0/Buy/Label", "$ 99999"},
    {"/Canvas/SpeedShop/Slot1/Buy/Label", "$ 99999"},
    {"/Canvas/SpeedShop/Slot2/Buy/Label", "$ 99999"},
    {"/Canvas/ActionButton/Label", "Unlock"},
    {"/Canvas/CharacterShop/Panel/PlayerPage/Entry2/Counter", "3/3"},
    {"/Canvas/CharacterShop/Panel/ShopPage/Item0/Counter", "Cooldown: 10s"},
    {"/Canvas/CharacterShop/Panel/ShopPage/Item1/Counter", "Cooldown: 60s"},
    {"/Canvas/CharacterShop/Panel/ShopPage/Item2/Counter", "Cooldown: 30s"},
};

class ShippedScenes : public ::testing::Test {
 protected:
  // The scene as a player of it would first see it, every hidden UI object shown, with the
  // desktop services (the consent form asked for) and the app's on-screen controls.
  void Load(const std::string& scene) {
    world.reset();
    dir = std::make_unique<test::TempDir>();
    const fs::path data = dir->Path() / "data";
    test::WriteExampleSettings(data);
    std::ifstream in(data / "settings.json");
    nlohmann::json settings = nlohmann::json::parse(in);
    settings["consentShowForm"] = true;
    dir->Write("data/settings.json", settings.dump());
    world = test::MakeWorld(data);
    eng::services::InstallDesktopServices(*world, data, true);
    controls = std::make_unique<app::TouchControls>(*world);
    overlay = std::make_unique<app::OverlayView>(*world);
    ASSERT_TRUE(eng::SceneManager::Of(*world).LoadSceneNow(scene)) << eng::SceneManager::Of(*world).LastError();
    for (int i = 0; i < 3; ++i) {
      controls->ShowForScene();
      world->Step(test::kFrame);
      overlay->Sync();
    }
    // Shown inside the calls, so panels that fill their texts when enabled have done so.
    for (eng::Canvas* canvas : world->FindObjectsOfType<eng::Canvas>()) ShowAll(canvas->object());
    for (const auto& [path, text] : kLongestTexts)
      if (eng::Object* o = world->FindByPath(path)) o->GetComponent<eng::Text>()->SetText(text);
  }

  static void ShowAll(eng::Object& o) {
    for (eng::Object* child : o.Children()) {
      child->SetActive(true);
      ShowAll(*child);
    }
  }

  std::unique_ptr<test::TempDir> dir;
  std::unique_ptr<eng::World> world;
  std::unique_ptr<app::TouchControls> controls;
  std::unique_ptr<app::OverlayView> overlay;
};

TEST_F(ShippedScenes, NoLabelOverflowsItsRectAt1280x720Or1920x1080) {
  if (!fs::exists(eng::Font::kSystemPath)) GTEST_SKIP() << "no " << eng::Font::kSystemPath;
  eng::Font font;
  std::string error;
  ASSERT_TRUE(font.Load(eng::Font::kSystemPath, error)) << error;
  std::vector<eng::GlyphQuad> glyphs;
  std::string fitted;
  int checked = 0;
  for (std::string scene : {"Loading", "MainMenu", "PlayGround", "GamePlay2"}) {
    Load(scene);
    for (Vec2 screen : {Vec2{1280, 720}, Vec2{1920, 1080}}) {
      for (eng::Text* text : world->FindObjectsOfType<eng::Text>()) {
        const eng::Canvas* canvas = text->object().GetComponentInParent<eng::Canvas>();
        if (text->worldSpace || !canvas || text->GetText().empty() || text->fontSize <= 0) continue;
        SCOPED_TRACE(scene + " " + text->object().Path() + " \"" + text->GetText() + "\" at " +
                     std::to_string(static_cast<int>(screen.x)));
        // Laid out as the renderer lays it out: the rect in screen pixels, best-fit as set.
        const float scale = canvas->ScaleFactor(screen);
        const eng::UIRect* rect = text->object().GetComponentInParent<eng::UIRect>();
        CanvasRect r = rect ? rect->RectInCanvas(canvas->RootRect(screen)) : canvas->RootRect(screen);
        r = {r.min * scale, r.max * scale};
        const float size = text->fontSize * scale;
        float used = size;
        fitted = text->GetText();
        if (text->bestFit)
          used = font.Fit(text->GetText(), size, r.Size(), std::min(text->minFontSize * scale, size), fitted);
        glyphs.clear();
        font.Layout(fitted, used, r, text->alignment, glyphs);
        for (const eng::GlyphQuad& g : glyphs) {
          ASSERT_GE(g.x0, r.min.x - 0.5f);
          ASSERT_LE(g.x1, r.max.x + 0.5f);
          ASSERT_GE(g.y0, r.min.y - 0.5f);
          ASSERT_LE(g.y1, r.max.y + 0.5f);
        }
        // Fitted, but still a size a player reads.
        EXPECT_GE(used, 0.6f * size);
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 60) << "the scenes' labels were found";
}

// The clip names tools/soundgen writes.
std::vector<std::string> GeneratedSounds() {
  std::ifstream in(SourceRoot() / "tools" / "soundgen" / "soundgen.cpp");
  std::string source(std::istreambuf_iterator<char>(in), {});
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(SourceRoot() / "assets" / "sounds")) {
    std::string name = entry.path().stem().string();
    if (source.find("\"" + name + "\"") != std::string::npos) names.push_back(name);
  }
  return names;
}

TEST_F(ShippedScenes, EverySoundOfThePlayerEnemiesAndSoundTableHasAGeneratedClip) {
  const std::vector<std::string> generated = GeneratedSounds();
  ASSERT_FALSE(generated.empty()) << "soundgen names no clip";
  auto made = [&](const std::shared_ptr<eng::AudioClip>& clip) {
    return clip && std::find(generated.begin(), generated.end(), clip->name) != generated.end();
  };
  auto source = [&](const eng::Ref<eng::AudioSource>& s) { return s && made(s->clip); };
  for (std::string scene : {"Loading", "PlayGround"}) {
    SCOPED_TRACE(scene);
    Load(scene);
    int players = 0, enemies = 0;
    for (ThirdPersonController* c : world->FindObjectsOfType<ThirdPersonController>()) {
      ++players;
      EXPECT_TRUE(made(c->LandingAudioClip)) << "landing";
      ASSERT_FALSE(c->FootstepAudioClips.empty()) << "footsteps";
      for (const auto& clip : c->FootstepAudioClips) EXPECT_TRUE(made(clip)) << "footstep";
    }
    for (AttackSimpleAddon* a : world->FindObjectsOfType<AttackSimpleAddon>()) EXPECT_TRUE(source(a->slap)) << "slap";
    for (PlayerHitReaction* h : world->FindObjectsOfType<PlayerHitReaction>())
      EXPECT_TRUE(source(h->hitSound)) << "hit";
    for (EnemyStealerAI* s : world->FindObjectsOfType<EnemyStealerAI>()) {
      ++enemies;
      EXPECT_TRUE(source(s->slap) && source(s->die)) << s->object().Path();
    }
    for (EnemyAI* e : world->FindObjectsOfType<EnemyAI>()) {
      ++enemies;
      EXPECT_TRUE(source(e->slap) && source(e->Die)) << e->object().Path();
    }
    // Every source the scene data sets up (the sound player's own two get their clips as they play).
    for (eng::AudioSource* s : world->FindObjectsOfType<eng::AudioSource>(true)) {
      if (s->GetComponent<AudioManager>()) continue;
      EXPECT_TRUE(made(s->clip)) << s->object().Path();
    }
    // The table every sound name the game plays goes through.
    ASSERT_TRUE(AudioManager::Instance);
    std::map<std::string, bool> table;
    for (const SoundData& d : AudioManager::Instance->sounds) table[d.name] = made(d.clip);
    for (const char* name : {"Click", "coin", "cash", "sold", "warn", "boing", "enemy_die"})
      EXPECT_TRUE(table[name]) << name;
    for (const MusicData& m : AudioManager::Instance->musics) EXPECT_TRUE(made(m.clip)) << m.key;
    if (scene == "PlayGround") {
      EXPECT_EQ(players, 1);
      EXPECT_EQ(enemies, 3);
    }
  }
}

}  // namespace
