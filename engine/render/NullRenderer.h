// NullRenderer: the headless backend. Each frame it gathers exactly what the GL backend would
// draw (the same RenderQueue and UI geometry, text aside since it loads no font) and keeps
// the counts, so tests and headless runs can assert on what the player would see.
// Depends on: render (Renderer, RenderQueue, UiBatcher).
#pragma once

#include <memory>
#include <set>
#include <string>

#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/UiBatcher.h"

namespace eng {

class NullRenderer final : public Renderer {
 public:
  explicit NullRenderer(const RendererSettings& settings = {});

  void Render(World& world, int drawableWidth, int drawableHeight) override;
  const RenderStats& LastFrame() const override { return stats; }
  bool SetTexture(const std::string& name, int width, int height, const uint8_t* rgba) override;
  const char* BackendName() const override { return "null"; }
  void Attach(World& world) override;

  // The last frame's gathered draws and UI geometry.
  const RenderQueue& Queue() const { return queue; }
  const UiBatcher& Ui() const { return ui; }
  bool HasTexture(const std::string& name) const { return textures.count(name) != 0; }

 private:
  RendererSettings settings;
  RenderQueue queue;
  UiBatcher ui;
  RenderStats stats;
  std::set<std::string> textures;
  // Its "GPU" copy of a texture is the texture's applied pixels, so a read-back returns those.
  struct ReadBackLink final : TextureDevice {
    bool ReadBack(const Texture2D& source, std::vector<uint8_t>& rgba) override {
      rgba = source.AppliedPixels();
      return true;
    }
  };
  std::shared_ptr<ReadBackLink> link = std::make_shared<ReadBackLink>();
};

}  // namespace eng
