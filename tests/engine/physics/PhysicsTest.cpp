// Physics: trigger enter/exit semantics (a table of movers and shapes, leaving by disable,
// switch-off and destroy, callbacks that change colliders mid-delivery, layers), a falling
// body landing, and ray and sphere queries with masks and the trigger rule. Scenes are a few
// objects built in code (or JSON), stepped one physics step per frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"  // a copy's own simulation state
#include "tests/support/Journal.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::Vec3;

using test::Journal;
using test::Lines;
using test::TakeJournal;
using test::TriggerLog;

// Runs a test's action on each enter it is told of.
class OnEnter : public eng::Component {
 public:
  // Runs in the middle of trigger delivery, so whatever it disables, destroys or creates changes
  // the world while other events may still be waiting. When empty, the enter is ignored.
  std::function<void(eng::Collider&)> action;
  void OnTriggerEnter(eng::Collider& other) override {
    if (action) action(other);
  }
};

// Each test gets its own world, but the journal is shared, so SetUp() empties it. Tests read it
// through TakeJournal(), which also clears it, and compare whole lists of lines, so a repeated or
// misordered event fails as surely as a lost one.
class Physics : public ::testing::Test {
 protected:
  void SetUp() override {
    Journal().clear();
    world = test::MakeWorld(dir.Path());
  }

  eng::Object* Make(const char* name, Vec3 pos, bool log = true) {
    eng::Object* o = world->CreateObject(name);
    o->transform().localPosition = pos;
    // The log writes a line such as "Volume enter Visitor" for each event its object is told of.
    // Objects made with log = false still take part in pairs, but their side does not show in the
    // journal.
    if (log) o->AddComponent<TriggerLog>();
    return o;
  }
  eng::BoxCollider* Box(eng::Object* o, Vec3 size, bool trigger) {
    auto* b = o->AddComponent<eng::BoxCollider>();
    // The fields are set after AddComponent(), so a collider has to take up later changes to them
    // and not just its values at creation.
    b->size = size;
    b->isTrigger = trigger;
    return b;
  }
  eng::SphereCollider* Sphere(eng::Object* o, float radius, bool trigger) {
    auto* s = o->AddComponent<eng::SphereCollider>();
    s->radius = radius;
    s->isTrigger = trigger;
    return s;
  }  // The queries' scene: a 20 m ground plane, a wall box on layer 8 at z = 5 and a trigger
  // sphere ("Ghost") in front of it at z = 2.5. Returns the wall.
  eng::Object* MakeQueryScene() {
    auto* plane = Make("Ground", {0, 0, 0}, false)->AddComponent<eng::MeshCollider>();
    plane->plane = true;
    plane->planeSize = 20;
    // The wall fills z = 4.5 to 5.5 and y = 0 to 1, so it stands on the plane. The query distances
    // are measured to the face at 4.5.
    eng::Object* wall = Make("Wall", {0, 0.5f, 5}, false);
    wall->layer = 8;
    Box(wall, {1, 1, 1}, false);
    // The trigger fills z = 2 to 3, so a ray along z at y = 0.5 passes through it before it
    // reaches the wall.
    Sphere(Make("Ghost", {0, 0.5f, 2.5f}, false), 0.5f, true);
    return wall;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world->Step(test::kFrame);
  }
  eng::PhysicsSystem& Phys() { return eng::PhysicsSystem::Of(*world); }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
};

// ---- trigger semantics --------------------------------------------------------------------

enum class Mover { Code, Kinematic, Simulated };
// The sphere and the box are 1 m wide along x and the capsule is 2 m long, which is why the
// capsule enters two frames earlier and leaves two frames later.
enum class VisitorShape { Sphere, Capsule, Box };

struct PassCase {
  const char* name;
  bool volumeTrigger;
  bool visitorTrigger;
  // Code means no Rigidbody, with the Transform written by the test. Kinematic is moved the same
  // way but has a body. Simulated gets a velocity once and is then left to the physics step.
  Mover mover;
  VisitorShape shape;
  // Counted in the loop's frames, after the extra step that sets up the scene. The code-driven
  // sphere is at -4.1 + 0.25 * 10 = -1.6 in frame 10, still clear of the contact distance of 1.5,
  // and at -1.35 in frame 11. It is out in frame 23, at 1.65. The capsule reaches 1 m ahead, so
  // its limit is 2: in at -1.85 in frame 9, out at 2.15 in frame 25.
  int enterFrame, exitFrame;  // -1: no events at all
};

TEST_F(Physics, OnePassThroughAVolumeEntersAndExitsOnceOnBothSides) {
  // A 2 m box at the origin; the visitor starts at x = -4.1 and moves 0.25 m per step, so a
  // 1 m wide visitor touches it from x = -1.35 (frame 11) to x = 1.35 and is out at 1.65.
  const PassCase cases[] = {
      {.name = "trigger volume, plain collider moved by code",
       .volumeTrigger = true,
       .visitorTrigger = false,
       .mover = Mover::Code,
       .shape = VisitorShape::Sphere,
       .enterFrame = 11,
       .exitFrame = 23},
      {.name = "plain volume, trigger moved by code",
       .volumeTrigger = false,
       .visitorTrigger = true,
       .mover = Mover::Code,
       .shape = VisitorShape::Sphere,
       .enterFrame = 11,
       .exitFrame = 23},
      {.name = "trigger meets trigger",
       .volumeTrigger = true,
       .visitorTrigger = true,
       .mover = Mover::Code,
       .shape = VisitorShape::Sphere,
       .enterFrame = 11,
       .exitFrame = 23},
      {.name = "capsule 2 m long against a box (Bullet's narrow phase)",
       .volumeTrigger = true,
       .visitorTrigger = false,
       .mover = Mover::Code,
       .shape = VisitorShape::Capsule,
       .enterFrame = 9,
       .exitFrame = 25},
      {.name = "box against a box (Bullet's narrow phase)",
       .volumeTrigger = true,
       .visitorTrigger = false,
       .mover = Mover::Code,
       .shape = VisitorShape::Box,
       .enterFrame = 11,
       .exitFrame = 23},
      {.name = "kinematic body",
       .volumeTrigger = true,
       .visitorTrigger = false,
       .mover = Mover::Kinematic,
       .shape = VisitorShape::Sphere,
       .enterFrame = 11,
       .exitFrame = 23},
      // Moved by the simulation in the same step that finds its pairs: one step ahead.
      {.name = "simulated body driven by its velocity",
       .volumeTrigger = true,
       .visitorTrigger = false,
       .mover = Mover::Simulated,
       .shape = VisitorShape::Sphere,
       .enterFrame = 10,
       .exitFrame = 22},
      {.name = "no trigger on either side",
       .volumeTrigger = false,
       .visitorTrigger = false,
       .mover = Mover::Code,
       .shape = VisitorShape::Sphere,
       .enterFrame = -1,
       .exitFrame = -1},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    eng::Object* volume = Make("Volume", {0, 0, 0});
    Box(volume, {2, 2, 2}, c.volumeTrigger);
    eng::Object* visitor = Make("Visitor", {-4.1f, 0, 0});
    if (c.shape == VisitorShape::Capsule) {
      auto* cap = visitor->AddComponent<eng::CapsuleCollider>();
      cap->radius = 0.4f;
      // The height includes the caps, so the capsule reaches 1 m to each side of its centre.
      cap->height = 2;
      cap->direction = 0;  // lying along x: the caps lead
      cap->isTrigger = c.visitorTrigger;
    } else if (c.shape == VisitorShape::Box) {
      Box(visitor, {1, 1, 1}, c.visitorTrigger);
    } else {
      Sphere(visitor, 0.5f, c.visitorTrigger);
    }
    eng::Rigidbody* body = nullptr;
    if (c.mover != Mover::Code) {
      body = visitor->AddComponent<eng::Rigidbody>();
      // Without this a simulated visitor would fall away from the straight path that the frame
      // numbers assume.
      body->useGravity = false;
      body->isKinematic = c.mover == Mover::Kinematic;
    }
    Step();
    // The step in loop frame 0 already moves this body, while a visitor moved by code is still at
    // its start then. In frame 10 the body is therefore at -4.1 + 0.25 * 11 = -1.35, where the
    // others arrive in frame 11.
    if (c.mover == Mover::Simulated) body->SetVelocity({15, 0, 0});  // 0.25 m per step

    int firstEnter = -1, firstExit = -1;
    Lines all;
    // The last position is -4.1 + 0.25 * 33 = 4.15, well past the latest exit, so events repeated
    // after leaving would be caught too.
    for (int frame = 0; frame < 34; ++frame) {
      // Computed from the frame number and not added up step by step, so rounding errors do not
      // build up towards the contact frames.
      if (c.mover != Mover::Simulated) visitor->transform().localPosition.x = -4.1f + 0.25f * frame;
      Step();
      for (auto& line : TakeJournal()) {
        if (firstEnter < 0 && line.find("enter") != std::string::npos) firstEnter = frame;
        if (firstExit < 0 && line.find("exit") != std::string::npos) firstExit = frame;
        all.push_back(line);
      }
    }
    if (c.enterFrame < 0) {
      // Two plain colliders may overlap, but without a trigger on either side no event may be
      // sent.
      EXPECT_TRUE(all.empty());
      continue;
    }
    // The volume is older, so its side hears first.
    EXPECT_EQ(all, (Lines{"Volume enter Visitor", "Visitor enter Volume", "Volume exit Visitor",
                          "Visitor exit Volume"}));
    EXPECT_EQ(firstEnter, c.enterFrame);
    EXPECT_EQ(firstExit, c.exitFrame);
  }
}

TEST_F(Physics, AWalkerAlongARoadMeetsEachVolumeOnce) {
  // Everything strung out along z: the pair search must follow that axis and miss nothing.
  for (int i = 0; i < 8; ++i) {
    // The volumes stand 3 m apart, with a small sideways shift on every other one. Together the
    // two radii make 1.5 m, so the walker is leaving one volume about when it reaches the next.
    eng::Object* v = Make(("V" + std::to_string(i)).c_str(), {0.2f * (i % 2), 0, 3.0f * i}, false);
    Sphere(v, 1, true);
  }
  eng::Object* walker = Make("Walker", {0, 0, -3});
  Sphere(walker, 0.5f, false);
  int enters = 0, exits = 0;
  for (int frame = 0; frame < 60; ++frame) {
    // The walk runs from z = -3 to 26.5 and so begins and ends clear of the volumes, which lie
    // between z = -1 and 22.
    walker->transform().localPosition.z = -3 + 0.5f * frame;
    Step();
    // Only the walker has a log, so each pair gives a single enter line and a single exit line,
    // and the counts equal the number of volumes.
    for (const auto& line : TakeJournal()) (line.find(" enter ") != std::string::npos ? enters : exits)++;
  }
  EXPECT_EQ(enters, 8);
  EXPECT_EQ(exits, 8);
}

TEST_F(Physics, BoundsAloneDoNotMakeAPair) {
  // A box turned 45 degrees: a sphere near the corner of its bounding box stays outside it.
  eng::Object* volume = Make("Volume", {0, 0, 0});
  volume->transform().SetEulerAngles({0, 45, 0});
  Box(volume, {2, 2, 2}, true);
  // The turned box is a diamond with corners 1.414 from its centre. Its slanted face is (2.4 -
  // 1.414) / 1.414 = 0.70 away from this point, more than the radius of 0.3, although the sphere
  // does reach into the bounding box.
  eng::Object* visitor = Make("Visitor", {1.2f, 0, 1.2f});
  Sphere(visitor, 0.3f, false);
  Step(2);
  EXPECT_TRUE(TakeJournal().empty());
  // Here the face is (1.8 - 1.414) / 1.414 = 0.27 away, less than the radius, so the shapes really
  // overlap.
  visitor->transform().localPosition = {0.9f, 0, 0.9f};
  Step();
  EXPECT_EQ(TakeJournal(), (Lines{"Volume enter Visitor", "Visitor enter Volume"}));
}

struct LeaveCase {
  const char* name;
  // Gets the world too because Destroy() is called on it. The collider is passed apart from its
  // object, so a case can remove the one and leave the other.
  std::function<void(eng::World&, eng::Object& visitor, eng::Collider& collider)> leave;
  Lines atOnce;     // delivered inside the call
  Lines nextFrame;  // delivered by the next frame (its physics step or flush)
};

TEST_F(Physics, LeavingAVolumeByDisableSwitchOffOrDestroySendsTheOwedExitsOnce) {
  // Who hears depends on what is left. Disabling or destroying just the collider leaves the
  // visitor's components in place, so both sides are told. Switching off or destroying its object
  // silences the visitor, and the volume alone is told. Disabling and switching off deliver inside
  // the call, while Destroy() takes effect later in the frame, so its exits come with the next
  // step.
  const LeaveCase cases[] = {
      {.name = "disable the collider",
       .leave = [](eng::World&, eng::Object&, eng::Collider& c) { c.SetEnabled(false); },
       .atOnce = {"Volume exit Visitor", "Visitor exit Volume"},
       .nextFrame = {}},
      {.name = "switch the object off",
       .leave = [](eng::World&, eng::Object& o, eng::Collider&) { o.SetActive(false); },
       .atOnce = {"Volume exit Visitor"},
       .nextFrame = {}},
      {.name = "switch a parent off",
       .leave = [](eng::World&, eng::Object& o, eng::Collider&) { o.Parent()->SetActive(false); },
       .atOnce = {"Volume exit Visitor"},
       .nextFrame = {}},
      {.name = "destroy the object",
       .leave = [](eng::World& w, eng::Object& o, eng::Collider&) { w.Destroy(&o); },
       .atOnce = {},
       .nextFrame = {"Volume exit Visitor"}},
      {.name = "destroy the collider",
       .leave = [](eng::World& w, eng::Object&, eng::Collider& c) { w.Destroy(&c); },
       .atOnce = {},
       .nextFrame = {"Volume exit Visitor", "Visitor exit Volume"}},
  };
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    eng::Object* volume = Make("Volume", {0, 0, 0});
    Box(volume, {2, 2, 2}, true);
    // Exists so that one case can switch off a parent and leave the visitor's own active flag
    // alone.
    eng::Object* holder = Make("Holder", {0, 0, 0}, false);
    eng::Object* visitor = world->CreateObject("Visitor", holder);
    visitor->AddComponent<TriggerLog>();
    eng::Collider* collider = Sphere(visitor, 0.5f, false);
    Step();
    EXPECT_EQ(TakeJournal(), (Lines{"Volume enter Visitor", "Visitor enter Volume"}));
    c.leave(*world, *visitor, *collider);
    // Checked before the world is stepped, which separates the exits sent inside the call from the
    // later ones.
    EXPECT_EQ(TakeJournal(), c.atOnce);
    Step();
    EXPECT_EQ(TakeJournal(), c.nextFrame);
    Step(3);
    // Idle steps after the leave must not send the same exits again.
    EXPECT_TRUE(TakeJournal().empty());
  }
}

TEST_F(Physics, EnablingOrAddingAColliderInsideAVolumeEntersAtTheNextStep) {
  eng::Object* volume = Make("Volume", {0, 0, 0});
  Box(volume, {4, 4, 4}, true);
  eng::Object* a = Make("A", {0, 0, 0});
  eng::Collider* sphere = Sphere(a, 0.5f, false);
  // Disabled before the first step, so the overlap is not reported although the sphere lies inside
  // the volume.
  sphere->SetEnabled(false);
  Step();
  EXPECT_TRUE(TakeJournal().empty());

  sphere->SetEnabled(true);
  // Enabling does not deliver anything by itself, unlike disabling: the new pair has to be found
  // by a physics step first.
  EXPECT_TRUE(TakeJournal().empty());
  Step();
  EXPECT_EQ(TakeJournal(), (Lines{"Volume enter A", "A enter Volume"}));

  // Added in code, with its size set after AddComponent, on an object that was off.
  eng::Object* b = Make("B", {1, 0, 0});
  b->SetActive(false);
  auto* box = b->AddComponent<eng::BoxCollider>();
  // Set while the object is off. The collider has to use this size when the object is switched on.
  box->size = {0.5f, 0.5f, 0.5f};
  Step();
  EXPECT_TRUE(TakeJournal().empty());
  b->SetActive(true);
  Step();
  EXPECT_EQ(TakeJournal(), (Lines{"Volume enter B", "B enter Volume"}));
}

// A volume that overlaps something from its very first frame: the contact comes in the
// physics step, before that frame's start phase, yet the component is set up by then.
class StartThenEnter : public eng::Component {
 public:
  // Writes to the same journal as the enter callback, so the order of the two lines shows which
  // ran first.
  void OnStart() override { Journal().push_back(object().name + " start"); }
  void OnTriggerEnter(eng::Collider& other) override {
    Journal().push_back(object().name + " enter " + other.object().name);
  }
};

TEST_F(Physics, AComponentIsStartedBeforeItsFirstTriggerCallback) {
  eng::Object* volume = Make("Volume", {0, 0, 0}, false);
  Box(volume, {4, 4, 4}, true);
  volume->AddComponent<StartThenEnter>();
  eng::Object* inside = Make("Inside", {0, 0, 0}, false);
  Sphere(inside, 0.5f, false);
  Step();
  EXPECT_EQ(TakeJournal(), (Lines{"Volume start", "Volume enter Inside"}));
  Step();
  // The start that was brought forward for the callback must not be repeated by the normal start
  // phase.
  EXPECT_TRUE(TakeJournal().empty()) << "started once";
}

TEST_F(Physics, EveryComponentOfBothSidesIsToldAndTheColliderNamesTheOtherSide) {
  // A volume whose log is disabled still hears; a trigger on a body's child also tells the
  // components of the body's object.
  eng::Object* volume = Make("Volume", {0, 0, 0});
  // A disabled component still gets trigger callbacks, so the volume's line is expected below all
  // the same.
  volume->GetComponent<TriggerLog>()->SetEnabled(false);
  Box(volume, {2, 2, 2}, true);
  std::string seenTag;
  auto* probe = volume->AddComponent<OnEnter>();
  // Records which object the callback is given. It has to be the one that holds the collider,
  // Reach with its own tag, and not the tagged parent that holds the body.
  probe->action = [&](eng::Collider& other) { seenTag = other.object().tag + " " + other.object().Path(); };

  eng::Object* player = Make("Player", {5, 0, 0});
  player->tag = "Player";
  auto* body = player->AddComponent<eng::Rigidbody>();
  body->isKinematic = true;
  eng::Object* reach = world->CreateObject("Reach", player);
  reach->AddComponent<TriggerLog>();
  eng::Collider* reachSphere = Sphere(reach, 0.5f, true);
  // The sphere has no body on its own object, so it belongs to the one on its parent.
  EXPECT_EQ(reachSphere->AttachedRigidbody(), body);
  Step();
  EXPECT_TRUE(TakeJournal().empty());

  player->transform().localPosition = {0, 0, 0};
  Step();
  // The volume is told first as the older side. On the other side the collider's own object is
  // told before the object that holds the body.
  EXPECT_EQ(TakeJournal(), (Lines{"Volume enter Reach", "Reach enter Volume", "Player enter Volume"}));
  EXPECT_EQ(seenTag, "Untagged /Player/Reach");
  player->transform().localPosition = {5, 0, 0};
  Step();
  EXPECT_EQ(TakeJournal(), (Lines{"Volume exit Reach", "Reach exit Volume", "Player exit Volume"}));
}

TEST_F(Physics, ATriggerPairWithinOneObjectTreeCounts) {
  eng::Object* worker = Make("Worker", {0, 0, 0});
  Sphere(worker, 1, true);
  eng::Object* hand = world->CreateObject("Hand", worker);
  hand->AddComponent<TriggerLog>();
  Box(hand, {0.5f, 0.5f, 0.5f}, false);
  Step();
  // Parent and child are not exempt from each other: a trigger on the parent reports a plain
  // collider on its child.
  EXPECT_EQ(TakeJournal(), (Lines{"Worker enter Hand", "Hand enter Worker"}));
}

TEST_F(Physics, CallbacksMayDisableDestroyAndCreateCollidersDuringDelivery) {
  eng::Object* volume = Make("Volume", {0, 0, 0}, false);
  Box(volume, {4, 4, 4}, true);
  eng::Object* first = Make("First", {-1, 0, 0});
  eng::Object* second = Make("Second", {0, 0, 0});
  eng::Object* third = Make("Third", {1, 0, 0});
  eng::Collider* firstCollider = Sphere(first, 0.5f, false);
  eng::Collider* secondCollider = Sphere(second, 0.5f, false);
  Sphere(third, 0.5f, false);
  eng::Object* spawned = nullptr;
  auto* act = volume->AddComponent<OnEnter>();
  act->action = [&](eng::Collider& other) {
    // Keeps the action to the first visitor, so the later enter of the spawned object does not
    // destroy and spawn again.
    if (&other != firstCollider) return;
    secondCollider->SetEnabled(false);  // its enter is still pending: it must never come
    // The third object's enter is still pending as well and has to be dropped, so no line of it
    // appears below.
    world->Destroy(third);
    // Created during delivery and already inside the volume. It is not part of the pairs being
    // delivered, so its enter comes with the next step.
    spawned = Make("Spawned", {0, 0, 0});
    Sphere(spawned, 0.5f, false);
  };
  Step();
  // The volume has no log, so just the visitors' side shows here.
  EXPECT_EQ(TakeJournal(), (Lines{"First enter Volume"}));
  Step();
  EXPECT_EQ(TakeJournal(), (Lines{"Spawned enter Volume"}));

  // A volume that destroys itself on its first enter: the side it told hears the exit when
  // it goes (at the frame's flush); the pair it never announced stays silent.
  eng::Object* trap = Make("Trap", {20, 0, 0});
  Box(trap, {4, 4, 4}, true);
  auto* selfDestroy = trap->AddComponent<OnEnter>();
  // Destroy() does not take the trap away at once: it still gets the rest of the pair being
  // delivered, and goes at the end of the frame.
  selfDestroy->action = [&](eng::Collider&) { world->Destroy(trap); };
  first->transform().localPosition = {20, 0, 0};
  spawned->transform().localPosition = {20, 0, 0};
  Step();
  // Exits from the old volume come before the enters of the new one. The trap is younger than
  // First, so First is told first. The spawned object is also inside the trap, but that pair was
  // not announced before the trap was marked, so it gets neither an enter nor an exit.
  EXPECT_EQ(TakeJournal(), (Lines{"First exit Volume", "Spawned exit Volume", "First enter Trap",
                                  "Trap enter First", "First exit Trap"}));
  Step(2);
  EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(Physics, LayersThatDoNotCollideNeverTriggerNorTouch) {
  test::TempDir assets;
  assets.Write("project.json", R"({"layers": ["Default", "Walker", "Road", "Player"],
                                   "ignoreCollisions": [["Walker", "Road"], ["Player", "Road"]]})");
  eng::WorldConfig cfg;
  cfg.assetsDir = assets.Path();
  // The layer table comes with the config, so the world from SetUp() is replaced by one that has
  // it. Names get their numbers by position: Walker is 1, Road is 2 and Player is 3.
  world = eng::CreateWorld(cfg);

  eng::Object* road = Make("Road", {0, 0, 0});
  road->layer = 2;
  Box(road, {10, 1, 10}, true);
  eng::Object* walker = Make("Walker", {0, 0, 0});
  walker->layer = 1;
  Sphere(walker, 0.5f, true);
  Step(2);
  EXPECT_TRUE(TakeJournal().empty());
  // Nothing moves here. The change of layer alone has to make the pair, and changing it back has
  // to end it with proper exits.
  walker->layer = 0;
  Step();
  EXPECT_EQ(TakeJournal(), (Lines{"Road enter Walker", "Walker enter Road"}));
  walker->layer = 1;
  Step();
  EXPECT_EQ(TakeJournal(), (Lines{"Road exit Walker", "Walker exit Road"}));

  // Physical contacts follow the matrix too: a Player body falls through a Road floor and
  // lands on a Default one.
  for (int layer : {2, 0}) {
    // The layer number also places the floor: the Road floor is at x = 20 and the Default floor at
    // x = 0, each under one of the two bodies.
    eng::Object* floor = Make("Floor", {layer * 10.0f, -10, 0}, false);
    floor->layer = layer;
    Box(floor, {4, 1, 4}, false);
  }
  eng::Object* through = Make("Through", {20, -8, 0}, false);
  eng::Object* lands = Make("Lands", {0, -8, 0}, false);
  for (eng::Object* o : {through, lands}) {
    o->layer = 3;
    Sphere(o, 0.5f, false);
    o->AddComponent<eng::Rigidbody>();
  }
  // In 1.5 s both bodies have time to reach their floor from 1 m above it. The top is at y = -9.5,
  // so the sphere that lands rests with its centre at -9, while the other must be well below its
  // floor.
  Step(90);
  EXPECT_LT(through->transform().Position().y, -12);
  EXPECT_NEAR(lands->transform().Position().y, -9, 0.05f);
}

// A standing collider is not posed again and a pair of standing colliders keeps its answer;
// every change that can make or break a pair must still be seen, however it is made.
TEST_F(Physics, AStandingPairNoticesEveryChangeThatMakesOrBreaksIt) {
  struct Scene {
    eng::Object* holder;   // at x = 5
    eng::Object* visitor;  // under the holder at local x = 5: x = 10, clear of the volume
    eng::SphereCollider* sphere;
    eng::BoxCollider* volume;  // a 2 m trigger box at the origin
    eng::Object* other;        // at x = -5
  };
  struct Case {
    const char* name;
    // start prepares a scene without an event, make must cause exactly one enter on each side, and
    // unmake must undo that change and cause the exits.
    std::function<void(Scene&)> start, make, unmake;
  };
  const auto none = [](Scene&) {};
  const Case cases[] = {
      {.name = "its parent moved",
       .start = none,
       .make =
           [](Scene& s) {
             // The visitor's own Transform is not written. It moves from x = 10 to 0 because its
             // parent does, and turning the parent by 180 degrees has the same result.
             s.holder->transform().localPosition = {-5, 0, 0};
           },
       .unmake =
           [](Scene& s) {
             s.holder->transform().localPosition = {5, 0, 0};
           }},
      {.name = "its parent turned",
       .start = none,
       .make = [](Scene& s) { s.holder->transform().localRotation = eng::Quat::Euler(0, 180, 0); },
       .unmake = [](Scene& s) { s.holder->transform().localRotation = eng::Quat(); }},
      {.name = "its own position written",
       .start = none,
       .make =
           [](Scene& s) {
             // A local position of -5 under a parent at x = 5 puts the visitor at the origin.
             s.visitor->transform().localPosition = {-5, 0, 0};
           },
       .unmake =
           [](Scene& s) {
             s.visitor->transform().localPosition = {5, 0, 0};
           }},
      {.name = "scaled",
       .start = none,
       .make =
           [](Scene& s) {
             // A scale of 20 turns the radius of 0.5 into 10, so from x = 10 the sphere reaches x
             // = 0, inside the volume's face at 1. A radius of 9.5, as in the next case, reaches
             // 0.5.
             s.visitor->transform().localScale = {20, 20, 20};
           },
       .unmake =
           [](Scene& s) {
             s.visitor->transform().localScale = {1, 1, 1};
           }},
      {.name = "its radius grown",
       .start = none,
       .make = [](Scene& s) { s.sphere->radius = 9.5f; },
       .unmake = [](Scene& s) { s.sphere->radius = 0.5f; }},
      {.name = "its centre moved",
       .start = none,
       .make =
           [](Scene& s) {
             // The centre is an offset from the object, so the object stays at x = 10 while its
             // shape moves to the origin.
             s.sphere->center = {-10, 0, 0};
           },
       .unmake = [](Scene& s) { s.sphere->center = {}; }},
      {.name = "put under another parent",
       .start = none,
       .make = [](Scene& s) { s.visitor->SetParent(s.other, false); },
       .unmake = [](Scene& s) { s.visitor->SetParent(s.holder, false); }},
      {.name = "the volume made a trigger",
       .start =
           [](Scene& s) {
             // The shapes overlap from the start here, but neither is a trigger, so nothing is
             // reported until the flag changes. The pair has to be judged again although no pose
             // changed.
             s.volume->isTrigger = false;
             s.visitor->transform().localPosition = {-5, 0, 0};
           },
       .make = [](Scene& s) { s.volume->isTrigger = true; },
       .unmake = [](Scene& s) { s.volume->isTrigger = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world = test::MakeWorld(dir.Path());
    Scene s;
    s.volume = Box(Make("Volume", {0, 0, 0}), {2, 2, 2}, true);
    s.holder = Make("Holder", {5, 0, 0}, false);
    s.other = Make("Other", {-5, 0, 0}, false);
    s.visitor = Make("Visitor", {5, 0, 0});
    // false keeps the local position, so the visitor goes from x = 5 to 10 in the world. The case
    // that changes the parent counts on the same rule: local 5 under a parent at -5 is the origin.
    s.visitor->SetParent(s.holder, false);
    s.sphere = Sphere(s.visitor, 0.5f, false);
    c.start(s);
    // Two steps, so the colliders are already standing and their pair has an answer when the
    // change is made.
    Step(2);
    EXPECT_TRUE(TakeJournal().empty());
    c.make(s);
    Step();
    EXPECT_EQ(TakeJournal(), (Lines{"Volume enter Visitor", "Visitor enter Volume"}));
    Step(3);
    EXPECT_TRUE(TakeJournal().empty()) << "a standing pair is told again";
    c.unmake(s);
    Step();
    EXPECT_EQ(TakeJournal(), (Lines{"Volume exit Visitor", "Visitor exit Volume"}));
  }
}

TEST_F(Physics, EveryTypeTakesItsFieldsFromSceneData) {
  // One object carries the four collider types and a body, so a single load covers their fields.
  ASSERT_TRUE(test::LoadSceneText(*world, R"({"objects": [
    {"name": "A", "components": [
      {"type": "BoxCollider", "isTrigger": true, "center": [1, 2, 3], "size": [4, 5, 6]},
      {"type": "SphereCollider", "isTrigger": true, "center": [0, 1, 0], "radius": 2},
      {"type": "CapsuleCollider", "isTrigger": true, "center": [0, 0, 1], "radius": 0.3, "height": 1.5,
       "direction": 2},
      {"type": "MeshCollider", "isTrigger": true, "center": [0, 0, 0], "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]],
       "indices": [0, 1, 2], "plane": false, "planeSize": 3},
      {"type": "Rigidbody", "mass": 3, "drag": 0.5, "angularDrag": 0.2, "useGravity": false, "isKinematic": true,
       "detectCollisions": false, "freezeRotation": true}]}
  ]})"));
  eng::Object* a = world->FindByPath("/A");
  ASSERT_NE(a, nullptr);
  auto* box = a->GetComponent<eng::BoxCollider>();
  EXPECT_TRUE(box->isTrigger);
  EXPECT_EQ(box->center, Vec3(1, 2, 3));
  EXPECT_EQ(box->size, Vec3(4, 5, 6));
  auto* sphere = a->GetComponent<eng::SphereCollider>();
  EXPECT_EQ(sphere->center, Vec3(0, 1, 0));
  EXPECT_EQ(sphere->radius, 2);
  auto* capsule = a->GetComponent<eng::CapsuleCollider>();
  // Values such as 0.3 have no exact float form, so these are compared with EXPECT_FLOAT_EQ, while
  // whole numbers and 0.5 are compared exactly.
  EXPECT_FLOAT_EQ(capsule->radius, 0.3f);
  EXPECT_FLOAT_EQ(capsule->height, 1.5f);
  EXPECT_EQ(capsule->direction, 2);
  auto* mesh = a->GetComponent<eng::MeshCollider>();
  EXPECT_EQ(mesh->vertices.size(), 3u);
  EXPECT_EQ(mesh->indices, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(mesh->plane);
  EXPECT_EQ(mesh->planeSize, 3);
  auto* body = a->GetComponent<eng::Rigidbody>();
  EXPECT_EQ(body->mass, 3);
  EXPECT_EQ(body->drag, 0.5f);
  EXPECT_FLOAT_EQ(body->angularDrag, 0.2f);
  EXPECT_FALSE(body->useGravity);
  EXPECT_TRUE(body->isKinematic);
  EXPECT_FALSE(body->detectCollisions);
  EXPECT_TRUE(body->freezeRotation);

  // A copy takes the data and runs on its own.
  eng::Object* copy = world->Instantiate(*a, {10, 0, 0}, eng::Quat::Identity());
  EXPECT_EQ(copy->GetComponent<eng::BoxCollider>()->size, Vec3(4, 5, 6));
  // The copy must have simulation state of its own. If the two shared it, moving or destroying one
  // would affect the other.
  EXPECT_NE(eng::PhysicsSystem::Impl::StateOf(*copy->GetComponent<eng::BoxCollider>()),
            eng::PhysicsSystem::Impl::StateOf(*box));
  Step();
}

// ---- rigid bodies -------------------------------------------------------------------------

TEST_F(Physics, AFallingBodyLandsOnAStaticBoxAndWritesItsPoseBack) {
  ASSERT_TRUE(test::LoadSceneText(*world, R"({"objects": [
    {"name": "Ground", "position": [0, 0, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
    {"name": "Ball", "position": [0.5, 4, 0], "scale": [2, 2, 2], "components": [
      {"type": "SphereCollider", "radius": 0.25},
      {"type": "Rigidbody", "mass": 2, "freezeRotation": true}]}
  ]})"));
  eng::Object* ball = world->FindByPath("/Ball");
  ASSERT_NE(ball, nullptr);
  auto* body = ball->GetComponent<eng::Rigidbody>();
  ASSERT_NE(body, nullptr);
  EXPECT_FLOAT_EQ(body->mass, 2);

  Step(10);
  EXPECT_LT(ball->transform().Position().y, 4) << "the body's pose reaches the Transform";
  EXPECT_LT(body->Velocity().y, -1);
  // With the first ten this makes 120 steps, or 2 s: long enough to fall the 3 m and come to rest.
  Step(110);
  // Radius 0.25 scaled by 2 resting on the top face at y = 0.5.
  EXPECT_NEAR(ball->transform().Position().y, 1.0f, 0.03f);
  EXPECT_NEAR(ball->transform().Position().x, 0.5f, 1e-3f);
  EXPECT_NEAR(body->Velocity().y, 0, 0.05f);

  // A pose set by code teleports the body; an impulse changes its velocity at once.
  ball->transform().localPosition = {3, 5, 0};
  body->AddForce({0, 0, 4}, eng::ForceMode::Impulse);
  // Read before the next step: an impulse of 4 on a mass of 2 gives 2 m/s at once.
  EXPECT_NEAR(body->Velocity().z, 2, 1e-4f);
  Step();
  // The written pose has to win over the one the simulation held, or the ball would be back at x =
  // 0.5. The impulse was along z, so x stays at 3.
  EXPECT_NEAR(ball->transform().Position().x, 3, 1e-3f);
  EXPECT_GT(ball->transform().Position().y, 4.9f);
}

TEST_F(Physics, KinematicBodiesFollowMovePositionAndPushSimulatedOnes) {
  eng::Object* pusher = Make("Pusher", {-3, 0.5f, 0}, false);
  Box(pusher, {1, 1, 1}, false);
  auto* kin = pusher->AddComponent<eng::Rigidbody>();
  kin->isKinematic = true;
  eng::Object* crate = Make("Crate", {0, 0.5f, 0}, false);
  Box(crate, {1, 1, 1}, false);
  auto* crateBody = crate->AddComponent<eng::Rigidbody>();
  // There is no floor in this scene, so with gravity the crate would drop out of the pusher's
  // path.
  crateBody->useGravity = false;
  Step();
  for (int i = 1; i <= 30; ++i) {
    // Each target is 0.1 m further and is followed by a step. The boxes are 1 m wide and start 3 m
    // apart, so they meet at step 20, with the pusher at x = -1, and the last ten steps push.
    kin->MovePosition({-3 + 0.1f * i, 0.5f, 0});
    Step();
  }
  EXPECT_NEAR(pusher->transform().Position().x, 0, 1e-4f);
  // With the pusher at 0 the two boxes fit side by side when the crate is at 1. The limit of 0.9
  // leaves room for slight overlap in the contact.
  EXPECT_GT(crate->transform().Position().x, 0.9f) << "the crate is pushed ahead of the pusher";
}

// ---- queries ------------------------------------------------------------------------------

TEST_F(Physics, RaycastsTakeTheNearestHitWithMasksAndTheTriggerRule) {
  eng::Object* wall = MakeQueryScene();
  eng::Object* ramp = Make("Ramp", {10, 0, 0}, false);
  auto* tri = ramp->AddComponent<eng::MeshCollider>();
  tri->vertices = {{-1, 0, -1}, {1, 2, -1}, {1, 2, 1}, {-1, 0, 1}};
  tri->indices = {0, 1, 2, 0, 2, 3};
  eng::PhysicsSystem& phys = Phys();
  // Brings the poses set by code into the physics world without running a step, so the rays can be
  // cast at once.
  phys.SyncTransforms();

  struct RayCase {
    const char* name;
    // The direction needs no unit length: one case passes (0, 0, 2) and still expects 9.5 m.
    Vec3 origin, dir;
    float maxDistance;
    uint32_t mask;
    eng::QueryTriggers triggers;
    const char* hit;  // nullptr: no hit
    float distance;
    Vec3 normal;
  };
  const uint32_t noWall = eng::kAllLayers & ~(1u << 8);
  // From z = -5 the trigger's near side at 2 is 7 away and the wall's face at 4.5 is 9.5 away, so
  // a limit of 9 falls short. A ray that starts in the middle of the trigger does not report it
  // and goes on to the wall, 4.5 - 2.5 = 2 away. The ray onto the ramp comes down on the edge that
  // its two triangles share, at y = 1, and must not slip through between them.
  const RayCase cases[] = {
      {.name = "triggers hit by default",
       .origin = {0, 0.5f, -5},
       .dir = {0, 0, 1},
       .maxDistance = 100,
       .mask = eng::kAllLayers,
       .triggers = eng::QueryTriggers::Collide,
       .hit = "Ghost",
       .distance = 7,
       .normal = {0, 0, -1}},
      {.name = "Ignore skips the trigger",
       .origin = {0, 0.5f, -5},
       .dir = {0, 0, 2},
       .maxDistance = 100,
       .mask = eng::kAllLayers,
       .triggers = eng::QueryTriggers::Ignore,
       .hit = "Wall",
       .distance = 9.5f,
       .normal = {0, 0, -1}},
      {.name = "the mask leaves the wall out",
       .origin = {0, 0.5f, -5},
       .dir = {0, 0, 1},
       .maxDistance = 100,
       .mask = noWall,
       .triggers = eng::QueryTriggers::Ignore,
       .hit = nullptr,
       .distance = 0,
       .normal = {}},
      {.name = "too short",
       .origin = {0, 0.5f, -5},
       .dir = {0, 0, 1},
       .maxDistance = 9,
       .mask = eng::kAllLayers,
       .triggers = eng::QueryTriggers::Ignore,
       .hit = nullptr,
       .distance = 0,
       .normal = {}},
      {.name = "down onto the ground plane",
       .origin = {3, 5, 3},
       .dir = {0, -1, 0},
       .maxDistance = 100,
       .mask = eng::kAllLayers,
       .triggers = eng::QueryTriggers::Collide,
       .hit = "Ground",
       .distance = 5,
       .normal = {0, 1, 0}},
      {.name = "from inside a sphere it is not hit",
       .origin = {0, 0.5f, 2.5f},
       .dir = {0, 0, 1},
       .maxDistance = 100,
       .mask = eng::kAllLayers,
       .triggers = eng::QueryTriggers::Collide,
       .hit = "Wall",
       .distance = 2,
       .normal = {0, 0, -1}},
      {.name = "a triangle mesh",
       .origin = {10, 5, 0},
       .dir = {0, -1, 0},
       .maxDistance = 100,
       .mask = eng::kAllLayers,
       .triggers = eng::QueryTriggers::Collide,
       .hit = "Ramp",
       .distance = 4,
       .normal = Vec3(-1, 1, 0).Normalized()},
  };
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.name);
    eng::RaycastHit hit;
    bool got = phys.Raycast(c.origin, c.dir, c.maxDistance, hit, c.mask, c.triggers);
    // Ends the test on a mismatch, since the checks below read a collider that a miss does not
    // provide.
    ASSERT_EQ(got, c.hit != nullptr);
    if (!got) continue;
    EXPECT_EQ(hit.collider->object().name, c.hit);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-3f);
    EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-3f);
    EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-3f);
    Vec3 expectedPoint = c.origin + c.dir.Normalized() * c.distance;
    EXPECT_NEAR(Vec3::Distance(hit.point, expectedPoint), 0, 1e-3f);
  }

  // Moved by code: seen by queries after SyncTransforms (or the next step).
  wall->transform().localPosition = {0, 0.5f, 8};
  eng::RaycastHit hit;
  ASSERT_TRUE(phys.Raycast({0, 0.5f, -5}, {0, 0, 1}, 100, hit, eng::kAllLayers, eng::QueryTriggers::Ignore));
  // The wall is already at z = 8, but the query still finds it at the old place: writing a
  // Transform does not update the physics world. After the sync the face is at 7.5, which is 12.5
  // from the ray's start.
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
  phys.SyncTransforms();
  ASSERT_TRUE(phys.Raycast({0, 0.5f, -5}, {0, 0, 1}, 100, hit, eng::kAllLayers, eng::QueryTriggers::Ignore));
  EXPECT_NEAR(hit.distance, 12.5f, 1e-3f);
}

TEST_F(Physics, SphereOverlapsListRealOverlapsInCreationOrder) {
  MakeQueryScene();
  eng::Object* turned = Make("Turned", {10, 3, 0}, false);
  turned->transform().SetEulerAngles({0, 45, 0});
  Box(turned, {2, 2, 2}, false);
  eng::Object* capsule = Make("Capsule", {-10, 1, 0}, false);
  capsule->AddComponent<eng::CapsuleCollider>();
  eng::Object* ramp = Make("Ramp", {20, 0, 0}, false);
  auto* tri = ramp->AddComponent<eng::MeshCollider>();
  tri->vertices = {{-1, 0, -1}, {1, 2, -1}, {1, 2, 1}, {-1, 0, 1}};
  tri->indices = {0, 1, 2, 0, 2, 3};
  eng::Object* off = Make("Off", {0, 0.5f, 3.5f}, false);
  // Lies at the very centre of the first queries below, so it would be listed if disabled
  // colliders counted.
  Sphere(off, 0.5f, false)->SetEnabled(false);
  Step();

  auto names = [](const std::vector<eng::Collider*>& list) {
    std::vector<std::string> out;
    for (eng::Collider* c : list) out.push_back(c->object().name);
    return out;
  };
  eng::PhysicsSystem& phys = Phys();
  const uint32_t wallOnly = 1u << 8;
  // The order is that of creation and not of distance: the trigger is listed last although, at 0.5
  // away, it is nearer than the wall at 1.
  EXPECT_EQ(names(phys.OverlapSphere({0, 0.5f, 3.5f}, 1.2f)), (Lines{"Ground", "Wall", "Ghost"}));
  EXPECT_EQ(names(phys.OverlapSphere({0, 0.5f, 3.5f}, 1.2f, eng::kAllLayers, eng::QueryTriggers::Ignore)),
            (Lines{"Ground", "Wall"}));
  EXPECT_EQ(names(phys.OverlapSphere({0, 0.5f, 3.5f}, 1.2f, wallOnly)), (Lines{"Wall"}));
  EXPECT_EQ(names(phys.OverlapSphere({0, 3, 3.5f}, 0.5f)), Lines{}) << "nothing up there";
  // Inside the turned box's bounds but outside the box itself.
  EXPECT_EQ(names(phys.OverlapSphere({11.2f, 3, 1.2f}, 0.3f)), Lines{});
  // The same geometry as in BoundsAloneDoNotMakeAPair: the face is 0.70 away from the first point
  // and 0.27 from this one, against a radius of 0.3.
  EXPECT_EQ(names(phys.OverlapSphere({10.9f, 3, 0.9f}, 0.3f)), (Lines{"Turned"}));
  // The capsule's default 0.5 radius and height 2: its top cap reaches y = 2.
  EXPECT_EQ(names(phys.OverlapSphere({-10, 2.4f, 0}, 0.45f)), (Lines{"Capsule"}));
  // The capsule's side is at x = -10.5, which is 0.1 away and beyond the radius of 0.05.
  EXPECT_EQ(names(phys.OverlapSphere({-10.6f, 1, 0}, 0.05f)), Lines{});
  // 0.707 above the ramp's slope, well inside its bounds.
  EXPECT_EQ(names(phys.OverlapSphere({20, 2, 0}, 0.65f)), Lines{});
  // The slope is 1 m straight below the centre, but the nearest point of a 45 degree surface is
  // 0.707 away, between the two radii tried.
  EXPECT_EQ(names(phys.OverlapSphere({20, 2, 0}, 0.75f)), (Lines{"Ramp"}));

  // CheckSphere leaves triggers out unless asked.
  EXPECT_FALSE(phys.CheckSphere({0, 0.5f, 2.5f}, 0.1f));
  // The sphere sits at the middle of the trigger. CheckSphere ignores triggers by default, while
  // OverlapSphere lists them unless told otherwise.
  EXPECT_TRUE(phys.CheckSphere({0, 0.5f, 2.5f}, 0.1f, eng::kAllLayers, eng::QueryTriggers::Collide));
  // The sphere reaches z = 4.55, just past the wall's face at 4.5, and stays 0.25 above the
  // ground. Masking the wall out therefore leaves nothing to find.
  EXPECT_TRUE(phys.CheckSphere({0, 0.5f, 4.3f}, 0.25f));
  EXPECT_FALSE(phys.CheckSphere({0, 0.5f, 4.3f}, 0.25f, ~wallOnly));
}

}  // namespace
