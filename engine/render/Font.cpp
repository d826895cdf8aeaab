// Font baking (stb_truetype's packer over stb_rect_pack) and text layout.
#include "engine/render/Font.h"

#include <stb_rect_pack.h>  // must precede stb_truetype so its packer uses stb_rect_pack
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace eng {
namespace {

// Bakes a fixed character set of a TrueType face into one coverage atlas at a few sizes, then
// measures, wraps, fits and lays out UTF-8 text with those glyphs. Load builds an Impl on the side
// and installs it only when it is complete, so the other methods see either a whole font or none.
// The text methods share one path: SizeIndex picks the baked size, NextCodepoint and Slot turn
// bytes into a glyph slot, and LineWidth adds up advances and kerning. Layout repeats LineWidth's
// walk to place quads, so the two must change together.
constexpr int kSizeCount = static_cast<int>(std::size(Font::kBakedSizes));
// Beyond ASCII and Latin-1: punctuation, currency and arrows a HUD uses.
constexpr int kExtraCodepoints[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026,
                                    0x20AC, 0x2190, 0x2191, 0x2192, 0x2193, 0x2605, 0x2713};

// ASCII 32..126, Latin-1 160..255, then the extras: the slot order of every size's glyphs.
std::vector<int> Codepoints() {
  // Slot computes indices from this order: 95 ASCII entries, then 96 Latin-1 entries, so the
  // extras start at 191. It finds those by binary search, so they must stay in ascending order.
  std::vector<int> cps;
  for (int c = 32; c < 127; ++c) cps.push_back(c);
  for (int c = 160; c < 256; ++c) cps.push_back(c);
  cps.insert(cps.end(), std::begin(kExtraCodepoints), std::end(kExtraCodepoints));
  return cps;
}

// Decodes one UTF-8 sequence at text[i], advancing i; malformed input gives U+FFFD.
int NextCodepoint(std::string_view text, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  // The lead byte is consumed whatever follows, so each call moves i forward and a caller's loop
  // ends even on broken input.
  unsigned char c = byte(i++);
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0 || i + extra > text.size()) return 0xFFFD;
  // Keeps the payload bits of the lead byte. For C3 A9, extra is 1, so C3 & 0x1F is 3, and (3 <<
  // 6) | 0x29 makes 233, which is é.
  int cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed: it may start a valid sequence and is decoded by the next
    // call.
    if ((byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  return cp;
}

}  // namespace

// Everything a loaded font holds. codepoints, glyphIndex and each chars[s] are parallel arrays
// indexed by the slot that Slot() returns.
struct Font::Impl {
  std::vector<unsigned char> file;  // stbtt_fontinfo points into it
  stbtt_fontinfo info{};
  std::vector<int> codepoints;
  std::vector<int> glyphIndex;  // per slot
  std::vector<stbtt_packedchar> chars[kSizeCount];
  int atlasWidth = 0, atlasHeight = 0;
  std::vector<uint8_t> atlas;
  int ascent = 0, descent = 0, lineGap = 0;  // font units

  // Never fails: a codepoint outside the baked set, U+FFFD included, gets the slot of '?', which
  // is 31.
  int Slot(int cp) const {
    if (cp >= 32 && cp < 127) return cp - 32;
    if (cp >= 160 && cp < 256) return 95 + cp - 160;
    auto it = std::lower_bound(codepoints.begin() + 191, codepoints.end(), cp);
    if (it != codepoints.end() && *it == cp) return static_cast<int>(it - codepoints.begin());
    return '?' - 32;
  }

  // First baked size not below pixelSize, so glyphs are shrunk rather than enlarged where
  // possible: 30 uses the 40 bake with k = 0.75, while 100 exceeds the list and stretches the 80
  // bake with k = 1.25.
  int SizeIndex(float pixelSize) const {
    for (int s = 0; s < kSizeCount; ++s)
      if (kBakedSizes[s] >= pixelSize) return s;
    return kSizeCount - 1;
  }

  // Width of one line at pixelSize, up to (not including) the next '\n'.
  float LineWidth(std::string_view text, size_t i, int size, float k, float unitScale) const {
    float w = 0;
    int prev = -1;
    while (i < text.size() && text[i] != '\n') {
      int cp = NextCodepoint(text, i);
      // Skipped without touching prev, so text with \r\n line ends measures the same as with \n.
      if (cp == '\r') continue;
      int slot = Slot(cp == '\t' ? ' ' : cp);
      if (prev >= 0) w += stbtt_GetGlyphKernAdvance(&info, glyphIndex[prev], glyphIndex[slot]) * unitScale;
      w += chars[size][slot].xadvance * k;
      prev = slot;
    }
    return w;
  }
};

Font::Font() = default;
Font::~Font() = default;

bool Font::Load(const std::string& path, std::string& error) {
  // Dropped first, so a failed reload leaves the font unloaded rather than keeping the old face.
  impl.reset();
  auto f = std::make_unique<Impl>();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  f->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  int offset = stbtt_GetFontOffsetForIndex(f->file.data(), 0);
  if (f->file.size() < 12 || offset < 0 || !stbtt_InitFont(&f->info, f->file.data(), offset)) {
    error = path + " is not a TrueType font";
    return false;
  }
  f->codepoints = Codepoints();
  for (int cp : f->codepoints) f->glyphIndex.push_back(stbtt_FindGlyphIndex(&f->info, cp));
  stbtt_GetFontVMetrics(&f->info, &f->ascent, &f->descent, &f->lineGap);

  // The smallest atlas that holds every size: 1024x1024 is enough for the usual sizes.
  const int shapes[][2] = {{1024, 1024}, {2048, 1024}, {2048, 2048}};
  bool packed = false;
  for (const auto& shape : shapes) {
    f->atlasWidth = shape[0];
    f->atlasHeight = shape[1];
    f->atlas.assign(static_cast<size_t>(f->atlasWidth) * f->atlasHeight, 0);
    stbtt_pack_context pc;
    // Stride 0 means tightly packed rows; the 2 texels of padding keep linear filtering from
    // picking up a neighbouring glyph.
    if (!stbtt_PackBegin(&pc, f->atlas.data(), f->atlasWidth, f->atlasHeight, 0, 2, nullptr)) break;
    stbtt_pack_range ranges[kSizeCount];
    for (int s = 0; s < kSizeCount; ++s) {
      f->chars[s].assign(f->codepoints.size(), stbtt_packedchar{});
      ranges[s] = {};
      ranges[s].font_size =
          STBTT_POINT_SIZE(static_cast<float>(kBakedSizes[s]));  // em size, as fontSize means
      ranges[s].array_of_unicode_codepoints = f->codepoints.data();
      ranges[s].num_chars = static_cast<int>(f->codepoints.size());
      ranges[s].chardata_for_range = f->chars[s].data();
    }
    packed = stbtt_PackFontRanges(&pc, f->file.data(), 0, ranges, kSizeCount) != 0;
    stbtt_PackEnd(&pc);
    if (packed) break;
  }
  if (!packed) {
    error = "the glyphs of " + path + " do not fit the atlas";
    return false;
  }
  // Moving the unique_ptr leaves the Impl where it is, so info's pointer into file stays valid.
  impl = std::move(f);
  return true;
}

int Font::AtlasWidth() const {
  return impl ? impl->atlasWidth : 0;
}

int Font::AtlasHeight() const {
  return impl ? impl->atlasHeight : 0;
}

const uint8_t* Font::AtlasPixels() const {
  return impl ? impl->atlas.data() : nullptr;
}

Vec2 Font::Measure(std::string_view text, float pixelSize) const {
  if (!impl || pixelSize <= 0) return {};
  const Impl& f = *impl;
  int size = f.SizeIndex(pixelSize);
  float k = pixelSize / kBakedSizes[size];
  float unitScale = stbtt_ScaleForMappingEmToPixels(&f.info, pixelSize);
  float width = 0;
  int lines = 1;
  // Counts one line more than there are breaks, so a trailing '\n' adds an empty line and empty
  // text is one line high.
  for (size_t i = 0;; ++lines) {
    width = std::max(width, f.LineWidth(text, i, size, k, unitScale));
    i = text.find('\n', i);
    if (i == std::string_view::npos) break;
    ++i;
  }
  float lineHeight = (f.ascent - f.descent + f.lineGap) * unitScale;
  return {width, (f.ascent - f.descent) * unitScale + (lines - 1) * lineHeight};
}

void Font::Layout(std::string_view text, float pixelSize, const CanvasRect& box, TextAlignment alignment,
                  std::vector<GlyphQuad>& out) const {
  if (!impl || pixelSize <= 0 || text.empty()) return;
  const Impl& f = *impl;
  int size = f.SizeIndex(pixelSize);
  float k = pixelSize / kBakedSizes[size];
  float unitScale = stbtt_ScaleForMappingEmToPixels(&f.info, pixelSize);
  float ascent = f.ascent * unitScale, descent = f.descent * unitScale;
  float lineHeight = (f.ascent - f.descent + f.lineGap) * unitScale;
  int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  float blockHeight = (ascent - descent) + (lines - 1) * lineHeight;

  // Row and column come from the enum's value: 5 is row 1, column 2, so the block is centred
  // vertically and its lines end at box.max.x.
  int column = static_cast<int>(alignment) % 3;  // left, centre, right
  int row = static_cast<int>(alignment) / 3;     // top, middle, bottom
  float top = row == 0 ? box.max.y : row == 1 ? box.Center().y + blockHeight * 0.5f : box.min.y + blockHeight;
  float baseline = std::round(top - ascent);
  const float invW = 1.0f / f.atlasWidth, invH = 1.0f / f.atlasHeight;

  for (size_t i = 0; i <= text.size(); baseline -= std::round(lineHeight)) {
    float width = f.LineWidth(text, i, size, k, unitScale);
    float x = std::round(column == 0   ? box.min.x
                         : column == 1 ? box.Center().x - width * 0.5f
                                       : box.max.x - width);
    int prev = -1;
    while (i < text.size() && text[i] != '\n') {
      int cp = NextCodepoint(text, i);
      if (cp == '\r') continue;
      int slot = f.Slot(cp == '\t' ? ' ' : cp);
      if (prev >= 0)
        x += stbtt_GetGlyphKernAdvance(&f.info, f.glyphIndex[prev], f.glyphIndex[slot]) * unitScale;
      const stbtt_packedchar& g = f.chars[size][slot];
      // A glyph without ink, such as a space, only moves the pen. Packed offsets run downwards
      // from the baseline, so yoff2 gives the quad's bottom edge and pairs with the atlas row y1.
      if (g.x1 > g.x0)
        out.push_back({x + g.xoff * k, baseline - g.yoff2 * k, x + g.xoff2 * k, baseline - g.yoff * k,
                       g.x0 * invW, g.y1 * invH, g.x1 * invW, g.y0 * invH});
      x += g.xadvance * k;
      prev = slot;
    }
    ++i;  // past the '\n' (or past the end, which ends the loop)
  }
}

void Font::Wrap(std::string_view text, float pixelSize, float maxWidth, std::string& out) const {
  // Cleared before text is read, so text must not be a view into out.
  out.clear();
  if (!impl || pixelSize <= 0) {
    out.assign(text);
    return;
  }
  const Impl& f = *impl;
  const int size = f.SizeIndex(pixelSize);
  const float k = pixelSize / kBakedSizes[size];
  const float unitScale = stbtt_ScaleForMappingEmToPixels(&f.info, pixelSize);
  // Words go onto the line being built in `out`; one that makes it too wide turns the space
  // before it into a break. Measured in place, so nothing is allocated once `out` has grown.
  size_t lineStart = 0;
  for (size_t i = 0;;) {
    size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\n') ++j;
    std::string_view word = text.substr(i, j - i);
    if (out.size() > lineStart) {
      const size_t space = out.size();
      out += ' ';
      out += word;
      // With room for five characters, "aa bb cc" grows to "aa bb", then " cc" is too wide and its
      // space becomes the break: "aa bb\ncc".
      if (f.LineWidth(out, lineStart, size, k, unitScale) > maxWidth) {
        out[space] = '\n';
        lineStart = space + 1;
      }
    } else {
      // First word of a line: taken without a width check, as there is no space before it to break
      // at.
      out += word;
    }
    if (j >= text.size()) break;
    if (text[j] == '\n') {
      out += '\n';
      lineStart = out.size();
    }
    i = j + 1;
  }
}

float Font::Fit(std::string_view text, float pixelSize, Vec2 boxSize, float minPixelSize,
                std::string& out) const {
  out.assign(text);
  if (!impl || pixelSize <= 0 || text.empty()) return pixelSize;
  // Layout rounds the pen to whole pixels, which may move a line by up to half a pixel.
  const Vec2 room{boxSize.x - 1, boxSize.y - 1};
  auto fits = [&](std::string_view t, float s) {
    Vec2 m = Measure(t, s);
    return m.x <= room.x && m.y <= room.y;
  };
  const Impl& f = *impl;
  const float smallest = std::clamp(minPixelSize, 1.0f, pixelSize);
  // Steps by 5% but at least one pixel, so the loop reaches smallest and ends: 40 goes to 38, 10
  // to 9.
  for (float s = pixelSize;; s = std::max(smallest, std::min(s - 1, s * 0.95f))) {
    if (fits(text, s)) {
      // out may still hold the wrapping of a larger size.
      out.assign(text);
      return s;
    }
    const float unitScale = stbtt_ScaleForMappingEmToPixels(&f.info, s);
    // The height Measure gives for two lines; a box with less room cannot gain from wrapping.
    const float twoLines = (2 * (f.ascent - f.descent) + f.lineGap) * unitScale;
    if (twoLines <= room.y) {
      Wrap(text, s, room.x, out);
      if (fits(out, s)) return s;
    }
    if (s <= smallest) break;
  }
  // Nothing fits: the smallest size, wrapped where the box has room for it.
  const float unitScale = stbtt_ScaleForMappingEmToPixels(&f.info, smallest);
  if ((2 * (f.ascent - f.descent) + f.lineGap) * unitScale <= room.y)
    Wrap(text, smallest, room.x, out);
  else
    out.assign(text);
  return smallest;
}

}  // namespace eng
