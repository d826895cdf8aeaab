// Particles, lines and outlines: what a small scene emits, simulates and draws frame to frame,
// counted by the headless renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/Effects.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderQueue.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::LineRenderer;
using eng::ParticleSystem;
using eng::Vec3;

// Sparks emits from the start; Burst waits to be told; Once emits for half a second only.
constexpr const char* kScene = R"({"objects": [
  {"name": "Camera", "tag": "MainCamera", "position": [0, 1, -10], "components": [{"type": "Camera"}]},
  {"name": "Sparks", "components": [{"type": "ParticleSystem", "rate": 10, "lifetime": 1,
    "color": "#ff8000"}]},
  {"name": "Burst", "position": [3, 0, 0], "components": [{"type": "ParticleSystem",
    "playOnEnable": false, "maxParticles": 8, "startSpeed": 0}]},
  {"name": "Once", "position": [-3, 0, 0], "components": [{"type": "ParticleSystem", "loop": false,
    "duration": 0.5, "rate": 20, "lifetime": 2, "startSpeed": 0}]},
  {"name": "Path", "components": [{"type": "LineRenderer",
    "positions": [[0, 0, 0], [1, 0, 0], [1, 1, 0]], "width": 0.1}]},
  {"name": "Chest", "position": [0, 0, 3], "components": [{"type": "MeshRenderer"}, {"type": "Outline"}]},
  {"name": "Crate", "position": [2, 0, 3],
   "components": [{"type": "MeshRenderer"}, {"type": "Outline", "enabled": false}]}
]})";

class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = test::MakeWorld(dir.Path(), 7);
    ASSERT_TRUE(test::LoadSceneText(*world, kScene));
  }
  ParticleSystem& System(const char* path) {
    return *world->FindByPath(path)->GetComponent<ParticleSystem>();
  }
  const eng::RenderStats& Frame() {
    renderer.Render(*world, 1280, 720);
    return renderer.LastFrame();
  }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  eng::NullRenderer renderer;
};

TEST_F(EffectsTest, ParticlesEmitAtTheRateAndDieAfterTheirLifetime) {
  ParticleSystem& sparks = System("/Sparks");
  world->StepSeconds(0.5f, test::kFrame);
  EXPECT_NEAR(sparks.AliveCount(), 5, 1);
  // Past one lifetime the count holds at rate * lifetime.
  world->StepSeconds(1.5f, test::kFrame);
  EXPECT_NEAR(sparks.AliveCount(), 10, 1);
  // They fly up inside the cone and none outlives its lifetime.
  for (const ParticleSystem::Particle& p : sparks.Particles()) {
    if (p.age > 0) {  // this frame's new ones have not moved yet
      EXPECT_GT(p.position.y, 0);
    }
    EXPECT_LE(std::hypot(p.position.x, p.position.z), p.position.y * std::tan(26 * eng::kDeg2Rad));
    EXPECT_LT(p.age, 1.0f);
  }
  // Once emitted for its half second and stopped by itself; its particles live on.
  EXPECT_FALSE(System("/Once").IsPlaying());
  EXPECT_NEAR(System("/Once").AliveCount(), 10, 1);
  EXPECT_EQ(Frame().particles, sparks.AliveCount() + System("/Once").AliveCount());

  sparks.Stop();
  world->StepSeconds(0.5f, test::kFrame);
  EXPECT_GT(sparks.AliveCount(), 0);  // the live ones finish their lifetime
  world->StepSeconds(0.6f, test::kFrame);
  EXPECT_EQ(sparks.AliveCount(), 0);
  sparks.Play();
  world->StepSeconds(0.5f, test::kFrame);
  EXPECT_NEAR(sparks.AliveCount(), 5, 1);
}

TEST_F(EffectsTest, ParticlesFreezeAtTimeScaleZero) {
  ParticleSystem& sparks = System("/Sparks");
  world->StepSeconds(0.5f, test::kFrame);
  std::vector<ParticleSystem::Particle> before = sparks.Particles();
  ASSERT_FALSE(before.empty());
  world->time().timeScale = 0;
  world->StepSeconds(2, test::kFrame);
  ASSERT_EQ(sparks.AliveCount(), static_cast<int>(before.size()));
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(sparks.Particles()[i].position, before[i].position);
    EXPECT_EQ(sparks.Particles()[i].age, before[i].age);
  }
  world->time().timeScale = 1;
  world->StepSeconds(1.5f, test::kFrame);
  EXPECT_NEAR(sparks.AliveCount(), 10, 1);
}

TEST_F(EffectsTest, EmitAddsAtOnceUpToTheCap) {
  ParticleSystem& burst = System("/Burst");
  world->StepSeconds(0.5f, test::kFrame);
  EXPECT_FALSE(burst.IsPlaying());
  EXPECT_EQ(burst.AliveCount(), 0);
  burst.Emit(5);
  EXPECT_EQ(burst.AliveCount(), 5);
  burst.Emit(5);
  EXPECT_EQ(burst.AliveCount(), 8);  // maxParticles
  EXPECT_EQ(burst.Particles()[0].position, Vec3(3, 0, 0));
  // A copy takes the settings, not the live particles.
  eng::Object* copy = world->Instantiate(*world->FindByPath("/Burst"));
  EXPECT_EQ(copy->GetComponent<ParticleSystem>()->AliveCount(), 0);
  EXPECT_EQ(copy->GetComponent<ParticleSystem>()->maxParticles, 8);
  world->StepSeconds(1.1f, test::kFrame);
  EXPECT_EQ(burst.AliveCount(), 0);
}

TEST(ParticleSeed, TheSameSeedGivesTheSameParticles) {
  auto run = [](uint64_t seed) {
    test::TempDir dir;
    auto world = test::MakeWorld(dir.Path(), seed);
    EXPECT_TRUE(test::LoadSceneText(*world, kScene));
    world->StepSeconds(0.5f, test::kFrame);
    std::vector<Vec3> out;
    for (const auto& p : world->FindByPath("/Sparks")->GetComponent<ParticleSystem>()->Particles())
      out.push_back(p.position);
    return out;
  };
  EXPECT_EQ(run(3), run(3));
  EXPECT_NE(run(3), run(4));
}

TEST_F(EffectsTest, ALineDrawsOnePiecePerPairOfDistinctPoints) {
  EXPECT_EQ(Frame().lineSegments, 2);
  LineRenderer& line = *world->FindByPath("/Path")->GetComponent<LineRenderer>();
  struct Case {
    std::vector<Vec3> positions;
    float width;
    int segments;
  };
  const Case cases[] = {
      {{}, 0.1f, 0},
      {{{0, 0, 0}}, 0.1f, 0},
      {{{0, 0, 0}, {0, 0, 0}, {0, 2, 0}}, 0.1f, 1},  // a repeated point adds no piece
      {{{0, 0, 0}, {0, 3, 0}, {0, 3, 1}, {2, 3, 1}}, 0.1f, 3},
      {{{0, 0, 0}, {1, 0, 0}}, 0, 0},
      {{{0, 0, -300}, {1, 0, -300}}, 0.1f, 0},  // behind the camera
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.positions.size() << " points, width " << c.width);
    line.positions = c.positions;
    line.width = c.width;
    EXPECT_EQ(Frame().lineSegments, c.segments);
  }
  line.positions = {{0, 0, 0}, {1, 0, 0}};
  line.width = 0.1f;
  line.SetEnabled(false);
  EXPECT_EQ(Frame().lineSegments, 0);
}

TEST_F(EffectsTest, AnOutlineDrawsOnlyWhenEnabled) {
  world->StepFrames(1);
  const eng::RenderStats& s = Frame();
  EXPECT_EQ(s.outlines, 1);  // Chest, not Crate
  EXPECT_EQ(s.renderers, 2);
  // The outline is its own batch, drawn first with front faces culled.
  const auto& batches = renderer.Queue().Batches();
  ASSERT_FALSE(batches.empty());
  EXPECT_TRUE(batches.front().cullFront);
  EXPECT_EQ(batches.front().shader, eng::ShaderKind::Unlit);
  EXPECT_EQ(batches.front().instanceCount, 1u);

  world->FindByPath("/Crate")->GetComponent<eng::Outline>()->SetEnabled(true);
  EXPECT_EQ(Frame().outlines, 2);
  world->FindByPath("/Chest")->GetComponent<eng::Outline>()->SetEnabled(false);
  EXPECT_EQ(Frame().outlines, 1);
  // No renderer drawn, no outline.
  world->FindByPath("/Crate")->GetComponent<eng::MeshRenderer>()->SetEnabled(false);
  EXPECT_EQ(Frame().outlines, 0);
}

// Blood on a hit and the HUD's coin burst: soft round sprites whose colour and alpha run to
// the end colour over their life, in the world and on a canvas.
constexpr const char* kSpritesScene = R"({"objects": [
  {"name": "Camera", "tag": "MainCamera", "position": [0, 1, -10], "components": [{"type": "Camera"}]},
  {"name": "Blood", "components": [{"type": "ParticleSystem", "rate": 20, "lifetime": 1, "startSize": 0.3,
    "color": "#ff0000", "colorOverLife": true, "endColor": "#00008000"}]},
  {"name": "Hud", "components": [{"type": "Canvas"}], "children": [
    {"name": "Coins", "components": [{"type": "UIRect", "anchorMin": [1, 1], "anchorMax": [1, 1],
      "anchoredPosition": [-200, -100], "sizeDelta": [100, 100]},
      {"type": "ParticleSystem", "rate": 30, "lifetime": 1, "startSpeed": 400, "startSize": 40,
       "color": "#ffd34a"}]}]}
]})";

TEST(ParticleSprites, ColourRunsOverLifeAndSpritesBlendWithTheSoftDisc) {
  test::TempDir dir;
  auto world = test::MakeWorld(dir.Path(), 5);
  ASSERT_TRUE(test::LoadSceneText(*world, kSpritesScene));
  world->StepSeconds(0.6f, test::kFrame);
  const ParticleSystem& blood = *world->FindByPath("/Blood")->GetComponent<ParticleSystem>();
  ASSERT_GT(blood.AliveCount(), 5);
  for (const ParticleSystem::Particle& p : blood.Particles()) {
    eng::Color c = blood.ColorAt(p);
    EXPECT_NEAR(c.r, 1 - p.age, 1e-4f);
    EXPECT_NEAR(c.b, 0.502f * p.age, 1e-2f);
    EXPECT_NEAR(c.a, 1 - p.age, 1e-4f);
  }
  // Without colour over life a particle keeps its colour.
  const ParticleSystem& coins = *world->FindByPath("/Hud/Coins")->GetComponent<ParticleSystem>();
  ASSERT_GT(coins.AliveCount(), 5);
  EXPECT_EQ(coins.ColorAt(coins.Particles().back()), coins.color);

  eng::RenderQueue queue;
  queue.Gather(*world, 1920, 1080, {});
  // World particles are one blended batch textured with the soft disc, whatever their alpha.
  int spriteId = queue.Textures().Intern(eng::kParticleTexture);
  int worldSprites = 0;
  for (const eng::MeshBatch& b : queue.Batches())
    if (b.mesh == eng::PrimitiveMesh::Quad) {
      EXPECT_EQ(b.texture, spriteId);
      EXPECT_TRUE(b.transparent);
      worldSprites += static_cast<int>(b.instanceCount);
    }
  EXPECT_EQ(worldSprites, blood.AliveCount());
  EXPECT_EQ(queue.ParticleCount(), blood.AliveCount() + coins.AliveCount());
  // The disc is opaque in the middle and clear at the rim.
  std::vector<uint8_t> disc = eng::SoftDiscPixels(32);
  EXPECT_EQ(disc[(16 * 32 + 16) * 4 + 3], 255);
  EXPECT_LT(disc[(16 * 32 + 0) * 4 + 3], 8);
  EXPECT_EQ(disc[3], 0);
}

TEST(ParticleSprites, CanvasParticlesFlyUpTheScreenFromTheirRectAndClearWhenHidden) {
  test::TempDir dir;
  auto world = test::MakeWorld(dir.Path(), 5);
  ASSERT_TRUE(test::LoadSceneText(*world, kSpritesScene));
  eng::Object* coins = world->FindByPath("/Hud/Coins");
  ParticleSystem& system = *coins->GetComponent<ParticleSystem>();
  ASSERT_TRUE(system.InCanvas());
  world->StepSeconds(0.5f, test::kFrame);
  ASSERT_GT(system.AliveCount(), 5);
  for (const ParticleSystem::Particle& p : system.Particles()) {
    // Canvas units from the rect's centre, up the screen inside the cone.
    EXPECT_NEAR(p.velocity.Length(), 400, 1);
    if (p.age > 0) {
      EXPECT_GT(p.position.y, 0);
    }
  }
  // Drawn as UI quads round the rect's centre: 1920 x 1080, so canvas units are pixels.
  eng::RenderQueue queue;
  queue.Gather(*world, 1920, 1080, {});
  eng::UiBatcher ui;
  queue.BuildUi(nullptr, ui);
  ASSERT_EQ(ui.Vertices().size(), 6u * system.AliveCount());
  for (const eng::UiVertex& v : ui.Vertices()) {
    EXPECT_NEAR(v.x, 1920 - 200, 260);
    EXPECT_GT(v.y, 1080 - 100 - 30);
  }

  coins->SetActive(false);
  EXPECT_EQ(system.AliveCount(), 0);
  coins->SetActive(true);  // shows again with a fresh burst
  world->StepSeconds(0.1f, test::kFrame);
  EXPECT_NEAR(system.AliveCount(), 3, 1);
}

}  // namespace
