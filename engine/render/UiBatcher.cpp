// UI geometry: image fills and glyph quads.
#include "engine/render/UiBatcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace eng {
namespace {

// Clamping before the scale keeps the cast in range, and lround rounds halves up: 0.5 gives 127.5,
// stored as 128.
uint8_t Byte(float v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Copying the bytes as they lie in memory makes this independent of byte order, since Triangle
// unpacks them the same way.
uint32_t Pack(Color c) {
  uint8_t bytes[4] = {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
  uint32_t packed;
  std::memcpy(&packed, bytes, 4);
  return packed;
}

}  // namespace

void UiBatcher::Clear() {
  vertices.clear();
  batches.clear();
}

// Compares with the last batch only, so draw order is kept: textures A, B, A give three batches.
// Must run before Triangle, which adds to the last batch without checking that there is one.
void UiBatcher::Use(int texture, bool depthTest) {
  if (!batches.empty() && batches.back().texture == texture && batches.back().depthTest == depthTest) return;
  if (!batches.empty() && batches.back().vertexCount == 0) batches.pop_back();
  batches.push_back({texture, depthTest, static_cast<uint32_t>(vertices.size()), 0});
}

void UiBatcher::Triangle(const Corner& a, const Corner& b, const Corner& c, float z, uint32_t rgba) {
  uint8_t bytes[4];
  std::memcpy(bytes, &rgba, 4);
  for (const Corner* p : {&a, &b, &c})
    vertices.push_back({p->x, p->y, z, p->u, p->v, bytes[0], bytes[1], bytes[2], bytes[3]});
  batches.back().vertexCount += 3;
}

// Splits along the diagonal from (x0, y0) to (x1, y1), giving six vertices; u0 and v0 belong to
// the x0 and y0 edges.
void UiBatcher::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, float z,
                     uint32_t rgba) {
  Corner a{x0, y0, u0, v0}, b{x1, y0, u1, v0}, c{x1, y1, u1, v1}, d{x0, y1, u0, v1};
  Triangle(a, b, c, z, rgba);
  Triangle(a, c, d, z, rgba);
}

void UiBatcher::AddImage(const CanvasRect& rect, Color color, ImageType type, FillMethod method,
                         float fillAmount, int texture) {
  if (color.a <= 0 || rect.Width() <= 0 || rect.Height() <= 0) return;
  // Types other than Filled ignore fillAmount and are drawn whole.
  float amount = type == ImageType::Filled ? std::clamp(fillAmount, 0.0f, 1.0f) : 1.0f;
  if (amount <= 0) return;
  Use(texture, false);
  uint32_t rgba = Pack(color);
  const Vec2 lo = rect.min, hi = rect.max;
  // v is 1 at the bottom edge and 0 at the top. A full fill leaves here whatever its method, so
  // the radial code sees only partial sweeps.
  if (amount >= 1) return Quad(lo.x, lo.y, hi.x, hi.y, 0, 1, 1, 0, 0, rgba);
  switch (method) {
    case FillMethod::Horizontal:
      // Position and u are cut by the same share, so the image is revealed, not squeezed: 0.25 of
      // a 200 pixel width covers 50 pixels and u from 0 to 0.25.
      return Quad(lo.x, lo.y, lo.x + rect.Width() * amount, hi.y, 0, 1, amount, 0, 0, rgba);
    case FillMethod::Vertical:
      return Quad(lo.x, lo.y, hi.x, lo.y + rect.Height() * amount, 0, 1, 1, 1 - amount, 0, rgba);
    case FillMethod::Radial360:
      break;
  }
  // Radial: a fan from the centre, clockwise from straight up, through each corner the sweep
  // passes, ending where the sweep ray leaves the rect.
  const Vec2 c = rect.Center();
  const float hx = rect.Width() * 0.5f, hy = rect.Height() * 0.5f;
  auto corner = [&](float px, float py) {
    px = std::clamp(px, lo.x, hi.x);  // a sweep ending on a corner must not round past it
    py = std::clamp(py, lo.y, hi.y);
    return Corner{px, py, (px - lo.x) / rect.Width(), 1 - (py - lo.y) / rect.Height()};
  };
  // Angles run clockwise from up, so sine drives x and cosine y. t is the distance to whichever
  // edge the ray meets first; the 1e30 stands in when the ray runs parallel to an edge.
  auto onEdge = [&](float angle) {
    float s = std::sin(angle), k = std::cos(angle);
    float t = std::min(std::fabs(s) > 1e-6f ? hx / std::fabs(s) : 1e30f,
                       std::fabs(k) > 1e-6f ? hy / std::fabs(k) : 1e30f);
    return corner(c.x + s * t, c.y + k * t);
  };
  // Angle from straight up to the top right corner; the others follow by symmetry. A square gives
  // 45, 135, 225 and 315 degrees.
  const float cornerAngle = std::atan2(hx, hy);
  const float corners[4] = {cornerAngle, kPi - cornerAngle, kPi + cornerAngle, 2 * kPi - cornerAngle};
  const Corner cornerPoints[4] = {corner(hi.x, hi.y), corner(hi.x, lo.y), corner(lo.x, lo.y),
                                  corner(lo.x, hi.y)};
  const float end = amount * 2 * kPi;
  const Corner centre = corner(c.x, c.y);
  Corner previous = onEdge(0);
  // For a square at 0.5 the sweep ends at 180 degrees, passing two corners, so the loop adds two
  // triangles and the closing one makes three.
  for (int i = 0; i < 4 && corners[i] < end; ++i) {
    Triangle(centre, previous, cornerPoints[i], 0, rgba);
    previous = cornerPoints[i];
  }
  Triangle(centre, previous, onEdge(end), 0, rgba);
}

int UiBatcher::AddText(const Font& font, std::string_view text, float pixelSize, const CanvasRect& box,
                       TextAlignment alignment, Color color, float depth, bool depthTest) {
  if (color.a <= 0 || text.empty() || !font.IsLoaded()) return 0;
  glyphs.clear();
  font.Layout(text, pixelSize, box, alignment, glyphs);
  if (glyphs.empty()) return 0;
  // Chosen after layout, so text without glyphs opens no batch.
  Use(kUiFontTexture, depthTest);
  uint32_t rgba = Pack(color);
  for (const GlyphQuad& g : glyphs) Quad(g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, depth, rgba);
  return static_cast<int>(glyphs.size());
}

int UiBatcher::AddFittedText(const Font& font, std::string_view text, float pixelSize, float minPixelSize,
                             const CanvasRect& box, TextAlignment alignment, Color color) {
  // Checked here as well as in AddText, so that Fit is not run for text that would not be drawn.
  if (color.a <= 0 || text.empty() || !font.IsLoaded()) return 0;
  float size = font.Fit(text, pixelSize, {box.Width(), box.Height()}, minPixelSize, fitted);
  return AddText(font, fitted, size, box, alignment, color);
}

}  // namespace eng
