// NullRenderer: gathers and counts, draws nothing.
#include "engine/render/NullRenderer.h"

#include "engine/core/Log.h"

namespace eng {

NullRenderer::NullRenderer(const RendererSettings& inSettings) : settings(inSettings) {}

std::unique_ptr<Renderer> CreateNullRenderer(const RendererSettings& settings) {
  return std::make_unique<NullRenderer>(settings);
}

void NullRenderer::Render(World& world, int drawableWidth, int drawableHeight) {
  stats = RenderStats::NextFrame(stats, drawableWidth, drawableHeight);
  Attach(world);
  // The device is attached even when there is nothing to draw into, but the queue and UI then keep
  // the previous frame's contents.
  if (drawableWidth <= 0 || drawableHeight <= 0) return;
  queue.Gather(world, drawableWidth, drawableHeight, {settings.shadowMapSize, settings.shadowDistance});
  // Without a font BuildUi leaves text out, yet CountInto still reports it, because Gather did the
  // counting.
  queue.BuildUi(nullptr, ui);
  queue.CountInto(stats);
}

void NullRenderer::Attach(World& world) {
  Textures::Of(world).SetDevice(link);
}

// Keeps just the name, for HasTexture; setting a name twice succeeds and changes nothing.
bool NullRenderer::SetTexture(const std::string& name, int width, int height, const uint8_t* rgba) {
  if (name.empty() || width <= 0 || height <= 0 || !rgba) {
    Log::Warning("SetTexture \"" + name + "\": needs a name, a positive size and pixels");
    return false;
  }
  textures.insert(name);
  return true;
}

}  // namespace eng
