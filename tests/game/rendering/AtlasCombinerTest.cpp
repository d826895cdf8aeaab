// The runtime texture atlas: a group becomes one top-level "<root>_Combined" object at the
// origin with its meshes in world space and each mesh on its own renderer's texture in a new
// atlas; texture coordinates are clamped into their place; untextured and inactive objects stay
// as they are; a texture the CPU cannot read is read back through the renderer; the failures
// log and change nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::LogCapture;
using eng::LogLevel;

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
constexpr Rgba kRed{200, 30, 30, 255}, kBlue{30, 30, 200, 255};

// House: Walls (texture A), Door (no texture), Roof (texture C), Shed (inactive, texture A).
std::string HouseScene(const std::string& wallsTexture = "A", const std::string& roofTexture = "C",
                       const std::string& root = "/House") {
  return R"({"objects": [
    {"name": "Camera", "tag": "MainCamera", "position": [0, 3, -12], "components": [{"type": "Camera"}]},
    {"name": "House", "position": [1, 0, 0], "children": [
      {"name": "Walls", "position": [2, 1, 0], "scale": [2, 2, 2],
       "components": [{"type": "MeshRenderer", "material": {"mainTexture": ")" + wallsTexture + R"("}}]},
      {"name": "Door", "position": [0, 0.5, -1], "components": [{"type": "MeshRenderer"}]},
      {"name": "Roof", "position": [0, 3, 0], "components": [{"type": "MeshRenderer", "mesh": "Sphere",
        "material": {"mainTexture": ")" + roofTexture + R"("}}]},
      {"name": "Shed", "active": false, "position": [-4, 0.5, 0],
       "components": [{"type": "MeshRenderer", "material": {"mainTexture": "A"}}]}]},
    {"name": "Combiner", "components": [{"type": "RuntimeMeshAtlasCombiner")" +
         (root.empty() ? std::string() : R"(, "rootObject": ")" + root + "\"") + R"(}]}
  ]})";
}

std::shared_ptr<eng::Texture2D> Solid(Rgba c, int size = 16) {
  auto t = std::make_shared<eng::Texture2D>(size, size);
  std::vector<uint8_t> px;
  for (int i = 0; i < size * size; ++i) px.insert(px.end(), {c.r, c.g, c.b, c.a});
  t->SetPixels(0, 0, size, size, px.data());
  t->Apply();
  return t;
}

class AtlasCombiner : public ::testing::Test {
 protected:
  // Loads the scene with textures A (red) and C (blue); the combine runs on the first frame.
  void Load(const std::string& json, bool readable = true, bool renderer = true) {
    world = test::MakeWorld(dir.Path());
    a = Solid(kRed);
    if (!readable) a->Apply(true);
    eng::Textures::Of(*world).Add("A", a);
    eng::Textures::Of(*world).Add("C", Solid(kBlue));
    ASSERT_TRUE(test::LoadSceneText(*world, json)) << eng::SceneManager::Of(*world).LastError();
    if (renderer) null.Attach(*world);
  }
  eng::Object* Find(const std::string& path) { return world->FindByPath(path); }
  eng::Object* Combined() { return Find("/House_Combined"); }
  const eng::Mesh& CombinedMesh() { return *Combined()->GetComponent<eng::MeshFilter>()->sharedMesh; }
  // The atlas texel under a texture coordinate.
  Rgba AtlasAt(eng::Vec2 uv) {
    auto atlas = eng::Textures::Of(*world).Get(Combined()->GetComponent<eng::MeshRenderer>()->material.mainTexture);
    std::vector<uint8_t> px;
    EXPECT_TRUE(atlas && atlas->GetPixels(px));
    if (px.empty()) return {};
    int x = std::min(static_cast<int>(uv.x * atlas->Width()), atlas->Width() - 1);
    int y = std::min(static_cast<int>(uv.y * atlas->Height()), atlas->Height() - 1);
    const uint8_t* p = &px[(static_cast<size_t>(y) * atlas->Width() + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  int Drawn() {
    null.Render(*world, 320, 180);
    return null.LastFrame().renderers;
  }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  std::shared_ptr<eng::Texture2D> a;
  eng::NullRenderer null;
};

TEST_F(AtlasCombiner, TheGroupBecomesOneTopLevelObjectAtTheOriginInWorldSpace) {
  Load(HouseScene());
  LogCapture log;
  world->Step(test::kFrame);
  ASSERT_NE(Combined(), nullptr) << "named after the root";
  EXPECT_EQ(Combined()->Parent(), nullptr);
  EXPECT_EQ(Combined()->transform().Position(), eng::Vec3{});
  EXPECT_TRUE(log.Contains(LogLevel::Info, " Combined mesh created with atlas at runtime!"));
  EXPECT_FALSE(Find("/House/Walls")->ActiveSelf());
  EXPECT_FALSE(Find("/House/Roof")->ActiveSelf());
  EXPECT_TRUE(Find("/House/Door")->ActiveSelf()) << "no texture: left out and drawn as it was";
  EXPECT_TRUE(Find("/House")->ActiveSelf()) << "the root carries no renderer";

  // The walls' box (24 vertices) first, in world space: centre (3, 1, 0), 2 m a side.
  const eng::Mesh& m = CombinedMesh();
  const size_t box = eng::Mesh::FromPrimitive(eng::PrimitiveMesh::Box).vertices.size();
  const size_t sphere = eng::Mesh::FromPrimitive(eng::PrimitiveMesh::Sphere).vertices.size();
  ASSERT_EQ(m.vertices.size(), box + sphere) << "walls and roof only: not the door, not the inactive shed";
  for (size_t i = 0; i < box; ++i) {
    EXPECT_NEAR(std::fabs(m.vertices[i].position.x - 3), 1, 1e-4);
    EXPECT_NEAR(std::fabs(m.vertices[i].position.y - 1), 1, 1e-4);
  }
  EXPECT_NEAR(m.BoundsCentre().y, 1.75f, 1e-4) << "from the walls' foot at 0 to the roof's top at 3.5";

  // Drawn: the combined object and the door; the shed shows its own mesh once activated.
  EXPECT_EQ(Drawn(), 2);
  Find("/House/Shed")->SetActive(true);
  EXPECT_EQ(Drawn(), 3);
  world->StepFrames(3, test::kFrame);
  EXPECT_EQ(Find("/House_Combined")->GetComponent<eng::MeshFilter>()->sharedMesh->vertices.size(), box + sphere)
      << "one pass only";
}

TEST_F(AtlasCombiner, EachMeshLandsOnTheTextureOfItsOwnRenderer) {
  // A, none, C: the roof after the untextured door still gets C.
  Load(HouseScene());
  world->Step(test::kFrame);
  const eng::Mesh& m = CombinedMesh();
  const size_t box = eng::Mesh::FromPrimitive(eng::PrimitiveMesh::Box).vertices.size();
  for (size_t i = 0; i < m.vertices.size(); ++i)
    ASSERT_EQ(AtlasAt(m.vertices[i].uv), i < box ? kRed : kBlue) << "vertex " << i;
  EXPECT_NE(Combined()->GetComponent<eng::MeshRenderer>()->material.mainTexture, "A") << "a new material";
}

TEST_F(AtlasCombiner, OneTextureOnTwoObjectsTakesTwoPlaces) {
  Load(HouseScene("A", "A"));
  world->Step(test::kFrame);
  const eng::Mesh& m = CombinedMesh();
  const size_t box = eng::Mesh::FromPrimitive(eng::PrimitiveMesh::Box).vertices.size();
  float wallsMax = 0, roofMin = 1;
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    EXPECT_EQ(AtlasAt(m.vertices[i].uv), kRed);
    if (i < box)
      wallsMax = std::max(wallsMax, m.vertices[i].uv.x);
    else
      roofMin = std::min(roofMin, m.vertices[i].uv.x);
  }
  EXPECT_LT(wallsMax, roofMin) << "the two places do not overlap";
}

TEST_F(AtlasCombiner, TextureCoordinatesAreClampedIntoTheirPlace) {
  Load(HouseScene());
  // The walls get a mesh of their own whose coordinates run past both edges.
  auto mesh = std::make_shared<eng::Mesh>(eng::Mesh::FromPrimitive(eng::PrimitiveMesh::Quad));
  std::vector<eng::Vec2> uvs = {{0, 0}, {1, 1}, {1.5f, 0.5f}, {-0.2f, 0.5f}};
  ASSERT_EQ(mesh->vertices.size(), uvs.size());
  mesh->SetUVs(uvs);
  Find("/House/Walls")->AddComponent<eng::MeshFilter>()->sharedMesh = mesh;
  world->Step(test::kFrame);
  std::vector<eng::Vec2> out = CombinedMesh().GetUVs();
  EXPECT_FLOAT_EQ(out[2].x, out[1].x) << "1.5 is the right edge";
  EXPECT_FLOAT_EQ(out[3].x, out[0].x) << "-0.2 is the left edge";
  EXPECT_FLOAT_EQ(out[1].x - out[0].x, 16.0f / 512) << "a 16-pixel texture in a 512-pixel atlas";
  EXPECT_EQ(mesh->GetUVs()[2].x, 1.5f) << "the shared mesh itself is untouched";
}

TEST_F(AtlasCombiner, ATextureTheCpuCannotReadIsReadBackThroughTheRenderer) {
  Load(HouseScene(), /*readable=*/false);
  world->Step(test::kFrame);
  ASSERT_NE(Combined(), nullptr);
  EXPECT_EQ(AtlasAt(CombinedMesh().vertices[0].uv), kRed);
  EXPECT_FALSE(a->IsReadable());

  // With no renderer to read it back, nothing changes.
  Load(HouseScene(), /*readable=*/false, /*renderer=*/false);
  LogCapture log;
  world->Step(test::kFrame);
  EXPECT_EQ(Combined(), nullptr);
  EXPECT_TRUE(Find("/House/Walls")->ActiveSelf());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "texture \"A\" cannot be read"));
}

TEST_F(AtlasCombiner, FailuresLogAndChangeNothing) {
  struct Case {
    std::string scene, warning;
  };
  const Case cases[] = {
      {HouseScene("A", "C", ""), " Root object not assigned!"},
      {HouseScene("A", "C", "/Camera"), " No MeshFilters found in rootObject!"},
      {HouseScene("", ""), ""},  // nothing textured: nothing to combine
  };
  for (const Case& c : cases) {
    Load(c.scene);
    LogCapture log;
    world->Step(test::kFrame);
    EXPECT_EQ(Combined(), nullptr) << c.warning;
    EXPECT_TRUE(Find("/House/Walls")->ActiveSelf() && Find("/House/Roof")->ActiveSelf()) << c.warning;
    if (!c.warning.empty()) EXPECT_TRUE(log.Contains(LogLevel::Warning, c.warning));
    EXPECT_FALSE(log.Contains(LogLevel::Info, "Combined mesh created"));
  }
}

}  // namespace
