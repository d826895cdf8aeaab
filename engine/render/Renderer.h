// Renderer: the render module's public entry. Draws one World per frame from its main camera
// (the Camera on the active object tagged "MainCamera"): the lit 3D world with the sun's
// shadows, then world-space labels, then every Canvas's UI on top.
//
// Backends, one interface:
//   - NullRenderer (NullRenderer.h): headless; draws nothing and keeps the counts of what it
//     would have drawn, for tests and headless runs.
//   - the GL backend (CreateGlRenderer): OpenGL 3.3 core (or OpenGL ES 3.0) over an SDL
//     window's context, loaded through libepoxy. SDL and GL stay in the .cpp files.
//
// A frame in the frontend, after World::Step:
//   renderer->Render(world, drawableWidth, drawableHeight);   // drawable pixels, not points
//   ReadPixelsToPng(...) here when a screenshot is due (before the swap)
//   SDL_GL_SwapWindow(window);
//
// Textures are named: a material's mainTexture or an Image's texture names a texture the
// backend was given (SetTexture), else one of the World's texture store (engine/render/
// Texture.h: made in code, or assets/textures/<name>.png); unknown names are logged once and
// drawn without a texture. A store texture's filter mode and applied pixels follow it. Text uses DejaVu Sans (assets/fonts, else the system copy); with
// no font the renderer logs once and draws no text.
// Depends on: core (World), SDL2 and libepoxy in the GL backend's .cpp files only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace eng {

class World;

// What the last frame drew.
struct RenderStats {
  uint64_t frame = 0;  // frames rendered so far by this renderer
  int width = 0, height = 0;
  bool hasCamera = false;  // without a main camera only the UI draws
  int renderers = 0;       // mesh renderers drawn (active, enabled, in the camera's view)
  int meshBatches = 0;     // groups of one mesh, shader and texture, one draw call each
  int shadowCasters = 0;   // renderers drawn into the shadow map (0 without shadows)
  int particles = 0;       // live particles in view
  int lineSegments = 0;    // line pieces in view (zero-length pieces are skipped)
  int outlines = 0;        // outlined renderers drawn
  int canvases = 0;
  int images = 0;
  int texts = 0;       // canvas labels
  int worldTexts = 0;  // world-space labels in view
  int glyphs = 0;      // glyph quads laid out (0 without a font)
  int drawCalls = 0;   // GPU draw calls (0 for the null backend)

  // Fresh counts for the next frame of a drawable of this size.
  static RenderStats NextFrame(const RenderStats& previous, int width, int height) {
    RenderStats s;
    s.frame = previous.frame + 1;
    s.width = width;
    s.height = height;
    return s;
  }
};

struct RendererSettings {
  int shadowMapSize = 2048;   // texels per side
  float shadowDistance = 40;  // metres from the camera that get shadows
  bool vsync = true;          // GL backend: swap on the display's refresh
  std::string fontPath;       // empty: assets/fonts/DejaVuSans.ttf, else the system copy
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  // Draws the world into a drawable of this size (pixels). A size of zero draws nothing.
  virtual void Render(World& world, int drawableWidth, int drawableHeight) = 0;
  virtual const RenderStats& LastFrame() const = 0;
  // A texture made in code, by the name materials and images use; replaces an earlier one of
  // the same name. `rgba` holds width*height RGBA8 texels, the top row first.
  virtual bool SetTexture(const std::string& name, int width, int height, const uint8_t* rgba) = 0;
  // Makes this backend the device of the World's texture store (Textures::Of), so code can read
  // back textures before the first frame is drawn; Render attaches too. The link ends with the
  // renderer.
  virtual void Attach(World& world) = 0;
  virtual const char* BackendName() const = 0;
};

std::unique_ptr<Renderer> CreateNullRenderer(const RendererSettings& settings = {});

// Creates a GL context on `window` and makes it current. Returns nullptr, with one log line
// saying why, when the context cannot be made or offers less than OpenGL 3.3 (ES 3.0).
// The renderer owns the context; destroy it before the window.
std::unique_ptr<Renderer> CreateGlRenderer(SDL_Window* window, const RendererSettings& settings = {});

// A resizable, hi-DPI aware window asking for an OpenGL 3.3 core context (24-bit depth,
// double-buffered); initialises SDL's video subsystem when needed. Hidden windows still
// render, and with SDL_VIDEODRIVER=offscreen no display is needed at all.
// nullptr with `error` set (and logged) on failure.
SDL_Window* CreateGameWindow(int width, int height, bool hidden, std::string& error,
                             const char* title = "Skorva");

// Window size in screen points (what mouse events use) and the drawable size in pixels
// (what Render and ReadPixels take); they differ on hi-DPI screens.
struct WindowSize {
  int width = 0, height = 0;
  int drawableWidth = 0, drawableHeight = 0;
};
WindowSize GetWindowSize(SDL_Window* window);

// Reads the current GL context's framebuffer (call after Render, before the swap): RGBA8,
// the top row first, alpha forced to 255. False (logged) without a context or a size.
bool ReadPixels(int width, int height, std::vector<uint8_t>& outRgba);
// The same written as a PNG file.
bool ReadPixelsToPng(const std::string& path, int width, int height);

}  // namespace eng
