// Navigation mesh build: static collider triangles in world space, then Recast (rasterise,
// filter, erode by the agent radius, regions, contours, polygons, detail) and Detour.
// Depends on: nav/NavBuild.h, physics/Physics.h (fields only), Recast, Detour.
#include "engine/nav/NavBuild.h"

#include "engine/physics/CharacterController.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <limits>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"

namespace eng::nav {

namespace {

// Far-flung colliders (a kill plane kilometres away) would ask for a grid of gigabytes; such
// a scene fails loudly instead.
constexpr int kMaxGridCells = 4096 * 4096;
// Points per ring, 30 degrees apart.
constexpr int kSphereSlices = 12;
// Bands from pole to pole. AddCapsule spends half of them on each cap, so the value has to stay
// even.
constexpr int kSphereStacks = 8;

// Adds one collider's triangles in world space with the slope rule applied per triangle.
class Sink {
 public:
  // Remembers how many vertices the mesh already holds, so that one collider's indices can start
  // at 0 whatever was gathered before it.
  Sink(InputMesh& inOut, const Transform& t, unsigned char inArea, float inWalkCos)
      : out(inOut),
        position(t.Position()),
        rotation(t.Rotation()),
        scale(t.LossyScale()),
        area(inArea),
        walkCos(inWalkCos),
        base(inOut.VertexCount()) {}

  // A point in the object's local space, scaled by the object's world scale.
  Vec3 World(Vec3 local) const { return position + rotation * Vec3::Scale(scale, local); }
  // A point offset from a scaled local centre by an already scaled local vector (spheres and
  // capsules keep their round shape whatever the scale).
  Vec3 WorldRound(Vec3 center, Vec3 offset) const {
    // The centre follows the object's scale but the offset does not; the caller has already scaled
    // it.
    return position + rotation * (Vec3::Scale(scale, center) + offset);
  }
  Vec3 Scale() const { return scale; }
  Quat Rotation() const { return rotation; }

  // Returns an index relative to this sink. If the mesh held 100 vertices before, the first call
  // returns 0 and Triangle stores it as 100.
  int Vertex(Vec3 p) {
    out.verts.insert(out.verts.end(), {p.x, p.y, p.z});
    return out.VertexCount() - 1 - base;
  }
  // Indices are relative to the first vertex this sink added. A convex shape passes its
  // centre so the normal can be turned outwards; open meshes count as two-sided.
  void Triangle(int a, int b, int c, const Vec3* convexCenter) {
    Vec3 va = At(a), vb = At(b), vc = At(c);
    Vec3 n = Vec3::Cross(vb - va, vc - va).Normalized();
    float up = n.y;
    if (convexCenter) {
      Vec3 centroid = (va + vb + vc) / 3.0f;
      // A normal that points towards the centre belongs to a reversed winding. Flipping the sign
      // of the slope value is enough; the stored vertex order stays as it was passed.
      if (Vec3::Dot(n, centroid - *convexCenter) < 0) up = -up;
    } else {
      up = std::fabs(up);
    }
    unsigned char id = kNullArea;
    // With a 45 degree limit walkCos is about 0.707, so a 30 degree slope (up 0.866) gets the
    // area. Steeper triangles are still stored, with the null area, so that they are rasterised as
    // obstacles.
    if (up > walkCos) id = area;
    out.tris.insert(out.tris.end(), {base + a, base + b, base + c});
    out.areas.push_back(id);
  }

 private:
  Vec3 At(int i) const {
    const float* v = &out.verts[static_cast<size_t>(base + i) * 3];
    return {v[0], v[1], v[2]};
  }

  InputMesh& out;
  Vec3 position;
  Quat rotation;
  Vec3 scale;
  unsigned char area;
  float walkCos;
  int base;
};

void AddBox(Sink& sink, const BoxCollider& box, std::vector<Solid>& solids) {
  Vec3 h = box.size * 0.5f;
  int v[8];
  for (int i = 0; i < 8; ++i) {
    // Bit 0 of the corner number picks the x side, bit 1 the y side and bit 2 the z side; corner 5
    // is (+x, -y, +z).
    Vec3 corner{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
    v[i] = sink.Vertex(sink.World(box.center + corner));
  }
  // Corners run round the edge of a face, so splitting along the first and third gives two
  // triangles that cover it. The winding differs between faces, which is why Triangle gets the
  // centre.
  static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                       {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  Vec3 c = sink.World(box.center);
  for (const auto& f : kFaces) {
    sink.Triangle(v[f[0]], v[f[1]], v[f[2]], &c);
    sink.Triangle(v[f[0]], v[f[2]], v[f[3]], &c);
  }
  Solid solid;
  solid.kind = Solid::Kind::Box;
  solid.center = c;
  solid.rotation = sink.Rotation();
  Vec3 e = Vec3::Scale(sink.Scale(), h);
  // A negative scale mirrors the box. The slab test in VerticalExtent needs positive extents, so
  // the sign is dropped.
  solid.half = {std::fabs(e.x), std::fabs(e.y), std::fabs(e.z)};
  Quat inv = solid.rotation.Inverse();
  // The inverse rotation applied to (p - c), split into its x, y and z parts. VerticalExtent can
  // then move a column into the box frame with a few multiplications instead of a rotation per
  // cell.
  solid.localX = inv * Vec3::Right();
  solid.localUp = inv * Vec3::Up();
  solid.localZ = inv * Vec3::Forward();
  solid.localOrigin = -(inv * c);
  solids.push_back(solid);
}

// A solid of revolution around local `axis` (0 x, 1 y, 2 z) from a profile of (radius,
// height) points running from one pole to the other.
void AddLathe(Sink& sink, Vec3 center, int axis, const std::vector<Vec2>& profile) {
  // Maps a distance along the axis and two coordinates across it to world space, so the code below
  // is the same for all three axes.
  auto place = [&](float along, float u, float w) {
    Vec3 p = axis == 0 ? Vec3{along, u, w} : axis == 1 ? Vec3{u, along, w} : Vec3{u, w, along};
    return sink.WorldRound(center, p);
  };
  std::vector<int> ringStart;
  std::vector<bool> pole;
  for (const Vec2& rp : profile) {
    ringStart.push_back(-1);
    // A ring of almost no radius becomes a single vertex; a full ring there would give triangles
    // without area.
    pole.push_back(rp.x < 1e-6f);
    if (pole.back()) {
      ringStart.back() = sink.Vertex(place(rp.y, 0, 0));
      continue;
    }
    for (int i = 0; i < kSphereSlices; ++i) {
      float a = 2.0f * kPi * static_cast<float>(i) / kSphereSlices;
      int idx = sink.Vertex(place(rp.y, rp.x * std::cos(a), rp.x * std::sin(a)));
      // The ring's vertices are added in one run, so vertex i of ring k is ringStart[k] + i.
      if (i == 0) ringStart.back() = idx;
    }
  }
  Vec3 c = sink.World(center);
  for (size_t k = 0; k + 1 < profile.size(); ++k) {
    for (int i = 0; i < kSphereSlices; ++i) {
      // Wraps round, so the last slice joins the first.
      int j = (i + 1) % kSphereSlices;
      int a0 = pole[k] ? ringStart[k] : ringStart[k] + i, a1 = pole[k] ? ringStart[k] : ringStart[k] + j;
      int b0 = pole[k + 1] ? ringStart[k + 1] : ringStart[k + 1] + i;
      int b1 = pole[k + 1] ? ringStart[k + 1] : ringStart[k + 1] + j;
      // A band between two rings has two triangles per slice. At a pole two of the four corners
      // are the same vertex, so the triangle that would use both is left out. A sphere of 8 bands
      // and 12 slices gets 168 triangles.
      if (!pole[k]) sink.Triangle(a0, a1, b1, &c);
      if (!pole[k + 1]) sink.Triangle(a0, b1, b0, &c);
    }
  }
}

float MaxAbs(float a, float b) {
  return std::max(std::fabs(a), std::fabs(b));
}

void AddSphere(Sink& sink, const SphereCollider& sphere, std::vector<Solid>& solids) {
  Vec3 s = sink.Scale();
  // A sphere stays round under uneven scale and takes the largest factor: scale (1, 2, -3) triples
  // the radius.
  float r = sphere.radius * std::max(MaxAbs(s.x, s.y), std::fabs(s.z));
  std::vector<Vec2> profile;
  // Runs from the top pole to the bottom one with both ends included, so 8 stacks give 9 profile
  // points.
  for (int k = 0; k <= kSphereStacks; ++k) {
    float a = kPi * static_cast<float>(k) / kSphereStacks;
    profile.push_back({r * std::sin(a), r * std::cos(a)});
  }
  AddLathe(sink, sphere.center, 1, profile);
  Solid solid;
  solid.kind = Solid::Kind::Sphere;
  solid.center = sink.World(sphere.center);
  solid.radius = r;
  solids.push_back(solid);
}

void AddCapsule(Sink& sink, const CapsuleCollider& capsule, std::vector<Solid>& solids) {
  Vec3 s = sink.Scale();
  // A direction outside 0 to 2 falls back to the nearest valid axis.
  int axis = std::clamp(capsule.direction, 0, 2);
  float along = axis == 0 ? std::fabs(s.x) : axis == 1 ? std::fabs(s.y) : std::fabs(s.z);
  float across = axis == 0 ? MaxAbs(s.y, s.z) : axis == 1 ? MaxAbs(s.x, s.z) : MaxAbs(s.x, s.y);
  float r = capsule.radius * across;
  // Half the distance between the centres of the end caps. Height 2 and radius 0.5 at scale 1 give
  // 0.5; a height below twice the radius gives 0, which leaves a sphere.
  float half = std::max(0.0f, capsule.height * along * 0.5f - r);
  std::vector<Vec2> profile;
  const int quarter = kSphereStacks / 2;
  // The upper cap, from the pole down to its widest ring at +half.
  for (int k = 0; k <= quarter; ++k) {
    float a = 0.5f * kPi * static_cast<float>(k) / quarter;
    profile.push_back({r * std::sin(a), half + r * std::cos(a)});
  }
  // The lower cap starts with its widest ring at -half. The band AddLathe draws between that ring
  // and the last one above is the cylinder wall.
  for (int k = 0; k <= quarter; ++k) {
    float a = 0.5f * kPi + 0.5f * kPi * static_cast<float>(k) / quarter;
    profile.push_back({r * std::sin(a), -half + r * std::cos(a)});
  }
  AddLathe(sink, capsule.center, axis, profile);
  Vec3 offset = axis == 0 ? Vec3{half, 0, 0} : axis == 1 ? Vec3{0, half, 0} : Vec3{0, 0, half};
  Solid solid;
  solid.kind = Solid::Kind::Capsule;
  // The segment ends use the same unscaled offset as the lathe, because `half` already includes
  // the scale.
  solid.a = sink.WorldRound(capsule.center, offset);
  solid.b = sink.WorldRound(capsule.center, -offset);
  solid.radius = r;
  solids.push_back(solid);
}

void AddMesh(Sink& sink, const MeshCollider& mesh) {
  // A plane is a flat square built from its size; the vertex and index lists are not read. Meshes
  // add no Solid, since an open surface has no inside to fill.
  if (mesh.plane) {
    float h = mesh.planeSize * 0.5f;
    int a = sink.Vertex(sink.World(mesh.center + Vec3{-h, 0, -h}));
    int b = sink.Vertex(sink.World(mesh.center + Vec3{h, 0, -h}));
    int c = sink.Vertex(sink.World(mesh.center + Vec3{h, 0, h}));
    int d = sink.Vertex(sink.World(mesh.center + Vec3{-h, 0, h}));
    sink.Triangle(a, b, c, nullptr);
    sink.Triangle(a, c, d, nullptr);
    return;
  }
  const int n = static_cast<int>(mesh.vertices.size());
  // The returned indices can be dropped: this sink is new, so vertex i of the collider is also
  // relative index i.
  for (const Vec3& v : mesh.vertices) sink.Vertex(sink.World(mesh.center + v));
  // The bound leaves out an incomplete triangle at the end of the list and also holds for an empty
  // one.
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    int a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    // A triangle with an index outside this collider's vertices is skipped; Triangle would
    // otherwise read other vertices or run past the array.
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
    sink.Triangle(a, b, c, nullptr);
  }
}

// The area of a collider: the nearest enabled NavMeshArea on its object or a parent.
unsigned char AreaOf(const Object& object) {
  for (const Object* o = &object; o; o = o->Parent()) {
    for (const auto& c : o->Components()) {
      auto* area = dynamic_cast<const NavMeshArea*>(c.get());
      // A disabled or destroyed component does not end the search, so a parent's area can still
      // apply.
      if (!area || !area->IsEnabled() || area->IsDestroyed()) continue;
      if (area->notWalkable) return kBlockedArea;
      // Shifts the area by one because id 0 means unwalkable. Area 2 becomes id 3, and 20 is
      // clamped to 15 and becomes 16, well below kBlockedArea.
      return static_cast<unsigned char>(std::clamp(area->area, 0, kAreaCount - 1) + 1);
    }
  }
  // Without an area component the collider belongs to area 0, which is id 1.
  return 1;
}

bool IsStatic(const Collider& c, const Scene* scene) {
  if (!c.IsActiveAndEnabled() || c.isTrigger) return false;
  // A character's capsule moves with it: it must not cut a hole in the mesh where it stood.
  if (dynamic_cast<const CharacterController*>(&c)) return false;
  if (c.object().GetScene() != scene) return false;
  // These move (or open) at run time: baked in, they would leave a hole where they stood.
  const Object& o = c.object();
  return !o.GetComponentInParent<Rigidbody>() && !o.GetComponentInParent<NavMeshAgent>() &&
         !o.GetComponentInParent<NavMeshObstacle>();
}

// Gives the spans under each carving obstacle's box their own area, after erosion so the
// box grown by the agent radius is what closes.
void MarkCarves(rcCompactHeightfield& chf, const std::vector<CarveBox>& carves, float agentRadius,
                float agentClimb) {
  for (const CarveBox& box : carves) {
    const float reach = std::max(std::max(box.half.x, box.half.z), 0.0f) * 1.4143f + agentRadius;
    const int x0 = std::max(0, static_cast<int>(std::floor((box.center.x - reach - chf.bmin[0]) / chf.cs)));
    const int x1 = std::min(chf.width - 1, static_cast<int>(std::floor((box.center.x + reach - chf.bmin[0]) / chf.cs)));
    const int z0 = std::max(0, static_cast<int>(std::floor((box.center.z - reach - chf.bmin[2]) / chf.cs)));
    const int z1 = std::min(chf.height - 1, static_cast<int>(std::floor((box.center.z + reach - chf.bmin[2]) / chf.cs)));
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        const rcCompactCell& cell = chf.cells[x + z * chf.width];
        for (unsigned i = cell.index, end = cell.index + cell.count; i < end; ++i) {
          unsigned char& area = chf.areas[i];
          if (area == RC_NULL_AREA) continue;
          Vec3 p{chf.bmin[0] + (static_cast<float>(x) + 0.5f) * chf.cs, chf.bmin[1] + chf.spans[i].y * chf.ch,
                 chf.bmin[2] + (static_cast<float>(z) + 0.5f) * chf.cs};
          if (box.Contains(p, agentRadius, agentClimb + chf.ch)) area |= kCarvedBit;
        }
      }
  }
}

// Recast objects have to go back through their own free functions. The overloads let one deleter
// serve all of them, so an early return in BuildMesh releases whatever exists by then.
struct RecastFree {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <typename T>
using RecastPtr = std::unique_ptr<T, RecastFree>;

// Returns null so that a build step can log and leave in one statement.
dtNavMesh* Fail(const char* step) {
  Log::Error(std::string("navigation: the mesh build failed at ") + step);
  return nullptr;
}

// Horizontal triangles (ground planes, box tops) cover most of a level, and Recast clips them
// cell by cell; here each row gets its covered run of cells at once. Same cover rule: every
// cell the triangle overlaps with some area gets a span.
void RasterizeFlat(rcContext& ctx, rcHeightfield& hf, const float* a, const float* b, const float* c,
                   unsigned char area, int flagMergeThr) {
  const float* v[3] = {a, b, c};
  const float y = (a[1] + b[1] + c[1]) / 3.0f - hf.bmin[1];
  // Span heights count from the bottom of the field, so a triangle outside its height range has no
  // place in it.
  if (y < 0 || y > hf.bmax[1] - hf.bmin[1]) return;
  const int smin = std::clamp(static_cast<int>(std::floor(y / hf.ch)), 0, RC_SPAN_MAX_HEIGHT);
  // A surface exactly on a cell boundary still needs one cell of thickness: y = 1 with cells of
  // 0.25 gives 4 for both roundings, and the span becomes 4 to 5.
  const int smax = std::clamp(static_cast<int>(std::ceil(y / hf.ch)), smin + 1, RC_SPAN_MAX_HEIGHT);
  const float zmin = std::min({a[2], b[2], c[2]}), zmax = std::max({a[2], b[2], c[2]});
  const int row0 = std::max(0, static_cast<int>(std::floor((zmin - hf.bmin[2]) / hf.cs)));
  const int row1 = std::min(hf.height - 1, static_cast<int>(std::floor((zmax - hf.bmin[2]) / hf.cs)));
  for (int iz = row0; iz <= row1; ++iz) {
    const float z0 = hf.bmin[2] + static_cast<float>(iz) * hf.cs, z1 = z0 + hf.cs;
    // A triangle that merely touches the row's border covers none of it.
    if (std::min(zmax, z1) - std::max(zmin, z0) <= 0) continue;
    // Starts as an inverted range, so the first point found sets both ends.
    float xmin = std::numeric_limits<float>::max(), xmax = -xmin;
    for (int i = 0; i < 3; ++i) {
      const float* p = v[i];
      const float* q = v[(i + 1) % 3];
      // The part of a triangle inside a row is convex, so its x range is set by the corners within
      // the row and the points where edges cross the row's two borders.
      if (p[2] >= z0 && p[2] <= z1) {
        xmin = std::min(xmin, p[0]);
        xmax = std::max(xmax, p[0]);
      }
      for (float zc : {z0, z1}) {
        // Both ends lie on one side of the border, or one lies on it and is picked up as a corner.
        // What is left has different z values at its ends, so the division below cannot be by
        // zero.
        if ((p[2] - zc) * (q[2] - zc) >= 0) continue;
        float x = p[0] + (zc - p[2]) / (q[2] - p[2]) * (q[0] - p[0]);
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
      }
    }
    // Also skips rows where no point was found and the range is still inverted.
    if (!(xmax > xmin)) continue;
    const int col0 = std::max(0, static_cast<int>(std::floor((xmin - hf.bmin[0]) / hf.cs)));
    // Rounding up and taking one off leaves out a cell that is only touched. With cells of 0.5
    // from x = 0, a run from 0.6 to 2.0 covers columns 1 to 3, not column 4.
    const int col1 = std::min(hf.width - 1, static_cast<int>(std::ceil((xmax - hf.bmin[0]) / hf.cs)) - 1);
    for (int ix = col0; ix <= col1; ++ix)
      rcAddSpan(&ctx, hf, ix, iz, static_cast<unsigned short>(smin), static_cast<unsigned short>(smax), area,
                flagMergeThr);
  }
}

bool Rasterize(rcContext& ctx, rcHeightfield& hf, const InputMesh& in, int flagMergeThr) {
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  for (int t = 0; t < in.TriangleCount(); ++t) {
    const float* a = &in.verts[static_cast<size_t>(in.tris[t * 3]) * 3];
    const float* b = &in.verts[static_cast<size_t>(in.tris[t * 3 + 1]) * 3];
    const float* c = &in.verts[static_cast<size_t>(in.tris[t * 3 + 2]) * 3];
    // Level triangles go straight to RasterizeFlat; the others are collected and passed to Recast
    // in one call, still indexing the shared vertex array.
    if (std::fabs(a[1] - b[1]) < 1e-5f && std::fabs(a[1] - c[1]) < 1e-5f) {
      RasterizeFlat(ctx, hf, a, b, c, in.areas[t], flagMergeThr);
      continue;
    }
    tris.insert(tris.end(), {in.tris[t * 3], in.tris[t * 3 + 1], in.tris[t * 3 + 2]});
    areas.push_back(in.areas[t]);
  }
  // A level made only of flat triangles leaves nothing to hand over, which counts as success.
  return areas.empty() ||
         rcRasterizeTriangles(&ctx, in.verts.data(), in.VertexCount(), tris.data(), areas.data(),
                              static_cast<int>(areas.size()), hf, flagMergeThr);
}

// Blocked spans have won their merges against walkable ones; now they become obstacles.
void ClearBlocked(rcHeightfield& hf) {
  // Each grid cell holds a linked list of spans. This has to run after Rasterize and FillSolids,
  // while the high blocked id still decides merges, and before the filters, which take any id
  // other than null as walkable.
  for (int i = 0; i < hf.width * hf.height; ++i)
    for (rcSpan* s = hf.spans[i]; s; s = s->next)
      if (s->area == kBlockedArea) s->area = RC_NULL_AREA;
}

// Widens [lo, hi] by [lo0, hi0] unless that is empty.
bool Interval(float lo0, float hi0, float& lo, float& hi) {
  if (lo0 > hi0) return false;
  lo = std::min(lo, lo0);
  hi = std::max(hi, hi0);
  return true;
}

bool SphereExtent(Vec3 c, float r, float x, float z, float& lo, float& hi) {
  float d2 = (x - c.x) * (x - c.x) + (z - c.z) * (z - c.z);
  if (d2 > r * r) return false;
  // Half the chord at that distance from the centre: radius 1 at distance 0.6 gives 0.8 above and
  // below.
  float h = std::sqrt(r * r - d2);
  return Interval(c.y - h, c.y + h, lo, hi);
}

// Where the vertical line through (x, z) is inside a solid; false when it misses.
bool VerticalExtent(const Solid& s, float x, float z, float& lo, float& hi) {
  constexpr float kBig = 1e30f;
  // An inverted range, so the first Interval call replaces it completely.
  lo = kBig;
  hi = -kBig;
  switch (s.kind) {
    case Solid::Kind::Box: {
      // Slabs in the box's own frame along the line p(t) = (x, t, z).
      Vec3 q0 = s.localX * x + s.localZ * z + s.localOrigin, d = s.localUp;
      float t0 = -kBig, t1 = kBig;
      const float qs[3] = {q0.x, q0.y, q0.z}, ds[3] = {d.x, d.y, d.z}, es[3] = {s.half.x, s.half.y, s.half.z};
      for (int i = 0; i < 3; ++i) {
        // The line runs parallel to this pair of faces, so it is between them for its whole length
        // or not at all; dividing by its direction would blow up.
        if (std::fabs(ds[i]) < 1e-6f) {
          if (std::fabs(qs[i]) > es[i]) return false;
          continue;
        }
        float ta = (-es[i] - qs[i]) / ds[i], tb = (es[i] - qs[i]) / ds[i];
        // A negative direction swaps the entry and exit, hence the min and max. The latest entry
        // and earliest exit bound the inside, and if they cross the line misses the box.
        t0 = std::max(t0, std::min(ta, tb));
        t1 = std::min(t1, std::max(ta, tb));
      }
      return Interval(t0, t1, lo, hi);
    }
    case Solid::Kind::Sphere:
      return SphereExtent(s.center, s.radius, x, z, lo, hi);
    case Solid::Kind::Capsule: {
      // Convex, so the hull of the two end spheres and the clipped cylinder is the extent.
      bool any = SphereExtent(s.a, s.radius, x, z, lo, hi);
      any = SphereExtent(s.b, s.radius, x, z, lo, hi) || any;
      Vec3 u = s.b - s.a, w0 = Vec3{x, 0, z} - s.a;
      float l2 = u.SqrLength();
      // The two ends coincide, so the capsule is a sphere; stopping here also avoids dividing by a
      // zero length.
      if (l2 < 1e-12f) return any;
      float wu = Vec3::Dot(w0, u);
      // The squared distance from the line's point at height t to the capsule's axis, minus the
      // squared radius, is qa * t * t + qb * t + qc. The line is inside the endless cylinder where
      // this is not positive.
      float qa = 1 - u.y * u.y / l2, qb = 2 * w0.y - 2 * wu * u.y / l2;
      float qc = w0.SqrLength() - wu * wu / l2 - s.radius * s.radius;
      float t0 = -kBig, t1 = kBig;
      // The capsule is upright, so the distance to its axis is the same at every height and the
      // sign of qc alone decides.
      if (qa < 1e-6f) {
        if (qc > 0) return any;
      } else {
        float disc = qb * qb - 4 * qa * qc;
        if (disc < 0) return any;
        float r = std::sqrt(disc);
        t0 = (-qb - r) / (2 * qa);
        t1 = (-qb + r) / (2 * qa);
      }
      // Only the part whose projection falls between the two ends.
      if (std::fabs(u.y) < 1e-6f) {
        if (wu < 0 || wu > l2) return any;
      } else {
        // The heights at which the projection reaches either end. An upright capsule from y = 3
        // down to y = 1 has wu = 6, u.y = -2 and l2 = 4, which gives 3 and 1.
        float ta = -wu / u.y, tb = (l2 - wu) / u.y;
        t0 = std::max(t0, std::min(ta, tb));
        t1 = std::min(t1, std::max(ta, tb));
      }
      // Interval has to be called first so that it can widen the range; a cylinder miss still
      // keeps what the end spheres found.
      return Interval(t0, t1, lo, hi) || any;
    }
  }
  return false;
}

void Bounds(const Solid& s, Vec3& mn, Vec3& mx) {
  if (s.kind == Solid::Kind::Box) {
    Vec3 e;
    for (Vec3 axis : {Vec3::Right(), Vec3::Up(), Vec3::Forward()}) {
      Vec3 w = s.rotation * axis;
      // Exactly one component of the unrotated axis is non-zero, and it picks the matching half
      // extent.
      float h = axis.x ? s.half.x : axis.y ? s.half.y : s.half.z;
      // The world extent sums the absolute share of every rotated axis. A unit half box turned 45
      // degrees about y reaches 0.707 + 0.707 = 1.414 along x.
      e += Vec3{std::fabs(w.x), std::fabs(w.y), std::fabs(w.z)} * h;
    }
    mn = s.center - e;
    mx = s.center + e;
    return;
  }
  Vec3 r{s.radius, s.radius, s.radius};
  // A sphere is treated as a capsule whose two ends are the same point.
  Vec3 a = s.kind == Solid::Kind::Sphere ? s.center : s.a, b = s.kind == Solid::Kind::Sphere ? s.center : s.b;
  mn = Vec3{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)} - r;
  mx = Vec3{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)} + r;
}

// Adds an unwalkable span over each column a solid covers; where it meets the solid's own top
// surface the merge keeps that surface's area, and the ground inside it disappears.
void FillSolids(rcContext& ctx, rcHeightfield& hf, const std::vector<Solid>& solids, int flagMergeThr) {
  const float top = hf.bmax[1] - hf.bmin[1];
  for (const Solid& s : solids) {
    Vec3 mn, mx;
    Bounds(s, mn, mx);
    // The solid's bounds limit the scan to nearby columns, clipped to the grid; a solid wholly
    // outside gives an empty range.
    int x0 = std::max(0, static_cast<int>(std::floor((mn.x - hf.bmin[0]) / hf.cs)));
    int x1 = std::min(hf.width - 1, static_cast<int>(std::floor((mx.x - hf.bmin[0]) / hf.cs)));
    int z0 = std::max(0, static_cast<int>(std::floor((mn.z - hf.bmin[2]) / hf.cs)));
    int z1 = std::min(hf.height - 1, static_cast<int>(std::floor((mx.z - hf.bmin[2]) / hf.cs)));
    for (int iz = z0; iz <= z1; ++iz) {
      for (int ix = x0; ix <= x1; ++ix) {
        float lo, hi;
        // Columns are tested at their centre, so the filled area can differ from the rasterised
        // surface by part of a cell at the rim.
        float x = hf.bmin[0] + (static_cast<float>(ix) + 0.5f) * hf.cs;
        float z = hf.bmin[2] + (static_cast<float>(iz) + 0.5f) * hf.cs;
        if (!VerticalExtent(s, x, z, lo, hi)) continue;
        lo = std::max(lo - hf.bmin[1], 0.0f);
        hi = std::min(hi - hf.bmin[1], top);
        // The clamping above leaves one end out of range when the solid lies entirely below or
        // above the field.
        if (hi < 0 || lo > top) continue;
        // Rounds outwards: 0.3 to 1.1 with cells of 0.25 fills cells 1 to 5, the upper bound
        // excluded.
        int smin = std::clamp(static_cast<int>(std::floor(lo / hf.ch)), 0, RC_SPAN_MAX_HEIGHT);
        int smax = std::clamp(static_cast<int>(std::ceil(hi / hf.ch)), smin + 1, RC_SPAN_MAX_HEIGHT);
        rcAddSpan(&ctx, hf, ix, iz, static_cast<unsigned short>(smin), static_cast<unsigned short>(smax),
                  RC_NULL_AREA, flagMergeThr);
      }
    }
  }
}

}  // namespace

bool CarveBox::Contains(Vec3 p, float margin, float below) const {
  Vec3 local = rotation.Inverse() * (p - center);
  return std::fabs(local.x) <= half.x + margin && std::fabs(local.z) <= half.z + margin && local.y <= half.y &&
         local.y >= -half.y - below;
}

CarveBox BoxOf(const NavMeshObstacle& obstacle) {
  const Transform& t = obstacle.transform();
  Vec3 scale = t.LossyScale();
  CarveBox box;
  box.center = t.Position() + t.Rotation() * Vec3::Scale(scale, obstacle.center);
  box.rotation = t.Rotation();
  Vec3 size = Vec3::Scale(scale, obstacle.size);
  box.half = {std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f};
  return box;
}

void GatherStaticGeometry(World& world, float maxSlope, InputMesh& out) {
  const float walkCos = std::cos(std::clamp(maxSlope, 0.0f, 90.0f) * kDeg2Rad);
  const Scene* scene = world.ActiveScene();
  // Hidden obstacles too: their footprint must have polygons of its own when they show.
  for (NavMeshObstacle* o : world.FindObjectsOfType<NavMeshObstacle>(true))
    if (o->carving && o->object().GetScene() == scene) out.carves.push_back(BoxOf(*o));
  for (Collider* c : world.FindObjectsOfType<Collider>()) {
    if (!IsStatic(*c, scene)) continue;
    Sink sink(out, c->transform(), AreaOf(c->object()), walkCos);
    if (auto* box = dynamic_cast<BoxCollider*>(c))
      AddBox(sink, *box, out.solids);
    else if (auto* sphere = dynamic_cast<SphereCollider*>(c))
      AddSphere(sink, *sphere, out.solids);
    else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c))
      AddCapsule(sink, *capsule, out.solids);
    else if (auto* mesh = dynamic_cast<MeshCollider*>(c))
      AddMesh(sink, *mesh);
  }
}

dtNavMesh* BuildMesh(const InputMesh& input, const NavBuildSettings& s, int& outPolygons,
                     std::vector<int>* outCarved) {
  outPolygons = 0;
  if (outCarved) outCarved->clear();
  if (input.TriangleCount() == 0) return nullptr;

  rcConfig cfg{};
  // Scene data may give any finite number; counts of cells are worked out wide and capped,
  // since narrowing past the int range is undefined.
  auto cells = [](double value) {
    return static_cast<int>(std::clamp(std::isfinite(value) ? value : 0.0, 0.0, 1.0e6));
  };
  cfg.cs = std::clamp(s.cellSize, 0.01f, 100.0f);
  cfg.ch = std::clamp(s.cellHeight, 0.01f, 100.0f);
  cfg.walkableSlopeAngle = std::clamp(s.maxSlope, 0.0f, 90.0f);
  cfg.walkableHeight = std::max(3, cells(std::ceil(static_cast<double>(s.agentHeight) / cfg.ch)));
  cfg.walkableClimb = cells(std::floor(static_cast<double>(s.agentClimb) / cfg.ch));
  cfg.walkableRadius = cells(std::ceil(static_cast<double>(s.agentRadius) / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 0.9f;
  cfg.minRegionArea = 8 * 8;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6.0f < 0.9f ? 0.0f : cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch;
  rcCalcBounds(input.verts.data(), input.VertexCount(), cfg.bmin, cfg.bmax);
  // Sized wide before Recast sizes it in int: huge colliders (or scales multiplied down a deep
  // tree) would overflow its count; non-finite bounds make no grid at all.
  const double spanX = (static_cast<double>(cfg.bmax[0]) - cfg.bmin[0]) / cfg.cs;
  const double spanZ = (static_cast<double>(cfg.bmax[2]) - cfg.bmin[2]) / cfg.cs;
  if (!std::isfinite(spanX) || !std::isfinite(spanZ) || !std::isfinite(cfg.bmin[1]) || !std::isfinite(cfg.bmax[1])) {
    Log::Error("navigation: the static colliders reach beyond any finite position; no mesh is built");
    return nullptr;
  }
  if ((spanX + 1) * (spanZ + 1) > kMaxGridCells) {
    std::ostringstream span;
    span.precision(3);
    span << spanX << " x " << spanZ;
    Log::Error("navigation: the static colliders span " + span.str() + " cells, more than a mesh build takes");
    return nullptr;
  }
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  rcContext ctx(false);
  RecastPtr<rcHeightfield> hf(rcAllocHeightfield());
  if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return Fail("the height field");
  if (!Rasterize(ctx, *hf, input, cfg.walkableClimb)) return Fail("rasterising");
  FillSolids(ctx, *hf, input.solids, cfg.walkableClimb);
  ClearBlocked(*hf);
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

  RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
    return Fail("the compact height field");
  hf.reset();
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return Fail("erosion");
  MarkCarves(*chf, input.carves, s.agentRadius, s.agentClimb);
  // Layer partitioning needs no distance field and costs a fraction of the watershed, with
  // polygons as good on open ground.
  if (!rcBuildRegionsMonotone(&ctx, *chf, 0, cfg.minRegionArea, 400)) return Fail("regions");

  RecastPtr<rcContourSet> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
    return Fail("contours");
  RecastPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return Fail("polygons");
  if (pmesh->npolys == 0) return nullptr;
  RecastPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh ||
      !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    return Fail("the detail mesh");

  // Detour rejects polygons without flags, so every polygon carries its area bit.
  for (int i = 0; i < pmesh->npolys; ++i) {
    if (pmesh->areas[i] & kCarvedBit) {
      pmesh->areas[i] &= static_cast<unsigned char>(~kCarvedBit);
      if (outCarved) outCarved->push_back(i);
    }
    int area = pmesh->areas[i] >= 1 && pmesh->areas[i] <= kAreaCount ? pmesh->areas[i] - 1 : 0;
    pmesh->areas[i] = static_cast<unsigned char>(area);
    pmesh->flags[i] = static_cast<unsigned short>(1u << area);
  }

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) return Fail("the Detour data");
  dtNavMesh* mesh = dtAllocNavMesh();
  if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
    dtFree(data);
    dtFreeNavMesh(mesh);
    return Fail("the Detour mesh");
  }
  outPolygons = pmesh->npolys;
  return mesh;
}

}  // namespace eng::nav
