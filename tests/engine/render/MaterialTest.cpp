// Material assets (assets/materials/<name>.json) and the skin swap of a skinned renderer, which
// its bones wear too.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/assets/Assets.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/TestWorld.h"

namespace {

// Each case is a file in a temporary assets folder that the world is pointed at through its
// config, so a name passed to Load resolves to materials/<name>.json there.
TEST(Materials, AssetsLoadByNameAndABadFileNamesItsProblem) {
  test::TempDir assets;
  assets.Write("project.json", "{}");
  assets.Write("materials/Gold.json", R"({"shader": "Unlit", "color": "#ffc107", "textureScale": [2, 1]})");
  assets.Write("materials/Shiny.json", R"({"color": "#ffffff", "glow": 1})");
  assets.Write("materials/Broken.json", R"({"color": )");
  eng::WorldConfig config;
  config.assetsDir = assets.Path();
  auto owned = eng::CreateWorld(config);
  eng::World& world = *owned;

  auto gold = eng::Assets::Of(world).Load<eng::Material>("Gold");
  ASSERT_TRUE(gold);
  EXPECT_EQ(gold->shader, "Unlit");
  // The green byte of #ffc107 is 0xc1, 193 of 255 or about 0.757; the tolerance absorbs float
  // rounding.
  EXPECT_NEAR(gold->color.g, 0xc1 / 255.0f, 1e-4f);
  EXPECT_EQ(gold->textureScale.x, 2);
  EXPECT_EQ(eng::Assets::Of(world).Load<eng::Material>("Gold"), gold) << "loaded once";
  // Three different failures: Shiny parses but has a field materials do not know, Broken ends
  // before its value, and Gone was never written.
  for (auto [name, problem] : {std::pair{"Shiny", "Shiny.json: glow: unknown field"},
                               std::pair{"Broken", "Broken.json"}, std::pair{"Gone", "Gone.json"}}) {
    // Declared inside the loop so a message left by one case cannot satisfy the next.
    std::string error;
    EXPECT_FALSE(eng::Assets::Of(world).Load<eng::Material>(name, error));
    EXPECT_NE(error.find(problem), std::string::npos) << error;
  }
}

TEST(Materials, ASkinSwapDressesTheBodyAndTheBonesStillThere) {
  test::TempDir dir;
  auto world = test::MakeWorld(dir.Path());
  ASSERT_TRUE(test::LoadSceneText(*world, R"({"objects": [{"name": "Figure", "children": [
    {"name": "Body", "components": [{"type": "SkinnedMeshRenderer", "mesh": "Capsule",
      "material": {"color": "#1e90ff"}, "bones": ["/Figure/LeftArm", "/Figure/RightArm"]}]},
    {"name": "LeftArm", "components": [{"type": "MeshRenderer", "material": {"color": "#1e90ff"}}]},
    {"name": "RightArm", "components": [{"type": "MeshRenderer", "material": {"color": "#1e90ff"}}]},
    {"name": "Head", "components": [{"type": "MeshRenderer", "material": {"color": "#ffd7b0"}}]}]}]})"))
      << eng::SceneManager::Of(*world).LastError();
  // Looks the limb up afresh on each call and dereferences the result unchecked, so it must not be
  // asked for RightArm once that is destroyed. Asking Body for a MeshRenderer also finds its
  // SkinnedMeshRenderer.
  auto color = [&](const char* limb) {
    return world->FindByPath(std::string("/Figure/") + limb)
        ->GetComponent<eng::MeshRenderer>()
        ->material.color;
  };
  // Read before the swap, so the last check compares Head with its colour as loaded.
  const eng::Color head = color("Head");
  auto red = eng::Assets::Of(*world).Load<eng::Material>("SkinRed");  // a shipped skin
  ASSERT_TRUE(red);
  auto* body = world->FindByPath("/Figure/Body")->GetComponent<eng::SkinnedMeshRenderer>();
  // Destroyed before the swap while Body's bones still list it, so SetMaterial has to cope with a
  // bone that is gone and still reach LeftArm.
  world->Destroy(world->FindByPath("/Figure/RightArm"));
  body->SetMaterial(*red);
  EXPECT_EQ(color("Body"), red->color);
  EXPECT_EQ(color("LeftArm"), red->color);
  EXPECT_EQ(color("Head"), head) << "not a bone";
}

}  // namespace
