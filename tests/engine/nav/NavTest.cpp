// Navigation: the mesh built from static colliders (which colliders count, shapes, areas,
// build settings), sampling within a true radius and an area mask, agents walking to
// successive destinations and passing the game's arrival test, pausing and stopping,
// operations on disabled and off-mesh agents, avoidance on and off, and the warning for a
// scene without walkable geometry. Scenes are built in code from collider fields, so these
// tests need nothing from the physics simulation.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneAccess.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"
#include "tests/support/NavChecks.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::NavMeshAgent;
using eng::NavMeshHit;
using eng::Vec3;

using test::Arrived;
using test::Flat;

class Nav : public ::testing::Test {
 protected:
  eng::Object* Object(const std::string& name, Vec3 position, eng::Object* parent = nullptr) {
    eng::Object* o = world.CreateObject(name, parent);
    // This is a local position, so under a parent it is relative to that parent.
    o->transform().localPosition = position;
    return o;
  }
  // A flat square centred on its object, with no vertices needed: size 20 reaches from -10 to 10
  // on x and z.
  eng::MeshCollider* Ground(float size, Vec3 position = {}) {
    auto* m = Object("Ground", position)->AddComponent<eng::MeshCollider>();
    m->plane = true;
    m->planeSize = size;
    return m;
  }
  eng::BoxCollider* Box(Vec3 position, Vec3 size, eng::Object* parent = nullptr) {
    auto* b = Object("Box", position, parent)->AddComponent<eng::BoxCollider>();
    b->size = size;
    return b;
  }
  // The position is set before the component is added, because an agent takes its place on an
  // existing mesh as soon as it is added.
  NavMeshAgent* Agent(Vec3 position) { return Object("Agent", position)->AddComponent<NavMeshAgent>(); }
  eng::NavigationSystem& Navigation() { return eng::NavigationSystem::Of(world); }
  // The mask has one bit per area index, so area 3 is selected by 1 << 3, which is 8. The result
  // goes to the shared hit.
  bool Sample(Vec3 source, float radius, int mask = eng::kAllAreas) {
    return Navigation().SamplePosition(source, hit, radius, mask);
  }
  // Steps until `done` holds; the frames it took, or -1.
  int StepUntil(const std::function<bool()>& done, float seconds) {
    // The condition is asked only after a step, so the smallest success is 1 and callers can test
    // for a result above 0. It is also asked once in each frame stepped, which lets some tests
    // gather a minimum distance inside it.
    for (int f = 1; f <= static_cast<int>(seconds / test::kFrame); ++f) {
      world.Step(test::kFrame);
      if (done()) return f;
    }
    return -1;
  }

  eng::LogCapture log;
  std::unique_ptr<eng::World> ownedWorld = eng::CreateWorld();
  eng::World& world = *ownedWorld;
  NavMeshHit hit;
};

// ---- mesh and sampling --------------------------------------------------------------------

TEST_F(Nav, SamplingFindsTheNearestPointWithinATrueRadiusOfAnAllowedArea) {
  Ground(20);
  Box({5, 1, 0}, {2, 2, 2});  // an obstacle: its footprint plus the agent radius is off the mesh
  auto* patch = Box({-5, 0.05f, 0}, {4, 0.1f, 4});
  patch->AddComponent<eng::NavMeshArea>()->area = 3;
  auto* pit = Box({0, 0.05f, -6}, {3, 0.1f, 3});
  pit->AddComponent<eng::NavMeshArea>()->notWalkable = true;
  ASSERT_TRUE(Navigation().Build());
  EXPECT_TRUE(Navigation().HasMesh());

  struct Case {
    const char* name;
    Vec3 source;
    float radius;
    int mask;
    bool found;
    int hitMask;
    float minDistance, maxDistance;  // of the hit from the source
  };
  const Case cases[] = {
      {.name = "on the ground",
       .source = {0, 0, 0},
       .radius = 1,
       .mask = eng::kAllAreas,
       .found = true,
       .hitMask = 1,
       .minDistance = 0,
       .maxDistance = 0.25f},
      {.name = "above, radius too short",
       .source = {0, 3, 0},
       .radius = 1,
       .mask = eng::kAllAreas,
       .found = false,
       .hitMask = 0,
       .minDistance = 0,
       .maxDistance = 0},
      {.name = "above, radius long enough",
       .source = {0, 3, 0},
       .radius = 3.5f,
       .mask = eng::kAllAreas,
       .found = true,
       .hitMask = 1,
       .minDistance = 2.7f,
       .maxDistance = 3.0f},
      // The box query corner reaches further than the radius; the distance test must not.
      {.name = "beyond the mesh edge, diagonally",
       .source = {12, 2.2f, 12},
       .radius = 3.0f,
       .mask = eng::kAllAreas,
       .found = false,
       .hitMask = 0,
       .minDistance = 0,
       .maxDistance = 0},
      {.name = "inside the obstacle",
       .source = {5, 0, 0},
       .radius = 3,
       .mask = eng::kAllAreas,
       .found = true,
       .hitMask = 1,
       .minDistance = 1.3f,
       .maxDistance = 1.7f},
      {.name = "on the area patch",
       .source = {-5, 0, 0},
       .radius = 1,
       .mask = eng::kAllAreas,
       .found = true,
       .hitMask = 8,
       .minDistance = 0,
       .maxDistance = 0.25f},
      {.name = "on the patch, its area only",
       .source = {-5, 0, 0},
       .radius = 1,
       .mask = 1 << 3,
       .found = true,
       .hitMask = 8,
       .minDistance = 0,
       .maxDistance = 0.25f},
      {.name = "on the patch, walkable area only",
       .source = {-5, 0, 0},
       .radius = 3,
       .mask = 1 << 0,
       .found = true,
       .hitMask = 1,
       .minDistance = 1.8f,
       .maxDistance = 2.3f},
      {.name = "on the patch, an unused area",
       .source = {-5, 0, 0},
       .radius = 3,
       .mask = 1 << 5,
       .found = false,
       .hitMask = 0,
       .minDistance = 0,
       .maxDistance = 0},
      {.name = "no area at all",
       .source = {0, 0, 0},
       .radius = 1,
       .mask = 0,
       .found = false,
       .hitMask = 0,
       .minDistance = 0,
       .maxDistance = 0},
      {.name = "on the not-walkable pit",
       .source = {0, 0, -6},
       .radius = 1,
       .mask = eng::kAllAreas,
       .found = false,
       .hitMask = 0,
       .minDistance = 0,
       .maxDistance = 0},
      {.name = "next to the pit",
       .source = {0, 0, -6},
       .radius = 3,
       .mask = eng::kAllAreas,
       .found = true,
       .hitMask = 1,
       .minDistance = 1.7f,
       .maxDistance = 2.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Sample(c.source, c.radius, c.mask), c.found);
    EXPECT_EQ(hit.hit, c.found);
    if (!c.found) continue;
    EXPECT_EQ(hit.mask, c.hitMask);
    EXPECT_NEAR(hit.distance, Vec3::Distance(hit.position, c.source), 1e-4f);
    EXPECT_GE(hit.distance, c.minDistance);
    EXPECT_LE(hit.distance, c.maxDistance);
    EXPECT_NEAR(hit.position.y, 0.1f, 0.15f);  // the mesh sits about a cell above the ground
  }
}

TEST_F(Nav, OnlyEnabledSolidStaticCollidersOfTheSceneShapeTheMesh) {
  // Each case puts a wall on the spot sampled; only a wall that counts takes the spot away.
  struct Case {
    const char* name;
    std::function<void(eng::BoxCollider&)> change;
    bool blocks;
  };
  const Case cases[] = {
      {"a static wall", [](eng::BoxCollider&) {}, true},
      {"a trigger", [](eng::BoxCollider& b) { b.isTrigger = true; }, false},
      {"a disabled collider", [](eng::BoxCollider& b) { b.SetEnabled(false); }, false},
      {"an inactive object", [](eng::BoxCollider& b) { b.object().SetActive(false); }, false},
      {"a rigid body on a parent",
       [](eng::BoxCollider& b) {
         eng::Object* root = b.world().CreateObject("Body");
         root->AddComponent<eng::Rigidbody>()->isKinematic = true;
         b.object().SetParent(root);
       },
       false},
      {"persistent", [](eng::BoxCollider& b) { b.world().DontDestroyOnLoad(&b.object()); }, false},
      // An enemy's solid capsule walks with its agent; a gate opens at run time.
      {"an agent's own collider", [](eng::BoxCollider& b) { b.AddComponent<NavMeshAgent>(); }, false},
      {"an obstacle's own collider", [](eng::BoxCollider& b) { b.AddComponent<eng::NavMeshObstacle>(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::SceneAccess::UnloadSceneObjects(world);
    Ground(20);
    c.change(*Box({0, 1, 0}, {2, 2, 2}));
    ASSERT_TRUE(Navigation().Build());
    EXPECT_EQ(!Sample({0, 0, 0}, 0.4f), c.blocks);
    EXPECT_TRUE(Sample({0, 0, 5}, 0.4f));
  }
}

TEST_F(Nav, SpheresCapsulesAndTriangleMeshesShapeTheMeshToo) {
  struct Case {
    const char* name;
    std::function<void()> add;
    Vec3 blockedSpot;
  };
  const Case cases[] = {
      {"sphere",
       [&] {
         Object("Ball", {0, 0, 0})->AddComponent<eng::SphereCollider>()->radius = 1;
       },
       {0.9f, 0, 0}},
      {"scaled sphere",
       [&] {
         auto* o = Object("Ball", {0, 0, 0});
         o->transform().localScale = {2, 1, 1};  // round: the largest axis scales the radius
         o->AddComponent<eng::SphereCollider>()->radius = 0.5f;
       },
       {0, 0, 0.9f}},
      // Taller than an agent: the ground inside must not stay a walled-in floor.
      {"tall box",
       [&] {
         Box({0, 2.5f, 0}, {4, 5, 4});
       },
       {0, 0, 0}},
      {"standing capsule",
       [&] {
         Object("Post", {0, 1, 0})->AddComponent<eng::CapsuleCollider>();
       },
       {0, 0, 0}},
      {"lying capsule",
       [&] {
         auto* c = Object("Log", {0, 0.5f, 0})->AddComponent<eng::CapsuleCollider>();
         c->direction = 0;
         c->height = 4;
       },
       {1.6f, 0, 0}},
      {"turned box",
       [&] {
         auto* o = Object("Wall", {0, 1, 0});
         o->transform().localRotation = eng::Quat::Euler(0, 90, 0);
         o->AddComponent<eng::BoxCollider>()->size = {6, 2, 0.5f};  // runs along z once turned
       },
       {0, 0, 2.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::SceneAccess::UnloadSceneObjects(world);
    Ground(20);
    c.add();
    ASSERT_TRUE(Navigation().Build());
    EXPECT_FALSE(Sample(c.blockedSpot, 0.3f));
    EXPECT_TRUE(Sample({5, 0, 5}, 0.3f));
  }

  // A ground of two triangles wound downwards still counts as ground (meshes are two-sided),
  // and its vertices follow the object's transform.
  eng::SceneAccess::UnloadSceneObjects(world);
  auto* m = Object("Terrain", {30, 2, 0})->AddComponent<eng::MeshCollider>();
  m->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
  m->indices = {0, 1, 2, 0, 2, 3};
  ASSERT_TRUE(Navigation().Build());
  ASSERT_TRUE(Sample({30, 2, 0}, 0.5f));
  EXPECT_NEAR(hit.position.y, 2.1f, 0.15f);
  EXPECT_FALSE(Sample({0, 0, 0}, 0.5f));
}

TEST_F(Nav, SceneSettingsChangeTheBuild) {
  Ground(20);
  Box({0, 1, 0}, {2, 2, 2});
  ASSERT_TRUE(Navigation().Build());
  ASSERT_TRUE(Sample({0, 0, 0}, 4));
  EXPECT_NEAR(hit.distance, 1.5f, 0.2f);  // half the box plus the default radius 0.5

  // The component only takes part in the next Build. Half the box plus the new radius is 1 + 1.5 =
  // 2.5, still inside the sampling radius of 4.
  Object("Settings", {})->AddComponent<eng::NavMeshSettings>()->agentRadius = 1.5f;
  ASSERT_TRUE(Navigation().Build());
  ASSERT_TRUE(Sample({0, 0, 0}, 4));
  EXPECT_NEAR(hit.distance, 2.5f, 0.2f);
  EXPECT_GT(Navigation().LastBuildMilliseconds(), 0);
}

TEST_F(Nav, ASceneWithoutWalkableGeometryWarnsOnceAndKeepsAgentsOffTheMesh) {
  // None of these components is a collider, so the load finds nothing to build from. The agent's
  // area mask of 9 stands for areas 0 and 3.
  ASSERT_TRUE(test::LoadSceneText(world, R"({"objects": [
    {"name": "Rules", "components": [{"type": "NavMeshSettings", "cellSize": 0.3, "agentRadius": 0.4}]},
    {"name": "Walker", "position": [1, 0, 2], "components": [
      {"type": "NavMeshAgent", "speed": 2, "stoppingDistance": 0.5, "areaMask": 9,
       "obstacleAvoidanceType": "None", "avoidancePriority": 10, "updateRotation": false}]},
    {"name": "Marker", "components": [{"type": "NavMeshArea", "area": 4, "notWalkable": true},
                                      {"type": "NavMeshObstacle", "size": [2, 1, 2], "carving": true}]}
  ]})",
                                  "Barren"));

  size_t warnings = 0;
  // Contains could not tell one warning from several, so the lines are counted.
  for (const auto& line : log.Lines())
    if (line.level == eng::LogLevel::Warning && line.text.find("navigation") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1u);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "\"Barren\" has no walkable geometry"));
  EXPECT_FALSE(Navigation().HasMesh());
  EXPECT_FALSE(Sample({0, 0, 0}, 100));

  auto* walker = world.FindByPath("/Walker")->GetComponent<NavMeshAgent>();
  ASSERT_NE(walker, nullptr);
  EXPECT_FALSE(walker->IsOnNavMesh());
  EXPECT_FALSE(walker->SetDestination({0, 0, 0}));
  world.StepFrames(5);
  // Compared exactly: an agent that found no mesh must not be moved from where the scene put it,
  // not even in height.
  EXPECT_EQ(walker->transform().Position(), (Vec3{1, 0, 2}));

  // The scene data reached the components.
  EXPECT_EQ(walker->speed, 2);
  EXPECT_EQ(walker->stoppingDistance, 0.5f);
  EXPECT_EQ(walker->areaMask, 9);
  EXPECT_EQ(walker->obstacleAvoidanceType, eng::ObstacleAvoidanceType::None);
  EXPECT_EQ(walker->avoidancePriority, 10);
  EXPECT_FALSE(walker->updateRotation);
  auto* rules = world.FindByPath("/Rules")->GetComponent<eng::NavMeshSettings>();
  EXPECT_FLOAT_EQ(rules->Effective().cellSize, 0.3f);
  EXPECT_FLOAT_EQ(rules->Effective().agentRadius, 0.4f);
  // The scene gives no cell height, so this is the default next to the two values it does set.
  EXPECT_FLOAT_EQ(rules->Effective().cellHeight, 0.1f);
  auto* marker = world.FindByPath("/Marker");
  EXPECT_EQ(marker->GetComponent<eng::NavMeshArea>()->area, 4);
  EXPECT_TRUE(marker->GetComponent<eng::NavMeshArea>()->notWalkable);
  EXPECT_TRUE(marker->GetComponent<eng::NavMeshObstacle>()->carving);
}

// Geometry too large for a grid (a huge collider, or scales multiplied down a tree past the
// float range) is refused with one error; counts of cells are never narrowed past the int range.
TEST_F(Nav, GeometryPastTheGridIsRefusedWithoutOverflow) {
  struct Case {
    const char* name;
    std::function<void()> build;
    const char* error;  // null: any outcome but a crash
  };
  const Case cases[] = {
      {.name = "a box a million kilometres wide",
       .build = [this] { Box({0, 0, 0}, {1e9f, 1, 1e9f}); },
       .error = "more than a mesh build takes"},
      {.name = "scales multiplied past the float range",
       .build =
           [this] {
             eng::Object* outer = Object("Outer", {0, 0, 0});
             outer->transform().localScale = {1e30f, 1, 1e30f};
             Box({0, 0, 0}, {1e20f, 1, 1e20f}, outer);
           },
       .error = "reach beyond any finite position"},
      {.name = "an agent taller than any cell count",
       .build =
           [this] {
             Ground(10);
             auto* rules = Object("Rules", {0, 0, 0})->AddComponent<eng::NavMeshSettings>();
             rules->agentHeight = 3e38f;
             rules->agentRadius = 3e38f;
             rules->cellSize = 1e-30f;
           },
       .error = nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (eng::Object* root : world.RootObjects()) world.Destroy(root);
    world.Step(test::kFrame);
    log.Clear();
    c.build();
    const bool built = Navigation().Build();
    if (c.error) {
      EXPECT_FALSE(built);
      EXPECT_TRUE(log.Contains(eng::LogLevel::Error, c.error)) << (log.Lines().empty() ? "" : log.Lines().back().text);
    }
  }
}

// ---- agents -------------------------------------------------------------------------------

TEST_F(Nav, EachSceneLoadBuildsItsOwnMeshAndPlacesTheSceneAgentsOnIt) {
  if (!eng::Registry::Global().Has("MeshCollider") || !eng::Registry::Global().Has("BoxCollider"))
    GTEST_SKIP() << "the physics module has not registered its colliders";
  ASSERT_TRUE(test::LoadSceneText(world, R"({"objects": [
    {"name": "Ground", "components": [{"type": "MeshCollider", "plane": true, "planeSize": 20}]},
    {"name": "Block", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "size": [4, 2, 4]},
                                                            {"type": "NavMeshArea", "notWalkable": true}]}
  ]})",
                                  "First"));
  ASSERT_TRUE(Navigation().HasMesh());
  // The block covers 2 units around the origin, so a radius of 0.5 finds no mesh there.
  EXPECT_FALSE(Sample({0, 0, 0}, 0.5f));

  // The agent comes alive where the old scene had its block: it must be placed on the new
  // scene's mesh, not pushed out of the old block's footprint.
  ASSERT_TRUE(test::LoadSceneText(world, R"({"objects": [
    {"name": "Ground", "components": [{"type": "MeshCollider", "plane": true, "planeSize": 20}]},
    {"name": "Walker", "position": [0.5, 0, 0.5], "components": [{"type": "NavMeshAgent"}]}
  ]})",
                                  "Second"));
  // The point that was blocked in the first scene is now found, so the new mesh has replaced the
  // old one.
  EXPECT_TRUE(Sample({0, 0, 0}, 0.5f));
  auto* walker = world.FindByPath("/Walker")->GetComponent<NavMeshAgent>();
  ASSERT_TRUE(walker->IsOnNavMesh());
  // Pushed out of the old footprint, whose edge lay at 2 + 0.5, the agent would stand about 2
  // units away from its place.
  EXPECT_LT(Flat(walker->transform().Position(), {0.5f, 0, 0.5f}), 1e-3f);
  ASSERT_TRUE(walker->SetDestination({5, 0, 5}));
  ASSERT_GT(StepUntil([&] { return Arrived(*walker); }, 5), 0);
}

TEST_F(Nav, AnAgentWalksAroundAnObstacleAndArrivesAtTwoDestinationsInTurn) {
  Ground(30);
  Box({0, 1, 0}, {4, 2, 4});
  ASSERT_TRUE(Navigation().Build());
  // Slightly off the box's centre line, so the way round one side is shorter than round the other.
  NavMeshAgent* a = Agent({-8, 0, 0.2f});
  ASSERT_TRUE(a->IsOnNavMesh());
  EXPECT_FALSE(a->HasPath());
  EXPECT_EQ(a->RemainingDistance(), 0);

  const Vec3 stops[] = {{8, 0, 0}, {8, 0, 9}};
  const float stopping[] = {0, 1.5f};
  float closestToBox = 1e9f;
  for (int leg = 0; leg < 2; ++leg) {
    SCOPED_TRACE(leg);
    a->stoppingDistance = stopping[leg];
    ASSERT_TRUE(a->SetDestination(stops[leg]));
    EXPECT_TRUE(a->PathPending());
    // The path is only worked out in the next step. Until then the infinite distance keeps the
    // arrival test from passing, even when the agent stands still at its previous stop.
    EXPECT_TRUE(std::isinf(a->RemainingDistance()));
    EXPECT_FALSE(Arrived(*a));

    world.Step(test::kFrame);
    EXPECT_FALSE(a->PathPending());
    EXPECT_TRUE(a->HasPath());
    EXPECT_EQ(a->PathStatus(), eng::NavMeshPathStatus::PathComplete);
    float straight = Flat(a->transform().Position(), stops[leg]);
    // A path cannot be shorter than the straight line, give or take 0.1, and the way round the box
    // may add less than 3.
    EXPECT_GE(a->RemainingDistance(), straight - 0.1f);
    EXPECT_LT(a->RemainingDistance(), straight + 3.0f);

    int frames = StepUntil(
        [&] {
          Vec3 p = a->transform().Position();
          // The larger of the two offsets is below 2 exactly inside the 4 by 4 box, so the
          // smallest value seen over the walk tells whether the agent ever entered it.
          closestToBox = std::min(closestToBox, std::max(std::fabs(p.x), std::fabs(p.z)));
          return Arrived(*a);
        },
        12);
    ASSERT_GT(frames, 0) << "no arrival";
    // Not much slower than walking the path at full speed.
    EXPECT_LT(frames * test::kFrame, straight / a->speed + 2.5f);
    float left = Flat(a->transform().Position(), stops[leg]);
    EXPECT_LE(a->RemainingDistance(), a->stoppingDistance) << "a standing agent passes the arrival test";
    EXPECT_LE(left, stopping[leg] + 0.05f);
    // For the second leg this asks for at least 1.2, so an agent that runs past its stopping
    // distance fails. With a stopping distance of 0 the bound is negative and always holds.
    EXPECT_GE(left, stopping[leg] - 0.3f);

    // Standing at the destination: still holding the path, not drifting.
    Vec3 there = a->transform().Position();
    world.StepSeconds(1);
    EXPECT_TRUE(Arrived(*a));
    // As the path is kept, the arrival test has to pass through its speed check here and not
    // through the missing path.
    EXPECT_TRUE(a->HasPath());
    EXPECT_LT(Flat(a->transform().Position(), there), 1e-3f);
  }
  EXPECT_GE(closestToBox, 2.0f);                      // went around, never through the box
  EXPECT_GT(a->transform().Forward().z, 0.9f);        // faces the way it last walked (+z)
  EXPECT_NEAR(a->transform().EulerAngles().x, 0, 1);  // upright

  a->ResetPath();
  EXPECT_FALSE(a->HasPath());
  EXPECT_EQ(a->RemainingDistance(), 0);
  // Without a path the remaining distance is 0 and the speed is not looked at, so the test passes
  // at once.
  EXPECT_TRUE(Arrived(*a));
}

// A copy (Instantiate) of a walking agent takes its settings and joins the crowd on its own: it
// stands without a path where it was placed, and the original walks on.
TEST_F(Nav, ACopyOfAWalkingAgentStandsOnItsOwn) {
  Ground(30);
  ASSERT_TRUE(Navigation().Build());
  NavMeshAgent* a = Agent({-8, 0, 0});
  a->speed = 2;
  ASSERT_TRUE(a->SetDestination({8, 0, 0}));
  world.StepSeconds(1);
  ASSERT_TRUE(a->HasPath());
  NavMeshAgent* copy =
      world.Instantiate(a->object(), {0, 0, -8}, eng::Quat::Identity())->GetComponent<NavMeshAgent>();
  EXPECT_FLOAT_EQ(copy->speed, 2);
  EXPECT_TRUE(copy->IsOnNavMesh());
  EXPECT_FALSE(copy->HasPath());
  const Vec3 placed = copy->transform().Position();
  world.StepSeconds(1);
  EXPECT_TRUE(a->HasPath());
  EXPECT_LT(Flat(copy->transform().Position(), placed), 0.05f);
  ASSERT_TRUE(copy->SetDestination({0, 0, 8}));
  EXPECT_GT(StepUntil([&] { return Arrived(*copy); }, 12), 0);
  EXPECT_GT(Flat(a->transform().Position(), {-8, 0, 0}), 3.0f) << "the original kept its own way";
}

// A chaser sets its destination every frame, so every frame's path is new; it must still
// brake and halt at its stopping distance instead of running on until its acceleration stops it.
TEST_F(Nav, AnAgentGivenItsDestinationEveryFrameStillStopsAtItsStoppingDistance) {
  Ground(30);
  ASSERT_TRUE(Navigation().Build());
  NavMeshAgent* a = Agent({-8, 0, 0});
  a->speed = 5;
  // From full speed, stopping takes 5 * 5 / (2 * 8), about 1.56 units. An agent that began to
  // brake only at 1.8 would end about 0.24 from the target, so braking has to start earlier.
  a->acceleration = 8;
  a->stoppingDistance = 1.8f;
  const Vec3 target{6, 0, 0};
  float closest = 1e9f;
  // 600 frames are 10 s, while the 12.2 units to the stopping point take about 2.5 s at full
  // speed, so the agent also has to stay put for a long time.
  for (int i = 0; i < 600; ++i) {
    ASSERT_TRUE(a->SetDestination(target));
    world.Step(test::kFrame);
    // The minimum catches an agent that overshoots and then walks back, which the final position
    // alone would not show.
    closest = std::min(closest, Flat(a->transform().Position(), target));
  }
  EXPECT_GE(closest, 1.8f - 0.3f) << "overshot its stopping distance";
  EXPECT_LE(Flat(a->transform().Position(), target), 1.8f + 0.1f);
}

// A gate in a doorway: a carving obstacle closes the gap while it is shown and opens it when
// it is hidden, at once and with the same mesh, whether it started shown or hidden.
TEST_F(Nav, ACarvingObstacleClosesItsDoorwayWhileShownWithoutARebuild) {
  for (bool shownAtLoad : {true, false}) {
    SCOPED_TRACE(shownAtLoad ? "shown at load" : "hidden at load");
    eng::SceneAccess::UnloadSceneObjects(world);
    Ground(30);
    // A wall across the ground with a 2 m doorway at x = 0.
    Box({-7.5f, 1, 0}, {13, 2, 0.3f});
    Box({7.5f, 1, 0}, {13, 2, 0.3f});
    eng::Object* gate = Object("Gate", {0, 0, 0});
    auto* bars = gate->AddComponent<eng::BoxCollider>();
    bars->center = {0, 1, 0};
    bars->size = {2, 2, 0.3f};
    auto* obstacle = gate->AddComponent<eng::NavMeshObstacle>();
    obstacle->carving = true;
    obstacle->center = {0, 1, 0};
    obstacle->size = {2, 2, 0.3f};
    gate->SetActive(shownAtLoad);
    ASSERT_TRUE(Navigation().Build());
    const double builtIn = Navigation().LastBuildMilliseconds();

    NavMeshAgent* a = Agent({0, 0, -6});
    ASSERT_TRUE(a->IsOnNavMesh());
    auto goThrough = [&] {
      a->Warp({0, 0, -6});
      EXPECT_TRUE(a->SetDestination({0, 0, 6}));
      world.Step(test::kFrame);
      return a->PathStatus();
    };
    gate->SetActive(true);
    EXPECT_EQ(goThrough(), eng::NavMeshPathStatus::PathPartial) << "through the shut gate";
    EXPECT_FALSE(Sample({0, 0, 0}, 0.2f));
    StepUntil([&] { return Arrived(*a); }, 6);
    EXPECT_LT(a->transform().Position().z, -0.3f) << "walked through the gate";

    gate->SetActive(false);
    EXPECT_TRUE(Sample({0, 0, 0}, 0.2f));
    EXPECT_EQ(goThrough(), eng::NavMeshPathStatus::PathComplete);
    ASSERT_GT(StepUntil([&] { return Arrived(*a); }, 8), 0);
    EXPECT_GT(a->transform().Position().z, 5);
    EXPECT_EQ(Navigation().LastBuildMilliseconds(), builtIn) << "no rebuild";

    // The component's own switch closes it as well.
    gate->SetActive(true);
    obstacle->SetEnabled(false);
    EXPECT_TRUE(Sample({0, 0, 0}, 0.2f));
    obstacle->SetEnabled(true);
    EXPECT_FALSE(Sample({0, 0, 0}, 0.2f));
  }
}

TEST_F(Nav, AnUnreachableDestinationGivesAPartialPathToTheNearestReachablePoint) {
  Ground(20);
  // An island cut off by a wall ring; its floor is mesh, but no path leads there.
  Box({6, 1, 0}, {0.5f, 2, 8});
  // Together with the wall at x 6 and the two along x this closes a ring around the floor at x
  // 7.5.
  Box({9, 1, 0}, {0.5f, 2, 8});
  Box({7.5f, 1, 4}, {3.5f, 2, 0.5f});
  Box({7.5f, 1, -4}, {3.5f, 2, 0.5f});
  ASSERT_TRUE(Navigation().Build());
  NavMeshAgent* a = Agent({-5, 0, 0});
  // Without this, a partial path could simply mean that the target is off the mesh; here it lies
  // on a piece that is not connected.
  ASSERT_TRUE(Sample({7.5f, 0, 0}, 0.5f));  // the island has a mesh of its own
  ASSERT_TRUE(a->SetDestination({7.5f, 0, 0}));
  world.Step(test::kFrame);
  EXPECT_EQ(a->PathStatus(), eng::NavMeshPathStatus::PathPartial);
  // The agent has to count as arrived at the end of the partial path, although the destination
  // itself stays out of reach.
  ASSERT_GT(StepUntil([&] { return Arrived(*a); }, 15), 0);
  Vec3 p = a->transform().Position();
  EXPECT_FALSE(p.x > 6 && p.x < 9 && std::fabs(p.z) < 4) << "got onto the island";
  // In front of the near wall the mesh ends at about 6 - 0.25 - 0.5 = 5.25, which is 2.25 from the
  // target. Beyond an end wall the distance would be 4.75, so the bound accepts either side.
  EXPECT_LT(Flat(p, {7.5f, 0, 0}), 5.5f);
}

TEST_F(Nav, PausedTimeAndStoppingHoldAnAgentWhereItIs) {
  Ground(30);
  ASSERT_TRUE(Navigation().Build());
  NavMeshAgent* a = Agent({-10, 0, 0});
  ASSERT_TRUE(a->SetDestination({10, 0, 0}));
  world.StepSeconds(1);
  Vec3 at = a->transform().Position();
  EXPECT_GT(at.x, -8);

  world.time().timeScale = 0;
  world.StepSeconds(1);
  // Compared exactly, because with no scaled time passing the agent may not drift at all.
  EXPECT_EQ(a->transform().Position(), at);
  world.time().timeScale = 1;

  a->SetStopped(true);
  EXPECT_TRUE(a->IsStopped());
  // Stopping is not instant: the agent may brake for up to 2 s, and only then is the place noted
  // that it has to hold.
  ASSERT_GT(StepUntil([&] { return a->Velocity().SqrLength() < 0.0001f; }, 2), 0);
  at = a->transform().Position();
  world.StepSeconds(1);
  EXPECT_LT(Flat(a->transform().Position(), at), 1e-3f);
  // The stop keeps the path, so lifting it below sends the agent on without a new destination.
  EXPECT_TRUE(a->HasPath());

  a->SetStopped(false);
  ASSERT_GT(StepUntil([&] { return Arrived(*a); }, 10), 0);
  EXPECT_LT(Flat(a->transform().Position(), {10, 0, 0}), 0.05f);
}

TEST_F(Nav, DisabledAndOffMeshAgentsIgnoreEveryOperation) {
  Ground(20);
  ASSERT_TRUE(Navigation().Build());
  struct Case {
    const char* name;
    std::function<NavMeshAgent*()> make;
  };
  // Each entry makes an agent that has to behave as if it were off the mesh, whatever it was doing
  // before.
  const Case cases[] = {
      {"disabled",
       [&] {
         NavMeshAgent* a = Agent({0, 0, 0});
         a->SetEnabled(false);
         return a;
       }},
      {"on an inactive object",
       [&] {
         NavMeshAgent* a = Agent({0, 0, 0});
         a->object().SetActive(false);
         return a;
       }},
      {"disabled while walking",
       [&] {
         NavMeshAgent* a = Agent({0, 0, 0});
         // Gives the agent a path and some speed first, so the checks below show that disabling it
         // drops both.
         a->SetDestination({5, 0, 5});
         world.StepFrames(10);
         a->SetEnabled(false);
         return a;
       }},
      {"off the mesh",
       [&] {
         return Agent({40, 0, 40});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavMeshAgent* a = c.make();
    // Read after the agent is made, as the walking case has already moved it from its starting
    // point.
    Vec3 at = a->transform().Position();
    EXPECT_FALSE(a->IsOnNavMesh());
    EXPECT_FALSE(a->SetDestination({3, 0, 3}));
    EXPECT_FALSE(a->PathPending());
    EXPECT_FALSE(a->HasPath());
    EXPECT_EQ(a->PathStatus(), eng::NavMeshPathStatus::PathInvalid);
    EXPECT_EQ(a->RemainingDistance(), 0);
    EXPECT_EQ(a->Velocity(), Vec3{});
    a->SetStopped(true);
    // The request is dropped, not remembered: the flag stays false instead of taking effect later.
    EXPECT_FALSE(a->IsStopped());
    a->ResetPath();
    a->ApplySettings();
    EXPECT_FALSE(a->Warp({60, 0, 60}));  // nowhere near the mesh
    world.StepFrames(10);
    // The failed Warp must leave the object where it was, and so must the frames that follow.
    EXPECT_EQ(a->transform().Position(), at);
    EXPECT_FALSE(a->IsOnNavMesh());
  }

  // Re-enabled, an agent is placed again; warped, an off-mesh one comes onto the mesh.
  NavMeshAgent* a = Agent({1, 0, 1});
  a->SetEnabled(false);
  // The target is on the mesh, so it is the disabled state alone that refuses the move.
  EXPECT_FALSE(a->Warp({2, 0, 2}));
  a->SetEnabled(true);
  EXPECT_TRUE(a->IsOnNavMesh());
  NavMeshAgent* lost = Agent({40, 0, 40});
  EXPECT_TRUE(lost->Warp({-3, 0, 4}));
  EXPECT_TRUE(lost->IsOnNavMesh());
  EXPECT_LT(Flat(lost->transform().Position(), {-3, 0, 4}), 1e-3f);
}

TEST_F(Nav, AgentsEnabledBeforeTheMeshExistsArePlacedWhenItIsBuilt) {
  NavMeshAgent* early = Agent({2, 0, 3});
  EXPECT_FALSE(early->IsOnNavMesh());
  Ground(20);
  ASSERT_TRUE(Navigation().Build());
  ASSERT_TRUE(early->IsOnNavMesh());
  EXPECT_LT(Flat(early->transform().Position(), {2, 0, 3}), 1e-3f);

  // Code moving the object is followed: the agent walks on from where it was put.
  early->transform().localPosition = {-6, 0, -6};
  ASSERT_TRUE(early->SetDestination({-6, 0, 0}));
  ASSERT_GT(StepUntil([&] { return Arrived(*early); }, 6), 0);
  EXPECT_LT(Flat(early->transform().Position(), {-6, 0, 0}), 0.05f);
}

TEST_F(Nav, AvoidanceKeepsCrossingAgentsApartAndNoneLetsThemPassThrough) {
  for (auto type : {eng::ObstacleAvoidanceType::HighQuality, eng::ObstacleAvoidanceType::None}) {
    const bool avoid = type != eng::ObstacleAvoidanceType::None;
    SCOPED_TRACE(avoid ? "avoiding" : "no avoidance");
    eng::SceneAccess::UnloadSceneObjects(world);
    Ground(30);
    ASSERT_TRUE(Navigation().Build());
    NavMeshAgent* a = Agent({-6, 0, 0});
    NavMeshAgent* b = Agent({6, 0, 0.05f});
    for (NavMeshAgent* x : {a, b}) {
      x->obstacleAvoidanceType = type;
      x->ApplySettings();
    }
    ASSERT_TRUE(a->SetDestination({6, 0, 0}));
    ASSERT_TRUE(b->SetDestination({-6, 0, 0}));
    float closest = 1e9f;
    StepUntil(
        [&] {
          closest = std::min(closest, Flat(a->transform().Position(), b->transform().Position()));
          return Arrived(*a) && Arrived(*b);
        },
        15);
    EXPECT_TRUE(Arrived(*a) && Arrived(*b));
    if (avoid)
      EXPECT_GE(closest, 0.9f);  // two radii of 0.5, give or take the crowd's soft push
    else
      EXPECT_LT(closest, 0.2f);
  }
}

TEST_F(Nav, TheCrowdHoldsAThousandAgents) {
  Ground(80);
  ASSERT_TRUE(Navigation().Build());
  // They form a grid of 32 by 32, two units apart and so clear of each other's radius of 0.5. It
  // runs from -32 to 30 on both axes, within the ground's 40; number 33, for example, stands at x
  // -30, z -30.
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 1024; ++i)
    agents.push_back(Agent({-32.0f + 2.0f * (i % 32), 0, -32.0f + 2.0f * (i / 32)}));
  int placed = 0;
  for (NavMeshAgent* a : agents) placed += a->IsOnNavMesh();
  EXPECT_EQ(placed, 1024);
  // The agent added last must be able to walk too, not merely be counted as placed.
  EXPECT_TRUE(agents.back()->SetDestination({0, 0, 0}));
  world.Step(test::kFrame);
  EXPECT_TRUE(agents.back()->HasPath());
}

}  // namespace
