// RenderQueue: what one frame draws, gathered from a World without touching any GPU API, so
// the null and GL backends draw (or count) exactly the same things.
//   1. the main camera and the sun (first active directional Light), the shadow fit;
//   2. mesh renderers active in the hierarchy and enabled, culled to the camera, grouped
//      into batches of one mesh, shader and texture (colour and texture transform travel
//      per instance), opaque first, then transparent ones back to front; an enabled Outline
//      beside a renderer adds a flat, enlarged copy drawn first with front faces culled;
//   2b. particles as camera-facing unlit quads textured with a soft disc (kParticleTexture)
//      and blended, and line pieces as thin unlit boxes, batched like meshes (particles on a
//      canvas object draw with its canvas instead);
//   3. shadow casters (shadow mode not Off) near the camera, batched by mesh;
//   4. UI elements in draw order: world-space labels projected from their objects (no larger
//      than their maxScreenSize), then each enabled Canvas by ascending sortOrder, its tree
//      depth first (parents under children); best-fit labels are fitted to their rects when
//      the UI geometry is built.
// Vectors are kept between frames: a steady frame allocates nothing.
// Depends on: core (World, Object), render (MeshRenderer, Effects, Camera, Light, Mat4, UiBatcher,
// Font),
// ui (Canvas, UIRect, Image, Text, Button).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mat4.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/UiBatcher.h"
#include "engine/ui/UIRect.h"

namespace eng {

class World;
class Object;
class Canvas;
class Image;
class Text;
class Font;
class Outline;
class ParticleSystem;
class LineRenderer;

// Texture names a frame asked for, interned to small ids (0 = none) so batching compares
// integers; an id stays the same for the renderer's life.
class TextureTable {
 public:
  int Intern(const std::string& name);
  const std::string& Name(int id) const { return names[id]; }
  int Count() const { return static_cast<int>(names.size()) - 1; }  // ids run 1..Count()

 private:
  std::unordered_map<std::string, int> ids;
  std::vector<std::string> names{std::string()};
};

enum class ShaderKind : uint8_t { Standard, Unlit };

// The sprite every particle draws with: a white disc whose alpha falls off towards its rim.
// Backends make it themselves under this name (see SoftDiscPixels).
constexpr const char* kParticleTexture = "engine/particle";
// The disc's pixels, `size` square, RGBA.
std::vector<uint8_t> SoftDiscPixels(int size);

// "Unlit" and names under it ("Unlit/Color") draw flat; every other name is lit.
ShaderKind ShaderKindOf(const std::string& shaderName);

// One drawn copy of a mesh, as the GPU reads it per instance.
struct InstanceData {
  float model[16];
  float color[4];
  float uvTransform[4];  // scale x, y, offset x, y
  float flags[4];        // x: receives shadows
};

struct MeshBatch {
  PrimitiveMesh mesh = PrimitiveMesh::Box;
  ShaderKind shader = ShaderKind::Standard;
  int texture = 0;  // TextureTable id, 0 = none
  bool transparent = false;
  bool cullFront = false;  // outlines: only the back faces of the enlarged copy show
  uint32_t firstInstance = 0;
  uint32_t instanceCount = 0;
};

struct FrameView {
  int width = 0, height = 0;
  bool hasCamera = false;
  Mat4 view, projection, viewProjection;
  Vec3 cameraPosition, cameraForward;
  float fieldOfView = 60, nearClip = 0.3f, farClip = 1000;
  Color clearColor{0, 0, 0, 1};
  bool hasLight = false;
  Vec3 lightDirection{0, -1, 0};  // the way the light travels
  Vec3 lightColor;                // colour times intensity
  bool shadows = false;           // a shadow map is drawn this frame
  Mat4 lightViewProjection;
  float shadowTexelWorld = 0;  // metres per shadow-map texel
};

struct QueueSettings {
  int shadowMapSize = 2048;
  float shadowDistance = 40;  // metres from the camera that shadows cover
};

class RenderQueue {
 public:
  void Gather(World& world, int width, int height, const QueueSettings& settings);
  // The UI of the gathered frame as geometry; without a font text is skipped.
  // Returns the number of glyphs.
  int BuildUi(const Font* font, UiBatcher& out) const;

  const FrameView& View() const { return view; }
  const std::vector<InstanceData>& Instances() const { return instances; }
  const std::vector<MeshBatch>& Batches() const { return batches; }
  const std::vector<MeshBatch>& ShadowBatches() const { return shadowBatches; }
  TextureTable& Textures() { return textures; }

  // Writes what this frame gathered into a renderer's counts (shadow casters only with shadows).
  void CountInto(struct RenderStats& stats) const;
  int RendererCount() const { return rendererCount; }
  int ShadowCasterCount() const { return casterCount; }
  int CanvasCount() const { return static_cast<int>(canvases.size()); }
  int ImageCount() const { return imageCount; }
  int TextCount() const { return textCount; }
  int WorldTextCount() const { return worldTextCount; }
  int ParticleCount() const { return particleCount; }
  int LineSegmentCount() const { return lineSegmentCount; }
  int OutlineCount() const { return outlineCount; }

 private:
  struct DrawItem {
    Mat4 model;
    Color color;
    Vec2 textureScale{1, 1}, textureOffset;
    bool receiveShadows = false;
    uint64_t key = 0;
    float depth = 0;
  };
  struct CasterItem {
    PrimitiveMesh mesh;
    Mat4 model;
  };
  struct UiElement {
    const Image* image = nullptr;  // one of image, text or particle
    const Text* text = nullptr;
    bool particle = false;
    CanvasRect rect;      // pixels
    Color color;          // tinted
    float pixelSize = 0;  // text
    float fitMinPixelSize = 0;  // canvas text with best-fit: the smallest it may shrink to
    float depth = 0;      // world labels: clip depth
    bool depthTest = false;
    int texture = 0;
  };

  void SetUpCamera(World& world);
  void FitShadows(const QueueSettings& settings);
  bool InView(Vec3 centre, float radius) const;
  void AddDraw(PrimitiveMesh mesh, ShaderKind shader, int texture, bool outline, const Mat4& model,
               Color color, bool blended = false);
  void AddMesh(const MeshRenderer& renderer, const Outline* outline);
  void AddParticles(const ParticleSystem& system);
  void AddLine(const LineRenderer& line);
  void BuildBatches();
  void GatherWorldText(const Text& text);
  void GatherCanvas(const Canvas& canvas);
  void GatherUiObject(const Object& object, const CanvasRect& rect, float scale);

  FrameView view;
  Vec4 frustum[6];
  Mat4 lightView;
  Vec2 shadowMin, shadowMax;  // light-space extent
  float shadowNear = 0, shadowFar = 0;
  TextureTable textures;
  std::vector<DrawItem> draws;
  std::vector<CasterItem> casters;
  std::vector<InstanceData> instances;
  std::vector<MeshBatch> batches, shadowBatches;
  std::vector<const Canvas*> canvases;
  std::vector<UiElement> ui;
  int rendererCount = 0, casterCount = 0, imageCount = 0, textCount = 0, worldTextCount = 0;
  int particleCount = 0, lineSegmentCount = 0, outlineCount = 0;
};

}  // namespace eng
