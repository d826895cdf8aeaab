// Navigation mesh build, internal to the nav module: gathers the triangles of the loaded
// scene's static colliders (read straight from the collider fields and object transforms,
// so it needs nothing from the physics simulation) and runs them through Recast into a
// single-tile Detour mesh. The footprints of carving obstacles get polygons of their own,
// which the obstacles close and open at run time (NavObstacles.cpp) without a rebuild.
// Depends on: core, physics (collider types), Recast, Detour.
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
// Added to the area id of spans under a carving obstacle, so partitioning keeps them apart.
constexpr unsigned char kCarvedBit = 0x20;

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

// A carving obstacle's box in world space.
struct CarveBox {
  Vec3 center;
  Quat rotation;
  Vec3 half;  // along the box's own axes

  // Whether `p` lies inside, the box grown by `margin` across (x and z of its own axes) and by
  // `below` downwards, so agent centres within their radius of it count.
  bool Contains(Vec3 p, float margin, float below) const;
};

struct InputMesh {
  std::vector<float> verts;          // x, y, z per vertex
  std::vector<int> tris;             // three vertex indices per triangle
  std::vector<unsigned char> areas;  // one Recast area id per triangle
  std::vector<Solid> solids;
  std::vector<CarveBox> carves;

  int VertexCount() const { return static_cast<int>(verts.size() / 3); }
  int TriangleCount() const { return static_cast<int>(areas.size()); }
};

// Enabled, non-trigger colliders on active objects of the world's active scene, except those
// that move: under a rigid body, a navigation agent or a navigation obstacle (on the object or
// a parent). `maxSlope` decides which triangles are walkable. Also the box of every carving
// obstacle of the scene, shown or hidden.
void GatherStaticGeometry(World& world, float maxSlope, InputMesh& out);

// A carving obstacle's box in world space.
CarveBox BoxOf(const NavMeshObstacle& obstacle);

// A mesh owning its data, or null when the input yields no walkable polygon (outPolygons is
// then 0) or the build fails (logged here). `outCarved`, when given, lists the polygons
// (indices in the single tile) that lie under a carving obstacle's box.
dtNavMesh* BuildMesh(const InputMesh& input, const NavBuildSettings& settings, int& outPolygons,
                     std::vector<int>* outCarved = nullptr);

// A polygon under a carving obstacle: open with its area's flags, closed with none.
struct CarvedPoly {
  unsigned int ref = 0;  // dtPolyRef
  Vec3 center;
  unsigned short flags = 0;
};

// Closes every carved polygon whose centre lies under an enabled carving obstacle of the
// active scene (within `agentRadius` of its box) and opens the rest.
void ApplyObstacles(World& world, dtNavMesh& mesh, const std::vector<CarvedPoly>& carved, float agentRadius,
                    float agentClimb);
// The carved polygons of a freshly built mesh.
std::vector<CarvedPoly> CarvedPolys(const dtNavMesh& mesh, const std::vector<int>& indices);

}  // namespace eng::nav
