// Gathering a frame: camera, sun and shadow fit, culled and batched meshes, UI elements.
#include "engine/render/RenderQueue.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/render/Font.h"
#include "engine/render/Light.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace eng {
namespace {

// How a button that cannot be pressed tints its image.
constexpr Color kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};
// Casters this far beyond the shadowed slice, towards the light, still throw shadows into it.
constexpr float kShadowCasterReach = 60;

// The top bit of a draw's key, above the solid bit, the shader, the texture and the mesh.
// BuildBatches tests it first, since transparent draws sort by depth before key.
constexpr uint64_t kTransparentBit = 1ull << 40;
// Set on every draw but outlines, so an object's outline sorts ahead of the object itself.
constexpr uint64_t kSolidBit = 1ull << 39;

Color Multiply(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

CanvasRect ScaleRect(const CanvasRect& r, float s) {
  return {r.min * s, r.max * s};
}

// The signed distance from the plane to the point, in world units only when the plane's normal has
// length one, as SetUpCamera makes it.
float Dot3(const Vec4& plane, Vec3 p) {
  return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// Matrices are column-major, so the last column, elements 12 to 14, holds the position.
Vec3 Translation(const Mat4& m) {
  return {m.m[12], m.m[13], m.m[14]};
}

}  // namespace

// Hands out a lasting id per distinct name, equal to the name's position in `names`, so an id
// leads back to its name. The empty name is 0, which untextured draws such as lines and outlines
// also pass.
int TextureTable::Intern(const std::string& name) {
  if (name.empty()) return 0;
  auto it = ids.find(name);
  if (it != ids.end()) return it->second;
  int id = static_cast<int>(names.size());
  names.push_back(name);
  ids.emplace(name, id);
  return id;
}

// Only alpha varies; the fill leaves the colour white, so the draw colour tints it. At size 4 the
// centre is 1.5 and the radius 2: pixel (1,1) gets alpha 255, pixel (0,1) 72 and the corner 0.
std::vector<uint8_t> SoftDiscPixels(int size) {
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 255);
  const float c = (size - 1) * 0.5f, r = size * 0.5f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Solid in the middle, smoothly to nothing at the rim.
      float d = std::hypot(x - c, y - c) / r;
      // Fully opaque out to 0.4 of the radius, then falling over the remaining 0.6.
      float t = std::clamp((1 - d) / 0.6f, 0.0f, 1.0f);
      rgba[(static_cast<size_t>(y) * size + x) * 4 + 3] = static_cast<uint8_t>(std::lround(t * t * (3 - 2 * t) * 255));
    }
  return rgba;
}

// Matches the first five characters, case included, so "Unlit/Color" is unlit. Every other name,
// even an empty or shorter one, is Standard.
ShaderKind ShaderKindOf(const std::string& shaderName) {
  return shaderName.compare(0, 5, "Unlit") == 0 ? ShaderKind::Unlit : ShaderKind::Standard;
}

// Rebuilds the whole frame from the world: the camera first, because culling needs its planes,
// then one walk over the live objects, then the light, the shadow fit, the batches and the
// canvases. The lists keep raw pointers to components (canvases, texts, images), so BuildUi must
// run before any of those is destroyed.
void RenderQueue::Gather(World& world, int width, int height, const QueueSettings& settings) {
  view = FrameView{};
  view.width = width;
  view.height = height;
  draws.clear();
  casters.clear();
  instances.clear();
  batches.clear();
  shadowBatches.clear();
  canvases.clear();
  ui.clear();
  rendererCount = casterCount = imageCount = textCount = worldTextCount = 0;
  particleCount = lineSegmentCount = outlineCount = 0;

  SetUpCamera(world);
  const Light* sun = nullptr;
  for (Object* o : world.AllObjects()) {
    if (o->IsDestroyed() || !o->ActiveInHierarchy()) continue;
    for (const auto& c : o->Components()) {
      if (c->IsDestroyed() || !c->IsEnabled()) continue;
      // Derived renderers match this cast too, so skinned ones are drawn the same way. Without a
      // camera nothing in the world is gathered, but canvases still are.
      if (auto* renderer = dynamic_cast<const MeshRenderer*>(c.get())) {
        if (!view.hasCamera) continue;
        const Outline* outline = o->GetComponent<Outline>();
        if (outline && (outline->IsDestroyed() || !outline->IsEnabled())) outline = nullptr;
        AddMesh(*renderer, outline);
      } else if (auto* particles = dynamic_cast<const ParticleSystem*>(c.get())) {
        // Canvas particles draw with their canvas.
        if (view.hasCamera && !particles->InCanvas()) AddParticles(*particles);
      } else if (auto* line = dynamic_cast<const LineRenderer*>(c.get())) {
        if (view.hasCamera) AddLine(*line);
      } else if (auto* text = dynamic_cast<const Text*>(c.get())) {
        // World labels join the UI list during the walk, ahead of every canvas element; other
        // texts wait for GatherCanvas.
        if (text->worldSpace && view.hasCamera) GatherWorldText(*text);
      } else if (auto* canvas = dynamic_cast<const Canvas*>(c.get())) {
        canvases.push_back(canvas);
      } else if (auto* light = dynamic_cast<const Light*>(c.get())) {
        // The first enabled directional light met is the sun, and later ones are ignored.
        if (!sun && light->type == LightType::Directional) sun = light;
      }
    }
  }
  if (sun) {
    view.hasLight = true;
    view.lightDirection = sun->Direction();
    // A direction of almost no length cannot orient the shadow view, so the light then shines
    // straight down.
    if (view.lightDirection.SqrLength() < 0.5f) view.lightDirection = {0, -1, 0};
    view.lightColor = Vec3{sun->color.r, sun->color.g, sun->color.b} * std::max(sun->intensity, 0.0f);
    // The shadow fit is built from the camera's frustum, so there are no shadows without a camera.
    view.shadows = sun->shadows && view.hasCamera;
  }
  // Must follow the walk and precede BuildBatches, which drops casters outside the box fitted
  // here.
  if (view.shadows) FitShadows(settings);
  BuildBatches();

  // Stable by sortOrder, so equal orders keep creation order. An insertion sort: there are few
  // canvases, and std::stable_sort would take a temporary buffer every frame.
  for (size_t i = 1; i < canvases.size(); ++i)
    for (size_t j = i; j > 0 && canvases[j - 1]->sortOrder > canvases[j]->sortOrder; --j)
      std::swap(canvases[j - 1], canvases[j]);
  for (const Canvas* canvas : canvases) GatherCanvas(*canvas);
}

// Leaves hasCamera false when there is no camera or no area to draw to, which also keeps the
// aspect from dividing by zero.
void RenderQueue::SetUpCamera(World& world) {
  const Camera* camera = Camera::Main(world);
  if (!camera || view.width <= 0 || view.height <= 0) return;
  float aspect = static_cast<float>(view.width) / view.height;
  view.hasCamera = true;
  view.view = camera->ViewMatrix();
  view.projection = camera->ProjectionMatrix(aspect);
  view.viewProjection = view.projection * view.view;
  view.cameraPosition = camera->transform().Position();
  view.cameraForward = camera->transform().Forward().Normalized();
  // The limits keep the tangent of the half angle finite and above zero for the shadow fit and
  // label sizes, and keep the far distance beyond the near one.
  view.fieldOfView = std::clamp(camera->fieldOfView, 1.0f, 179.0f);
  view.nearClip = std::max(camera->nearClip, 1e-4f);
  view.farClip = std::max(camera->farClip, view.nearClip * 1.001f);
  view.clearColor = camera->clearColor;

  // Clip-space planes (left, right, bottom, top, near, far) of the view-projection rows.
  const float* m = view.viewProjection.m;
  auto row = [m](int r) { return Vec4{m[r], m[4 + r], m[8 + r], m[12 + r]}; };
  Vec4 r3 = row(3);
  // A point is inside when -w <= x <= w in clip space, and likewise for y and z. Row 3 plus a row
  // gives the lower side and row 3 minus it the upper, so points inside give zero or more on all
  // six planes.
  for (int i = 0; i < 3; ++i) {
    Vec4 ri = row(i);
    frustum[i * 2] = {r3.x + ri.x, r3.y + ri.y, r3.z + ri.z, r3.w + ri.w};
    frustum[i * 2 + 1] = {r3.x - ri.x, r3.y - ri.y, r3.z - ri.z, r3.w - ri.w};
  }
  for (Vec4& p : frustum) {
    // With unit normals a plane's result is a distance, which InView can compare with a radius.
    float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (len > 0) p = {p.x / len, p.y / len, p.z / len, p.w / len};
  }
}

// Sets the light's matrices and the box that BuildBatches tests casters against. The box is fitted
// around a sphere, not the slice's corners, so its size does not depend on which way the camera
// faces.
void RenderQueue::FitShadows(const QueueSettings& settings) {
  // A sphere around the slice of the view frustum that gets shadows, seen along the light.
  float sliceFar = std::min(view.farClip, settings.shadowDistance);
  float tanHalf = std::tan(view.fieldOfView * kDeg2Rad * 0.5f);
  float aspect = static_cast<float>(view.width) / view.height;
  Quat camRot = Quat::LookRotation(view.cameraForward);
  Vec3 right = camRot * Vec3::Right(), up = camRot * Vec3::Up();
  Vec3 corners[8];
  int n = 0;
  // The slice's corners: four at the near distance and four at the far one, where half the height
  // is tanHalf times the distance and half the width is that times the aspect.
  for (float d : {view.nearClip, sliceFar})
    for (float sy : {-1.0f, 1.0f})
      for (float sx : {-1.0f, 1.0f})
        corners[n++] = view.cameraPosition + view.cameraForward * d + right * (sx * tanHalf * aspect * d) +
                       up * (sy * tanHalf * d);
  Vec3 centre;
  for (Vec3 c : corners) centre += c / 8.0f;
  float radius = 0;
  for (Vec3 c : corners) radius = std::max(radius, Vec3::Distance(c, centre));
  radius = std::ceil(radius);  // a steady size keeps texels from swimming as the camera turns

  Vec3 dir = view.lightDirection;
  // Looking almost straight up or down, the usual up vector would be nearly parallel to the view
  // and leave the rotation undefined.
  Vec3 lightUp = std::fabs(dir.y) > 0.99f ? Vec3::Forward() : Vec3::Up();
  // The light's view sits at the world origin, not at the camera, so the texel grid used below
  // stays fixed while the camera moves.
  lightView = Mat4::View({}, Quat::LookRotation(dir, lightUp));
  Vec3 c = lightView.MultiplyPoint(centre);
  // The box is two radii wide: radius 20 with a 2000-texel map gives texels of 0.02 m, and the
  // centre then moves in steps of that size.
  float texel = 2 * radius / std::max(settings.shadowMapSize, 1);
  c.x = std::floor(c.x / texel) * texel;  // whole texels, so still scenes keep still shadows
  c.y = std::floor(c.y / texel) * texel;
  shadowMin = {c.x - radius, c.y - radius};
  shadowMax = {c.x + radius, c.y + radius};
  // Only the side towards the light is extended: with the centre at depth 10 and radius 20, the
  // box runs from -70 to 30.
  shadowNear = c.z - radius - kShadowCasterReach;
  shadowFar = c.z + radius;
  view.lightViewProjection =
      Mat4::Ortho(shadowMin.x, shadowMax.x, shadowMin.y, shadowMax.y, shadowNear, shadowFar) * lightView;
  view.shadowTexelWorld = texel;
}

// Rejects a sphere only when it lies wholly behind one plane. One near a corner of the frustum may
// pass while out of sight, which costs a draw but never loses a visible object.
bool RenderQueue::InView(Vec3 centre, float radius) const {
  for (const Vec4& plane : frustum)
    if (Dot3(plane, centre) < -radius) return false;
  return true;
}

// Packs into the key what makes draws share a batch: mesh in bits 0 to 7, texture in 8 to 31,
// shader in 32 to 38, then the solid and transparent bits. Texture 3 on a Sphere (1) gives 0x301
// in the low bits. BuildBatches unpacks the same layout, so the two must change together, and a
// value too wide for its field would spill into the next.
void RenderQueue::AddDraw(PrimitiveMesh mesh, ShaderKind shader, int texture, bool outline, const Mat4& model,
                          Color color, bool blended) {
  DrawItem d;
  d.model = model;
  d.color = color;
  bool transparent = blended || color.a < 0.999f;
  d.key = (transparent ? kTransparentBit : 0) | (outline ? 0 : kSolidBit) |
          (static_cast<uint64_t>(shader) << 32) | (static_cast<uint64_t>(texture) << 8) |
          static_cast<uint64_t>(mesh);
  // Distance along the view direction, used to order transparent draws.
  d.depth = Vec3::Dot(Translation(model) - view.cameraPosition, view.cameraForward);
  draws.push_back(d);
}

// Casters are recorded before the view test, since an object off screen can still throw a shadow
// into view.
void RenderQueue::AddMesh(const MeshRenderer& renderer, const Outline* outline) {
  Mat4 model = WorldMatrix(renderer.transform());
  if (renderer.shadowCastingMode != ShadowMode::Off) casters.push_back({renderer.mesh, model});
  if (renderer.shadowCastingMode == ShadowMode::ShadowsOnly) return;
  // The largest axis scale keeps the bounding sphere big enough under non-uniform scale; the
  // outline's width is added so that an object is kept while just its outline shows.
  float maxScale = model.MaxScale();
  float outlineWidth = outline ? std::max(outline->width, 0.0f) : 0;
  if (!InView(Translation(model), PrimitiveBoundingRadius(renderer.mesh) * maxScale + outlineWidth)) return;
  ++rendererCount;
  const Material& mat = renderer.material;
  if (outline && outlineWidth > 0 && maxScale > 0) {
    // Grown so the thinnest side of the primitive (half a metre, the plane's 5 m aside) gains
    // about `width`; longer sides gain a little more, which reads the same.
    float half = (renderer.mesh == PrimitiveMesh::Plane ? 5.0f : 0.5f) * maxScale;
    // For a box scaled by 2 with width 0.1, half is 1 and grow 1.1, so each face moves out by 0.1.
    float grow = 1 + outlineWidth / half;
    // Scaling on the right happens in the mesh's own space and leaves the position alone. The
    // outline thus has the same depth as its object, and the key decides their order when both are
    // transparent.
    AddDraw(renderer.mesh, ShaderKind::Unlit, 0, true, model * Mat4::Scale({grow, grow, grow}),
            outline->color);
    ++outlineCount;
  }
  AddDraw(renderer.mesh, ShaderKindOf(mat.shader), textures.Intern(mat.mainTexture), false, model, mat.color);
  // The item just added, so this must directly follow the object's own AddDraw, not the outline's.
  DrawItem& d = draws.back();
  d.textureScale = mat.textureScale;
  d.textureOffset = mat.textureOffset;
  d.receiveShadows = renderer.receiveShadows;
}

void RenderQueue::AddParticles(const ParticleSystem& system) {
  float size = std::max(system.startSize, 0.0f);
  if (size <= 0) return;
  // Every quad turns to face along the camera's view, so one rotation serves them all.
  Quat facing = Quat::LookRotation(view.cameraForward);
  // The soft disc's edge is see-through whatever the colour, so particles always blend.
  const int sprite = textures.Intern(kParticleTexture);
  for (const ParticleSystem::Particle& p : system.Particles()) {
    Color color = system.ColorAt(p);
    // The quad's corners lie about 0.71 of its size from the centre, so the full size is a safe
    // radius.
    if (color.a <= 0 || !InView(p.position, size)) continue;
    AddDraw(PrimitiveMesh::Quad, ShaderKind::Unlit, sprite, false, Mat4::Trs(p.position, facing, {size, size, size}),
            color, true);
    ++particleCount;
  }
}

// Draws each pair of neighbouring points as a stretched unit box: from (0,0,0) to (0,0,4) at width
// 0.1 it is centred at z 2 and scaled (0.1, 0.1, 4). Fewer than two points draw nothing.
void RenderQueue::AddLine(const LineRenderer& line) {
  float width = std::max(line.width, 0.0f);
  if (width <= 0 || line.color.a <= 0) return;
  for (size_t i = 1; i < line.positions.size(); ++i) {
    Vec3 a = line.positions[i - 1], b = line.positions[i];
    Vec3 along = b - a;
    float length = along.Length();
    // Repeated points have no direction to divide out.
    if (length < 1e-5f) continue;
    Vec3 mid = (a + b) * 0.5f;
    if (!InView(mid, length * 0.5f + width)) continue;
    Vec3 dir = along / length;
    // The box's z axis runs along the segment; nearly vertical ones need another up vector.
    Quat rot = Quat::LookRotation(dir, std::fabs(dir.y) > 0.99f ? Vec3::Forward() : Vec3::Up());
    AddDraw(PrimitiveMesh::Box, ShaderKind::Unlit, 0, false, Mat4::Trs(mid, rot, {width, width, length}),
            line.color);
    ++lineSegmentCount;
  }
}

// Sorts the draws and merges neighbours with equal keys, so keys A, A, B give batches starting at
// instances 0 and 2. Mesh and shadow batches index one shared instance array, with the shadow
// instances after all the others.
void RenderQueue::BuildBatches() {
  // Opaque by batch key; transparent back to front (then by key, so equal depths still merge).
  std::sort(draws.begin(), draws.end(), [](const DrawItem& a, const DrawItem& b) {
    bool ta = a.key & kTransparentBit, tb = b.key & kTransparentBit;
    if (ta != tb) return tb;
    if (ta && a.depth != b.depth) return a.depth > b.depth;
    return a.key < b.key;
  });
  // No key reaches the bits above 40, so the first draw is sure to open a batch.
  uint64_t lastKey = ~0ull;
  for (const DrawItem& d : draws) {
    InstanceData inst;
    std::copy(std::begin(d.model.m), std::end(d.model.m), inst.model);
    inst.color[0] = d.color.r;
    inst.color[1] = d.color.g;
    inst.color[2] = d.color.b;
    inst.color[3] = d.color.a;
    inst.uvTransform[0] = d.textureScale.x;
    inst.uvTransform[1] = d.textureScale.y;
    inst.uvTransform[2] = d.textureOffset.x;
    inst.uvTransform[3] = d.textureOffset.y;
    inst.flags[0] = d.receiveShadows ? 1.0f : 0.0f;
    inst.flags[1] = inst.flags[2] = inst.flags[3] = 0;
    if (d.key != lastKey) {
      MeshBatch b;
      b.mesh = static_cast<PrimitiveMesh>(d.key & 0xFF);
      b.shader = static_cast<ShaderKind>((d.key >> 32) & 0x7F);
      b.texture = static_cast<int>((d.key >> 8) & 0xFFFFFF);
      b.transparent = d.key & kTransparentBit;
      b.cullFront = !(d.key & kSolidBit);
      b.firstInstance = static_cast<uint32_t>(instances.size());
      batches.push_back(b);
      lastKey = d.key;
    }
    ++batches.back().instanceCount;
    instances.push_back(inst);
  }

  if (!view.shadows) return;
  // Casters inside the light's box, by mesh.
  auto inside = [this](const CasterItem& c) {
    // The sphere is tested against the box in light space, so a caster that only overlaps an edge
    // is kept.
    Vec3 p = lightView.MultiplyPoint(Translation(c.model));
    float r = PrimitiveBoundingRadius(c.mesh) * c.model.MaxScale();
    return p.x + r >= shadowMin.x && p.x - r <= shadowMax.x && p.y + r >= shadowMin.y &&
           p.y - r <= shadowMax.y && p.z + r >= shadowNear && p.z - r <= shadowFar;
  };
  casters.erase(
      std::remove_if(casters.begin(), casters.end(), [&](const CasterItem& c) { return !inside(c); }),
      casters.end());
  // Sorting by mesh gives one shadow batch per mesh, as shadows need neither texture nor shader to
  // match.
  std::sort(casters.begin(), casters.end(),
            [](const CasterItem& a, const CasterItem& b) { return a.mesh < b.mesh; });
  casterCount = static_cast<int>(casters.size());
  for (const CasterItem& c : casters) {
    if (shadowBatches.empty() || shadowBatches.back().mesh != c.mesh) {
      MeshBatch b;
      b.mesh = c.mesh;
      b.firstInstance = static_cast<uint32_t>(instances.size());
      shadowBatches.push_back(b);
    }
    ++shadowBatches.back().instanceCount;
    // Only the matrix matters to a caster; the other values stay zero.
    InstanceData inst{};
    std::copy(std::begin(c.model.m), std::end(c.model.m), inst.model);
    instances.push_back(inst);
  }
  // With no caster left the frame counts as unshadowed, which CountInto also relies on.
  if (casters.empty()) view.shadows = false;
}

void RenderQueue::GatherWorldText(const Text& text) {
  if (text.GetText().empty() || text.color.a <= 0 || text.fontSize <= 0) return;
  Vec3 p = text.transform().Position();
  Vec4 clip = view.viewProjection * Vec4{p.x, p.y, p.z, 1};
  // For a perspective view w is the distance ahead of the camera. Testing it before dividing also
  // avoids a zero or negative divisor.
  if (clip.w < view.nearClip) return;  // behind the camera
  float nx = clip.x / clip.w, ny = clip.y / clip.w, nz = clip.z / clip.w;
  // The margin beyond 1 keeps labels whose anchor is just off screen but whose letters may reach
  // in; past depth 1 lies beyond the far plane.
  if (std::fabs(nx) > 1.5f || std::fabs(ny) > 1.5f || nz > 1) return;
  // fontSize is in hundredths of a metre at the label's distance.
  float pixelSize =
      text.fontSize * 0.01f * view.height / (2 * std::tan(view.fieldOfView * kDeg2Rad * 0.5f) * clip.w);
  if (pixelSize < 2) return;
  // The cap is given for a screen 1080 pixels high, so 20 allows 40 pixels at 2160.
  if (text.maxScreenSize > 0) pixelSize = std::min(pixelSize, text.maxScreenSize * view.height / 1080.0f);
  Vec2 at{(nx * 0.5f + 0.5f) * view.width, (ny * 0.5f + 0.5f) * view.height};
  ++worldTextCount;
  UiElement e;
  e.text = &text;
  // An empty rectangle: the label has an anchor point, not an area.
  e.rect = {at, at};
  e.color = text.color;
  e.pixelSize = pixelSize;
  e.depth = nz;
  e.depthTest = true;
  ui.push_back(e);
}

void RenderQueue::GatherCanvas(const Canvas& canvas) {
  Vec2 screen{static_cast<float>(view.width), static_cast<float>(view.height)};
  GatherUiObject(canvas.object(), canvas.RootRect(screen), canvas.ScaleFactor(screen));
}

// Adds an object's elements before its children's, so children come later in the list. The
// rectangle stays in canvas units all the way down and is scaled only when an element is written,
// which keeps the scale from being applied twice.
void RenderQueue::GatherUiObject(const Object& object, const CanvasRect& rect, float scale) {
  for (const auto& c : object.Components()) {
    if (c->IsDestroyed() || !c->IsEnabled()) continue;
    if (auto* image = dynamic_cast<const Image*>(c.get())) {
      if (image->color.a <= 0) continue;
      UiElement e;
      e.image = image;
      e.rect = ScaleRect(rect, scale);
      e.color = image->color;
      if (const Button* button = object.GetComponent<Button>();
          button && button->IsEnabled() && !button->interactable)
        e.color = Multiply(e.color, kDisabledTint);
      e.texture = textures.Intern(image->texture);
      ui.push_back(e);
      ++imageCount;
    } else if (auto* particles = dynamic_cast<const ParticleSystem*>(c.get())) {
      const float size = std::max(particles->startSize, 0.0f) * scale;
      if (size <= 0) continue;
      const Vec2 centre = rect.Center() * scale;
      const int sprite = textures.Intern(kParticleTexture);
      for (const ParticleSystem::Particle& p : particles->Particles()) {
        UiElement e;
        e.color = particles->ColorAt(p);
        if (e.color.a <= 0) continue;
        // Particle x and y are canvas units from the rectangle's centre: centre (100, 50), offset
        // (10, 0) and scale 2 give pixel (220, 100).
        const Vec2 at = centre + Vec2{p.position.x, p.position.y} * scale;
        e.rect = {at - Vec2{size, size} * 0.5f, at + Vec2{size, size} * 0.5f};
        e.texture = sprite;
        e.particle = true;
        ui.push_back(e);
        ++particleCount;
      }
    } else if (auto* text = dynamic_cast<const Text*>(c.get())) {
      if (text->worldSpace || text->GetText().empty() || text->color.a <= 0 || text->fontSize <= 0) continue;
      UiElement e;
      e.text = text;
      e.rect = ScaleRect(rect, scale);
      e.color = text->color;
      e.pixelSize = text->fontSize * scale;
      // A value above zero sends the text to AddFittedText in BuildUi. Size 20 with minimum 10 at
      // scale 2 may shrink from 40 to 20 pixels.
      if (text->bestFit) e.fitMinPixelSize = std::max(1.0f, std::min(text->minFontSize * scale, e.pixelSize));
      ui.push_back(e);
      ++textCount;
    }
  }
  for (const Object* child : object.Children()) {
    // A nested canvas is skipped with its subtree because Gather lists it separately; walking it
    // here would add its elements twice.
    if (child->IsDestroyed() || !child->ActiveInHierarchy() || child->GetComponent<Canvas>()) continue;
    const UIRect* r = child->GetComponent<UIRect>();
    // A child without a UIRect passes its parent's rectangle on.
    GatherUiObject(*child, r ? r->ComputeRect(rect) : rect, scale);
  }
}

// Turns the gathered elements into geometry in list order, replacing what `out` held. With a null
// font texts are skipped and the result is 0.
int RenderQueue::BuildUi(const Font* font, UiBatcher& out) const {
  out.Clear();
  int glyphs = 0;
  for (const UiElement& e : ui) {
    if (e.particle) {
      out.AddImage(e.rect, e.color, ImageType::Simple, FillMethod::Horizontal, 1, e.texture);
    } else if (e.image) {
      out.AddImage(e.rect, e.color, e.image->imageType, e.image->fillMethod, e.image->FillAmount(),
                   e.texture);
    } else if (font && e.fitMinPixelSize > 0) {
      glyphs += out.AddFittedText(*font, e.text->GetText(), e.pixelSize, e.fitMinPixelSize, e.rect,
                                  e.text->alignment, e.color);
    } else if (font) {
      glyphs += out.AddText(*font, e.text->GetText(), e.pixelSize, e.rect, e.text->alignment, e.color,
                            e.depth, e.depthTest);
    }
  }
  return glyphs;
}

void RenderQueue::CountInto(RenderStats& stats) const {
  stats.hasCamera = View().hasCamera;
  stats.renderers = RendererCount();
  stats.meshBatches = static_cast<int>(Batches().size());
  // ShadowCasterCount is reported only while the shadow pass has something to draw.
  stats.shadowCasters = View().shadows ? ShadowCasterCount() : 0;
  stats.canvases = CanvasCount();
  stats.images = ImageCount();
  stats.texts = TextCount();
  stats.worldTexts = WorldTextCount();
  stats.particles = ParticleCount();
  stats.lineSegments = LineSegmentCount();
  stats.outlines = OutlineCount();
}

}  // namespace eng
