// Textures: pixels, the store by name, loading from assets/textures, the read-back.
#include "engine/render/Texture.h"

#include <stb_image.h>
#include <stb_rect_pack.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"

namespace eng {

// Sides below 1 are raised to 1, so there is always at least one texel. The pixel buffer is sized
// from the clamped members, which works because width and height are declared before pixels and so
// are initialised first.
Texture2D::Texture2D(int inWidth, int inHeight)
    : width(std::max(inWidth, 1)), height(std::max(inHeight, 1)),
      pixels(static_cast<size_t>(width) * height * 4, 0) {}

bool Texture2D::GetPixels(std::vector<uint8_t>& out) const {
  if (!readable) return false;
  out = pixels;
  return true;
}

// Clips texel by texel, while the source offset still counts the whole block: with x = -1 the
// first column is skipped and the second lands in column 0. A block wholly outside the texture
// changes nothing and still returns true. The version stays as it was until Apply.
bool Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, const uint8_t* rgba) {
  if (!readable || !rgba) return false;
  for (int row = 0; row < blockHeight; ++row) {
    int ty = y + row;
    if (ty < 0 || ty >= height) continue;
    for (int col = 0; col < blockWidth; ++col) {
      int tx = x + col;
      if (tx < 0 || tx >= width) continue;
      std::memcpy(&pixels[(static_cast<size_t>(ty) * width + tx) * 4],
                  rgba + (static_cast<size_t>(row) * blockWidth + col) * 4, 4);
    }
  }
  return true;
}

// Nothing turns readable back on. The pixels stay in memory and AppliedPixels still returns them;
// only GetPixels and SetPixels refuse.
void Texture2D::Apply(bool makeNoLongerReadable) {
  ++version;
  if (makeNoLongerReadable) readable = false;
}

Textures& Textures::Of(World& world) {
  Textures* t = world.GetSystem<Textures>();
  if (!t) t = world.AddSystem<Textures>(world);
  return *t;
}

void Textures::Add(const std::string& name, std::shared_ptr<Texture2D> texture) {
  if (name.empty() || !texture) return;
  named[name] = std::move(texture);
  missing.erase(name);
}

// Numbering starts at 2: with "Atlas" and "Atlas 2" taken, the result is "Atlas 3".
std::string Textures::AddUnique(const std::string& base, std::shared_ptr<Texture2D> texture) {
  std::string name = base;
  for (int n = 2; named.count(name); ++n) name = base + " " + std::to_string(n);
  Add(name, std::move(texture));
  return name;
}

std::shared_ptr<Texture2D> Textures::Get(const std::string& name) {
  if (name.empty()) return nullptr;
  if (auto it = named.find(name); it != named.end()) return it->second;
  // A failed name is remembered, so repeated requests neither touch the disk nor log again.
  // Because named is searched first, a texture added later under that name is still found.
  if (missing.count(name)) return nullptr;
  std::filesystem::path dir = Assets::Of(world).Root() / "textures";
  // "stone" becomes "stone.png", while "stone.jpg" is used as written.
  std::filesystem::path file = dir / (std::filesystem::path(name).has_extension() ? name : name + ".png");
  int w = 0, h = 0, channels = 0;
  stbi_uc* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  if (!data) {
    Log::Warning("texture \"" + name + "\" is not made in code nor found in " + dir.string() +
                 ": drawn without it");
    missing.insert(name);
    return nullptr;
  }
  auto texture = std::make_shared<Texture2D>(w, h);
  texture->SetPixels(0, 0, w, h, data);
  stbi_image_free(data);
  named[name] = texture;
  return texture;
}

std::shared_ptr<Texture2D> Textures::MakeReadable(const Texture2D& source, const std::string& name) {
  std::vector<uint8_t> rgba;
  std::shared_ptr<TextureDevice> backend = device.lock();
  // The device is asked only when the source refuses its own pixels. Holding the locked pointer
  // keeps the backend alive during the read-back.
  if (!source.GetPixels(rgba) && !(backend && backend->ReadBack(source, rgba))) {
    Log::Warning("texture \"" + name + "\" cannot be read: no renderer could read it back");
    return nullptr;
  }
  auto copy = std::make_shared<Texture2D>(source.Width(), source.Height());
  copy->SetPixels(0, 0, source.Width(), source.Height(), rgba.data());
  copy->Apply();
  return copy;
}

std::vector<AtlasRect> PackTextures(Texture2D& atlas, const std::vector<const Texture2D*>& textures,
                                    int padding) {
  const int size = std::min(atlas.Width(), atlas.Height());
  padding = std::max(padding, 0);
  std::vector<std::vector<uint8_t>> pixels(textures.size());
  // All sources are copied out before packing starts, so a null or unreadable one returns early
  // with the atlas untouched.
  for (size_t i = 0; i < textures.size(); ++i)
    if (!textures[i] || !textures[i]->GetPixels(pixels[i])) return {};
  std::vector<stbrp_rect> rects(textures.size());
  std::vector<stbrp_node> nodes(static_cast<size_t>(size));
  int shrink = 1;  // every texture drawn at 1/shrink of its size
  // Two 200x200 textures with padding 4 in a 256 atlas need 204 each and do not fit; at shrink 2
  // they need 104 each and sit side by side in 208.
  for (;; shrink *= 2) {
    bool fits = true;
    for (size_t i = 0; i < textures.size(); ++i) {
      rects[i] = {};
      rects[i].id = static_cast<int>(i);
      rects[i].w = std::max(textures[i]->Width() / shrink, 1) + padding;
      rects[i].h = std::max(textures[i]->Height() / shrink, 1) + padding;
      if (rects[i].w > size || rects[i].h > size) fits = false;
    }
    if (fits) {
      stbrp_context context;
      // Each attempt starts from a fresh context, since the failed one has already used up space.
      // One node per pixel of width lets the packer place rectangles without rounding their
      // widths.
      stbrp_init_target(&context, size, size, nodes.data(), static_cast<int>(nodes.size()));
      if (stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()))) break;
    }
    // Once every texture is down to one texel, halving changes nothing, so the loop must give up
    // here or it would never end.
    bool allOne = true;
    for (const Texture2D* t : textures) allOne = allOne && t->Width() / shrink <= 1 && t->Height() / shrink <= 1;
    if (allOne) return {};
  }
  std::vector<AtlasRect> out;
  std::vector<uint8_t> cell;
  const int half = padding / 2;
  for (size_t i = 0; i < textures.size(); ++i) {
    const Texture2D& t = *textures[i];
    const stbrp_rect& r = rects[i];
    const int w = r.w - padding, h = r.h - padding;
    // The padded cell, each texel from the clamped, shrunken source.
    cell.resize(static_cast<size_t>(r.w) * r.h * 4);
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x) {
        // Clamping repeats the edge texel into the padding. With w = 4, a source 8 wide and
        // padding 2, x from 0 to 5 reads source columns 0, 0, 2, 4, 6, 6.
        int sx = std::clamp(x - half, 0, w - 1) * t.Width() / w;
        int sy = std::clamp(y - half, 0, h - 1) * t.Height() / h;
        std::memcpy(&cell[(static_cast<size_t>(y) * r.w + x) * 4],
                    &pixels[i][(static_cast<size_t>(sy) * t.Width() + sx) * 4], 4);
      }
    atlas.SetPixels(r.x, r.y, r.w, r.h, cell.data());
    const float fs = static_cast<float>(size);
    out.push_back({(r.x + half) / fs, (r.y + half) / fs, w / fs, h / fs});
  }
  atlas.Apply();
  return out;
}

}  // namespace eng
