// Navigation mesh build, internal to the nav module: gathers the triangles of the loaded
// scene's static colliders (read straight from the collider fields and object transforms,
// so it needs nothing from the physics simulation) and runs them through Recast into a
// single-tile Detour mesh. Depends on: core, physics (collider types), Recast, Detour.
#pragma once

#include <vector>

#include "engine/nav/Navigation.h"

class dtNavMesh;

namespace eng::nav {

// Recast area ids of the input triangles: walkable area k is k + 1, so the higher area wins
// where surfaces of two areas meet; blocked geometry wins over every area and is cleared
// after rasterising, so it cuts the mesh instead of adding to it.
constexpr unsigned char kNullArea = 0;
constexpr unsigned char kBlockedArea = 63;
constexpr int kAreaCount = 16;

// A convex collider in world space. Recast rasterises surfaces only, so the ground inside a
// box taller than an agent would stay walkable; solids are filled column by column.
struct Solid {
  enum class Kind { Box, Sphere, Capsule } kind = Kind::Box;
  Vec3 center;    // box and sphere
  Quat rotation;  // box
  Vec3 half;      // box half extents along its own axes
  // Box frame: world (x, y, z) is at localX * x + localUp * y + localZ * z + localOrigin.
  Vec3 localX, localUp, localZ, localOrigin;
  Vec3 a, b;  // capsule segment
  float radius = 0;
};

struct InputMesh {
  std::vector<float> verts;          // x, y, z per vertex
  std::vector<int> tris;             // three vertex indices per triangle
  std::vector<unsigned char> areas;  // one Recast area id per triangle
  std::vector<Solid> solids;

  int VertexCount() const { return static_cast<int>(verts.size() / 3); }
  int TriangleCount() const { return static_cast<int>(areas.size()); }
};

// Enabled, non-trigger colliders without a rigid body (on the object or a parent) on active
// objects of the world's active scene. `maxSlope` decides which triangles are walkable.
void GatherStaticGeometry(World& world, float maxSlope, InputMesh& out);

// A mesh owning its data, or null when the input yields no walkable polygon (outPolygons is
// then 0) or the build fails (logged here).
dtNavMesh* BuildMesh(const InputMesh& input, const NavBuildSettings& settings, int& outPolygons);

}  // namespace eng::nav
