// Textures of one World: named RGBA8 images that materials and UI images use by name, with the
// settings that belong to the texture and not to any one material (its filter mode), and the
// GPU read-back of a texture whose pixels the CPU may not read.
//   - Texture2D: pixels, size, filter mode; readable (the CPU may read and write the pixels)
//     until Apply(true) hands them to the GPU side for good.
//   - Textures::Of(world): the store. Get(name) returns a texture made in code (Add) or loads
//     assets/textures/<name>.png once (a readable texture); unknown names give nullptr, logged
//     once. The renderer that draws the World attaches itself as the store's device, through
//     which ReadBack draws a texture into a render target and reads the pixels back.
// Depends on: core (World, Log), assets (the assets root), stb_image, stb_rect_pack.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace eng {

enum class FilterMode { Point, Bilinear };

class Texture2D {
 public:
  // Transparent black pixels, readable.
  Texture2D(int width, int height);

  int Width() const { return width; }
  int Height() const { return height; }
  FilterMode filterMode = FilterMode::Bilinear;

  bool IsReadable() const { return readable; }
  // RGBA8, the top row first. False (and `out` untouched) when the texture is not readable.
  bool GetPixels(std::vector<uint8_t>& out) const;
  // Writes a block of RGBA8 pixels (top row first) at (x, y) from the top left; the block is
  // clipped to the texture. False when the texture is not readable.
  bool SetPixels(int x, int y, int blockWidth, int blockHeight, const uint8_t* rgba);
  // Publishes the pixels to the GPU side; with makeNoLongerReadable the CPU loses access.
  void Apply(bool makeNoLongerReadable = false);

  // For backends: the pixels as last applied, and a count that grows with every Apply.
  const std::vector<uint8_t>& AppliedPixels() const { return pixels; }
  uint64_t Version() const { return version; }

 private:
  int width, height;
  std::vector<uint8_t> pixels;
  bool readable = true;
  uint64_t version = 1;
};

// What a GPU backend offers the store.
class TextureDevice {
 public:
  virtual ~TextureDevice() = default;
  // Draws `source` into a temporary render target of its size and reads that back as RGBA8,
  // the top row first. False when the device cannot.
  virtual bool ReadBack(const Texture2D& source, std::vector<uint8_t>& rgba) = 0;
};

// A texture's place in an atlas, as fractions of the atlas's width and height.
struct AtlasRect {
  float x = 0, y = 0, width = 0, height = 0;
};

// Packs readable textures into `atlas` (whose sides are the largest the packer may use), each
// apart from the next by `padding` pixels, and applies it. One rectangle per texture, in list
// order; the same texture listed twice gets two places. When the textures do not all fit they
// are all scaled down by halves until they do. The padding takes the edge texels of its
// texture, so filtering at a rectangle's edge does not bleed in black. Empty when a texture is
// missing or not readable, or nothing fits at all.
std::vector<AtlasRect> PackTextures(Texture2D& atlas, const std::vector<const Texture2D*>& textures,
                                    int padding);

class Textures : public WorldSystem {
 public:
  explicit Textures(World& world) : world(world) {}
  static Textures& Of(World& world);

  // A texture made in code under a name; replaces an earlier one of that name.
  void Add(const std::string& name, std::shared_ptr<Texture2D> texture);
  // Adds under `base`, or `base` with a number appended when that name is taken; returns the name.
  std::string AddUnique(const std::string& base, std::shared_ptr<Texture2D> texture);
  // The texture of that name: made in code, or loaded once from assets/textures; nullptr when
  // neither exists (logged once per name).
  std::shared_ptr<Texture2D> Get(const std::string& name);

  // The backend drawing this World; the link lapses when the backend goes.
  void SetDevice(std::weak_ptr<TextureDevice> link) { device = std::move(link); }
  std::shared_ptr<TextureDevice> Device() const { return device.lock(); }
  // A readable copy of `source`: its own pixels when readable, otherwise drawn into a render
  // target and read back through the device. nullptr (logged) when neither can be had.
  std::shared_ptr<Texture2D> MakeReadable(const Texture2D& source, const std::string& name);

  void Shutdown() override { named.clear(); }

 private:
  World& world;
  std::map<std::string, std::shared_ptr<Texture2D>> named;
  std::set<std::string> missing;
  std::weak_ptr<TextureDevice> device;
};

}  // namespace eng
