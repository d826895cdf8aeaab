// Distance level of detail: objects beyond the far distance are switched off, objects inside
// the near distance are switched back on (again at every check), objects in between keep their
// level; a paused game checks nothing; two managers share one list; a shared texture's filter
// follows the object switched last.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/render/Effects.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/SceneManager.h"
#include "game/rendering/AutoLODManager.h"
#include "game/rendering/AutoOptimizer.h"
#include "tests/support/TestWorld.h"

namespace {

// A prop at (x, 0, 0): its renderer on a child, casting shadows only; its animator off; its
// effect idle. So near, far and "kept" all look different.
std::string Prop(const std::string& name, float x, const std::string& texture = "") {
  return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + R"(, 0, 0], "components": [
      {"type": "AutoOptimizer"}, {"type": "Animator", "enabled": false},
      {"type": "ParticleSystem", "playOnEnable": false, "loop": false, "duration": 1}],
    "children": [{"name": "Body", "components": [{"type": "MeshRenderer", "shadowCastingMode": "ShadowsOnly",
      "material": {"mainTexture": ")" + texture + R"("}}]}]})";
}

std::string Scene(const std::vector<std::string>& props, const std::string& managers = "") {
  std::string s = R"({"objects": [{"name": "Player", "position": [0, 0, 0]},
    {"name": "LOD", "components": [{"type": "AutoLODManager", "player": "/Player"})" + managers + "]}";
  for (const std::string& p : props) s += ", " + p;
  return s + "]}";
}

struct Level {
  bool rendererOn;
  eng::ShadowMode shadows;
  bool animatorOn;
  bool playing;
};

class AutoLOD : public ::testing::Test {
 protected:
  void Load(const std::string& json) {
    world = test::MakeWorld(dir.Path());
    ASSERT_TRUE(test::LoadSceneText(*world, json)) << eng::SceneManager::Of(*world).LastError();
  }
  void Check() { world->Step(0.25f); }  // one interval in one frame
  eng::Object& At(const std::string& name) { return *world->FindByPath("/" + name); }
  void Move(const std::string& name, float x) { At(name).transform().SetPosition({x, 0, 0}); }
  Level Of(const std::string& name) {
    eng::Object& o = At(name);
    auto* r = o.Find("Body")->GetComponent<eng::MeshRenderer>();
    return {r->IsEnabled(), r->shadowCastingMode, o.GetComponent<eng::Animator>()->IsEnabled(),
            o.GetComponent<eng::ParticleSystem>()->IsPlaying()};
  }
  void ExpectNear(const std::string& name) {
    Level l = Of(name);
    EXPECT_TRUE(l.rendererOn && l.shadows == eng::ShadowMode::On && l.animatorOn && l.playing) << name << " is near";
  }
  void ExpectFar(const std::string& name) {
    Level l = Of(name);
    EXPECT_TRUE(!l.rendererOn && l.shadows == eng::ShadowMode::ShadowsOnly && !l.animatorOn && !l.playing)
        << name << " is far (shadow mode untouched)";
  }
  void ExpectUntouched(const std::string& name) {
    Level l = Of(name);
    EXPECT_TRUE(l.rendererOn && l.shadows == eng::ShadowMode::ShadowsOnly && !l.animatorOn && !l.playing)
        << name << " keeps the scene's state";
  }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
};

TEST_F(AutoLOD, DistancesAreStrictAndTheBandBetweenKeepsTheLevel) {
  Load(Scene({Prop("D10", 10), Prop("D20", 20), Prop("D30", 30), Prop("D40", 40), Prop("D50", 50)}));
  world->StepFrames(10, test::kFrame);  // before the first check nothing changes
  for (const char* n : {"D10", "D20", "D30", "D40", "D50"}) ExpectUntouched(n);
  Check();
  ExpectNear("D10");
  ExpectUntouched("D20");  // exactly 20 is not near
  ExpectUntouched("D30");
  ExpectUntouched("D40");  // exactly 40 is not far
  ExpectFar("D50");

  // 10 -> 30 stays near; 50 -> 30 stays far until it comes closer than 20.
  Move("D10", 30);
  Move("D50", 30);
  Check();
  ExpectNear("D10");
  ExpectFar("D50");
  Move("D50", 19.5f);
  Check();
  ExpectNear("D50");
  EXPECT_EQ(AutoLODManager::instance.Get(), At("LOD").GetComponent<AutoLODManager>());
}

TEST_F(AutoLOD, EveryCheckAppliesTheLevelAgain) {
  Load(Scene({Prop("Near", 5)}));
  Check();
  ExpectNear("Near");
  // Other code switches the renderer and its shadows off; the one-shot effect runs out.
  auto* r = At("Near").Find("Body")->GetComponent<eng::MeshRenderer>();
  r->SetEnabled(false);
  r->shadowCastingMode = eng::ShadowMode::Off;
  At("Near").GetComponent<eng::Animator>()->SetEnabled(false);
  world->FindByPath("/LOD")->GetComponent<AutoLODManager>()->updateInterval = 2;
  world->StepFrames(70, test::kFrame);
  ASSERT_FALSE(At("Near").GetComponent<eng::ParticleSystem>()->IsPlaying()) << "the effect stopped on its own";
  world->StepFrames(60, test::kFrame);
  ExpectNear("Near");
}

TEST_F(AutoLOD, APausedGameAndAMissingPlayerCheckNothing) {
  Load(Scene({Prop("Far", 60)}));
  world->time().timeScale = 0;
  world->StepFrames(120, test::kFrame);
  ExpectUntouched("Far");
  world->time().timeScale = 1;
  world->Destroy(&At("Player"));
  world->StepFrames(60, test::kFrame);
  ExpectUntouched("Far");
}

TEST_F(AutoLOD, TwoManagersCheckTheSameListWithTheirOwnPlayers) {
  // The second manager's player stands 100 m away and checks every half second; the first
  // checks every 0.3 s.
  Load(Scene({Prop("Prop", 10), R"({"name": "Far Player", "position": [110, 0, 0]})"},
             R"(, {"type": "AutoLODManager", "player": "/Far Player", "updateInterval": 0.5})"));
  At("LOD").GetComponents<AutoLODManager>()[0]->updateInterval = 0.3f;
  world->StepFrames(20, test::kFrame);  // 0.33 s: only the first has checked
  ExpectNear("Prop");
  world->StepFrames(11, test::kFrame);  // 0.52 s: the second has
  EXPECT_FALSE(Of("Prop").rendererOn || Of("Prop").animatorOn || Of("Prop").playing) << "far";
  EXPECT_EQ(Of("Prop").shadows, eng::ShadowMode::On) << "as the near level left it";
  world->StepFrames(9, test::kFrame);  // 0.67 s: the first again
  ExpectNear("Prop");
  EXPECT_EQ(AutoLODManager::Objects().size(), 1u) << "one list, each object once";
}

TEST_F(AutoLOD, ASharedTexturesFilterFollowsTheLaterObject) {
  struct Case {
    float first, second;
    eng::FilterMode expected;
  };
  for (const Case& c : {Case{5, 60, eng::FilterMode::Point}, Case{60, 5, eng::FilterMode::Bilinear}}) {
    Load(Scene({Prop("First", c.first, "Shared"), Prop("Second", c.second, "Shared")}));
    auto texture = std::make_shared<eng::Texture2D>(4, 4);
    eng::Textures::Of(*world).Add("Shared", texture);
    Check();
    EXPECT_EQ(texture->filterMode, c.expected) << "first at " << c.first << ", second at " << c.second;
  }
}

TEST_F(AutoLOD, ObjectsLeaveTheListWhenDestroyedAndANewWorldStartsEmpty) {
  Load(Scene({Prop("A", 5), Prop("B", 60)}));
  ASSERT_EQ(AutoLODManager::Objects().size(), 2u);
  world->Destroy(&At("A"));
  world->Step(test::kFrame);
  EXPECT_EQ(AutoLODManager::Objects().size(), 1u);
  world = test::MakeWorld(dir.Path());
  EXPECT_TRUE(AutoLODManager::Objects().empty());
  EXPECT_EQ(AutoLODManager::instance.Get(), nullptr);
}

}  // namespace
