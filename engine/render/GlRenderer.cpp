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
// batch; Standard (hemisphere ambient + sun, 3x3 PCF shadow map) and Unlit materials; colour,
// main texture, texture offset and scale; alpha blending for transparent colours; shadow
// modes Off, On, TwoSided (no face culling into the map) and ShadowsOnly; receiveShadows;
// UI images with fills and tint, text from a baked atlas, depth-tested world labels;
// particles (camera-facing quads with the soft disc, blended; canvas ones as UI quads), line pieces (thin boxes) and outlines (an enlarged unlit
// copy drawn first with front faces culled), all through the same instanced batches.
// Not implemented: combined meshes, MSAA.
//
// A steady frame allocates nothing: the queue and UI geometry reuse their vectors and the
// GPU buffers only grow.
// Depends on: render (RenderQueue, UiBatcher, Font, Primitives, GlShaders), core (World, Log),
// scene (Assets root for textures and fonts), SDL2, libepoxy, stb_image.
#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image.h>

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
#include "engine/render/Primitives.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"
#include "engine/render/UiBatcher.h"
#include "engine/assets/Assets.h"

namespace eng {
namespace {

// Ambient light from above and below; the sun adds to it.
constexpr float kSkyAmbient[3] = {0.40f, 0.43f, 0.48f};
// Roughly half as bright as the sky term and slightly warm, where the sky's is bluish; DrawMeshes
// sends both whether or not there is a light.
constexpr float kGroundAmbient[3] = {0.22f, 0.21f, 0.20f};

// GL objects of one primitive. The vertex array remembers the index buffer and the per-vertex
// attributes; zero names mean not created yet, which glDelete calls ignore. Indices are 16-bit,
// and indexCount counts indices, not triangles.
struct GpuMesh {
  GLuint vao = 0, vertices = 0, indices = 0;
  GLsizei indexCount = 0;
};

// Unresolved names are looked up on disk by the next ResolveTextures. Missing is remembered so the
// file is not searched for and logged every frame; a later SetTexture still turns it into Ready.
enum class TextureState : uint8_t { Unresolved, Ready, Missing };

struct GpuTexture {
  GLuint id = 0;
  TextureState state = TextureState::Unresolved;
};

GLuint CompileStage(GLenum stage, const char* header, const char* body, std::string& error) {
  GLuint shader = glCreateShader(stage);
  // GL joins the two strings in this order, so one shader body serves desktop GL and ES and only
  // the header differs.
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
  // Only flagged for deletion while attached; GL frees the shaders together with the program, so
  // nobody has to keep their names.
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

// Uploads width * height * 4 bytes of tightly packed rows and lets GL copy them, so the caller may
// free rgba afterwards. Leaves the new texture bound to the active unit.
GLuint MakeTexture(int width, int height, const uint8_t* rgba) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // The minifying filter below reads mip levels; without them the texture would be incomplete.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return id;
}

// Owns the GL context, not the window, which must outlive it. Init has to succeed before the first
// Render. Methods other than the destructor assume the context is already current, and Render
// leaves swapping the buffers to its caller. A frame flows from queue and ui, filled on the CPU,
// through UploadInstances and DrawUi's own upload into the instanced and UI draws.
class GlRenderer final : public Renderer {
 public:
  GlRenderer(SDL_Window* inWindow, SDL_GLContext inContext, bool inDesktop,
             const RendererSettings& inSettings)
      : window(inWindow), context(inContext), desktop(inDesktop), settings(inSettings) {}
  ~GlRenderer() override;

  bool Init(std::string& error);
  void Render(World& world, int drawableWidth, int drawableHeight) override;
  const RenderStats& LastFrame() const override { return stats; }
  bool SetTexture(const std::string& name, int width, int height, const uint8_t* rgba) override;
  const char* BackendName() const override { return desktop ? "OpenGL" : "OpenGL ES"; }

 private:
  // Init fills this by position, so a new member needs its lookup at the same place in that list.
  // A uniform the linker dropped gets -1, which glUniform calls ignore.
  struct MeshUniforms {
    GLint viewProjection, lightViewProjection, shadowNormalOffset, texture, shadowMap, lit, shadows,
        shadowTexel, lightDirection, lightColor, skyAmbient, groundAmbient;
  };

  // Grows textures to cover id. The reference dies with the next call that grows the vector, so
  // don't hold it across calls.
  GpuTexture& Slot(int id);
  void ResolveTextures(World& world);
  GLuint TextureFor(int id);
  void EnsureFont(World& world);
  void BindInstances(const GpuMesh& mesh, uint32_t firstInstance);
  void UploadInstances();
  void DrawShadowMap();
  void DrawMeshes();
  void DrawUi();

  SDL_Window* window;
  SDL_GLContext context;
  bool desktop;
  RendererSettings settings;
  RenderQueue queue;
  UiBatcher ui;
  Font font;
  // Set on the first attempt, successful or not, so a missing font is searched for and logged
  // once.
  bool fontTried = false;
  RenderStats stats;

  GLuint meshProgram = 0, shadowProgram = 0, uiProgram = 0;
  MeshUniforms mu{};
  GLint shadowLightViewProjection = -1, uiScreenSize = -1, uiTexture = -1;
  std::array<GpuMesh, kPrimitiveMeshCount> meshes{};
  GLuint instanceBuffer = 0;
  size_t instanceCapacity = 0;  // bytes
  GLuint uiVao = 0, uiBuffer = 0;
  size_t uiCapacity = 0;  // bytes
  GLuint whiteTexture = 0, fontTexture = 0;
  GLuint shadowTexture = 0, shadowFramebuffer = 0;
  std::vector<GpuTexture> textures;  // by TextureTable id; [0] unused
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
    // The enum value is the index into meshes, which is how batches find their mesh when drawn.
    MeshData data = BuildPrimitive(static_cast<PrimitiveMesh>(i));
    GpuMesh& m = meshes[i];
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
    glBufferData(GL_ARRAY_BUFFER, data.vertices.size() * sizeof(MeshVertex), data.vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(gl::kAttrPosition);
    glVertexAttribPointer(gl::kAttrPosition, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(gl::kAttrNormal);
    glVertexAttribPointer(gl::kAttrNormal, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(gl::kAttrUv);
    glVertexAttribPointer(gl::kAttrUv, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glGenBuffers(1, &m.indices);
    // This binding is stored in the vertex array bound above, so drawing only needs m.vao.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, data.indices.size() * sizeof(uint16_t), data.indices.data(),
                 GL_STATIC_DRAW);
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    // Per-instance attributes: divisor 1 advances them once per instance. Their pointers are set
    // by BindInstances at draw time. The loop needs the model, colour, UV transform and flags
    // locations to be consecutive, from kAttrModel0 to kAttrFlags.
    for (GLuint a = gl::kAttrModel0; a <= gl::kAttrFlags; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
  }

  glGenVertexArrays(1, &uiVao);
  glBindVertexArray(uiVao);
  glGenBuffers(1, &uiBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
  glEnableVertexAttribArray(0);
  // Position takes three floats starting at x. The pointers refer to uiBuffer by name, so DrawUi
  // can reallocate its storage without setting them again.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, r)));
  glBindVertexArray(0);

  // TextureFor returns this wherever a batch has no usable texture, so something valid is always
  // bound.
  const uint8_t white[4] = {255, 255, 255, 255};
  whiteTexture = MakeTexture(1, 1, white);
  const std::vector<uint8_t> disc = SoftDiscPixels(64);
  SetTexture(kParticleTexture, 64, 64, disc.data());

  // The floor of 16 keeps a zero or negative setting from making an invalid texture; DrawShadowMap
  // and DrawMeshes repeat it and must agree on the size.
  int size = std::max(settings.shadowMapSize, 16);
  glGenTextures(1, &shadowTexture);
  glBindTexture(GL_TEXTURE_2D, shadowTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Sampling returns the result of a depth comparison instead of the depth: 1 where the reference
  // is at most the stored value, which means lit. With linear filtering the GL may blend
  // neighbouring results.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
  // A depth-only framebuffer has no colour attachment, so drawing and reading colour are turned
  // off. glDrawBuffers is used because ES 3.0 has no glDrawBuffer.
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    error = "the shadow-map framebuffer is incomplete (status " + std::to_string(status) + ")";
    return false;
  }
  if (GLenum e = glGetError(); e != GL_NO_ERROR) {
    error = "GL error " + std::to_string(e) + " while setting up";
    return false;
  }
  return true;
}

GlRenderer::~GlRenderer() {
  // Names are deleted in whichever context is current, so this one is made current first. The
  // destructor also runs after a failed Init: names still 0 are ignored. The context goes last, as
  // the deletions need it.
  SDL_GL_MakeCurrent(window, context);
  for (GpuMesh& m : meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vertices);
    glDeleteBuffers(1, &m.indices);
  }
  for (GpuTexture& t : textures)
    if (t.id) glDeleteTextures(1, &t.id);
  const GLuint textureIds[] = {whiteTexture, fontTexture, shadowTexture};
  glDeleteTextures(3, textureIds);
  glDeleteFramebuffers(1, &shadowFramebuffer);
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
  // Interning gives the same id the queue uses for this name, so replacing a texture keeps
  // existing ids valid and also clears an earlier Missing.
  GpuTexture& t = Slot(queue.Textures().Intern(name));
  if (t.id) glDeleteTextures(1, &t.id);
  t.id = MakeTexture(width, height, rgba);
  t.state = TextureState::Ready;
  return true;
}

// Runs after Gather, so names interned by then are settled before anything is drawn. It touches
// the disk only for names still Unresolved, so a steady frame just walks the table.
void GlRenderer::ResolveTextures(World& world) {
  TextureTable& table = queue.Textures();
  for (int id = 1; id <= table.Count(); ++id) {
    GpuTexture& t = Slot(id);
    if (t.state != TextureState::Unresolved) continue;
    const std::string& name = table.Name(id);
    std::filesystem::path dir = Assets::Of(world).Root() / "textures";
    // "crate" becomes crate.png, while "crate.jpg" is used as it is.
    std::filesystem::path file = dir / (std::filesystem::path(name).has_extension() ? name : name + ".png");
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
    if (!pixels) {
      Log::Warning("texture \"" + name + "\" is not set in code nor found in " + dir.string() +
                   ": drawn without it");
      t.state = TextureState::Missing;
      continue;
    }
    t.id = MakeTexture(w, h, pixels);
    t.state = TextureState::Ready;
    stbi_image_free(pixels);
  }
}

GLuint GlRenderer::TextureFor(int id) {
  if (id == kUiFontTexture) return fontTexture ? fontTexture : whiteTexture;
  // Ids of 0 or below, ids beyond the table and textures that are not Ready fall back to white.
  if (id <= 0 || static_cast<size_t>(id) >= textures.size()) return whiteTexture;
  return textures[id].state == TextureState::Ready ? textures[id].id : whiteTexture;
}

// ---- font -------------------------------------------------------------------------------

void GlRenderer::EnsureFont(World& world) {
  if (fontTried) return;
  fontTried = true;
  std::vector<std::string> candidates;
  // An explicit path is the only candidate: if it is absent, the defaults are not tried.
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
    // A file that exists but cannot be baked ends the search; later candidates are tried only when
    // a path is absent.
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
    // Set one channel at a time because ES 3.0 lacks the combined GL_TEXTURE_SWIZZLE_RGBA.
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
    // At least doubles, so slowly growing scenes do not reallocate at a new size each frame: from
    // 1000 bytes, a need of 1200 gives 2000 and a need of 5000 gives 5000.
    instanceCapacity = std::max(bytes, instanceCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, instanceCapacity, nullptr, GL_STREAM_DRAW);
  } else {
    glBufferData(GL_ARRAY_BUFFER, instanceCapacity, nullptr, GL_STREAM_DRAW);  // orphan last frame's copy
  }
  if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, queue.Instances().data());
}

// GL 3.3 has no base instance, so each batch points the per-instance attributes at its range.
void GlRenderer::BindInstances(const GpuMesh& mesh, uint32_t firstInstance) {
  // The pointers below are recorded in this vertex array together with the instance buffer bound
  // next, and it stays bound for the draw that follows. For firstInstance 10, every pointer starts
  // ten strides in.
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  const size_t base = static_cast<size_t>(firstInstance) * sizeof(InstanceData);
  auto at = [base](size_t offset) { return reinterpret_cast<void*>(base + offset); };
  const GLsizei stride = sizeof(InstanceData);
  // A mat4 attribute takes four consecutive locations, one per column, 16 bytes apart.
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(gl::kAttrModel0 + c, 4, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(InstanceData, model) + c * 4 * sizeof(float)));
  glVertexAttribPointer(gl::kAttrColor, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(InstanceData, color)));
  glVertexAttribPointer(gl::kAttrUvTransform, 4, GL_FLOAT, GL_FALSE, stride,
                        at(offsetof(InstanceData, uvTransform)));
  glVertexAttribPointer(gl::kAttrFlags, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(InstanceData, flags)));
}

// Renders scene depth as the light sees it into shadowTexture, for DrawMeshes to sample. It
// changes the viewport, culling and framebuffer, so it must run before Render sets up the main
// pass.
void GlRenderer::DrawShadowMap() {
  const FrameView& v = queue.View();
  int size = std::max(settings.shadowMapSize, 16);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
  glViewport(0, 0, size, size);
  // glClear obeys the depth mask, so writing has to be on before the clear.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);  // both faces cast, so open meshes (planes, quads) do too
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes stored depth slightly away from the light, more on steep faces, so lit surfaces do not
  // shadow themselves.
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(shadowProgram);
  glUniformMatrix4fv(shadowLightViewProjection, 1, GL_FALSE, v.lightViewProjection.m);
  for (const MeshBatch& b : queue.ShadowBatches()) {
    const GpuMesh& mesh = meshes[static_cast<int>(b.mesh)];
    BindInstances(mesh, b.firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, b.instanceCount);
    ++stats.drawCalls;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::DrawMeshes() {
  const FrameView& v = queue.View();
  glUseProgram(meshProgram);
  glUniformMatrix4fv(mu.viewProjection, 1, GL_FALSE, v.viewProjection.m);
  glUniformMatrix4fv(mu.lightViewProjection, 1, GL_FALSE, v.lightViewProjection.m);
  // Grows with the world size of a shadow texel, since coarser maps need more offset: a texel of
  // 0.04 gives 0.06.
  glUniform1f(mu.shadowNormalOffset, v.shadowTexelWorld * 1.5f);
  glUniform1i(mu.texture, 0);
  glUniform1i(mu.shadowMap, 1);
  glUniform1i(mu.shadows, v.shadows ? 1 : 0);
  float texel = 1.0f / std::max(settings.shadowMapSize, 16);
  glUniform2f(mu.shadowTexel, texel, texel);
  glUniform3f(mu.lightDirection, v.lightDirection.x, v.lightDirection.y, v.lightDirection.z);
  // Without a light the sun term is black and ambient light remains.
  Vec3 light = v.hasLight ? v.lightColor : Vec3{};
  glUniform3f(mu.lightColor, light.x, light.y, light.z);
  glUniform3fv(mu.skyAmbient, 1, kSkyAmbient);
  glUniform3fv(mu.groundAmbient, 1, kGroundAmbient);
  // The shadow map stays on unit 1 for the whole pass; unit 0 is made active again because the
  // batch loop binds colour textures to the active unit.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTexture);
  glActiveTexture(GL_TEXTURE0);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  // Mirror the GL state so it changes only when a batch differs from the one before. They assume
  // blending off, depth writes on and back faces culled at this point, which Render, the lines
  // above and the resets at the end of DrawMeshes and DrawUi provide.
  bool blending = false, cullingFront = false;
  for (const MeshBatch& b : queue.Batches()) {
    if (b.transparent != blending) {
      blending = b.transparent;
      if (blending) {
        glEnable(GL_BLEND);
        // Alpha uses its own factors so an opaque target stays opaque: 0.25 over 1 gives 0.25 + 1
        // * 0.75 = 1, where the colour factors would give 0.8125.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      }
      // Transparent surfaces are still depth-tested but do not write depth, so one cannot cut away
      // another drawn after it.
      glDepthMask(blending ? GL_FALSE : GL_TRUE);
    }
    // With front faces culled only the far side of the enlarged outline copy is drawn, so the
    // object itself stays visible in front of it.
    if (b.cullFront != cullingFront) {
      cullingFront = b.cullFront;
      glCullFace(cullingFront ? GL_FRONT : GL_BACK);
    }
    glUniform1i(mu.lit, b.shader == ShaderKind::Standard ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, TextureFor(b.texture));
    const GpuMesh& mesh = meshes[static_cast<int>(b.mesh)];
    BindInstances(mesh, b.firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, b.instanceCount);
    ++stats.drawCalls;
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glCullFace(GL_BACK);
}

// Draws the vertices BuildUi left in ui, in batch order. Depth is not written here, so later
// batches cover earlier ones and the order is what layers the UI.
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
    // Depth-tested batches are hidden by nearer meshes, whose depth the mesh pass left behind; the
    // others draw over everything so far.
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
  // Done before the size check, so a frame with nothing to draw on still yields fresh stats.
  stats = RenderStats::NextFrame(stats, drawableWidth, drawableHeight);
  if (drawableWidth <= 0 || drawableHeight <= 0) return;

  // Order matters: Gather fills the queue, textures and font are resolved from it, and BuildUi
  // needs the font to produce glyphs. All of it comes before the uploads and draws.
  queue.Gather(world, drawableWidth, drawableHeight, {settings.shadowMapSize, settings.shadowDistance});
  ResolveTextures(world);
  if (queue.TextCount() + queue.WorldTextCount() > 0) EnsureFont(world);
  stats.glyphs = queue.BuildUi(font.IsLoaded() ? &font : nullptr, ui);

  const FrameView& v = queue.View();
  UploadInstances();
  if (v.shadows) DrawShadowMap();

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawableWidth, drawableHeight);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Without a camera the frame is black, but the UI is still drawn over it.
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
  // The version queries and the GL calls below need a current context.
  if (SDL_GL_MakeCurrent(window, context) != 0) {
    Log::Error(std::string("OpenGL renderer: the context cannot be made current (") + SDL_GetError() + ")");
    SDL_GL_DeleteContext(context);
    return nullptr;
  }
  bool desktop = epoxy_is_desktop_gl();
  // Encoded as 10 * major + minor, so 3.3 is 33 and ES 3.0 is 30.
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
  // From here the renderer owns the context, so the error path below must not delete it as the
  // earlier ones do.
  auto renderer = std::make_unique<GlRenderer>(window, context, desktop, settings);
  std::string error;
  if (!renderer->Init(error)) {
    Log::Error("OpenGL renderer: " + error);
    return nullptr;  // the destructor frees what was made and the context
  }
  return renderer;
}

}  // namespace eng
