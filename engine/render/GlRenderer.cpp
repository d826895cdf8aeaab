// GlRenderer: the OpenGL 3.3 core / OpenGL ES 3.0 backend over an SDL window's context.
//
// Index
//   - context creation and the version check (CreateGlRenderer)
//   - start-up: programs, primitive meshes, white texture, shadow map
//   - textures by name: SetTexture, assets/textures/<name>.png, the missing-name log
//   - the font: found once, baked once, uploaded once
//   - a frame: gather, shadow pass, opaque then transparent meshes, UI (world labels, canvases)
//
// Checklist of what the backend implements: primitive meshes drawn instanced, one call per
// batch; the still shadow casters' map kept between frames (redrawn when the queue's key for it
// changes), with only the moving casters drawn each frame over a copy of it; Standard
// (hemisphere ambient + sun, 3x3 PCF shadow map in four filtered lookups) and Unlit materials;
// colour, main texture, texture offset and scale; alpha blending for transparent colours; shadow
// modes Off, On, TwoSided (no face culling into the map) and ShadowsOnly; receiveShadows;
// UI images with fills and tint, text from a baked atlas, depth-tested world labels;
// particles (camera-facing quads with the soft disc, blended; canvas ones as UI quads), line pieces (thin boxes) and outlines (an enlarged unlit
// copy drawn first with front faces culled), all through the same instanced batches.
// Meshes made in code (a MeshFilter's) upload on first use and again when their version moves,
// with 32-bit indices; their GPU copy goes when the mesh does. Not implemented: MSAA.
//
// A steady frame allocates nothing: the queue and UI geometry reuse their vectors and the
// GPU buffers only grow.
// Depends on: render (RenderQueue, UiBatcher, Font, Primitives, GlShaders), core (World, Log),
// assets (the root for fonts), render (Texture store), SDL2, libepoxy.
#include <SDL.h>
#include <epoxy/gl.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Font.h"
#include "engine/render/GlShaders.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/UiBatcher.h"
#include "engine/assets/Assets.h"

namespace eng {
namespace {

// Ambient light from above and below; the sun adds to it.
constexpr float kSkyAmbient[3] = {0.40f, 0.43f, 0.48f};
constexpr float kGroundAmbient[3] = {0.22f, 0.21f, 0.20f};

struct GpuMesh {
  GLuint vao = 0, vertices = 0, indices = 0;
  GLsizei indexCount = 0;
  GLenum indexType = GL_UNSIGNED_SHORT;
  uint64_t version = 0;  // a mesh made in code: its version on the GPU
  bool closed = false;
};

// Vertex and index buffers with the mesh program's attribute layout, the per-instance ones
// included (BindInstances points those at each batch's range).
void UploadMesh(GpuMesh& m, const std::vector<MeshVertex>& vertices, const void* indices, size_t indexCount,
                GLenum indexType) {
  if (!m.vao) {
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vertices);
    glGenBuffers(1, &m.indices);
  }
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
  glBufferData(GL_ARRAY_BUFFER, vertices.size() * sizeof(MeshVertex), vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(gl::kAttrPosition);
  glVertexAttribPointer(gl::kAttrPosition, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(gl::kAttrNormal);
  glVertexAttribPointer(gl::kAttrNormal, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(gl::kAttrUv);
  glVertexAttribPointer(gl::kAttrUv, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
  size_t indexSize = indexType == GL_UNSIGNED_INT ? sizeof(uint32_t) : sizeof(uint16_t);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexCount * indexSize, indices, GL_STATIC_DRAW);
  m.indexCount = static_cast<GLsizei>(indexCount);
  m.indexType = indexType;
  for (GLuint a = gl::kAttrModel0; a <= gl::kAttrFlags; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
}

void FreeMesh(GpuMesh& m) {
  if (!m.vao) return;
  glDeleteVertexArrays(1, &m.vao);
  glDeleteBuffers(1, &m.vertices);
  glDeleteBuffers(1, &m.indices);
  m = GpuMesh{};
}

enum class TextureState : uint8_t { Unresolved, Ready, Missing };

struct GpuTexture {
  GLuint id = 0;
  TextureState state = TextureState::Unresolved;
  std::shared_ptr<Texture2D> source;  // a store texture; none for one given by SetTexture
  uint64_t version = 0;               // the source's version on the GPU
  FilterMode filter = FilterMode::Bilinear;
};

void ApplyFilter(GLuint id, FilterMode mode) {
  glBindTexture(GL_TEXTURE_2D, id);
  bool point = mode == FilterMode::Point;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
}

GLuint CompileStage(GLenum stage, const char* header, const char* body, std::string& error) {
  GLuint shader = glCreateShader(stage);
  const char* sources[2] = {header, body};
  glShaderSource(shader, 2, sources, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint LinkProgram(const char* header, const char* vertex, const char* fragment, std::string& error) {
  GLuint vs = CompileStage(GL_VERTEX_SHADER, header, vertex, error);
  if (!vs) return 0;
  GLuint fs = CompileStage(GL_FRAGMENT_SHADER, header, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error = std::string("shader link: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

GLuint MakeTexture(int width, int height, const uint8_t* rgba) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return id;
}

class GlRenderer final : public Renderer {
 public:
  GlRenderer(SDL_Window* inWindow, SDL_GLContext inContext, bool inDesktop,
             const RendererSettings& inSettings)
      : window(inWindow), context(inContext), desktop(inDesktop), settings(inSettings) {
    link->renderer = this;
  }
  ~GlRenderer() override;

  bool Init(std::string& error);
  void Render(World& world, int drawableWidth, int drawableHeight) override;
  const RenderStats& LastFrame() const override { return stats; }
  bool SetTexture(const std::string& name, int width, int height, const uint8_t* rgba) override;
  const char* BackendName() const override { return desktop ? "OpenGL" : "OpenGL ES"; }
  void Attach(World& world) override { Textures::Of(world).SetDevice(link); }
  bool ReadBack(const Texture2D& source, std::vector<uint8_t>& rgba);

 private:
  struct MeshUniforms {
    GLint viewProjection, lightViewProjection, shadowNormalOffset, texture, shadowMap, lit, shadows,
        shadowTexel, lightDirection, lightColor, skyAmbient, groundAmbient;
  };

  GpuTexture& Slot(int id);
  void ResolveTextures(World& world);
  GLuint TextureFor(int id);
  void EnsureFont(World& world);
  void BindInstances(const GpuMesh& mesh, uint32_t firstInstance);
  void UploadInstances();
  void ResolveMeshes();
  const GpuMesh& MeshFor(int id) const;
  void DrawShadowMap();
  void DrawShadowBatches(const std::vector<MeshBatch>& batches);
  void DrawMeshes();
  void DrawUi();

  SDL_Window* window;
  SDL_GLContext context;
  bool desktop;
  RendererSettings settings;
  RenderQueue queue;
  UiBatcher ui;
  Font font;
  bool fontTried = false;
  RenderStats stats;

  GLuint meshProgram = 0, shadowProgram = 0, uiProgram = 0;
  MeshUniforms mu{};
  GLint shadowLightViewProjection = -1, uiScreenSize = -1, uiTexture = -1;
  std::array<GpuMesh, kPrimitiveMeshCount> meshes{};
  std::vector<GpuMesh> customMeshes;  // by MeshTable id minus kPrimitiveMeshCount
  GLuint instanceBuffer = 0;
  size_t instanceCapacity = 0;  // bytes
  GLuint uiVao = 0, uiBuffer = 0;
  size_t uiCapacity = 0;  // bytes
  GLuint whiteTexture = 0, fontTexture = 0;
  GLuint shadowTexture = 0, shadowFramebuffer = 0;
  GLuint stillShadowTexture = 0, stillShadowFramebuffer = 0;
  GLuint sampledShadow = 0;         // the map this frame's meshes read
  uint64_t stillKey = 0;            // RenderQueue::StillShadowKey of the still map
  bool stillValid = false;
  bool shadowHoldsStill = false;    // the shadow map is the still map plus lastMovingRects
  std::vector<ShadowRect> lastMovingRects;
  std::vector<GpuTexture> textures;  // by TextureTable id; [0] unused

  struct ReadBackLink final : TextureDevice {
    GlRenderer* renderer = nullptr;
    bool ReadBack(const Texture2D& source, std::vector<uint8_t>& rgba) override {
      return renderer && renderer->ReadBack(source, rgba);
    }
  };
  std::shared_ptr<ReadBackLink> link = std::make_shared<ReadBackLink>();
};

// ---- start-up ---------------------------------------------------------------------------

bool GlRenderer::Init(std::string& error) {
  const char* header = desktop ? gl::kDesktopHeader : gl::kEsHeader;
  if (!(meshProgram = LinkProgram(header, gl::kMeshVertex, gl::kMeshFragment, error))) return false;
  if (!(shadowProgram = LinkProgram(header, gl::kShadowVertex, gl::kShadowFragment, error))) return false;
  if (!(uiProgram = LinkProgram(header, gl::kUiVertex, gl::kUiFragment, error))) return false;
  auto u = [this](const char* name) { return glGetUniformLocation(meshProgram, name); };
  mu = {u("uViewProjection"), u("uLightViewProjection"), u("uShadowNormalOffset"),
        u("uTexture"),        u("uShadowMap"),           u("uLit"),
        u("uShadows"),        u("uShadowTexel"),         u("uLightDirection"),
        u("uLightColor"),     u("uSkyAmbient"),          u("uGroundAmbient")};
  shadowLightViewProjection = glGetUniformLocation(shadowProgram, "uLightViewProjection");
  uiScreenSize = glGetUniformLocation(uiProgram, "uScreenSize");
  uiTexture = glGetUniformLocation(uiProgram, "uTexture");

  glGenBuffers(1, &instanceBuffer);
  for (int i = 0; i < kPrimitiveMeshCount; ++i) {
    MeshData data = BuildPrimitive(static_cast<PrimitiveMesh>(i));
    UploadMesh(meshes[i], data.vertices, data.indices.data(), data.indices.size(), GL_UNSIGNED_SHORT);
    meshes[i].closed = Mesh::FromPrimitive(static_cast<PrimitiveMesh>(i)).closed;
  }

  glGenVertexArrays(1, &uiVao);
  glBindVertexArray(uiVao);
  glGenBuffers(1, &uiBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, r)));
  glBindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  whiteTexture = MakeTexture(1, 1, white);
  // One texel: nearest sampling reads the same white without the filtered mip lookups that every
  // untextured fragment would otherwise pay for.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  const std::vector<uint8_t> disc = SoftDiscPixels(64);
  SetTexture(kParticleTexture, 64, 64, disc.data());

  // Two depth maps: the still casters' own, kept between frames, and the one the frame samples
  // when casters move: the still map copied in, the moving casters drawn over it.
  int size = std::max(settings.shadowMapSize, 16);
  for (auto [texture, framebuffer] : {std::pair{&shadowTexture, &shadowFramebuffer},
                                      std::pair{&stillShadowTexture, &stillShadowFramebuffer}}) {
    glGenTextures(1, texture);
    glBindTexture(GL_TEXTURE_2D, *texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, *texture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      error = "the shadow-map framebuffer is incomplete (status " + std::to_string(status) + ")";
      return false;
    }
  }
  sampledShadow = shadowTexture;
  if (GLenum e = glGetError(); e != GL_NO_ERROR) {
    error = "GL error " + std::to_string(e) + " while setting up";
    return false;
  }
  return true;
}

GlRenderer::~GlRenderer() {
  link->renderer = nullptr;
  SDL_GL_MakeCurrent(window, context);
  for (GpuMesh& m : meshes) FreeMesh(m);
  for (GpuMesh& m : customMeshes) FreeMesh(m);
  for (GpuTexture& t : textures)
    if (t.id) glDeleteTextures(1, &t.id);
  const GLuint textureIds[] = {whiteTexture, fontTexture, shadowTexture, stillShadowTexture};
  glDeleteTextures(4, textureIds);
  glDeleteFramebuffers(1, &shadowFramebuffer);
  glDeleteFramebuffers(1, &stillShadowFramebuffer);
  glDeleteBuffers(1, &instanceBuffer);
  glDeleteBuffers(1, &uiBuffer);
  glDeleteVertexArrays(1, &uiVao);
  glDeleteProgram(meshProgram);
  glDeleteProgram(shadowProgram);
  glDeleteProgram(uiProgram);
  SDL_GL_DeleteContext(context);
}

// ---- textures ---------------------------------------------------------------------------

GpuTexture& GlRenderer::Slot(int id) {
  if (static_cast<size_t>(id) >= textures.size()) textures.resize(id + 1);
  return textures[id];
}

bool GlRenderer::SetTexture(const std::string& name, int width, int height, const uint8_t* rgba) {
  if (name.empty() || width <= 0 || height <= 0 || !rgba) {
    Log::Warning("SetTexture \"" + name + "\": needs a name, a positive size and pixels");
    return false;
  }
  GpuTexture& t = Slot(queue.Textures().Intern(name));
  if (t.id) glDeleteTextures(1, &t.id);
  t.id = MakeTexture(width, height, rgba);
  t.state = TextureState::Ready;
  t.source = nullptr;
  return true;
}

void GlRenderer::ResolveTextures(World& world) {
  TextureTable& table = queue.Textures();
  Textures& store = Textures::Of(world);
  for (int id = 1; id <= table.Count(); ++id) {
    GpuTexture& t = Slot(id);
    if (t.state == TextureState::Ready && !t.source) continue;  // given by SetTexture
    // A name the store lacked may be made in code later (an atlas), so it is asked again.
    if (t.state != TextureState::Ready) {
      t.source = store.Get(table.Name(id));
      t.state = t.source ? TextureState::Ready : TextureState::Missing;
      if (!t.source) continue;
    }
    const Texture2D& src = *t.source;
    if (t.version != src.Version()) {
      if (t.id) glDeleteTextures(1, &t.id);
      t.id = MakeTexture(src.Width(), src.Height(), src.AppliedPixels().data());
      t.version = src.Version();
      t.filter = FilterMode::Bilinear;
    }
    // The filter belongs to the texture, so every material that uses it follows.
    if (t.filter != src.filterMode) {
      ApplyFilter(t.id, src.filterMode);
      t.filter = src.filterMode;
    }
  }
}

bool GlRenderer::ReadBack(const Texture2D& source, std::vector<uint8_t>& rgba) {
  SDL_GL_MakeCurrent(window, context);
  const int w = source.Width(), h = source.Height();
  GLuint sourceTexture = MakeTexture(w, h, source.AppliedPixels().data());
  // The temporary render target: colour only, no depth buffer.
  GLuint target = 0, framebuffer = 0;
  glGenTextures(1, &target);
  glBindTexture(GL_TEXTURE_2D, target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (ok) {
    // Texel row 0 (the top row) lands on the target's row 0, which ReadPixels returns first.
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const UiVertex quad[6] = {{0, 0, 0, 0, 0, 255, 255, 255, 255},   {fw, 0, 0, 1, 0, 255, 255, 255, 255},
                              {fw, fh, 0, 1, 1, 255, 255, 255, 255}, {0, 0, 0, 0, 0, 255, 255, 255, 255},
                              {fw, fh, 0, 1, 1, 255, 255, 255, 255}, {0, fh, 0, 0, 1, 255, 255, 255, 255}};
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(uiProgram);
    glUniform2f(uiScreenSize, fw, fh);
    glUniform1i(uiTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sourceTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
    if (sizeof quad > uiCapacity) uiCapacity = sizeof quad;
    glBufferData(GL_ARRAY_BUFFER, uiCapacity, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof quad, quad);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
    rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glEnable(GL_DEPTH_TEST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  glDeleteFramebuffers(1, &framebuffer);
  const GLuint ids[] = {target, sourceTexture};
  glDeleteTextures(2, ids);
  if (!ok) Log::Warning("texture read-back: the render target is incomplete");
  return ok;
}

GLuint GlRenderer::TextureFor(int id) {
  if (id == kUiFontTexture) return fontTexture ? fontTexture : whiteTexture;
  if (id <= 0 || static_cast<size_t>(id) >= textures.size()) return whiteTexture;
  return textures[id].state == TextureState::Ready ? textures[id].id : whiteTexture;
}

// ---- font -------------------------------------------------------------------------------

void GlRenderer::EnsureFont(World& world) {
  if (fontTried) return;
  fontTried = true;
  std::vector<std::string> candidates;
  if (!settings.fontPath.empty()) {
    candidates.push_back(settings.fontPath);
  } else {
    candidates.push_back((Assets::Of(world).Root() / "fonts" / Font::kFileName).string());
    candidates.push_back(Font::kSystemPath);
  }
  std::string tried;
  for (const std::string& path : candidates) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
      tried += (tried.empty() ? "" : ", ") + path;
      continue;
    }
    std::string error;
    if (!font.Load(path, error)) {
      Log::Error("font: " + error + ": text is not drawn");
      return;
    }
    glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.AtlasWidth(), font.AtlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.AtlasPixels());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Coverage becomes alpha over white, so the UI shader treats glyphs like any texture.
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
    return;
  }
  Log::Error("font " + std::string(Font::kFileName) + " not found (looked in " + tried +
             "): text is not drawn");
}

// ---- a frame ----------------------------------------------------------------------------

void GlRenderer::UploadInstances() {
  size_t bytes = queue.Instances().size() * sizeof(InstanceData);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  if (bytes > instanceCapacity) {
    instanceCapacity = std::max(bytes, instanceCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, instanceCapacity, nullptr, GL_STREAM_DRAW);
  } else {
    glBufferData(GL_ARRAY_BUFFER, instanceCapacity, nullptr, GL_STREAM_DRAW);  // orphan last frame's copy
  }
  if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, queue.Instances().data());
}

void GlRenderer::ResolveMeshes() {
  const MeshTable& table = queue.Meshes();
  customMeshes.resize(static_cast<size_t>(table.End() - kPrimitiveMeshCount));
  for (int id = kPrimitiveMeshCount; id < table.End(); ++id) {
    GpuMesh& m = customMeshes[id - kPrimitiveMeshCount];
    std::shared_ptr<Mesh> mesh = table.Get(id);
    if (!mesh) {
      FreeMesh(m);
      continue;
    }
    if (m.version == mesh->Version()) continue;
    UploadMesh(m, mesh->vertices, mesh->indices.data(), mesh->indices.size(), GL_UNSIGNED_INT);
    m.version = mesh->Version();
    m.closed = mesh->closed;
  }
}

const GpuMesh& GlRenderer::MeshFor(int id) const {
  if (id < kPrimitiveMeshCount) return meshes[id];
  return customMeshes[id - kPrimitiveMeshCount];
}

// GL 3.3 has no base instance, so each batch points the per-instance attributes at its range.
void GlRenderer::BindInstances(const GpuMesh& mesh, uint32_t firstInstance) {
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  const size_t base = static_cast<size_t>(firstInstance) * sizeof(InstanceData);
  auto at = [base](size_t offset) { return reinterpret_cast<void*>(base + offset); };
  const GLsizei stride = sizeof(InstanceData);
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(gl::kAttrModel0 + c, 4, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(InstanceData, model) + c * 4 * sizeof(float)));
  glVertexAttribPointer(gl::kAttrColor, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(InstanceData, color)));
  glVertexAttribPointer(gl::kAttrUvTransform, 4, GL_FLOAT, GL_FALSE, stride,
                        at(offsetof(InstanceData, uvTransform)));
  glVertexAttribPointer(gl::kAttrFlags, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(InstanceData, flags)));
}

void GlRenderer::DrawShadowMap() {
  const FrameView& v = queue.View();
  int size = std::max(settings.shadowMapSize, 16);
  glViewport(0, 0, size, size);
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(shadowProgram);
  glUniformMatrix4fv(shadowLightViewProjection, 1, GL_FALSE, v.lightViewProjection.m);
  // The still casters' map is redrawn only when what it shows changed.
  if (!stillValid || queue.StillShadowKey() != stillKey) {
    glBindFramebuffer(GL_FRAMEBUFFER, stillShadowFramebuffer);
    glClear(GL_DEPTH_BUFFER_BIT);
    DrawShadowBatches(queue.StillShadowBatches());
    stillKey = queue.StillShadowKey();
    stillValid = true;
    shadowHoldsStill = false;
  }
  if (queue.MovingShadowBatches().empty()) {
    sampledShadow = stillShadowTexture;
  } else {
    // The still map under last frame's moving casters (or all of it) copied back, then this
    // frame's moving casters over it: the same depths as drawing every caster afresh.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, stillShadowFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFramebuffer);
    if (!shadowHoldsStill) {
      glBlitFramebuffer(0, 0, size, size, 0, 0, size, size, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    } else {
      for (const ShadowRect& r : lastMovingRects)
        if (r.x1 > r.x0 && r.y1 > r.y0)
          glBlitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0, r.y0, r.x1, r.y1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    DrawShadowBatches(queue.MovingShadowBatches());
    lastMovingRects = queue.MovingShadowRects();
    shadowHoldsStill = true;
    sampledShadow = shadowTexture;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::DrawShadowBatches(const std::vector<MeshBatch>& batches) {
  for (const MeshBatch& b : batches) {
    const GpuMesh& mesh = MeshFor(b.mesh);
    if (!mesh.vao) continue;
    // The nearest surface of a closed mesh always faces the light, so its far side, half the
    // work, can be skipped; open meshes (planes, quads) and two-sided casters draw both faces.
    if (mesh.closed && !b.twoSided)
      glEnable(GL_CULL_FACE);
    else
      glDisable(GL_CULL_FACE);
    BindInstances(mesh, b.firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, mesh.indexType, nullptr, b.instanceCount);
    ++stats.drawCalls;
  }
}

void GlRenderer::DrawMeshes() {
  const FrameView& v = queue.View();
  glUseProgram(meshProgram);
  glUniformMatrix4fv(mu.viewProjection, 1, GL_FALSE, v.viewProjection.m);
  glUniformMatrix4fv(mu.lightViewProjection, 1, GL_FALSE, v.lightViewProjection.m);
  glUniform1f(mu.shadowNormalOffset, v.shadowTexelWorld * 1.5f);
  glUniform1i(mu.texture, 0);
  glUniform1i(mu.shadowMap, 1);
  glUniform1i(mu.shadows, v.shadows ? 1 : 0);
  float texel = 1.0f / std::max(settings.shadowMapSize, 16);
  glUniform2f(mu.shadowTexel, texel, texel);
  glUniform3f(mu.lightDirection, v.lightDirection.x, v.lightDirection.y, v.lightDirection.z);
  Vec3 light = v.hasLight ? v.lightColor : Vec3{};
  glUniform3f(mu.lightColor, light.x, light.y, light.z);
  glUniform3fv(mu.skyAmbient, 1, kSkyAmbient);
  glUniform3fv(mu.groundAmbient, 1, kGroundAmbient);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, sampledShadow);
  glActiveTexture(GL_TEXTURE0);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  bool blending = false, cullingFront = false;
  for (const MeshBatch& b : queue.Batches()) {
    if (b.transparent != blending) {
      blending = b.transparent;
      if (blending) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      }
      glDepthMask(blending ? GL_FALSE : GL_TRUE);
    }
    if (b.cullFront != cullingFront) {
      cullingFront = b.cullFront;
      glCullFace(cullingFront ? GL_FRONT : GL_BACK);
    }
    glUniform1i(mu.lit, b.shader == ShaderKind::Standard ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, TextureFor(b.texture));
    const GpuMesh& mesh = MeshFor(b.mesh);
    if (!mesh.vao) continue;
    BindInstances(mesh, b.firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, mesh.indexType, nullptr, b.instanceCount);
    ++stats.drawCalls;
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glCullFace(GL_BACK);
}

void GlRenderer::DrawUi() {
  const std::vector<UiVertex>& vertices = ui.Vertices();
  if (vertices.empty()) return;
  size_t bytes = vertices.size() * sizeof(UiVertex);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
  if (bytes > uiCapacity) uiCapacity = std::max(bytes, uiCapacity * 2);
  glBufferData(GL_ARRAY_BUFFER, uiCapacity, nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());

  const FrameView& v = queue.View();
  glUseProgram(uiProgram);
  glUniform2f(uiScreenSize, static_cast<float>(v.width), static_cast<float>(v.height));
  glUniform1i(uiTexture, 0);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_LEQUAL);
  for (const UiBatch& b : ui.Batches()) {
    if (b.depthTest)
      glEnable(GL_DEPTH_TEST);
    else
      glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, TextureFor(b.texture));
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.firstVertex), static_cast<GLsizei>(b.vertexCount));
    ++stats.drawCalls;
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glBindVertexArray(0);
}

void GlRenderer::Render(World& world, int drawableWidth, int drawableHeight) {
  stats = RenderStats::NextFrame(stats, drawableWidth, drawableHeight);
  Attach(world);
  if (drawableWidth <= 0 || drawableHeight <= 0) return;

  queue.Gather(world, drawableWidth, drawableHeight, {settings.shadowMapSize, settings.shadowDistance});
  ResolveTextures(world);
  ResolveMeshes();
  if (queue.TextCount() + queue.WorldTextCount() > 0) EnsureFont(world);
  stats.glyphs = queue.BuildUi(font.IsLoaded() ? &font : nullptr, ui);

  const FrameView& v = queue.View();
  UploadInstances();
  if (v.shadows) DrawShadowMap();

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawableWidth, drawableHeight);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  Color clear = v.hasCamera ? v.clearColor : Color{0, 0, 0, 1};
  glClearColor(clear.r, clear.g, clear.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (v.hasCamera) DrawMeshes();
  DrawUi();
  glBindVertexArray(0);

  queue.CountInto(stats);
}

}  // namespace

// ---- context creation -------------------------------------------------------------------

std::unique_ptr<Renderer> CreateGlRenderer(SDL_Window* window, const RendererSettings& settings) {
  if (!window) {
    Log::Error("OpenGL renderer: no window");
    return nullptr;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    // Devices without desktop GL may still offer GLES 3.0, which the shaders also target.
    std::string coreError = SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    context = SDL_GL_CreateContext(window);
    if (!context) {
      Log::Error("OpenGL renderer: no OpenGL 3.3 core or ES 3.0 context could be created (" + coreError +
                 ")");
      return nullptr;
    }
    Log::Info("OpenGL renderer: no OpenGL 3.3 core context (" + coreError + "); using OpenGL ES");
  }
  if (SDL_GL_MakeCurrent(window, context) != 0) {
    Log::Error(std::string("OpenGL renderer: the context cannot be made current (") + SDL_GetError() + ")");
    SDL_GL_DeleteContext(context);
    return nullptr;
  }
  bool desktop = epoxy_is_desktop_gl();
  int version = epoxy_gl_version();
  if (version < (desktop ? 33 : 30)) {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    Log::Error("OpenGL renderer: needs OpenGL 3.3 core or ES 3.0, the context offers " +
               std::string(desktop ? "" : "ES ") + std::to_string(version / 10) + "." +
               std::to_string(version % 10) + " (" + (renderer ? renderer : "unknown renderer") + ")");
    SDL_GL_DeleteContext(context);
    return nullptr;
  }
  const char* deviceName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  Log::Info(std::string("OpenGL renderer: ") + (desktop ? "OpenGL " : "OpenGL ES ") +
            std::to_string(version / 10) + "." + std::to_string(version % 10) + " on " +
            (deviceName ? deviceName : "an unknown device"));
  SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);  // refused by some drivers; harmless
  auto renderer = std::make_unique<GlRenderer>(window, context, desktop, settings);
  std::string error;
  if (!renderer->Init(error)) {
    Log::Error("OpenGL renderer: " + error);
    return nullptr;  // the destructor frees what was made and the context
  }
  return renderer;
}

}  // namespace eng
