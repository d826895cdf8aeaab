// Primitives: the CPU geometry of the built-in meshes, built once per backend.
// Sizes: Box 1 m cube; Sphere 0.5 m radius; Capsule and Cylinder 2 m tall along y, 0.5 m
// radius (the capsule's caps are inside the 2 m); Plane 10x10 m in xz facing +y; Quad 1x1 m
// in xy facing -z (towards a camera looking along +z). All centred on the origin.
// Triangles wind counter-clockwise as seen from outside in the left-handed world.
// Depends on: core/Math.h, render/MeshRenderer.h (PrimitiveMesh).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/MeshRenderer.h"

namespace eng {

struct MeshVertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;
};

constexpr int kPrimitiveMeshCount = 6;

MeshData BuildPrimitive(PrimitiveMesh mesh);

// Radius of a sphere about the origin holding the unscaled mesh (for culling).
float PrimitiveBoundingRadius(PrimitiveMesh mesh);

}  // namespace eng
