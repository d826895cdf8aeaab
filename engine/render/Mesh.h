// Mesh: geometry made or changed in code, drawn by a MeshRenderer whose object carries a
// MeshFilter with it (otherwise the renderer draws its primitive). Vertices, normals and
// texture coordinates are open to read and write; indices are 32-bit triangles of one
// sub-mesh. After changing vertices call MarkChanged, so the bounds and the GPU copy follow.
//   - Mesh::FromPrimitive: a primitive's geometry as a mesh of its own (a copy to change).
//   - CombineMeshes: many meshes, each with its matrix, merged into one sub-mesh in the space
//     the matrices lead to (world space for local-to-world matrices).
// Depends on: core (Math, Component), render (Mat4, Primitives).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Mat4.h"
#include "engine/render/Primitives.h"

namespace eng {

class Mesh {
 public:
  std::string name;
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  // Every triangle's edge is shared by another, so only faces towards a viewer can be nearest
  // (the shadow pass then draws just those). False unless known.
  bool closed = false;

  static Mesh FromPrimitive(PrimitiveMesh primitive);

  // The first set of texture coordinates, one per vertex.
  std::vector<Vec2> GetUVs() const;
  // False (nothing changed) unless there is one coordinate per vertex.
  bool SetUVs(const std::vector<Vec2>& uvs);

  void MarkChanged();
  uint64_t Version() const { return version; }
  // A sphere holding every vertex, in the mesh's own space.
  Vec3 BoundsCentre() const { return centre; }
  float BoundsRadius() const { return radius; }

 private:
  uint64_t version = 1;
  Vec3 centre;
  float radius = 0;
};

struct CombineInstance {
  std::shared_ptr<const Mesh> mesh;
  Mat4 transform;
};

// One mesh of every instance's triangles, positions and normals carried through its matrix (a
// mirroring matrix turns its triangles round, so they still face outwards); closed when every
// instance is.
std::shared_ptr<Mesh> CombineMeshes(const std::vector<CombineInstance>& instances);

// The mesh an object's renderer draws instead of its primitive. Not scene data: meshes are
// made in code. A copy of the object shares the mesh.
class MeshFilter : public Component {
 public:
  std::shared_ptr<Mesh> sharedMesh;
};

}  // namespace eng
