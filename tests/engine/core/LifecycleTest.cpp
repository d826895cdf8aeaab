// The lifecycle rules and the frame order, watched through a component that logs every
// callback it gets.
#include <gtest/gtest.h>

#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/Journal.h"
#include "tests/support/TestWorld.h"

namespace {

using test::Journal;
using test::LifeLog;
using test::Lines;
using test::TakeJournal;

// Destroys its own object at creation when another live one exists.
class Single : public eng::Component {
 public:
  // Static, so it carries over from one test and its world to the next; SetUp resets it. As a Ref
  // it tests false once its component is destroyed.
  static inline eng::Ref<Single> instance;
  void OnCreate() override {
    // The duplicate must return without touching instance, which has to go on naming the first
    // object.
    if (instance) {
      world().Destroy(&object());
      return;
    }
    instance = this;
    // Surviving a scene load keeps instance set, so a Single in the next scene finds it and
    // removes itself.
    world().DontDestroyOnLoad(&object());
  }
};

// SetUp calls this before each test although the registry is global, hence the registration under
// a fixed key. It has to run before a scene is loaded, because scene text names its components by
// these registered types.
void Register() {
  test::RegisterLifeLog();
  eng::RegisterOnce("test.lifecycle", [] { eng::Registry::Global().Add<Single>("Single"); });
}

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    Register();
    // The journal is shared by all tests, so lines left by an earlier one would otherwise show up
    // in the first comparison.
    Journal().clear();
    Single::instance.Reset();
    world = test::MakeWorld(dir.Path());
  }
  // Declared before world so that it is destroyed after it: members go in reverse order, and the
  // directory the world was given is still there while the world shuts down.
  test::TempDir dir;
  std::unique_ptr<eng::World> world;
};

// A is plainly active, B is switched off as an object, and C holds an enabled and a disabled
// component plus a child. Update logging is off, so the journal shows only lifecycle lines.
const char* kScene = R"({"objects": [
  {"name": "A", "components": [{"type": "LifeLog", "id": "a", "logUpdates": false}]},
  {"name": "B", "active": false, "components": [{"type": "LifeLog", "id": "b", "logUpdates": false}]},
  {"name": "C", "components": [{"type": "LifeLog", "id": "c", "logUpdates": false},
                               {"type": "LifeLog", "id": "c2", "logUpdates": false, "enabled": false}],
   "children": [{"name": "D", "components": [{"type": "LifeLog", "id": "d", "logUpdates": false}]}]}
]})";

TEST_F(Lifecycle, SceneLoadCreatesAllThenEnablesAllThenStartsBeforeFirstUpdate) {
  ASSERT_TRUE(test::LoadSceneText(*world, kScene));
  // Every OnCreate (active objects only, disabled components included) before any OnEnable.
  EXPECT_EQ(TakeJournal(),
            (Lines{"a:Create", "c:Create", "c2:Create", "d:Create", "a:Enable", "c:Enable", "d:Enable"}));
  // OnStart does not run during the load but in the first step. c2 is missing because it was never
  // enabled, and b because its object is inactive.
  world->Step(test::kFrame);
  EXPECT_EQ(TakeJournal(), (Lines{"a:Start", "c:Start", "d:Start"}));
  world->Step(test::kFrame);
  EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(Lifecycle, InactiveObjectAndDisabledComponentWaitUntilFirstActivation) {
  ASSERT_TRUE(test::LoadSceneText(*world, kScene));
  world->Step(test::kFrame);
  // Throws away the lines of the load and the first step, so that the next comparison sees only
  // what the activation causes.
  TakeJournal();
  eng::Object* b = world->FindByPath("/B");
  ASSERT_NE(b, nullptr);
  // OnCreate, held back at load, and OnEnable both run before SetActive returns; OnStart still
  // waits for the next step.
  b->SetActive(true);
  EXPECT_EQ(TakeJournal(), (Lines{"b:Create", "b:Enable"}));
  world->Step(test::kFrame);
  EXPECT_EQ(TakeJournal(), (Lines{"b:Start"}));

  // Index 1 is the second component declared on C. Its OnCreate already ran at load, since its
  // object was active, so enabling it logs Enable without another Create.
  auto* c2 = world->FindByPath("/C")->GetComponents<LifeLog>()[1];
  c2->SetEnabled(true);
  EXPECT_EQ(TakeJournal(), (Lines{"c2:Enable"}));
  world->Step(test::kFrame);
  EXPECT_EQ(TakeJournal(), (Lines{"c2:Start"}));
}

TEST_F(Lifecycle, SetActiveRunsCallbacksOnTransitionsOnly) {
  ASSERT_TRUE(test::LoadSceneText(*world, kScene));
  world->Step(test::kFrame);
  TakeJournal();
  eng::Object* c = world->FindByPath("/C");
  struct Case {
    eng::Object* target;
    bool value;
    Lines expected;
  };
  eng::Object* d = world->FindByPath("/C/D");
  // The cases run in order on the same objects, so each starts from the state the last one left.
  // The third clears d's own flag while its parent is off; that is why switching c back on enables
  // c alone, and d needs its own call.
  std::vector<Case> cases = {
      {c, false, {"c:Disable", "d:Disable"}},
      {c, false, {}},
      {d, false, {}},  // already inactive in the hierarchy through its parent
      {c, true, {"c:Enable"}},
      {d, true, {"d:Enable"}},
      {d, true, {}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    cases[i].target->SetActive(cases[i].value);
    EXPECT_EQ(TakeJournal(), cases[i].expected) << "case " << i;
  }
  world->Step(test::kFrame);
  EXPECT_TRUE(TakeJournal().empty()) << "no second OnStart after re-activation";
}

TEST_F(Lifecycle, DuplicateSingletonDestroyedInItsOwnCreateGetsNoFurtherCallback) {
  // Second's Single sits between two loggers to show both sides of the cut. "before" has had its
  // OnCreate when the object is destroyed and gets nothing more, not even OnDisable or OnDestroy;
  // "after" never gets OnCreate.
  const char* scene = R"({"objects": [
    {"name": "First", "components": [{"type": "Single"}, {"type": "LifeLog", "id": "first", "logUpdates": false}]},
    {"name": "Second", "components": [{"type": "LifeLog", "id": "before", "logUpdates": false},
                                      {"type": "Single"},
                                      {"type": "LifeLog", "id": "after", "logUpdates": false}]}
  ]})";
  ASSERT_TRUE(test::LoadSceneText(*world, scene));
  // The first step delivers first:Start, and the second shows that nothing arrives late for the
  // destroyed object.
  world->StepFrames(2);
  auto lines = TakeJournal();
  EXPECT_EQ(lines, (Lines{"first:Create", "before:Create", "first:Enable", "first:Start"}));
  EXPECT_EQ(world->FindByPath("/Second"), nullptr);
  ASSERT_TRUE(Single::instance);
  EXPECT_EQ(Single::instance->object().name, "First");
}

// Destroys a target and creates an object from inside OnUpdate.
class Mutator : public eng::Component {
 public:
  // Held as a Ref because the victim is freed at the end of the frame in which it is destroyed,
  // while this component lives on.
  eng::Ref<eng::Object> victim;
  bool armed = false;
  void OnUpdate() override {
    if (!armed) return;
    // Disarmed before acting, so the change happens in one update only.
    armed = false;
    Journal().push_back("mutate");
    world().Destroy(victim.Get());
    eng::Object* o = world().CreateObject("Spawned");
    auto* log = o->AddComponent<LifeLog>();
    log->id = "spawned";
  }
};

TEST_F(Lifecycle, ChangesDuringIterationApplyFromTheNextPhase) {
  // Components update in creation order: the mutator runs before its victim.
  eng::Object* m = world->CreateObject("M");
  auto* mutator = m->AddComponent<Mutator>();
  eng::Object* v = world->CreateObject("V");
  // Update logging stays at its default here, so the physics, update and late phases of v appear
  // in the journal. The id is set after AddComponent returns, too late for v's own Create and
  // Enable lines.
  v->AddComponent<LifeLog>()->id = "v";
  mutator->victim = v;
  TakeJournal();
  world->Step(test::kFrame);
  EXPECT_EQ(TakeJournal(), (Lines{"v:Start", "v:Update", "v:Late"}));  // no physics before the first start
  // Taken while v is alive. The raw pointer dangles after the next step's flush, so the check
  // below goes through this handle.
  eng::Ref<eng::Object> victimRef(v);
  mutator->armed = true;
  world->Step(test::kFrame);
  // The victim is skipped from the moment it is destroyed; its OnDisable/OnDestroy wait for the
  // flush after late update. The spawned component's OnCreate/OnEnable run inside AddComponent
  // (before its id is set, so they log as ":"); it starts and updates only from the next frame.
  EXPECT_EQ(TakeJournal(), (Lines{"v:Physics", "mutate", ":Create", ":Enable", "v:Disable", "v:Destroy"}));
  EXPECT_FALSE(victimRef);
  EXPECT_EQ(world->FindByPath("/V"), nullptr);
  // The new component starts in this frame, so it logs no physics line: physics comes before the
  // start.
  world->Step(test::kFrame);
  EXPECT_EQ(TakeJournal(), (Lines{"spawned:Start", "spawned:Update", "spawned:Late"}));
}

TEST_F(Lifecycle, RefTestsFalseOnceDestroyedAndDestroyingTwiceIsHarmless) {
  eng::Object* o = world->CreateObject("O");
  auto* log = o->AddComponent<LifeLog>();
  log->id = "o";
  eng::Ref<eng::Object> objRef(o);
  eng::Ref<LifeLog> compRef(log);
  // A Ref to the derived type converts to one of the base type, and destroying the object must
  // turn all three handles false at once, without waiting for the flush.
  eng::Ref<eng::Component> baseRef = compRef;
  EXPECT_TRUE(objRef && compRef && baseRef);
  EXPECT_EQ(compRef.Get(), log);
  world->Destroy(o);
  EXPECT_FALSE(objRef);
  EXPECT_FALSE(compRef);
  EXPECT_FALSE(baseRef);
  EXPECT_EQ(compRef.Get(), nullptr);
  world->Destroy(o);  // still allocated until the flush: harmless
  // The flush in this step frees the object, so neither o nor log may be used after it.
  world->Step(test::kFrame);
  // A new object may reuse the slot; the old handle must not see it.
  eng::Object* fresh = world->CreateObject("Fresh");
  EXPECT_FALSE(objRef);
  EXPECT_TRUE(eng::Ref<eng::Object>(fresh));
  // Clears what o logged. Fresh has no components, so the following step must leave the journal
  // empty.
  TakeJournal();
  world->Step(test::kFrame);
  EXPECT_EQ(TakeJournal(), Lines{});
}

TEST_F(Lifecycle, PersistentObjectsSurviveALoadAndTheOldSceneGoesFirst) {
  const char* first = R"({"objects": [
    {"name": "Keeper", "components": [{"type": "Single"}, {"type": "LifeLog", "id": "keep", "logUpdates": false}]},
    {"name": "Old", "components": [{"type": "LifeLog", "id": "old", "logUpdates": false}]}
  ]})";
  // This scene brings its own Keeper. Its Single comes before its LifeLog and finds the surviving
  // instance, so the object is destroyed before "dup" can log anything.
  const char* second = R"({"objects": [
    {"name": "Keeper", "components": [{"type": "Single"}, {"type": "LifeLog", "id": "dup", "logUpdates": false}]},
    {"name": "New", "components": [{"type": "LifeLog", "id": "new", "logUpdates": false}]}
  ]})";
  ASSERT_TRUE(test::LoadSceneText(*world, first, "First"));
  world->Step(test::kFrame);
  TakeJournal();
  std::vector<std::string> loadedAt;
  // Records how many journal lines exist when the event fires. Four means old's Disable and
  // Destroy and new's Create and Enable have all run, while new has not started yet.
  eng::SceneManager::Of(*world).sceneLoaded.Add([&](const eng::Scene& s, eng::LoadSceneMode) {
    loadedAt.push_back(s.name + " after " + std::to_string(Journal().size()));
  });
  ASSERT_TRUE(test::LoadSceneText(*world, second, "Second"));
  EXPECT_EQ(TakeJournal(), (Lines{"old:Disable", "old:Destroy", "new:Create", "new:Enable"}));
  EXPECT_EQ(loadedAt, (Lines{"Second after 4"}));
  EXPECT_EQ(eng::SceneManager::Of(*world).ActiveSceneName(), "Second");
  // Objects given no tag are found under "Untagged". A count of one shows that the duplicate is
  // already left out, although no step has run since the load.
  auto keepers = world->FindObjectsWithTag("Untagged");
  int keeperCount = 0;
  for (auto* o : keepers) keeperCount += o->name == "Keeper";
  EXPECT_EQ(keeperCount, 1);
  EXPECT_TRUE(world->FindByPath("/Keeper")->IsPersistent());
}

// Records the phases of one frame in order.
class PhaseLog : public eng::Component {
 public:
  void OnPhysicsStep() override { Journal().push_back("physics"); }
  void OnUpdate() override { Journal().push_back("update"); }
  void OnLateUpdate() override { Journal().push_back("late"); }
  // Queues one piece of work of each kind, so that the journal shows where in a frame each is
  // served.
  void OnStart() override {
    Journal().push_back("start");
    StartRoutine(Loop());
    // A delay of 0 still runs in this frame, after the updates; the posted call below waits for
    // the start of the next one.
    world().DelayedCall(0, [] { Journal().push_back("delayed"); });
    world().Post([] { Journal().push_back("posted"); });
  }
  eng::Routine Loop() {
    for (;;) {
      // Waits before logging, so StartRoutine itself writes no line and the first "routine" comes
      // a frame later.
      co_await eng::NextFrame();
      Journal().push_back("routine");
    }
  }
  void OnDestroy() override { Journal().push_back("destroy"); }
};

TEST_F(Lifecycle, FrameOrder) {
  eng::Object* o = world->CreateObject("P");
  o->AddComponent<PhaseLog>();
  world->Step(test::kFrame);
  EXPECT_EQ(TakeJournal(), (Lines{"start", "update", "delayed", "late"}));
  // Destroyed between steps, the object gets no physics, update or routine in the next one. The
  // posted call is not tied to it and still runs; OnDestroy follows at the flush.
  world->Destroy(o);
  world->Step(test::kFrame);
  EXPECT_EQ(TakeJournal(), (Lines{"posted", "destroy"}));
  // A second object is needed to see a full later frame. Its first step is discarded, and the next
  // shows posted work before physics and routines between update and late. "delayed" is absent
  // because it already ran.
  o = world->CreateObject("P2");
  o->AddComponent<PhaseLog>();
  world->Step(test::kFrame);
  TakeJournal();
  world->Step(test::kFrame);
  EXPECT_EQ(TakeJournal(), (Lines{"posted", "physics", "update", "routine", "late"}));
}

TEST_F(Lifecycle, DestroyThenLoadInTheSameFrameFreesEachTreeOnce) {
  const char* scene = R"({"objects": [
    {"name": "Gone", "components": [{"type": "LifeLog", "id": "gone", "logUpdates": false}],
     "children": [{"name": "Child", "components": [{"type": "LifeLog", "id": "child", "logUpdates": false}]}]},
    {"name": "Stays", "components": [{"type": "LifeLog", "id": "stays", "logUpdates": false}]}
  ]})";
  ASSERT_TRUE(test::LoadSceneText(*world, scene, "One"));
  world->Step(test::kFrame);
  TakeJournal();
  // The child is queued before its parent, so destroying the parent meets a subtree already
  // marked. Both are still waiting when the load below unloads the scene that holds them.
  world->Destroy(world->FindByPath("/Gone/Child"));
  world->Destroy(world->FindByPath("/Gone"));
  ASSERT_TRUE(test::LoadSceneText(*world, R"({"objects": []})", "Two"));
  // The load flushes the pending objects without a step: first the two destroyed by hand, in the
  // order of the calls, then what was left of the scene. Each line appears once.
  EXPECT_EQ(TakeJournal(), (Lines{"child:Disable", "child:Destroy", "gone:Disable", "gone:Destroy",
                                  "stays:Disable", "stays:Destroy"}));
  world->Step(test::kFrame);
  EXPECT_TRUE(world->RootObjects().empty());
}

}  // namespace

// A per-World service created on first use from inside a physics step (a bat hit that
// vibrates the device) joins the systems while they are being walked.
TEST(Systems, OneAddedFromInsideAPassJoinsFromTheNextPass) {
  struct Late : eng::WorldSystem {
    int steps = 0;
    void PhysicsStep(float) override { ++steps; }
  };
  struct Adder : eng::WorldSystem {
    eng::World* world = nullptr;
    void PhysicsStep(float) override {
      // Adds the systems in the first pass only; later passes find Late and leave the list alone.
      if (!world->GetSystem<Late>()) {
        // Enough systems to force the list to grow while it is walked.
        for (int i = 0; i < 64; ++i) world->AddSystem<eng::WorldSystem>();
        // Added last, so Late sits at the end of the grown list, where a walk that checked the
        // current size would reach it in the same pass.
        world->AddSystem<Late>();
      }
    }
  };
  test::TempDir dir;
  auto world = test::MakeWorld(dir.Path());
  // PhysicsStep dereferences this pointer, so it is set before the first step.
  world->AddSystem<Adder>()->world = world.get();
  world->Step(test::kFrame);
  ASSERT_NE(world->GetSystem<Late>(), nullptr);
  EXPECT_EQ(world->GetSystem<Late>()->steps, 0);
  world->Step(test::kFrame);
  EXPECT_EQ(world->GetSystem<Late>()->steps, 1);
}
