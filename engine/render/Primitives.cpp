// Primitive mesh generation: lat-long spheres and capsules, capped cylinders, boxes, planes.
#include "engine/render/Primitives.h"

#include <cmath>
#include <utility>

namespace eng {
namespace {

constexpr int kSegments = 32;  // around y
constexpr int kRings = 16;     // pole to pole

uint16_t Add(MeshData& d, Vec3 p, Vec3 n, Vec2 uv) {
  d.vertices.push_back({p, n, uv});
  return static_cast<uint16_t>(d.vertices.size() - 1);
}

void Quad(MeshData& d, uint16_t a, uint16_t b, uint16_t c, uint16_t e) {
  d.indices.insert(d.indices.end(), {a, b, c, a, c, e});
}

// Rings of vertices around y joined into a band: rings[i] is (y, radius, normal y-part,
// normal radial part, v). Shared by the sphere, the capsule and the cylinder's side.
struct Ring {
  float y, radius, ny, nr, v;
};

void Lathe(MeshData& d, const std::vector<Ring>& rings) {
  uint16_t base = static_cast<uint16_t>(d.vertices.size());
  for (const Ring& r : rings)
    for (int s = 0; s <= kSegments; ++s) {
      float a = 2 * kPi * s / kSegments;
      float ca = std::cos(a), sa = std::sin(a);
      Add(d, {r.radius * ca, r.y, r.radius * sa}, Vec3{r.nr * ca, r.ny, r.nr * sa}.Normalized(),
          {static_cast<float>(s) / kSegments, r.v});
    }
  const int stride = kSegments + 1;
  for (size_t i = 0; i + 1 < rings.size(); ++i)
    for (int s = 0; s < kSegments; ++s) {
      auto at = [&](size_t ring, int seg) { return static_cast<uint16_t>(base + ring * stride + seg); };
      Quad(d, at(i, s), at(i, s + 1), at(i + 1, s + 1), at(i + 1, s));
    }
}

void Disc(MeshData& d, float y, float radius, float ny) {
  uint16_t centre = Add(d, {0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
  uint16_t first = static_cast<uint16_t>(d.vertices.size());
  for (int s = 0; s <= kSegments; ++s) {
    float a = 2 * kPi * s / kSegments;
    Add(d, {radius * std::cos(a), y, radius * std::sin(a)}, {0, ny, 0},
        {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  for (int s = 0; s < kSegments; ++s)
    d.indices.insert(d.indices.end(),
                     {centre, static_cast<uint16_t>(first + s), static_cast<uint16_t>(first + s + 1)});
}

// Hemisphere rings from the pole at `sign` (+1 top, -1 bottom) to the equator, offset in y.
void Hemisphere(std::vector<Ring>& rings, float radius, float yOffset, float sign, float v0, float v1) {
  for (int i = 0; i <= kRings / 2; ++i) {
    int k = sign > 0 ? i : kRings / 2 - i;  // top: pole first; bottom: equator first
    float phi = kPi * 0.5f * k / (kRings / 2);
    float y = std::cos(phi) * radius * sign, r = std::sin(phi) * radius;
    float t = static_cast<float>(i) / (kRings / 2);
    rings.push_back({y + yOffset, r, std::cos(phi) * sign, std::sin(phi), v0 + (v1 - v0) * t});
  }
}

MeshData Box() {
  MeshData d;
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (Vec3 n : normals) {
    // Two axes spanning the face.
    Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    Vec3 v = Vec3::Cross(n, u);
    Vec3 c = n * 0.5f;
    uint16_t a = Add(d, c - u * 0.5f - v * 0.5f, n, {0, 0});
    uint16_t b = Add(d, c + u * 0.5f - v * 0.5f, n, {1, 0});
    uint16_t e = Add(d, c + u * 0.5f + v * 0.5f, n, {1, 1});
    uint16_t f = Add(d, c - u * 0.5f + v * 0.5f, n, {0, 1});
    Quad(d, a, b, e, f);
  }
  return d;
}

MeshData Sphere() {
  MeshData d;
  std::vector<Ring> rings;
  for (int i = 0; i <= kRings; ++i) {
    float phi = kPi * i / kRings;
    rings.push_back({std::cos(phi) * 0.5f, std::sin(phi) * 0.5f, std::cos(phi), std::sin(phi),
                     1 - static_cast<float>(i) / kRings});
  }
  Lathe(d, rings);
  return d;
}

MeshData Capsule() {
  MeshData d;
  std::vector<Ring> rings;
  Hemisphere(rings, 0.5f, 0.5f, 1, 1, 0.75f);
  Hemisphere(rings, 0.5f, -0.5f, -1, 0.25f, 0);
  Lathe(d, rings);  // the step from the upper equator to the lower one is the straight side
  return d;
}

MeshData Cylinder() {
  MeshData d;
  Lathe(d, {{1, 0.5f, 0, 1, 1}, {-1, 0.5f, 0, 1, 0}});
  Disc(d, 1, 0.5f, 1);
  Disc(d, -1, 0.5f, -1);
  return d;
}

MeshData Flat(Vec3 u, Vec3 v, Vec3 n, float size) {
  MeshData d;
  float h = size * 0.5f;
  uint16_t a = Add(d, u * -h + v * -h, n, {0, 0});
  uint16_t b = Add(d, u * h + v * -h, n, {1, 0});
  uint16_t c = Add(d, u * h + v * h, n, {1, 1});
  uint16_t e = Add(d, u * -h + v * h, n, {0, 1});
  Quad(d, a, b, c, e);
  return d;
}

// Makes every triangle counter-clockwise on screen when seen from the side its normals face.
// In a left-handed world that is the side opposite the triangle's algebraic cross product.
void FixWinding(MeshData& d) {
  for (size_t i = 0; i + 2 < d.indices.size(); i += 3) {
    const MeshVertex& a = d.vertices[d.indices[i]];
    const MeshVertex& b = d.vertices[d.indices[i + 1]];
    const MeshVertex& c = d.vertices[d.indices[i + 2]];
    Vec3 cross = Vec3::Cross(b.position - a.position, c.position - a.position);
    if (Vec3::Dot(cross, a.normal + b.normal + c.normal) > 0) std::swap(d.indices[i + 1], d.indices[i + 2]);
  }
}

}  // namespace

MeshData BuildPrimitive(PrimitiveMesh mesh) {
  MeshData d;
  switch (mesh) {
    case PrimitiveMesh::Box:
      d = Box();
      break;
    case PrimitiveMesh::Sphere:
      d = Sphere();
      break;
    case PrimitiveMesh::Capsule:
      d = Capsule();
      break;
    case PrimitiveMesh::Cylinder:
      d = Cylinder();
      break;
    case PrimitiveMesh::Plane:
      d = Flat({1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 10);
      break;
    case PrimitiveMesh::Quad:
      d = Flat({1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 1);
      break;
  }
  FixWinding(d);
  return d;
}

float PrimitiveBoundingRadius(PrimitiveMesh mesh) {
  switch (mesh) {
    case PrimitiveMesh::Box:
      return 0.8661f;
    case PrimitiveMesh::Sphere:
      return 0.5f;
    case PrimitiveMesh::Capsule:
      return 1.0f;
    case PrimitiveMesh::Cylinder:
      return 1.1181f;
    case PrimitiveMesh::Plane:
      return 7.0711f;
    case PrimitiveMesh::Quad:
      return 0.7072f;
  }
  return 1;
}

}  // namespace eng
