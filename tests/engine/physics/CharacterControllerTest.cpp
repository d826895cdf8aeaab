// Character controller and shape sweeps: capsule and sphere casts (distances, normals, masks,
// the trigger rule, the ignored collider, starting in contact); moves on flat ground, into
// walls, up steps and slopes, a fast move into a thin wall, push-out after a teleport, the
// layer matrix, triggers passed through but told of the character, the controller as a
// collider for others, a disabled controller, and its scene data. Tiny scenes built in code
// (a ground plane and a few boxes), stepped one physics step per frame with the moves made
// in OnUpdate, as a game's controller makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "tests/support/Journal.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::CollisionFlags;
using eng::Vec3;
using test::Journal;
using test::Lines;
using test::TakeJournal;
using test::TriggerLog;

// Calls the test's move once per frame from OnUpdate.
class Driver : public eng::Component {
 public:
  // Empty until Drive() fills it. A player that is not driven makes no move and does not fall
  // either, because gravity reaches it through SimpleMove() and not through the physics step.
  std::function<void(eng::CharacterController&)> each;
  void OnUpdate() override {
    // The controller has to sit on the same object, as Player() arranges, since the result is
    // dereferenced at once. The callback still runs while the controller is disabled, which
    // ADisabledControllerDoesNothing relies on.
    if (each) each(*GetComponent<eng::CharacterController>());
  }
};

// Holds one world per test plus the helpers that fill it. The helpers are public because the build
// functions of MoveCase call Block() through a plain Controller reference, which C++ does not
// allow for protected members, even from a derived test class.
class Controller : public ::testing::Test {
 public:
  // gtest runs this once per test, and the table tests call it again for each case. Replacing the
  // world destroys the previous one, so object and component pointers from an earlier case must
  // not be used after it.
  void SetUp() override {
    Journal().clear();
    world = test::MakeWorld(dir.Path());
  }

  eng::Object* Ground() {
    eng::Object* o = world->CreateObject("Ground");
    auto* plane = o->AddComponent<eng::MeshCollider>();
    // With the object left at the origin, the surface lies at y = 0, the level that the expected
    // feet heights are measured from.
    plane->plane = true;
    plane->planeSize = 60;
    return o;
  }
  eng::Object* Block(const char* name, Vec3 pos, Vec3 size, Vec3 euler = {}, bool trigger = false) {
    eng::Object* o = world->CreateObject(name);
    o->transform().localPosition = pos;
    o->transform().SetEulerAngles(euler);
    auto* b = o->AddComponent<eng::BoxCollider>();
    // The size is in full edge lengths, not half extents: a box at z = 5 with a depth of 1 has its
    // near face at 4.5. The rotation goes through the Transform, so a turned block turns about its
    // centre, and the slope cases correct for that.
    b->size = size;
    b->isTrigger = trigger;
    return o;
  }
  // A 2 m tall, 0.5 m radius character whose Transform sits at its feet.
  eng::CharacterController* Player(Vec3 feet) {
    eng::Object* o = world->CreateObject("Player");
    o->transform().localPosition = feet;
    auto* cc = o->AddComponent<eng::CharacterController>();
    // Raising the centre by half the 2 m height puts the lowest point of the capsule at local y =
    // 0, so the Transform's position can be compared directly with the height of a surface.
    cc->center = {0, 1, 0};
    o->AddComponent<Driver>();
    return cc;
  }
  void Drive(eng::CharacterController* cc, std::function<void(eng::CharacterController&)> each) {
    // Replaces the earlier callback and takes effect at the next Step(). Callbacks often capture a
    // test's locals by reference, so once those locals have gone out of scope a new callback must
    // be set before the world is stepped again.
    cc->GetComponent<Driver>()->each = std::move(each);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world->Step(test::kFrame);
  }
  eng::PhysicsSystem& Phys() { return eng::PhysicsSystem::Of(*world); }
  static Vec3 Feet(eng::CharacterController* cc) { return cc->transform().Position(); }

  // Declared before the world because members are destroyed in reverse order: the world goes
  // first, while the directory object whose path it was given still exists.
  test::TempDir dir;
  std::unique_ptr<eng::World> world;
};

// Player() leaves skinWidth unset, so the expected positions hold only while this equals the
// component's default.
constexpr float kSkin = 0.08f;  // the default skinWidth: the gap kept to what the capsule touches

// ---- sweeps -------------------------------------------------------------------------------

TEST_F(Controller, SweepsReportTheFirstColliderWithMasksTriggersAndTheIgnoredOne) {
  // The targets are spread out so that each sweep has its own path: the trigger and the wall lie
  // along +z, the post and then the ramp along +x, and the ground is below.
  Ground();
  eng::Object* wall = Block("Wall", {0, 1, 5}, {4, 2, 1});  // near face at z = 4.5
  // Must agree with bit 8, which noWall clears below.
  wall->layer = 8;
  Block("Ghost", {0, 1, 2}, {1, 1, 1}, {}, true);
  eng::Object* post = world->CreateObject("Post");
  post->transform().localPosition = {5, 1, 0};
  post->AddComponent<eng::CapsuleCollider>();
  eng::Object* ramp = world->CreateObject("Ramp");  // rises 45 degrees along x round (10, 1, 0)
  ramp->transform().localPosition = {10, 0, 0};
  auto* tri = ramp->AddComponent<eng::MeshCollider>();
  tri->vertices = {{-1, 0, -1}, {1, 2, -1}, {1, 2, 1}, {-1, 0, 1}};
  tri->indices = {0, 1, 2, 0, 2, 3};
  // Poses written by code reach the queries at the next step, so the sweeps need this one first.
  Step();

  struct SweepCase {
    const char* name;
    bool capsule;  // else a sphere
    Vec3 origin;   // the sphere's centre, or the capsule's mid-point (upright, 0.4 between caps)
    float radius;
    // Needs no unit length. The capsule case passes (0, 0, 2) and still expects its distance in
    // metres, not in multiples of the vector.
    Vec3 dir;
    float maxDistance;
    uint32_t mask;
    eng::QueryTriggers triggers;
    bool ignoreWall;
    const char* hit;  // nullptr: no hit
    // How far the shape travels before it touches, not how far away the surface is. A sphere of
    // radius 0.5 starting at z = 0 meets the face at 4.5 after 4 m.
    float distance;
    Vec3 normal;
  };
  const uint32_t noWall = eng::kAllLayers & ~(1u << 8);
  const auto ignore = eng::QueryTriggers::Ignore;
  const auto collide = eng::QueryTriggers::Collide;
  // The distances follow from the faces. The trigger's near face is at z = 1.5, so a 0.5 sphere
  // travels 1. The upright capsule reaches 0.2 + 0.5 below its mid-point, so from y = 3 it falls
  // 2.3. The post's side is at x = 4.5, so from x = 2 the sphere travels 4.5 - 0.5 - 2 = 2. On the
  // 45 degree ramp the centre stops 0.5 * sqrt(2) above the surface at y = 1, after about 3.29.
  // The capsule on the wall's top has its lowest point at 2.7 - 0.7 = 2, exactly the top face.
  const SweepCase cases[] = {
      {.name = "a sphere meets the wall's face, passing the trigger",
       .capsule = false,
       .origin = {0, 1, 0},
       .radius = 0.5f,
       .dir = {0, 0, 1},
       .maxDistance = 10,
       .mask = eng::kAllLayers,
       .triggers = ignore,
       .ignoreWall = false,
       .hit = "Wall",
       .distance = 4,
       .normal = {0, 0, -1}},
      {.name = "asked to, the trigger is hit first",
       .capsule = false,
       .origin = {0, 1, 0},
       .radius = 0.5f,
       .dir = {0, 0, 1},
       .maxDistance = 10,
       .mask = eng::kAllLayers,
       .triggers = collide,
       .ignoreWall = false,
       .hit = "Ghost",
       .distance = 1,
       .normal = {0, 0, -1}},
      {.name = "a capsule meets the wall",
       .capsule = true,
       .origin = {0, 1.2f, 0},
       .radius = 0.3f,
       .dir = {0, 0, 2},
       .maxDistance = 10,
       .mask = eng::kAllLayers,
       .triggers = ignore,
       .ignoreWall = false,
       .hit = "Wall",
       .distance = 4.2f,
       .normal = {0, 0, -1}},
      {.name = "the mask leaves the wall out",
       .capsule = true,
       .origin = {0, 1.2f, 0},
       .radius = 0.3f,
       .dir = {0, 0, 1},
       .maxDistance = 10,
       .mask = noWall,
       .triggers = ignore,
       .ignoreWall = false,
       .hit = nullptr,
       .distance = 0,
       .normal = {}},
      {.name = "the ignored collider is left out",
       .capsule = false,
       .origin = {0, 1, 0},
       .radius = 0.5f,
       .dir = {0, 0, 1},
       .maxDistance = 10,
       .mask = eng::kAllLayers,
       .triggers = ignore,
       .ignoreWall = true,
       .hit = nullptr,
       .distance = 0,
       .normal = {}},
      {.name = "too short",
       .capsule = false,
       .origin = {0, 1, 0},
       .radius = 0.5f,
       .dir = {0, 0, 1},
       .maxDistance = 3.9f,
       .mask = eng::kAllLayers,
       .triggers = ignore,
       .ignoreWall = false,
       .hit = nullptr,
       .distance = 0,
       .normal = {}},
      {.name = "down onto the ground plane",
       .capsule = true,
       .origin = {3, 3, 0},
       .radius = 0.5f,
       .dir = {0, -1, 0},
       .maxDistance = 10,
       .mask = eng::kAllLayers,
       .triggers = ignore,
       .ignoreWall = false,
       .hit = "Ground",
       .distance = 2.3f,
       .normal = {0, 1, 0}},
      {.name = "sideways onto a capsule collider",
       .capsule = false,
       .origin = {2, 1, 0},
       .radius = 0.5f,
       .dir = {1, 0, 0},
       .maxDistance = 10,
       .mask = eng::kAllLayers,
       .triggers = ignore,
       .ignoreWall = false,
       .hit = "Post",
       .distance = 2,
       .normal = {-1, 0, 0}},
      {.name = "starting against the wall and moving into it: distance 0",
       .capsule = false,
       .origin = {0, 1, 3.999f},
       .radius = 0.5f,
       .dir = {0, 0, 1},
       .maxDistance = 10,
       .mask = eng::kAllLayers,
       .triggers = ignore,
       .ignoreWall = false,
       .hit = "Wall",
       .distance = 0,
       .normal = {0, 0, -1}},
      {.name = "starting inside the wall and moving into it: distance 0",
       .capsule = false,
       .origin = {0, 1, 4.2f},
       .radius = 0.5f,
       .dir = {0, 0, 1},
       .maxDistance = 10,
       .mask = eng::kAllLayers,
       .triggers = ignore,
       .ignoreWall = false,
       .hit = "Wall",
       .distance = 0,
       .normal = {0, 0, -1}},
      {.name = "starting against the wall and moving away: no hit",
       .capsule = false,
       .origin = {0, 1, 3.999f},
       .radius = 0.5f,
       .dir = {0, 0, -1},
       .maxDistance = 3,
       .mask = eng::kAllLayers,
       .triggers = ignore,
       .ignoreWall = false,
       .hit = nullptr,
       .distance = 0,
       .normal = {}},
      {.name = "sliding along the ground does not touch it",
       .capsule = false,
       .origin = {0, 0.5f, -3},
       .radius = 0.5f,
       .dir = {1, 0, 0},
       .maxDistance = 3,
       .mask = eng::kAllLayers,
       .triggers = ignore,
       .ignoreWall = false,
       .hit = nullptr,
       .distance = 0,
       .normal = {}},
      // Bullet reports exact contact as a hit at 0 here; moving along the face is no hit.
      {.name = "sliding along the top of a box it rests on does not touch it",
       .capsule = true,
       .origin = {-1.5f, 2.7f, 5},
       .radius = 0.5f,
       .dir = {1, 0, 0},
       .maxDistance = 3,
       .mask = eng::kAllLayers,
       .triggers = ignore,
       .ignoreWall = false,
       .hit = nullptr,
       .distance = 0,
       .normal = {}},
      {.name = "down onto a triangle mesh slope",
       .capsule = false,
       .origin = {10, 5, 0},
       .radius = 0.5f,
       .dir = {0, -1, 0},
       .maxDistance = 10,
       .mask = eng::kAllLayers,
       .triggers = ignore,
       .ignoreWall = false,
       .hit = "Ramp",
       .distance = 5 - 1 - 0.5f * std::sqrt(2.0f),
       .normal = Vec3(-1, 1, 0).Normalized()},
  };
  eng::PhysicsSystem& phys = Phys();
  const eng::Collider* wallCollider = wall->GetComponent<eng::BoxCollider>();
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.name);
    eng::RaycastHit hit;
    const eng::Collider* skip = c.ignoreWall ? wallCollider : nullptr;
    // CapsuleCast takes the centres of the two caps, so an offset of 0.2 each way gives the 0.4
    // between caps that the table assumes.
    bool got = c.capsule
                   ? phys.CapsuleCast(c.origin - Vec3(0, 0.2f, 0), c.origin + Vec3(0, 0.2f, 0), c.radius,
                                      c.dir, c.maxDistance, hit, c.mask, c.triggers, skip)
                   : phys.SphereCast(c.origin, c.radius, c.dir, c.maxDistance, hit, c.mask, c.triggers, skip);
    // A mismatch has to end the test here, because after a miss there is no collider for the
    // checks below to read.
    ASSERT_EQ(got, c.hit != nullptr);
    if (!got) continue;
    EXPECT_EQ(hit.collider->object().name, c.hit);
    EXPECT_NEAR(hit.distance, c.distance, 5e-3f);
    EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-2f);
    EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-2f);
    EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-2f);
    // The point touches the swept shape: one radius from its segment where it stopped.
    if (c.distance > 0) {
      // Left out for hits at distance 0, since a shape that starts overlapping can have the
      // surface nearer than one radius: from z = 4.2 the face at 4.5 is 0.3 away, not 0.5.
      Vec3 half = c.capsule ? Vec3(0, 0.2f, 0) : Vec3();
      Vec3 moved = c.origin + c.dir.Normalized() * hit.distance;
      Vec3 a = moved - half, ab = half * 2;
      // Projects the hit point onto the segment between the cap centres and clamps it to the ends,
      // which gives the nearest point of the segment. A sphere has a segment of length zero, so t
      // is set to 0 instead of dividing by zero.
      float t =
          ab.SqrLength() > 0 ? std::clamp(Vec3::Dot(hit.point - a, ab) / ab.SqrLength(), 0.0f, 1.0f) : 0;
      EXPECT_NEAR(Vec3::Distance(hit.point, a + ab * t), c.radius, 0.01f);
    }
  }

  // A capsule lying along x reaches the post with its cap, 0.5 sooner than its centre would.
  eng::RaycastHit hit;
  ASSERT_TRUE(phys.CapsuleCast({0, 1, 0}, {1, 1, 0}, 0.25f, {1, 0, 0}, 10, hit));
  // The leading cap's centre starts at x = 1 and the post's side is at 4.5, so the travel is 4.5 -
  // 0.25 - 1 = 3.25.
  EXPECT_NEAR(hit.distance, 5 - 0.5f - 0.25f - 1, 5e-3f);
  EXPECT_FALSE(phys.CapsuleCast({0, 1, 0}, {1, 1, 0}, 0.25f, {0, 0, 0}, 10, hit)) << "no direction";
  EXPECT_FALSE(phys.CapsuleCast({0, 1, 0}, {1, 1, 0}, 0, {1, 0, 0}, 10, hit)) << "no radius";
}

// ---- moves --------------------------------------------------------------------------------

struct MoveCase {
  const char* name;
  // May be null, as for flat ground. It runs after Ground() and before the player is made, so the
  // player is placed into a finished scene.
  std::function<void(Controller&)> build;  // obstacles besides the ground
  Vec3 start;                              // the feet
  // The horizontal part is expected to hold on slopes too: 3 m/s for 60 frames ends 3 m further
  // along x both uphill and downhill, not 3 m along the surface.
  Vec3 speed;                              // m/s, through SimpleMove (gravity included)
  int frames;
  Vec3 end;  // the feet after the frames
  float tolerance;
  bool grounded;
  // Compared for equality, so an extra bit fails the case. The climbed step expects Below alone,
  // because by the last frame the character is well past the step's edge.
  CollisionFlags flags;  // of the last move
  // When false, the per-frame result is not checked at all; the ledge case uses this because the
  // character must be in the air for a while.
  bool groundedEveryFrame;
};

TEST_F(Controller, MovesSlideClimbAndStopAsTheSceneAsks) {
  const float rest = kSkin;          // the feet float one skin above flat ground
  // The resting height comes from a sphere of radius 0.58 touching the surface. On a 30 degree
  // slope its centre is 0.58 / cos 30 = 0.670 above the surface, measured vertically, and the feet
  // are 0.5 below the centre, so they float 0.170 up. On flat ground the same sum gives 0.58 - 0.5
  // = 0.08, which is the value of rest.
  const float grown = 0.5f + kSkin;  // the skin is kept square to every surface
  const float tan30 = std::tan(30 * eng::kDeg2Rad), cos60 = std::cos(60 * eng::kDeg2Rad);
  // It is 20 m long in z, so the 45 degree case, which slides 4 m along it, does not come to its
  // end.
  const auto wall = [](Controller& t) { t.Block("Wall", {2, 1, 0}, {0.2f, 2, 20}); };  // face at x = 1.9
  // 1.9 - 0.5 - 0.08 = 1.32, the feet's x when the capsule is stopped by the wall.
  const float atWall = 1.9f - 0.5f - kSkin;
  // Frames are 1/60 s, so 60 of them at 3 m/s cover 3 m. At 80 m/s one frame covers 1.33 m,
  // several times the wall's 0.2 m, so a move that tested its end position alone could jump over
  // the wall.
  const MoveCase cases[] = {
      {.name = "flat ground: walks at speed and stays grounded",
       .build = nullptr,
       .start = {0, 0, 0},
       .speed = {3, 0, 0},
       .frames = 60,
       .end = {3, rest, 0},
       .tolerance = 0.01f,
       .grounded = true,
       .flags = CollisionFlags::Below,
       .groundedEveryFrame = true},
      {.name = "head-on into a wall: stops a skin away from it",
       .build = wall,
       .start = {0, 0, 0},
       .speed = {6, 0, 0},
       .frames = 60,
       .end = {atWall, rest, 0},
       .tolerance = 0.01f,
       .grounded = true,
       .flags = CollisionFlags::Sides | CollisionFlags::Below,
       .groundedEveryFrame = true},
      {.name = "at 45 degrees into a wall: slides along it at the speed along it",
       .build = wall,
       .start = {0, 0, 0},
       .speed = {4, 0, 4},
       .frames = 60,
       .end = {atWall, rest, 4},
       .tolerance = 0.01f,
       .grounded = true,
       .flags = CollisionFlags::Sides | CollisionFlags::Below,
       .groundedEveryFrame = true},
      {.name = "into a corner: stops in it",
       .build =
           [](Controller& t) {
             t.Block("Wall", {2, 1, 0}, {0.2f, 2, 20});
             // Its near face is at z = 1.9, the mirror of the other wall, which is why the
             // expected x and z are both atWall.
             t.Block("Back", {0, 1, 2}, {20, 2, 0.2f});
           },
       .start = {0, 0, 0},
       .speed = {4, 0, 4},
       .frames = 60,
       .end = {atWall, rest, atWall},
       .tolerance = 0.01f,
       .grounded = true,
       .flags = CollisionFlags::Sides | CollisionFlags::Below,
       .groundedEveryFrame = true},
      {.name = "80 m/s into a 0.2 m wall: stops at it in one move",
       .build = wall,
       .start = {0, 0, 0},
       .speed = {80, 0, 0},
       .frames = 3,
       .end = {atWall, rest, 0},
       .tolerance = 0.01f,
       .grounded = true,
       .flags = CollisionFlags::Sides | CollisionFlags::Below,
       .groundedEveryFrame = true},
      {.name = "a 0.2 m step is climbed",
       .build =
           [](Controller& t) {
             // The top is at y = 0.2 and the box runs from x = 1.5 to 6.5, so at the expected x =
             // 3 the whole capsule stands on it.
             t.Block("Step", {4, 0.1f, 0}, {5, 0.2f, 10});
           },
       .start = {0, 0, 0},
       .speed = {3, 0, 0},
       .frames = 60,
       .end = {3, 0.2f + rest, 0},
       .tolerance = 0.02f,
       .grounded = true,
       .flags = CollisionFlags::Below,
       .groundedEveryFrame = true},
      {.name = "a 0.45 m step blocks",
       .build =
           [](Controller& t) {
             // The top is at 0.45 and the edge at x = 1.5. The lower cap's centre rests at y =
             // 0.58, so the edge is 0.13 below it, and a circle of radius 0.58 meets the edge
             // sqrt(0.58² - 0.13²) = 0.565 away horizontally. The feet therefore stop at about x =
             // 0.935.
             t.Block("Step", {4, 0.225f, 0}, {5, 0.45f, 10});
           },
       // The lower cap meets the step's edge, 0.13 m below the cap's centre.
       .start = {0, 0, 0},
       .speed = {3, 0, 0},
       .frames = 60,
       .end = {1.5f - std::sqrt(grown * grown - (grown - 0.45f) * (grown - 0.45f)), rest, 0},
       .tolerance = 0.01f,
       .grounded = true,
       .flags = CollisionFlags::Sides | CollisionFlags::Below,
       .groundedEveryFrame = true},
      // A slab turned 30 degrees whose top runs through (0.25, 5): height 5 - (x - 0.25) tan 30.
      {.name = "down a 30 degree slope: grounded every frame",
       .build =
           [](Controller& t) {
             // Turning by -30 degrees moves the middle of the top face by (0.25, 0.433) from the
             // box's centre, so lowering the centre by 0.433 puts that point at (0.25, 5). At x =
             // 3 the surface is at 5 - 2.75 * 0.577 = 3.412, and the feet end 0.170 above it, at
             // 3.582.
             t.Block("Slope", {0, 5 - 0.5f * std::cos(30 * eng::kDeg2Rad), 0}, {20, 1, 10}, {0, 0, -30});
           },
       .start = {0, 5.3f, 0},
       .speed = {3, 0, 0},
       .frames = 60,
       .end = {3, 5 - 2.75f * tan30 + grown / std::cos(30 * eng::kDeg2Rad) - 0.5f, 0},
       .tolerance = 0.01f,
       .grounded = true,
       .flags = CollisionFlags::Below,
       .groundedEveryFrame = true},
      {.name = "up the same slope: climbs it grounded every frame",
       .build =
           [](Controller& t) {
             // The start at 3.6 is just above the resting height of 3.582 at x = 3. As the end is
             // checked to 0.01 m, the character must not slide down during the settling frames,
             // when it has no speed.
             t.Block("Slope", {0, 5 - 0.5f * std::cos(30 * eng::kDeg2Rad), 0}, {20, 1, 10}, {0, 0, -30});
           },
       .start = {3, 3.6f, 0},
       .speed = {-3, 0, 0},
       .frames = 60,
       .end = {0, 5 + 0.25f * tan30 + grown / std::cos(30 * eng::kDeg2Rad) - 0.5f, 0},
       .tolerance = 0.01f,
       .grounded = true,
       .flags = CollisionFlags::Below,
       .groundedEveryFrame = true},
      // Its foot at x = 2: the step lift must not ratchet the character up it.
      {.name = "a 60 degree slope is not climbed",
       .build =
           [](Controller& t) {
             // The offset moves the middle of the top face to (2, 0), so the slope leaves the
             // ground at x = 2. The lower cap touches ground and slope together when (2 - x) * sin
             // 60 = 0.58 * (1 - cos 60), so x is about 1.665. The walk gets there after some 33 of
             // the 90 frames, and the rest push against the slope.
             t.Block("Steep",
                     {2 + 0.5f * std::sin(60 * eng::kDeg2Rad), -0.5f * std::cos(60 * eng::kDeg2Rad), 0},
                     {8, 1, 10}, {0, 0, 60});
           },
       .start = {0, 0, 0},
       .speed = {3, 0, 0},
       .frames = 90,
       .end = {2 - grown * (1 - cos60) / std::sin(60 * eng::kDeg2Rad), rest, 0},
       .tolerance = 0.01f,
       .grounded = true,
       .flags = CollisionFlags::Sides | CollisionFlags::Below,
       .groundedEveryFrame = true},
      {.name = "off a ledge: falls, then lands",
       .build =
           [](Controller& t) {
             // The 90 frames at 3 m/s must still end at x = 4.5, so the fall may not slow the
             // horizontal movement.
             t.Block("Ledge", {-3, 1, 0}, {8, 2, 10});
           },  // top at y = 2, edge at x = 1
       .start = {0, 2, 0},
       .speed = {3, 0, 0},
       .frames = 90,
       .end = {4.5f, rest, 0},
       .tolerance = 0.01f,
       .grounded = true,
       .flags = CollisionFlags::Below,
       .groundedEveryFrame = false},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // gives_placeholder
    SetUp();
    Ground();
    if (c.build) c.build(*this);
    eng::CharacterController* cc = Player(c.start);
    Drive(cc, [](eng::CharacterController& self) { self.SimpleMove({}); });
    Step(20);  // settle onto the ground
    ASSERT_TRUE(cc->IsGrounded());
    bool always = true;
    Vec3 before = Feet(cc);
    // before and always are captured by reference and outlive the callback's runs, while the speed
    // is copied. before is overwritten ahead of each move, so after the loop it holds the position
    // before the last one.
    Drive(cc, [&, speed = c.speed](eng::CharacterController& self) {
      before = Feet(&self);
      self.SimpleMove(speed);
      always = always && self.IsGrounded();
    });
    Step(c.frames);
    Vec3 feet = Feet(cc);
    EXPECT_NEAR(feet.x, c.end.x, c.tolerance);
    EXPECT_NEAR(feet.y, c.end.y, c.tolerance);
    EXPECT_NEAR(feet.z, c.end.z, c.tolerance);
    EXPECT_EQ(cc->IsGrounded(), c.grounded);
    // Cast to int so that a failure prints the flag bits as a number.
    EXPECT_EQ(static_cast<int>(cc->Flags()), static_cast<int>(c.flags));
    if (c.groundedEveryFrame) {
      EXPECT_TRUE(always);
    }
    // Velocity() is what the last move achieved, not what was asked for. Against a wall its x is
    // therefore near 0, even while 6 m/s is still being requested.
    Vec3 expected = (feet - before) / test::kFrame;
    EXPECT_NEAR(Vec3::Distance(cc->Velocity(), expected), 0, 1e-3f);
  }
}

TEST_F(Controller, SingleMovesReportWhatTheyTouch) {
  Ground();
  Block("Ceiling", {0, 3, 0}, {4, 0.2f, 4});  // underside at y = 2.9
  eng::CharacterController* cc = Player({0, 0, 0});
  Drive(cc, [](eng::CharacterController& self) { self.SimpleMove({}); });
  Step(10);
  ASSERT_TRUE(cc->IsGrounded());

  struct OneMove {
    const char* name;
    Vec3 motion;
    CollisionFlags flags;
    bool grounded;
    float feetY;
  };
  // The moves run in order on one character and each starts where the one before ended. The jump
  // stops at 2.9 - 0.08 - 2 = 0.82, the fall of 3 m from there is cut short by the ground, and the
  // last move starts at rest. Move() adds no gravity, so the feet are still at 0.82 when the jump
  // is checked.
  const OneMove moves[] = {
      {.name = "a jump into the ceiling stops a skin below it",
       .motion = {0, 3, 0},
       .flags = CollisionFlags::Above,
       .grounded = false,
       .feetY = 2.9f - kSkin - 2},
      {.name = "falling back down lands",
       .motion = {0, -3, 0},
       .flags = CollisionFlags::Below,
       .grounded = true,
       .feetY = kSkin},
      {.name = "shorter than minMoveDistance: no move at all",
       .motion = {0.0005f, 0, 0},
       .flags = CollisionFlags::None,
       .grounded = true,
       .feetY = kSkin},
  };
  for (const OneMove& c : moves) {
    SCOPED_TRACE(c.name);
    CollisionFlags got = CollisionFlags::None;
    Drive(cc, [&, motion = c.motion](eng::CharacterController& self) { got = self.Move(motion); });
    Vec3 before = Feet(cc);
    Step();
    EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.flags));
    EXPECT_EQ(cc->Flags(), got);
    // In the last case the flags are None but the character stays grounded, so a move that is too
    // short clears the flags and keeps the grounded state.
    EXPECT_EQ(cc->IsGrounded(), c.grounded);
    EXPECT_NEAR(Feet(cc).y, c.feetY, 0.01f);
    if (c.flags == CollisionFlags::None) {
      // Compared exactly: a refused move must not shift the character at all, not even by a small
      // correction.
      EXPECT_EQ(Feet(cc), before);
    }
  }

  // A frame with no time (paused) moves but reports no velocity.
  world->time().timeScale = 0;
  // OnUpdate still runs at time scale 0 and Move() takes a distance, so the character moves the
  // full metre. With no elapsed time there is nothing to divide by, and the velocity is expected
  // to be zero.
  Drive(cc, [](eng::CharacterController& self) { self.Move({1, 0, 0}); });
  Step();
  EXPECT_NEAR(Feet(cc).x, 1, 0.01f);
  EXPECT_EQ(cc->Velocity(), Vec3());
}

TEST_F(Controller, AnyStartInsideGeometryIsPushedOutTheShortestWay) {
  struct PushCase {
    const char* name;
    Vec3 feet;  // where the character is teleported
    Vec3 end;
  };
  // A 4 m box from x = 1 to 5, y = 0 to 2: the character's capsule spans x +-0.5 round its feet.
  const PushCase cases[] = {
      {"0.3 m into the box's side: out along x", {0.8f, 0, 0}, {1 - 0.5f - kSkin, kSkin, 0}},
      {"0.4 m into the box's top: out upwards", {3, 1.6f, 0}, {3, 2 + kSkin, 0}},
      {"sunk 0.5 m into the ground: out upwards", {-3, -0.5f, 0}, {-3, kSkin, 0}},
  };
  for (const PushCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Ground();
    Block("Box", {3, 1, 0}, {4, 2, 4});
    // Starts and settles at x = -3, clear of the box, so the overlap comes from the teleport
    // alone.
    eng::CharacterController* cc = Player({-3, 0, 0});
    Drive(cc, [](eng::CharacterController& self) { self.SimpleMove({}); });
    Step(5);
    // Writing the Transform does no collision test. The overlap is found by the controller's own
    // moves in the frames that follow.
    cc->transform().localPosition = c.feet;  // a teleport
    Step(5);
    Vec3 feet = Feet(cc);
    EXPECT_NEAR(feet.x, c.end.x, 0.01f);
    EXPECT_NEAR(feet.y, c.end.y, 0.01f);
    EXPECT_NEAR(feet.z, c.end.z, 0.01f);
    EXPECT_TRUE(cc->IsGrounded());
    EXPECT_LT(cc->Velocity().Length(), 0.5f) << "the push-out is not part of the velocity";
  }
}

TEST_F(Controller, TriggersAreWalkedThroughAndToldOfTheCharacterOnBothSides) {
  Ground();
  eng::Object* zone = Block("Zone", {0, 1, 0}, {2, 2, 2}, {}, true);
  zone->AddComponent<TriggerLog>();
  eng::CharacterController* cc = Player({-4, 0, 0});
  cc->AddComponent<TriggerLog>();
  // At 0.1 m a frame, 80 frames carry the character from x = -4 to 4, right through the zone
  // between -1 and 1.
  Drive(cc, [](eng::CharacterController& self) { self.SimpleMove({6, 0, 0}); });
  Lines all;
  for (int frame = 0; frame < 80; ++frame) {
    Step();
    for (auto& line : TakeJournal()) all.push_back(line);
  }
  EXPECT_NEAR(Feet(cc).x, -4 + 6 * 80 * test::kFrame, 0.01f) << "the trigger never blocks";
  // The zone was created first, so its side is told first, on entering and on leaving.
  EXPECT_EQ(all, (Lines{"Zone enter Player", "Player enter Zone", "Zone exit Player", "Player exit Zone"}));

  // Switching the controller off inside the volume sends the exits at once.
  cc->transform().localPosition = {0, 0, 0};
  // The driver is still walking, but two frames add only 0.2 m, so the character stays inside the
  // volume.
  Step(2);
  EXPECT_EQ(TakeJournal(), (Lines{"Zone enter Player", "Player enter Zone"}));
  cc->SetEnabled(false);
  // Read without a step in between: SetEnabled(false) itself has to deliver the exits to both
  // sides.
  EXPECT_EQ(TakeJournal(), (Lines{"Zone exit Player", "Player exit Zone"}));
}

TEST_F(Controller, ADisabledControllerDoesNothing) {
  Ground();
  eng::CharacterController* cc = Player({0, 0, 0});
  Drive(cc, [](eng::CharacterController& self) { self.SimpleMove({}); });
  Step(5);
  cc->SetEnabled(false);
  // Both results start at values the test does not expect, so it also fails if the callback never
  // runs.
  CollisionFlags got = CollisionFlags::Below;
  bool simple = true;
  Drive(cc, [&](eng::CharacterController& self) {
    got = self.Move({1, -1, 0});
    simple = self.SimpleMove({5, 0, 0});
  });
  Step(3);
  EXPECT_EQ(static_cast<int>(got), static_cast<int>(CollisionFlags::None));
  EXPECT_FALSE(simple);
  EXPECT_NEAR(Feet(cc).x, 0, 1e-6f);
  // The feet stay at the skin height, so neither the -1 m of the move nor SimpleMove's gravity was
  // applied.
  EXPECT_NEAR(Feet(cc).y, kSkin, 0.01f);
}

TEST_F(Controller, TheLayerMatrixDecidesWhatStopsIt) {
  test::TempDir assets;
  // A layer's number is its place in the list, so Player is 1 and Mist is 2, the numbers set on
  // the objects below.
  assets.Write("project.json",
               R"({"layers": ["Default", "Player", "Mist"], "ignoreCollisions": [["Player", "Mist"]]})");
  eng::WorldConfig cfg;
  cfg.assetsDir = assets.Path();
  // Replaces the world made by SetUp(), because the layer settings come in through the config that
  // a world is created with.
  world = eng::CreateWorld(cfg);
  Ground();
  Block("Mist", {2, 1, 0}, {0.2f, 2, 20})->layer = 2;
  Block("Wall", {5, 1, 0}, {0.2f, 2, 20});
  eng::CharacterController* cc = Player({0, 0, 0});
  cc->object().layer = 1;
  Drive(cc, [](eng::CharacterController& self) { self.SimpleMove({6, 0, 0}); });
  Step(90);
  // 90 frames at 6 m/s would cover 9 m, so the character has time to pass the mist at x = 2 and
  // press against the wall's face at 4.9.
  EXPECT_NEAR(Feet(cc).x, 4.9f - 0.5f - kSkin, 0.01f) << "through the mist, stopped by the wall";

  // On the Default layer the mist is solid.
  cc->object().layer = 0;
  cc->transform().localPosition = {0, kSkin, 0};
  Drive(cc, [](eng::CharacterController& self) { self.SimpleMove({6, 0, 0}); });
  Step(60);
  EXPECT_NEAR(Feet(cc).x, 1.9f - 0.5f - kSkin, 0.01f);
}

TEST_F(Controller, TheCharacterIsAColliderForOthers) {
  Ground();
  eng::CharacterController* a = Player({0, 0, 0});
  eng::CharacterController* b = Player({3, 0, 0});
  b->object().name = "Other";
  Drive(a, [](eng::CharacterController& self) { self.SimpleMove({}); });
  Drive(b, [](eng::CharacterController& self) { self.SimpleMove({-6, 0, 0}); });
  Step(60);
  // Two capsules of 0.5 m, each keeping its skin: b stops against a, which stays put.
  EXPECT_NEAR(Feet(a).x, 0, 0.01f);
  // Two radii and one skin, 0.5 + 0.5 + 0.08. The gap is that of the moving controller; the skins
  // of the two do not add up.
  EXPECT_NEAR(Feet(b).x, 1 + kSkin, 0.01f);

  eng::RaycastHit hit;
  ASSERT_TRUE(Phys().Raycast({-5, 1, 0}, {1, 0, 0}, 10, hit));
  EXPECT_EQ(hit.collider, a);
  // The ray meets the capsule's real side at x = -0.5, so the skin is not part of the shape that
  // others hit.
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  // Sweeps see it too, unless told to leave it out.
  ASSERT_TRUE(Phys().SphereCast({-5, 1, 0}, 0.25f, {1, 0, 0}, 10, hit));
  EXPECT_EQ(hit.collider, a);
  ASSERT_TRUE(Phys().SphereCast({-5, 1, 0}, 0.25f, {1, 0, 0}, 10, hit, eng::kAllLayers,
                                eng::QueryTriggers::Ignore, a));
  // With the first character left out, the sweep goes on to the one behind it.
  EXPECT_EQ(hit.collider, b);
}

TEST_F(Controller, SettingsComeFromSceneDataAndCopiesTakeThemWithoutTheState) {
  // The centre's height is half of 1.8, so here too the Transform is at the feet.
  ASSERT_TRUE(test::LoadSceneText(*world, R"({"objects": [
    {"name": "Ground", "components": [{"type": "MeshCollider", "plane": true, "planeSize": 40}]},
    {"name": "Hero", "position": [0, 0, 0], "components": [
      {"type": "CharacterController", "center": [0, 0.9, 0], "height": 1.8, "radius": 0.4, "slopeLimit": 50,
       "stepOffset": 0.25, "skinWidth": 0.05, "minMoveDistance": 0.01}]}
  ]})"));
  eng::Object* hero = world->FindByPath("/Hero");
  ASSERT_NE(hero, nullptr);
  auto* cc = hero->GetComponent<eng::CharacterController>();
  ASSERT_NE(cc, nullptr);
  EXPECT_EQ(cc->center, Vec3(0, 0.9f, 0));
  EXPECT_FLOAT_EQ(cc->height, 1.8f);
  EXPECT_FLOAT_EQ(cc->radius, 0.4f);
  EXPECT_FLOAT_EQ(cc->slopeLimit, 50);
  EXPECT_FLOAT_EQ(cc->stepOffset, 0.25f);
  EXPECT_FLOAT_EQ(cc->skinWidth, 0.05f);
  EXPECT_FLOAT_EQ(cc->minMoveDistance, 0.01f);
  Step();
  cc->Move({0, -1, 0});
  EXPECT_TRUE(cc->IsGrounded());
  // Move() is called straight from the test here. The feet come to rest 0.05 above the plane,
  // which is the skin from the scene data and not the default of 0.08.
  EXPECT_NEAR(Feet(cc).y, 0.05f, 0.01f);

  // The original is grounded at this point and the copy is placed 3 m up, so a copied grounded
  // state would show in the checks below.
  eng::Object* copy = world->Instantiate(*hero, {5, 3, 0}, eng::Quat::Identity());
  auto* twin = copy->GetComponent<eng::CharacterController>();
  EXPECT_FLOAT_EQ(twin->stepOffset, 0.25f);
  EXPECT_FALSE(twin->IsGrounded());
  EXPECT_EQ(twin->Velocity(), Vec3());
}

}  // namespace
