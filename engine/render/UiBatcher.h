// UiBatcher: the 2D geometry of one frame's UI as textured, coloured triangles in screen
// pixels (origin bottom-left, y up), split into batches where the texture or the depth test
// changes. Images become quads cut by their fill (horizontal from the left, vertical from the
// bottom, radial clockwise from the top); text becomes glyph quads over the font atlas.
// Backend-neutral: the GL backend streams Vertices() into one buffer per frame; buffers are
// kept between frames so a steady frame allocates nothing.
// Depends on: core/Math.h, ui (CanvasRect, Image enums, TextAlignment), render/Font.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

namespace eng {

struct UiVertex {
  float x, y, z;  // pixels; z is the clip depth, used by depth-tested world labels
  float u, v;
  uint8_t r, g, b, a;
};

// Texture of a UI batch: the plain white texture, the font atlas, or a named texture's id
// (see TextureTable).
constexpr int kUiWhiteTexture = 0;
constexpr int kUiFontTexture = -1;

struct UiBatch {
  int texture = kUiWhiteTexture;
  bool depthTest = false;
  uint32_t firstVertex = 0;
  uint32_t vertexCount = 0;
};

class UiBatcher {
 public:
  void Clear();

  // An image over `rect` (pixels), `texture` a TextureTable id or kUiWhiteTexture.
  void AddImage(const CanvasRect& rect, Color color, ImageType type, FillMethod method, float fillAmount,
                int texture);
  // Text aligned inside `box`; returns the number of glyphs added.
  int AddText(const Font& font, std::string_view text, float pixelSize, const CanvasRect& box,
              TextAlignment alignment, Color color, float depth = 0, bool depthTest = false);
  // Text sized and wrapped to fit `box` (Font::Fit), no smaller than `minPixelSize`.
  int AddFittedText(const Font& font, std::string_view text, float pixelSize, float minPixelSize,
                    const CanvasRect& box, TextAlignment alignment, Color color);

  const std::vector<UiVertex>& Vertices() const { return vertices; }
  const std::vector<UiBatch>& Batches() const { return batches; }

 private:
  struct Corner {
    float x, y, u, v;
  };
  void Triangle(const Corner& a, const Corner& b, const Corner& c, float z, uint32_t rgba);
  void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, float z,
            uint32_t rgba);
  void Use(int texture, bool depthTest);

  std::vector<UiVertex> vertices;
  std::vector<UiBatch> batches;
  std::vector<GlyphQuad> glyphs;  // scratch, reused
  std::string fitted;             // scratch, reused
};

}  // namespace eng
