// Font: one TrueType face baked once into a coverage atlas at a few pixel sizes, and text
// layout over it (lines split at '\n', UTF-8, kerning, the nine alignments of a Text), with
// best-fit: the size and line breaks that keep a text inside its box.
// CPU only: the GL backend uploads AtlasPixels() once; layout runs every frame and writes
// into a caller's reused vector, so a steady frame allocates nothing.
// Depends on: core/Math.h, ui (CanvasRect, TextAlignment), stb_truetype (in Font.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

namespace eng {

// One glyph's rectangle in pixels (y up) and its place in the atlas (0..1, v down the rows).
struct GlyphQuad {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;
};

class Font {
 public:
  // Em sizes in pixels the atlas holds; other sizes scale the nearest larger one (or the
  // largest). A size is the em, as a Text's fontSize is: lines are about 1.16 em apart.
  static constexpr int kBakedSizes[] = {20, 40, 80};
  // Where the face is looked for when the assets folder has none.
  static constexpr const char* kSystemPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kFileName = "DejaVuSans.ttf";

  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Reads and bakes the face; false with `error` set (and nothing loaded) when it cannot.
  bool Load(const std::string& path, std::string& error);
  bool IsLoaded() const { return impl != nullptr; }

  int AtlasWidth() const;
  int AtlasHeight() const;
  const uint8_t* AtlasPixels() const;  // one coverage byte per texel, AtlasWidth() per row

  // Width of the widest line and height of the block, in pixels.
  Vec2 Measure(std::string_view text, float pixelSize) const;
  // Appends the glyphs of `text` at `pixelSize`, aligned inside `box` (pixels, y up; a box of
  // zero size places the text around a point). Characters the atlas lacks show as '?'.
  void Layout(std::string_view text, float pixelSize, const CanvasRect& box, TextAlignment alignment,
              std::vector<GlyphQuad>& out) const;

  // The largest size up to `pixelSize` (and not below `minPixelSize`) at which `text` fits a
  // box of `boxSize` pixels, with `out` set to the text as it is then laid out. As written
  // first; where the box is taller than one line, wrapped at spaces to its width; then shrunk
  // step by step, wrapping again at each size. A text that fits nowhere comes back at
  // `minPixelSize`. `out` is the caller's reused buffer.
  float Fit(std::string_view text, float pixelSize, Vec2 boxSize, float minPixelSize, std::string& out) const;
  // `text` with its spaces turned into line breaks wherever a line would pass `maxWidth`
  // pixels at `pixelSize`; existing breaks stay, and a word wider than the box keeps a line
  // of its own.
  void Wrap(std::string_view text, float pixelSize, float maxWidth, std::string& out) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace eng
