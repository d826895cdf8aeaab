// Meshes made in code: primitive copies, texture coordinates, bounds, combining.
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>

namespace eng {

// The vertices are moved out of the built data, while the range assign widens its 16-bit indices
// to 32 bits. MarkChanged comes after the vertices are in place, since it measures them.
Mesh Mesh::FromPrimitive(PrimitiveMesh primitive) {
  MeshData data = BuildPrimitive(primitive);
  Mesh m;
  m.vertices = std::move(data.vertices);
  m.indices.assign(data.indices.begin(), data.indices.end());
  // Plane and Quad are single sheets with open edges; the other primitives enclose a volume.
  m.closed = primitive != PrimitiveMesh::Plane && primitive != PrimitiveMesh::Quad;
  m.MarkChanged();
  return m;
}

std::vector<Vec2> Mesh::GetUVs() const {
  std::vector<Vec2> uvs;
  uvs.reserve(vertices.size());
  for (const MeshVertex& v : vertices) uvs.push_back(v.uv);
  return uvs;
}

bool Mesh::SetUVs(const std::vector<Vec2>& uvs) {
  if (uvs.size() != vertices.size()) return false;
  for (size_t i = 0; i < uvs.size(); ++i) vertices[i].uv = uvs[i];
  // Coordinates do not move vertices, so the version rises without measuring the bounds again.
  ++version;
  return true;
}

// The centre is the middle of the axis-aligned box and the radius reaches the farthest vertex from
// it: two vertices at x 0 and 4 give centre 2, radius 2.
void Mesh::MarkChanged() {
  ++version;
  if (vertices.empty()) {
    centre = {};
    radius = 0;
    return;
  }
  Vec3 lo = vertices[0].position, hi = lo;
  for (const MeshVertex& v : vertices) {
    lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
    hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
  }
  centre = (lo + hi) * 0.5f;
  radius = 0;
  for (const MeshVertex& v : vertices) radius = std::max(radius, Vec3::Distance(v.position, centre));
}

std::shared_ptr<Mesh> CombineMeshes(const std::vector<CombineInstance>& instances) {
  auto out = std::make_shared<Mesh>();
  // One open mesh turns this false for good; null meshes have no say.
  out->closed = true;
  for (const CombineInstance& inst : instances) {
    if (!inst.mesh) continue;
    out->closed = out->closed && inst.mesh->closed;
    const Mat4& m = inst.transform;
    // Normals go through the cofactors of the 3x3 part (the inverse transpose up to scale), so
    // non-uniform scale keeps them perpendicular to their faces.
    Vec3 c0 = m.Column(0), c1 = m.Column(1), c2 = m.Column(2);
    Vec3 n0 = Vec3::Cross(c1, c2), n1 = Vec3::Cross(c2, c0), n2 = Vec3::Cross(c0, c1);
    float det = Vec3::Dot(c0, n0);
    // A mirroring matrix has a negative determinant and turns the cofactor normals inwards; the
    // sign turns them back.
    float sign = det < 0 ? -1.0f : 1.0f;
    // Each mesh's indices count from its own first vertex, so after 24 merged vertices index 3
    // becomes 27.
    const uint32_t base = static_cast<uint32_t>(out->vertices.size());
    for (const MeshVertex& v : inst.mesh->vertices) {
      Vec3 n = (n0 * v.normal.x + n1 * v.normal.y + n2 * v.normal.z) * sign;
      out->vertices.push_back({m.MultiplyPoint(v.position), n.Normalized(), v.uv});
    }
    const std::vector<uint32_t>& in = inst.mesh->indices;
    for (size_t t = 0; t + 2 < in.size(); t += 3) {
      out->indices.push_back(base + in[t]);
      out->indices.push_back(base + in[det < 0 ? t + 2 : t + 1]);
      out->indices.push_back(base + in[det < 0 ? t + 1 : t + 2]);
    }
  }
  out->MarkChanged();
  return out;
}

}  // namespace eng
