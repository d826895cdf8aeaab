// The headless renderer's counts: which renderers, batches, shadow casters, UI images and
// labels a frame draws, from a small scene, and how they follow the scene frame to frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/World.h"
#include "engine/render/Font.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/UiBatcher.h"
#include "tests/support/TestWorld.h"

// Sanitizer builds let a test watch every allocation; other builds do not have the hook.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*))
    __attribute__((weak));

namespace {

thread_local bool countAllocations = false;
thread_local int allocations = 0;
void OnAllocate(const volatile void*, size_t) {
  if (countAllocations) ++allocations;
}
void OnFree(const volatile void*) {}

// Drawn: A, B, C, L (one Box batch: colour is per instance), D (textured sphere), E (unlit
// sphere), K (transparent box). Not drawn: F (renderer disabled), G (object inactive), H (under
// an inactive parent), I (shadows only), J (behind the camera). Shadow casters: everything
// active with a shadow mode other than Off near the camera: A, B, C, D, E, I, K.
constexpr const char* kScene = R"({"objects": [
  {"name": "Camera", "tag": "MainCamera", "position": [0, 3, -10], "rotation": [10, 0, 0],
   "components": [{"type": "Camera"}]},
  {"name": "SpareCamera", "position": [0, 3, 10], "components": [{"type": "Camera"}]},
  {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light"}]},
  {"name": "A", "position": [-2, 0, 0],
   "components": [{"type": "MeshRenderer", "material": {"color": "#ff0000"}}]},
  {"name": "B", "position": [0, 0, 0],
   "components": [{"type": "MeshRenderer", "material": {"color": "#ff0000"}}]},
  {"name": "C", "position": [2, 0, 0],
   "components": [{"type": "MeshRenderer", "material": {"color": "#0000ff"}}]},
  {"name": "L", "position": [4, 0, 0],
   "components": [{"type": "MeshRenderer", "shadowCastingMode": "Off"}]},
  {"name": "D", "position": [-2, 0, 3],
   "components": [{"type": "MeshRenderer", "mesh": "Sphere", "material": {"mainTexture": "stone"}}]},
  {"name": "E", "position": [2, 0, 3],
   "components": [{"type": "MeshRenderer", "mesh": "Sphere", "material": {"shader": "Unlit"}}]},
  {"name": "K", "position": [0, 0, 5],
   "components": [{"type": "MeshRenderer", "material": {"color": [1, 1, 1, 0.5]}}]},
  {"name": "F", "components": [{"type": "MeshRenderer", "enabled": false}]},
  {"name": "G", "active": false, "components": [{"type": "MeshRenderer"}]},
  {"name": "Off", "active": false, "children": [{"name": "H", "components": [{"type": "MeshRenderer"}]}]},
  {"name": "I", "position": [0, 0, 2],
   "components": [{"type": "MeshRenderer", "shadowCastingMode": "ShadowsOnly"}]},
  {"name": "J", "position": [0, 0, -300], "components": [{"type": "MeshRenderer"}]},
  {"name": "Price", "position": [0, 2, 0],
   "components": [{"type": "Text", "text": "$10", "worldSpace": true}]},
  {"name": "BehindLabel", "position": [0, 2, -30],
   "components": [{"type": "Text", "text": "unseen", "worldSpace": true}]},
  {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
    {"name": "Bar", "components": [{"type": "UIRect"},
      {"type": "Image", "imageType": "Filled", "fillAmount": 0.5}]},
    {"name": "Hidden", "components": [{"type": "UIRect"}, {"type": "Image", "enabled": false}]},
    {"name": "Balance", "components": [{"type": "UIRect"}, {"type": "Text", "text": "100"}]},
    {"name": "Empty", "components": [{"type": "UIRect"}, {"type": "Text", "text": ""}]},
    {"name": "Closed", "active": false, "components": [{"type": "UIRect"}, {"type": "Text", "text": "shop"}]}
  ]}
]})";

class NullRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = test::MakeWorld(dir.Path());
    ASSERT_TRUE(test::LoadSceneText(*world, kScene));
    world->StepFrames(1);
  }
  const eng::RenderStats& Frame() {
    renderer.Render(*world, 1280, 720);
    return renderer.LastFrame();
  }
  eng::Object* Find(const char* path) { return world->FindByPath(path); }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  eng::NullRenderer renderer;
};

TEST_F(NullRendererTest, CountsWhatTheFrameWouldDraw) {
  const eng::RenderStats& s = Frame();
  EXPECT_EQ(s.frame, 1u);
  EXPECT_TRUE(s.hasCamera);
  EXPECT_EQ(s.renderers, 7);
  EXPECT_EQ(s.meshBatches, 4);
  EXPECT_EQ(s.shadowCasters, 7);
  EXPECT_EQ(s.canvases, 1);
  EXPECT_EQ(s.images, 1);
  EXPECT_EQ(s.texts, 1);
  EXPECT_EQ(s.worldTexts, 1);
  EXPECT_EQ(s.glyphs, 0);  // no font headless
  EXPECT_EQ(s.drawCalls, 0);
  // Opaque batches come before the transparent one.
  const auto& batches = renderer.Queue().Batches();
  ASSERT_EQ(batches.size(), 4u);
  EXPECT_TRUE(batches.back().transparent);
  EXPECT_EQ(batches.front().instanceCount, 4u);  // A, B, C, L
}

TEST_F(NullRendererTest, CountsFollowTheSceneEachFrame) {
  Frame();
  Find("/A")->GetComponent<eng::MeshRenderer>()->SetEnabled(false);
  Find("/G")->SetActive(true);
  Find("/HUD/Closed")->SetActive(true);
  const eng::RenderStats& s = Frame();
  EXPECT_EQ(s.frame, 2u);
  EXPECT_EQ(s.renderers, 7);  // A out, G in
  EXPECT_EQ(s.texts, 2);

  world->Destroy(Find("/B"));
  EXPECT_EQ(Frame().renderers, 6);  // marked for destroy: gone at once

  // The untagged camera does not stand in for the main one: only the UI is drawn.
  Find("/Camera")->SetActive(false);
  const eng::RenderStats& noCamera = Frame();
  EXPECT_FALSE(noCamera.hasCamera);
  EXPECT_EQ(noCamera.renderers, 0);
  EXPECT_EQ(noCamera.shadowCasters, 0);
  EXPECT_EQ(noCamera.worldTexts, 0);
  EXPECT_EQ(noCamera.images, 1);
  EXPECT_EQ(noCamera.texts, 2);

  // An empty drawable draws nothing.
  renderer.Render(*world, 0, 0);
  EXPECT_EQ(renderer.LastFrame().images, 0);
}

TEST_F(NullRendererTest, ShadowsFollowTheLight) {
  Find("/Sun")->SetActive(false);
  EXPECT_EQ(Frame().shadowCasters, 0);
  Find("/Sun")->SetActive(true);
  EXPECT_EQ(Frame().shadowCasters, 7);
}

// Shadow casters split into still and moving ones: a backend keeps the still casters' map as
// long as the key holds, and draws only the moving ones (whose map rectangles it restores).
TEST_F(NullRendererTest, StillShadowCastersKeepTheirKeyUntilOneMoves) {
  const eng::RenderQueue& q = renderer.Queue();
  auto instances = [](const std::vector<eng::MeshBatch>& batches) {
    uint32_t n = 0;
    for (const eng::MeshBatch& b : batches) n += b.instanceCount;
    return n;
  };
  Frame();
  EXPECT_EQ(instances(q.MovingShadowBatches()), 7u) << "new casters count as moving";
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(instances(q.StillShadowBatches()), 7u);
  EXPECT_TRUE(q.MovingShadowBatches().empty());
  const uint64_t still = q.StillShadowKey();
  Frame();
  EXPECT_EQ(q.StillShadowKey(), still) << "nothing changed";

  Find("/B")->transform().SetPosition({0, 0.5f, 0});
  EXPECT_EQ(Frame().shadowCasters, 7) << "every caster still counts";
  EXPECT_EQ(instances(q.MovingShadowBatches()), 1u);
  ASSERT_EQ(q.MovingShadowRects().size(), 1u);
  const eng::ShadowRect r = q.MovingShadowRects()[0];
  EXPECT_TRUE(r.x1 > r.x0 && r.y1 > r.y0 && r.x0 >= 0 && r.x1 <= 2048 && r.y1 <= 2048);
  EXPECT_NE(q.StillShadowKey(), still) << "B left the still set";
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(q.MovingShadowBatches().empty()) << "B has stood still again";
  EXPECT_NE(q.StillShadowKey(), still) << "B stands elsewhere";
}

// The CPU half of a GL frame (gathering, batching, UI geometry, text layout) allocates
// nothing once its buffers have grown to the scene. (The GL driver may allocate inside its
// own calls; that is outside this code.)
TEST_F(NullRendererTest, ASteadyFrameAllocatesNothing) {
  if (!__sanitizer_install_malloc_and_free_hooks) GTEST_SKIP() << "needs a sanitizer build";
  if (!std::filesystem::exists(eng::Font::kSystemPath)) GTEST_SKIP() << "no " << eng::Font::kSystemPath;
  static bool hooked = __sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree) != 0;
  ASSERT_TRUE(hooked);
  eng::Font font;
  std::string error;
  ASSERT_TRUE(font.Load(eng::Font::kSystemPath, error)) << error;
  eng::RenderQueue queue;
  eng::UiBatcher ui;
  auto frame = [&] {
    queue.Gather(*world, 1280, 720, {});
    return queue.BuildUi(&font, ui);
  };
  frame();
  world->StepFrames(1);
  allocations = 0;
  countAllocations = true;
  int glyphs = frame();
  countAllocations = false;
  EXPECT_GT(glyphs, 0);
  EXPECT_EQ(allocations, 0);
}

}  // namespace
