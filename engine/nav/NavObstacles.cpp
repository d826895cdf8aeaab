// Carving obstacles at run time: the build gave each obstacle's footprint polygons of their
// own (NavBuild.cpp); an enabled obstacle takes their flags away, so paths and the crowd keep
// off them, and a disabled one gives the flags back. The mesh itself is never rebuilt, so it
// stays whole when a gate opens. Depends on: nav/NavBuild.h, Detour.
#include <DetourNavMesh.h>

#include "engine/nav/NavBuild.h"

namespace eng {

namespace nav {

std::vector<CarvedPoly> CarvedPolys(const dtNavMesh& mesh, const std::vector<int>& indices) {
  std::vector<CarvedPoly> out;
  const dtMeshTile* tile = mesh.getTile(0);
  if (!tile || !tile->header) return out;
  const dtPolyRef base = mesh.getPolyRefBase(tile);
  for (int i : indices) {
    if (i < 0 || i >= tile->header->polyCount) continue;
    const dtPoly& poly = tile->polys[i];
    Vec3 c;
    for (int v = 0; v < poly.vertCount; ++v) {
      const float* p = &tile->verts[poly.verts[v] * 3];
      c += Vec3{p[0], p[1], p[2]};
    }
    if (poly.vertCount) c = c / static_cast<float>(poly.vertCount);
    out.push_back({base | static_cast<dtPolyRef>(i), c, poly.flags});
  }
  return out;
}

void ApplyObstacles(World& world, dtNavMesh& mesh, const std::vector<CarvedPoly>& carved, float agentRadius,
                    float agentClimb) {
  if (carved.empty()) return;
  std::vector<CarveBox> closed;
  const Scene* scene = world.ActiveScene();
  for (NavMeshObstacle* o : world.FindObjectsOfType<NavMeshObstacle>())
    if (o->carving && o->IsActiveAndEnabled() && o->object().GetScene() == scene) closed.push_back(BoxOf(*o));
  for (const CarvedPoly& p : carved) {
    bool blocked = false;
    for (const CarveBox& box : closed) blocked = blocked || box.Contains(p.center, agentRadius, agentClimb + 0.5f);
    mesh.setPolyFlags(p.ref, blocked ? 0 : p.flags);
  }
}

}  // namespace nav

void NavMeshObstacle::OnEnable() {
  if (auto* system = world().GetSystem<NavigationSystem>()) system->ObstaclesChanged();
}

void NavMeshObstacle::OnDisable() {
  if (auto* system = world().GetSystem<NavigationSystem>()) system->ObstaclesChanged();
}

}  // namespace eng
