// The GL backend end to end: a small scene (ground, boxes, a sphere, a capsule, a cylinder, a
// main camera, a sun, a HUD canvas and a world label) drawn into a 320x180 window with SDL's
// offscreen driver, read back and checked where the player would look: shapes on the right
// side of the screen, lit and shadowed ground, the fill of the bars, dimmed buttons, text.
// Particles, lines and outlines get their own small scene.
// The frame is also written to /tmp/skorva-render-test.png for a person to look at.
// Skips, saying why, on machines where no GL 3.3 context can be made.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "tests/support/TestWorld.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr const char* kScreenshot = "/tmp/skorva-render-test.png";

// Canvas 1920x1080 over 320x180: one pixel is six canvas units.
constexpr const char* kScene = R"({"objects": [
  {"name": "Camera", "tag": "MainCamera", "position": [0, 4, -8], "rotation": [20, 0, 0],
   "components": [{"type": "Camera", "fieldOfView": 60, "clearColor": "#87b8e6"}]},
  {"name": "Sun", "rotation": [50, -30, 0],
   "components": [{"type": "Light", "lightType": "Directional", "intensity": 1, "shadows": true}]},
  {"name": "Ground", "scale": [2, 1, 2],
   "components": [{"type": "MeshRenderer", "mesh": "Plane", "material": {"color": "#6a9a4a"}}]},
  {"name": "RedBox", "position": [3, 0.5, 2],
   "components": [{"type": "MeshRenderer", "mesh": "Box", "material": {"color": "#d03030"}}],
   "children": [{"name": "Label", "position": [0, 1.2, 0],
     "components": [{"type": "Text", "text": "BOX", "worldSpace": true, "fontSize": 60,
                     "color": "#ffffff"}]}]},
  {"name": "FloatingBox", "position": [0, 2, 0],
   "components": [{"type": "MeshRenderer", "mesh": "Box", "material": {"color": "#e0e0e0"}}]},
  {"name": "BlueSphere", "position": [-3, 0.75, 2], "scale": [1.5, 1.5, 1.5],
   "components": [{"type": "MeshRenderer", "mesh": "Sphere", "material": {"color": "#3060d0"}}]},
  {"name": "Capsule", "position": [-1.5, 1, 5],
   "components": [{"type": "MeshRenderer", "mesh": "Capsule", "material": {"color": "#f09030"}}]},
  {"name": "Cylinder", "position": [1.5, 1, 6],
   "components": [{"type": "MeshRenderer", "mesh": "Cylinder", "material": {"color": "#9050c0"}}]},
  {"name": "HUD", "components": [{"type": "Canvas"}, {"type": "UIRect"}], "children": [
    {"name": "Bar", "components": [
      {"type": "UIRect", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
       "anchoredPosition": [60, -60], "sizeDelta": [600, 90]},
      {"type": "Image", "color": "#ffdd00", "imageType": "Filled", "fillMethod": "Horizontal",
       "fillAmount": 0.5}]},
    {"name": "Timer", "components": [
      {"type": "UIRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
       "anchoredPosition": [-60, -60], "sizeDelta": [240, 240]},
      {"type": "Image", "color": "#00e0e0", "imageType": "Filled", "fillMethod": "Radial360",
       "fillAmount": 0.75}]},
    {"name": "Locked", "components": [
      {"type": "UIRect", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
       "anchoredPosition": [-60, 60], "sizeDelta": [180, 120]},
      {"type": "Image", "color": "#0000ff"}, {"type": "Button", "interactable": false}]},
    {"name": "Open", "components": [
      {"type": "UIRect", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
       "anchoredPosition": [-300, 60], "sizeDelta": [180, 120]},
      {"type": "Image", "color": "#0000ff"}, {"type": "Button"}]},
    {"name": "Panel", "components": [
      {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [60, 60], "sizeDelta": [960, 180]},
      {"type": "Image", "color": "#202020"}],
     "children": [{"name": "Label", "components": [
       {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-60, 0]},
       {"type": "Text", "text": "Coins 1234", "fontSize": 120, "alignment": "MiddleLeft",
        "color": "#ffffff"}]}]}
  ]}
]})";

struct Rgb {
  int r, g, b;
};

class Frame {
 public:
  std::vector<uint8_t> rgba;  // top row first
  Rgb At(int x, int yFromTop) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(yFromTop) * kWidth + x) * 4];
    return {p[0], p[1], p[2]};
  }
  // A point given in GL's bottom-left pixel coordinates.
  Rgb AtScreen(float x, float yFromBottom) const {
    return At(static_cast<int>(x), kHeight - 1 - static_cast<int>(yFromBottom));
  }
  int Count(int x0, int y0, int x1, int y1, bool (*test)(Rgb)) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += test(At(x, y)) ? 1 : 0;
    return n;
  }
};

bool NearWhite(Rgb c) {
  return c.r > 200 && c.g > 200 && c.b > 200;
}

bool Yellow(Rgb c) {
  return c.r > 220 && c.g > 190 && c.b < 60;
}

bool Cyan(Rgb c) {
  return c.r < 60 && c.g > 200 && c.b > 200;
}

float Luminance(Rgb c) {
  return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

class RenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // SDL and EGL unload the GL driver libraries when they are done with them, while blocks
    // they allocated are still referenced only from those libraries' data; LeakSanitizer then
    // reports them as leaks of an unknown module. Keeping the libraries mapped keeps the
    // blocks reachable. A library missing on this machine is simply not pinned.
    for (const char* lib : {"libEGL.so.1", "libEGL_mesa.so.0", "libGL.so.1", "libGLX_mesa.so.0",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
      dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);  // a display, if asked for, still wins
    window = eng::CreateGameWindow(kWidth, kHeight, true, windowError);
  }
  static void TearDownTestSuite() {
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // The renderer over the shared window, or a skip saying why there is none.
  std::unique_ptr<eng::Renderer> MakeRenderer(const eng::RendererSettings& settings = {}) {
    if (!window) return nullptr;
    return eng::CreateGlRenderer(window, settings);
  }

  static SDL_Window* window;
  static std::string windowError;
  test::TempDir dir;
};

SDL_Window* RenderTest::window = nullptr;
std::string RenderTest::windowError;

#define REQUIRE_GL(renderer)                                                 \
  if (!window) GTEST_SKIP() << "no window on this machine: " << windowError; \
  if (!(renderer)) GTEST_SKIP() << "no OpenGL 3.3 context on this machine (see the log line above)"

TEST_F(RenderTest, DrawsTheSceneAndItsUserInterface) {
  auto renderer = MakeRenderer();
  REQUIRE_GL(renderer);
  auto world = test::MakeWorld(dir.Path());
  ASSERT_TRUE(test::LoadSceneText(*world, kScene));
  world->StepFrames(1);
  eng::WindowSize size = eng::GetWindowSize(window);
  ASSERT_EQ(size.drawableWidth, kWidth);  // the offscreen driver has no hi-DPI scaling
  ASSERT_EQ(size.drawableHeight, kHeight);

  eng::LogCapture log;
  renderer->Render(*world, kWidth, kHeight);
  Frame f;
  ASSERT_TRUE(eng::ReadPixels(kWidth, kHeight, f.rgba));
  ASSERT_TRUE(eng::ReadPixelsToPng(kScreenshot, kWidth, kHeight));
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0u);

  const eng::RenderStats& stats = renderer->LastFrame();
  EXPECT_TRUE(stats.hasCamera);
  EXPECT_EQ(stats.renderers, 6);
  EXPECT_EQ(stats.meshBatches, 5);  // the two boxes share one
  EXPECT_EQ(stats.shadowCasters, 6);
  EXPECT_GT(stats.glyphs, 10);
  EXPECT_EQ(stats.worldTexts, 1);

  // Not blank: many distinct colours (quantised so antialiasing noise does not count).
  std::set<int> colours;
  for (size_t i = 0; i < f.rgba.size(); i += 4)
    colours.insert((f.rgba[i] >> 4) << 8 | (f.rgba[i + 1] >> 4) << 4 | (f.rgba[i + 2] >> 4));
  EXPECT_GE(colours.size(), 12u);

  // Camera orientation: sky on top, ground below, +x on the right, -x on the left.
  eng::Camera* camera = eng::Camera::Main(*world);
  ASSERT_NE(camera, nullptr);
  const eng::Vec2 screen{kWidth, kHeight};
  Rgb sky = f.At(kWidth / 2, 40);
  EXPECT_NEAR(sky.r, 0x87, 3);
  EXPECT_NEAR(sky.b, 0xe6, 3);
  Rgb ground = f.At(kWidth / 2, kHeight - 70);
  EXPECT_GT(ground.g, ground.r + 20);
  EXPECT_GT(ground.g, ground.b + 20);
  eng::Vec3 red = camera->WorldToScreenPoint({3, 0.5f, 1.6f}, screen);
  ASSERT_GT(red.x, kWidth / 2);
  Rgb redPixel = f.AtScreen(red.x, red.y);
  EXPECT_GT(redPixel.r, redPixel.g + 60);
  EXPECT_GT(redPixel.r, redPixel.b + 60);
  eng::Vec3 blue = camera->WorldToScreenPoint({-3, 0.75f, 1.4f}, screen);
  ASSERT_LT(blue.x, kWidth / 2);
  Rgb bluePixel = f.AtScreen(blue.x, blue.y);
  EXPECT_GT(bluePixel.b, bluePixel.r + 60);

  // Lit, with shadows: the floating box's shadow on the ground is darker than open ground.
  eng::Vec3 d = world->FindByPath("/Sun")->GetComponent<eng::Light>()->Direction();
  eng::Vec3 shadowAt = eng::Vec3{0, 2, 0} + d * (-2 / d.y);
  eng::Vec3 inShadow = camera->WorldToScreenPoint(shadowAt, screen);
  eng::Vec3 inLight = camera->WorldToScreenPoint({1.5f, 0, -1}, screen);
  EXPECT_LT(Luminance(f.AtScreen(inShadow.x, inShadow.y)),
            0.8f * Luminance(f.AtScreen(inLight.x, inLight.y)));

  // The bar (pixels 10..110 across, 10..25 down) is filled from the left up to half way.
  EXPECT_TRUE(Yellow(f.At(30, 17)));
  EXPECT_TRUE(Yellow(f.At(55, 17)));
  EXPECT_FALSE(Yellow(f.At(66, 17)));
  EXPECT_FALSE(Yellow(f.At(100, 17)));
  // The radial timer (270..310 across, 10..50 down) shows three quarters clockwise from the
  // top: the top-left quarter is empty.
  EXPECT_TRUE(Cyan(f.At(300, 20)));
  EXPECT_TRUE(Cyan(f.At(300, 40)));
  EXPECT_TRUE(Cyan(f.At(280, 40)));
  EXPECT_FALSE(Cyan(f.At(280, 20)));
  // Of two blue buttons the one that cannot be pressed is dimmed.
  Rgb open = f.At(245, 160), locked = f.At(295, 160);
  EXPECT_GT(open.b, 245);
  EXPECT_LT(locked.b, 220);
  EXPECT_GT(locked.b, locked.r + 40);

  // The label's text on its dark panel (10..170 across, 140..170 down): white glyph pixels
  // on the left part, where a middle-left label starts, but not all of the panel.
  int textPixels = f.Count(15, 140, 90, 170, NearWhite);
  EXPECT_GT(textPixels, 60);
  EXPECT_LT(textPixels, 75 * 30 / 2);
  EXPECT_EQ(f.Count(165, 140, 170, 170, NearWhite), 0);  // past the text's end

  // The world label above the red box, where its object projects.
  eng::Vec3 label = camera->WorldToScreenPoint({3, 1.7f, 2}, screen);
  int lx = static_cast<int>(label.x), ly = kHeight - 1 - static_cast<int>(label.y);
  EXPECT_GT(f.Count(lx - 12, ly - 6, lx + 12, ly + 6, NearWhite), 10);
}

TEST_F(RenderTest, MissingFontLogsOnceAndDrawsNoText) {
  eng::RendererSettings settings;
  settings.fontPath = dir.Path().string() + "/no-such-font.ttf";
  eng::LogCapture log;
  auto renderer = MakeRenderer(settings);
  REQUIRE_GL(renderer);
  auto world = test::MakeWorld(dir.Path());
  ASSERT_TRUE(test::LoadSceneText(*world, kScene));
  for (int i = 0; i < 3; ++i) {
    world->StepFrames(1);
    renderer->Render(*world, kWidth, kHeight);
  }
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 1u);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "no-such-font.ttf"));
  EXPECT_EQ(renderer->LastFrame().glyphs, 0);
  EXPECT_GT(renderer->LastFrame().renderers, 0);  // the rest of the frame still draws
  Frame f;
  ASSERT_TRUE(eng::ReadPixels(kWidth, kHeight, f.rgba));
  EXPECT_EQ(f.Count(15, 140, 90, 170, NearWhite), 0);
}

TEST_F(RenderTest, UnknownTexturesAreSkippedAndCodeTexturesDrawn) {
  auto renderer = MakeRenderer();
  REQUIRE_GL(renderer);
  // A 2x2 texture made in code, all pure green, on a full-screen unlit quad.
  const uint8_t green[16] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
  ASSERT_TRUE(renderer->SetTexture("grass", 2, 2, green));
  auto world = test::MakeWorld(dir.Path());
  ASSERT_TRUE(test::LoadSceneText(*world, R"({"objects": [
    {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera", "clearColor": "#000000"}]},
    {"name": "Left", "position": [-0.5, 0, 1], "scale": [1, 2, 1], "components": [{"type": "MeshRenderer",
      "mesh": "Quad", "material": {"shader": "Unlit", "color": "#ffffff", "mainTexture": "grass"}}]},
    {"name": "Right", "position": [0.5, 0, 1], "scale": [1, 2, 1], "components": [{"type": "MeshRenderer",
      "mesh": "Quad", "material": {"shader": "Unlit", "color": "#ff0000", "mainTexture": "no-such-texture"}}]}
  ]})"));
  eng::LogCapture log;
  for (int i = 0; i < 2; ++i) renderer->Render(*world, kWidth, kHeight);
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "no-such-texture"));
  Frame f;
  ASSERT_TRUE(eng::ReadPixels(kWidth, kHeight, f.rgba));
  Rgb left = f.At(kWidth / 2 - 20, kHeight / 2), right = f.At(kWidth / 2 + 20, kHeight / 2);
  EXPECT_EQ(left.r, 0);
  EXPECT_EQ(left.g, 255);
  EXPECT_EQ(right.r, 255);  // drawn in its colour, without the texture
  EXPECT_EQ(right.g, 0);
}

// Effects on screen: a particle's quad faces the camera, a line piece shows in its colour, and
// an outline shows as a rim around its box but not over it.
TEST_F(RenderTest, DrawsParticlesLinesAndOutlines) {
  auto renderer = MakeRenderer();
  REQUIRE_GL(renderer);
  auto world = test::MakeWorld(dir.Path());
  ASSERT_TRUE(test::LoadSceneText(*world, R"({"objects": [
    {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -5],
     "components": [{"type": "Camera", "clearColor": "#000000"}]},
    {"name": "Box", "position": [-1.5, 0, 0], "components": [
      {"type": "MeshRenderer", "material": {"shader": "Unlit", "color": "#ffffff"}},
      {"type": "Outline", "color": "#ff0000", "width": 0.2}]},
    {"name": "Sparks", "components": [{"type": "ParticleSystem", "playOnEnable": false, "startSpeed": 0,
      "startSize": 0.5, "color": "#0000ff"}]},
    {"name": "Path", "components": [{"type": "LineRenderer", "positions": [[1.5, -1, 0], [1.5, 1, 0]],
      "width": 0.2, "color": "#00ff00"}]}
  ]})"));
  world->FindByPath("/Sparks")->GetComponent<eng::ParticleSystem>()->Emit(1);
  renderer->Render(*world, kWidth, kHeight);
  EXPECT_EQ(renderer->LastFrame().particles, 1);
  EXPECT_EQ(renderer->LastFrame().lineSegments, 1);
  EXPECT_EQ(renderer->LastFrame().outlines, 1);
  Frame f;
  ASSERT_TRUE(eng::ReadPixels(kWidth, kHeight, f.rgba));
  eng::Camera* camera = eng::Camera::Main(*world);
  const eng::Vec2 screen{kWidth, kHeight};
  auto at = [&](eng::Vec3 p) {
    eng::Vec3 s = camera->WorldToScreenPoint(p, screen);
    return f.AtScreen(s.x, s.y);
  };
  Rgb particle = at({0, 0, 0}), line = at({1.5f, 0, 0}), box = at({-1.5f, 0, -0.5f});
  Rgb rim = at({-1.5f, 0.6f, -0.5f}), beyond = at({-1.5f, 1.2f, -0.5f});
  EXPECT_GT(particle.b, 200);
  EXPECT_LT(particle.r + particle.g, 40);
  EXPECT_GT(line.g, 200);
  EXPECT_LT(line.r + line.b, 40);
  EXPECT_TRUE(NearWhite(box));  // the outline stays behind its box
  EXPECT_GT(rim.r, 200);
  EXPECT_LT(rim.g + rim.b, 40);
  EXPECT_LT(beyond.r + beyond.g + beyond.b, 20);
}

// A house of three textured parts drawn as it is and drawn combined into one atlas (its wall
// texture not readable by the CPU, so the combine reads it back through the GL renderer): the
// two pictures match pixel by pixel within a small tolerance, and the combined one needs fewer
// batches.
TEST_F(RenderTest, ACombinedGroupDrawsLikeTheGroupItself) {
  auto checker = [](uint8_t r0, uint8_t g0, uint8_t b0, uint8_t r1, uint8_t g1, uint8_t b1) {
    auto t = std::make_shared<eng::Texture2D>(16, 16);
    std::vector<uint8_t> px;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        bool odd = ((x / 4) + (y / 4)) % 2;
        px.insert(px.end(), {odd ? r1 : r0, odd ? g1 : g0, odd ? b1 : b0, 255});
      }
    t->SetPixels(0, 0, 16, 16, px.data());
    return t;
  };
  auto scene = [](bool combine) {
    return std::string(R"({"objects": [
      {"name": "Camera", "tag": "MainCamera", "position": [0, 3, -7], "rotation": [15, 0, 0],
       "components": [{"type": "Camera", "fieldOfView": 60, "clearColor": "#87b8e6"}]},
      {"name": "Sun", "rotation": [50, -30, 0],
       "components": [{"type": "Light", "lightType": "Directional", "intensity": 1, "shadows": true}]},
      {"name": "Ground", "components": [{"type": "MeshRenderer", "mesh": "Plane", "material": {"color": "#6a9a4a"}}]},
      {"name": "House", "children": [
        {"name": "Walls", "position": [0, 1, 0], "scale": [3, 2, 3], "rotation": [0, 30, 0],
         "components": [{"type": "MeshRenderer", "material": {"mainTexture": "Bricks"}}]},
        {"name": "Roof", "position": [0, 2.4, 0], "scale": [3.4, 0.8, 3.4], "rotation": [0, 30, 0],
         "components": [{"type": "MeshRenderer", "material": {"mainTexture": "Tiles"}}]},
        {"name": "Bush", "position": [-2.5, 0.6, -1],
         "components": [{"type": "MeshRenderer", "mesh": "Sphere", "material": {"mainTexture": "Leaves"}}]}]})") +
           (combine ? R"(, {"name": "Combiner", "components": [
             {"type": "RuntimeMeshAtlasCombiner", "rootObject": "/House"}]})" : "") + "]}";
  };
  std::vector<uint8_t> pictures[2];
  int batches[2] = {0, 0};
  for (int combine = 0; combine < 2; ++combine) {
    auto renderer = MakeRenderer();
    REQUIRE_GL(renderer);
    auto world = test::MakeWorld(dir.Path());
    eng::Textures& store = eng::Textures::Of(*world);
    auto bricks = checker(180, 90, 60, 230, 210, 190);
    bricks->Apply(true);  // the GPU's alone from here
    store.Add("Bricks", bricks);
    store.Add("Tiles", checker(160, 40, 40, 90, 20, 20));
    store.Add("Leaves", checker(40, 140, 50, 90, 190, 80));
    ASSERT_TRUE(test::LoadSceneText(*world, scene(combine == 1)));
    renderer->Attach(*world);
    eng::LogCapture log;
    world->StepFrames(1);
    if (combine) ASSERT_NE(world->FindByPath("/House_Combined"), nullptr);
    renderer->Render(*world, kWidth, kHeight);
    ASSERT_TRUE(eng::ReadPixels(kWidth, kHeight, pictures[combine]));
    if (combine) ASSERT_TRUE(eng::ReadPixelsToPng("/tmp/skorva-render-test-combined.png", kWidth, kHeight));
    EXPECT_EQ(log.Count(eng::LogLevel::Warning) + log.Count(eng::LogLevel::Error), 0u);
    batches[combine] = renderer->LastFrame().meshBatches;
  }
  EXPECT_EQ(batches[0], 4);  // ground, walls, roof, bush
  EXPECT_EQ(batches[1], 2);  // ground, the house
  int off = 0, houseTexels = 0;
  for (size_t i = 0; i < pictures[0].size(); i += 4) {
    int diff = 0;
    for (int c = 0; c < 3; ++c) diff = std::max(diff, std::abs(pictures[0][i + c] - pictures[1][i + c]));
    off += diff > 24;
    houseTexels += pictures[0][i] > 150 && pictures[0][i + 2] > 120;  // the wall's light squares
  }
  EXPECT_GT(houseTexels, 300) << "the house is in view";
  EXPECT_LT(off, kWidth * kHeight / 100) << "pixels that differ by more than a little";
}

// A renderer that has kept its still shadow casters' map across frames while a box moved,
// stopped and moved again draws the same picture as a fresh renderer drawing that moment.
TEST_F(RenderTest, KeptShadowMapsDrawWhatAFreshFrameDraws) {
  auto world = test::MakeWorld(dir.Path());
  ASSERT_TRUE(test::LoadSceneText(*world, kScene));
  world->StepFrames(1);
  eng::Transform& box = world->FindByPath("/FloatingBox")->transform();
  std::vector<uint8_t> kept, fresh;
  {
    auto renderer = MakeRenderer();
    REQUIRE_GL(renderer);
    const float xs[] = {0, 0.3f, 0.6f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, -1.5f, -1.2f};
    for (float x : xs) {
      box.SetPosition({x, 2, 0});
      renderer->Render(*world, kWidth, kHeight);
    }
    ASSERT_TRUE(eng::ReadPixels(kWidth, kHeight, kept));
  }
  {
    auto renderer = MakeRenderer();
    REQUIRE_GL(renderer);
    renderer->Render(*world, kWidth, kHeight);
    ASSERT_TRUE(eng::ReadPixels(kWidth, kHeight, fresh));
  }
  int off = 0;
  for (size_t i = 0; i < kept.size(); ++i) off += std::abs(kept[i] - fresh[i]) > 1;
  EXPECT_EQ(off, 0);
}

}  // namespace
