// The renderer's CPU side, without a GPU: where the camera puts world points on the screen,
// how much of a rect an image fill covers, and where text lands for each alignment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/UiBatcher.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::CanvasRect;
using eng::Vec2;
using eng::Vec3;

TEST(CameraProjection, LooksAlongItsForwardWithYUp) {
  test::TempDir dir;
  auto world = test::MakeWorld(dir.Path());
  eng::Object* o = world->CreateObject("Camera");
  eng::Camera* camera = o->AddComponent<eng::Camera>();
  const eng::Vec2 screen{1280, 720};
  struct Case {
    Vec3 euler, point;
    float x, y;  // expected side of the centre: -1, 0 or +1
    bool inFront;
  };
  const Case cases[] = {
      {.euler = {0, 0, 0}, .point = {0, 0, 10}, .x = 0, .y = 0, .inFront = true},
      {.euler = {0, 0, 0}, .point = {2, 0, 10}, .x = 1, .y = 0, .inFront = true},
      {.euler = {0, 0, 0}, .point = {0, 2, 10}, .x = 0, .y = 1, .inFront = true},
      {.euler = {0, 0, 0}, .point = {0, 0, -10}, .x = 0, .y = 0, .inFront = false},
      {.euler = {0, 90, 0}, .point = {10, 0, 0}, .x = 0, .y = 0, .inFront = true},
      {.euler = {0, 90, 0}, .point = {10, 0, -2}, .x = 1, .y = 0, .inFront = true},
      // pitched down 30 degrees
      {.euler = {30, 0, 0}, .point = {0, -5.77f, 10}, .x = 0, .y = 0, .inFront = true},
  };
  for (const Case& c : cases) {
    o->transform().SetEulerAngles(c.euler);
    Vec3 p = camera->WorldToScreenPoint(c.point, screen);
    SCOPED_TRACE(testing::Message() << "euler " << c.euler.y << " point " << c.point.x << "," << c.point.y
                                    << "," << c.point.z);
    EXPECT_EQ(p.z > 0, c.inFront);
    if (!c.inFront) continue;
    EXPECT_NEAR(p.z, Vec3::Dot(c.point, o->transform().Forward()), 1e-3);  // depth along the view
    auto side = [](float v, float centre) {
      return std::fabs(v - centre) < 1 ? 0.0f : v > centre ? 1.0f : -1.0f;
    };
    EXPECT_EQ(side(p.x, 640), c.x);
    EXPECT_EQ(side(p.y, 360), c.y);
  }
}

float Area(const eng::UiBatcher& b) {
  float area = 0;
  const auto& v = b.Vertices();
  for (size_t i = 0; i + 2 < v.size(); i += 3)
    area += std::fabs((v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) -
                      (v[i + 2].x - v[i].x) * (v[i + 1].y - v[i].y)) *
            0.5f;
  return area;
}

TEST(ImageFill, CoversItsAmountOfTheRect) {
  using eng::FillMethod;
  using eng::ImageType;
  const CanvasRect rect{{0, 0}, {100, 100}};
  struct Case {
    ImageType type;
    FillMethod method;
    float amount, expectedFraction;
  };
  // Radial fills sweep an angle, so on a square they match the amount at multiples of 1/8.
  const Case cases[] = {
      {.type = ImageType::Simple, .method = FillMethod::Horizontal, .amount = 0.3f, .expectedFraction = 1},
      {.type = ImageType::Filled, .method = FillMethod::Horizontal, .amount = 0.3f, .expectedFraction = 0.3f},
      {.type = ImageType::Filled, .method = FillMethod::Vertical, .amount = 0.6f, .expectedFraction = 0.6f},
      {.type = ImageType::Filled,
       .method = FillMethod::Radial360,
       .amount = 0.25f,
       .expectedFraction = 0.25f},
      {.type = ImageType::Filled,
       .method = FillMethod::Radial360,
       .amount = 0.625f,
       .expectedFraction = 0.625f},
      {.type = ImageType::Filled, .method = FillMethod::Radial360, .amount = 1, .expectedFraction = 1},
      {.type = ImageType::Filled, .method = FillMethod::Radial360, .amount = 0, .expectedFraction = 0},
  };
  eng::UiBatcher b;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(c.method) << " amount " << c.amount);
    b.Clear();
    b.AddImage(rect, {}, c.type, c.method, c.amount, eng::kUiWhiteTexture);
    EXPECT_NEAR(Area(b) / 10000, c.expectedFraction, 1e-3);
    for (const eng::UiVertex& v : b.Vertices()) EXPECT_TRUE(rect.Contains({v.x, v.y}));
  }
  // A quarter sweep from the top, clockwise, is the top-right quarter; a horizontal fill keeps
  // the left part of the texture, a vertical one the bottom part.
  b.Clear();
  b.AddImage(rect, {}, ImageType::Filled, FillMethod::Radial360, 0.25f, eng::kUiWhiteTexture);
  for (const eng::UiVertex& v : b.Vertices()) EXPECT_TRUE(v.x >= 50 - 1e-3 && v.y >= 50 - 1e-3);
  b.Clear();
  b.AddImage(rect, {}, ImageType::Filled, FillMethod::Horizontal, 0.25f, eng::kUiWhiteTexture);
  for (const eng::UiVertex& v : b.Vertices()) EXPECT_LE(v.u, 0.25f + 1e-6);
}

class TextLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(eng::Font::kSystemPath)) GTEST_SKIP() << "no " << eng::Font::kSystemPath;
    std::string error;
    ASSERT_TRUE(font.Load(eng::Font::kSystemPath, error)) << error;
  }
  struct Bounds {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  };
  Bounds Lay(const char* text, float size, const CanvasRect& box, eng::TextAlignment a) {
    glyphs.clear();
    font.Layout(text, size, box, a, glyphs);
    Bounds b;
    for (const eng::GlyphQuad& g : glyphs) {
      b.x0 = std::min(b.x0, g.x0);
      b.y0 = std::min(b.y0, g.y0);
      b.x1 = std::max(b.x1, g.x1);
      b.y1 = std::max(b.y1, g.y1);
    }
    return b;
  }
  eng::Font font;
  std::vector<eng::GlyphQuad> glyphs;
};

TEST_F(TextLayout, AlignsInsideItsBox) {
  const CanvasRect box{{100, 100}, {500, 300}};
  for (int a = 0; a < 9; ++a) {
    SCOPED_TRACE(testing::Message() << "alignment " << a);
    Bounds b = Lay("Hello", 40, box, static_cast<eng::TextAlignment>(a));
    ASSERT_EQ(glyphs.size(), 5u);
    EXPECT_GT(b.x1 - b.x0, 60);
    EXPECT_GE(b.x0, 100);
    EXPECT_LE(b.x1, 500);
    EXPECT_GE(b.y0, 100);
    EXPECT_LE(b.y1, 300);
    int column = a % 3, row = a / 3;
    const float centreX = (b.x0 + b.x1) / 2, centreY = (b.y0 + b.y1) / 2;
    // Side bearings leave a few pixels at the sides, the ascent room above capitals and the
    // descent room below the baseline.
    const float expectedX[3] = {b.x0 - 100, centreX - 300, 500 - b.x1};
    const float expectedY[3] = {300 - b.y1, centreY - 200, b.y0 - 100};
    EXPECT_NEAR(expectedX[column], column == 1 ? 0 : 3, column == 1 ? 4 : 3);
    EXPECT_NEAR(expectedY[row], row == 1 ? 0 : 7, 7);
  }
}

TEST_F(TextLayout, LinesSizesAndUnknownCharacters) {
  const CanvasRect point{{0, 0}, {0, 0}};
  // A second line starts under the first, one line height down.
  Lay("H\nH", 40, point, eng::TextAlignment::TopLeft);
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_FLOAT_EQ(glyphs[0].x0, glyphs[1].x0);
  EXPECT_NEAR(glyphs[0].y0 - glyphs[1].y0, 40 * 1.164f, 2);
  // Sizes between and beyond the baked ones scale: a capital is about 0.73 of the size.
  for (float size : {10.0f, 33.0f, 160.0f}) {
    Bounds b = Lay("H", size, point, eng::TextAlignment::MiddleCenter);
    EXPECT_NEAR(b.y1 - b.y0, 0.73f * size, 0.1f * size + 1) << size;
  }
  // Characters outside the atlas and broken UTF-8 show as '?', one glyph each.
  Bounds question = Lay("?", 40, point, eng::TextAlignment::MiddleLeft);
  const float questionU = glyphs.at(0).u0;
  for (const char* text : {"\xe4\xb8\x80", "\xff"}) {
    Bounds b = Lay(text, 40, point, eng::TextAlignment::MiddleLeft);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_FLOAT_EQ(b.x1 - b.x0, question.x1 - question.x0);
  }
  // Latin-1 and the extra symbols have glyphs of their own.
  Lay("\xc3\xa9\xe2\x82\xac", 40, point, eng::TextAlignment::MiddleLeft);  // é€
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_NE(glyphs[0].u0, questionU);
  EXPECT_NE(glyphs[1].u0, questionU);
}

// Best-fit: the size and breaks Fit picks keep the laid-out glyphs inside the box.
TEST_F(TextLayout, FitShrinksAndWrapsUntilTheTextIsInsideItsBox) {
  struct Case {
    const char* text;
    float size;
    float width;
    float height;
    bool sameSize;  // fits as written at its own size
    int lines;      // lines it is laid out on
  };
  const Case cases[] = {
      {.text = "BUY  $10", .size = 44, .width = 300, .height = 100, .sameSize = true, .lines = 1},
      // Taller than a line: wrapped at full size before anything shrinks.
      {.text = "Buy workers on the road, they earn coins in your base!",
       .size = 46,
       .width = 700,
       .height = 150,
       .sameSize = true,
       .lines = 2},
      // One line high: shrunk, never wrapped.
      {.text = "WATCH AD: HAMMER", .size = 44, .width = 300, .height = 60, .sameSize = false, .lines = 1},
      // A word wider than the box keeps its own line and shrinks.
      {.text = "Supercalifragilistic hi", .size = 44, .width = 200, .height = 200, .sameSize = false, .lines = 2},
      // Breaks written in the text stay.
      {.text = "A\nB", .size = 40, .width = 300, .height = 200, .sameSize = true, .lines = 2},
  };
  std::string fitted;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CanvasRect box{{100, 100}, {100 + c.width, 100 + c.height}};
    float size = font.Fit(c.text, c.size, {c.width, c.height}, 8, fitted);
    EXPECT_EQ(size == c.size, c.sameSize) << size;
    EXPECT_EQ(1 + std::count(fitted.begin(), fitted.end(), '\n'), c.lines) << fitted;
    Bounds b = Lay(fitted.c_str(), size, box, eng::TextAlignment::MiddleCenter);
    EXPECT_GE(b.x0, box.min.x);
    EXPECT_LE(b.x1, box.max.x);
    EXPECT_GE(b.y0, box.min.y);
    EXPECT_LE(b.y1, box.max.y);
    // The largest that fits: a little larger, neither the text as written nor wrapped fits.
    if (!c.sameSize) {
      const float larger = size * 1.08f;
      auto fits = [&](const std::string& t) {
        Vec2 m = font.Measure(t, larger);
        return m.x <= c.width - 1 && m.y <= c.height - 1;
      };
      std::string wrapped;
      font.Wrap(c.text, larger, c.width - 1, wrapped);
      EXPECT_FALSE(fits(c.text));
      EXPECT_FALSE(fits(wrapped));
    }
  }
  // Nothing fits: it comes back at the smallest size allowed.
  EXPECT_FLOAT_EQ(font.Fit("far too long for this", 40, {30, 20}, 12, fitted), 12);
}

// A label above a house grows as the camera nears it, up to its maximum on-screen size.
TEST_F(TextLayout, AWorldLabelGrowsWithNearnessUpToItsMaximumSize) {
  test::TempDir dir;
  auto world = test::MakeWorld(dir.Path());
  ASSERT_TRUE(test::LoadSceneText(*world, R"({"objects": [
    {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera", "fieldOfView": 60}]},
    {"name": "Sign", "position": [0, 0, 40], "components": [{"type": "Text", "text": "H", "worldSpace": true,
      "fontSize": 60, "maxScreenSize": 48}]}]})"));
  eng::RenderQueue queue;
  eng::UiBatcher ui;
  auto heightAt = [&](float distance) {
    world->FindByPath("/Sign")->transform().SetPosition({0, 0, distance});
    queue.Gather(*world, 1280, 720, {});
    queue.BuildUi(&font, ui);
    float lo = 1e9f, hi = -1e9f;
    for (const eng::UiVertex& v : ui.Vertices()) {
      lo = std::min(lo, v.y);
      hi = std::max(hi, v.y);
    }
    return hi - lo;
  };
  const float far = heightAt(40), near = heightAt(8), close = heightAt(2), touching = heightAt(0.5f);
  // 0.6 m at 40 m is about 9 px on a 720-high screen; the cap is 48 of 1080, 32 px.
  EXPECT_NEAR(far, 0.73f * 9.35f, 2);
  EXPECT_NEAR(near, 0.73f * 32, 2);
  EXPECT_FLOAT_EQ(close, near);
  EXPECT_FLOAT_EQ(touching, near);
}

TEST(FontLoad, MissingOrBrokenFileFailsWithAReason) {
  test::TempDir dir;
  eng::Font font;
  std::string error;
  EXPECT_FALSE(font.Load((dir.Path() / "none.ttf").string(), error));
  EXPECT_NE(error.find("none.ttf"), std::string::npos);
  auto junk = dir.Write("junk.ttf", "this is not a font at all");
  EXPECT_FALSE(font.Load(junk.string(), error));
  EXPECT_FALSE(font.IsLoaded());
  std::vector<eng::GlyphQuad> glyphs;
  font.Layout("text", 40, {}, eng::TextAlignment::MiddleCenter, glyphs);
  EXPECT_TRUE(glyphs.empty());
}

}  // namespace
