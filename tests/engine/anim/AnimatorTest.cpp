// Tests for the animation module: parameters by name and hashed id, transitions on floats,
// ints, bools and triggers, exit times, Play and CrossFade from a normalised time, Rebind,
// animation events (once per pass, across loop wraps, with big deltas, with their float
// argument), the per-frame system (disabled animators and inactive objects stand still),
// controller file errors, and the shipped controllers driven the way the game drives them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Engine.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ScalePose.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/assets/Assets.h"
#include "engine/core/Registry.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::Animator;
using eng::AnimatorController;
using eng::LogLevel;

// Records the animation events it receives; "Switch" jumps its animator to Idle.
class AnimProbe : public eng::Component {
 public:
  std::vector<std::pair<std::string, float>> calls;
  void Step() { calls.emplace_back("Step", 0.0f); }
  void Thud() { calls.emplace_back("Thud", 0.0f); }
  void Hit(float v) { calls.emplace_back("Hit", v); }
  void Switch() {
    calls.emplace_back("Switch", 0.0f);
    GetComponent<Animator>()->Play("Idle");
  }
  void OnFootstep() { calls.emplace_back("OnFootstep", 0.0f); }
  void OnLand() { calls.emplace_back("OnLand", 0.0f); }
  void DoHit(float v) { calls.emplace_back("DoHit", v); }
  void TriggerOff() { calls.emplace_back("TriggerOff", 0.0f); }
  size_t Count(const std::string& name) const {
    size_t n = 0;
    for (const auto& c : calls) n += c.first == name;
    return n;
  }
};

void Register() {
  eng::RegisterOnce("test.anim", [] {
    eng::Registry::Global()
        .Add<AnimProbe>("AnimProbe")
        .Op("Step", &AnimProbe::Step)
        .Op("Thud", &AnimProbe::Thud)
        .Op("Hit", &AnimProbe::Hit)
        .Op("Switch", &AnimProbe::Switch)
        .Op("OnFootstep", &AnimProbe::OnFootstep)
        .Op("OnLand", &AnimProbe::OnLand)
        .Op("DoHit", &AnimProbe::DoHit)
        .Op("TriggerOff", &AnimProbe::TriggerOff);
  });
}

// Lengths and deltas are binary fractions, so times add up exactly.
constexpr const char* kTestController = R"({
  "parameters": [
    {"name": "Speed", "type": "float"},
    {"name": "Pace", "type": "float", "default": 1},
    {"name": "Count", "type": "int", "default": 3},
    {"name": "Grounded", "type": "bool", "default": true},
    {"name": "Attack", "type": "trigger"}
  ],
  "states": [
    {"name": "Idle", "length": 1},
    {"name": "Walk", "length": 0.5, "speedParameter": "Pace", "events": [{"time": 0.25, "function": "Step"}]},
    {"name": "Fall", "length": 1, "events": [{"time": 0.5, "function": "Nobody"}]},
    {"name": "Attack", "length": 0.5, "loop": false,
     "events": [{"time": 0.25, "function": "Hit", "floatParameter": 2.5}]},
    {"name": "Land", "length": 0.5, "loop": false, "speed": 2, "events": [{"time": 0, "function": "Thud"}]},
    {"name": "Dance", "length": 0.5},
    {"name": "Combo", "length": 0.5,
     "events": [{"time": 0.2, "function": "Step"}, {"time": 0.1, "function": "Switch"}]}
  ],
  "transitions": [
    {"from": "Any", "to": "Attack", "parameter": "Attack", "mode": "trigger", "duration": 0.125},
    {"from": "Idle", "to": "Walk", "parameter": "Speed", "mode": "greater", "threshold": 0.1, "duration": 0.25},
    {"from": "Walk", "to": "Idle", "parameter": "Speed", "mode": "less", "threshold": 0.1, "duration": 0},
    {"from": "Idle", "to": "Fall", "parameter": "Grounded", "mode": "false", "duration": 0},
    {"from": "Fall", "to": "Land", "parameter": "Grounded", "mode": "true", "duration": 0},
    {"from": "Land", "to": "Idle", "hasExitTime": true, "duration": 0},
    {"from": "Attack", "to": "Idle", "hasExitTime": true, "duration": 0},
    {"from": "Idle", "to": "Dance", "parameter": "Count", "mode": "equals", "threshold": 0, "duration": 0},
    {"from": "Dance", "to": "Idle", "parameter": "Count", "mode": "notEqual", "threshold": 0,
     "hasExitTime": true, "duration": 0}
  ],
  "defaultState": "Idle"
})";

class Anim : public ::testing::Test {
 protected:
  void SetUp() override {
    Register();
    dir.Write("project.json", "{}");
    dir.Write("animators/Test.json", kTestController);
    eng::WorldConfig config;
    config.assetsDir = dir.Path();
    world = eng::CreateWorld(config);
  }

  // An object "Figure" with a probe (the event receiver) and an animator on `controllerName`.
  Animator* Make(const std::string& controllerName = "Test") {
    eng::Object* o = world->CreateObject("Figure");
    probe = o->AddComponent<AnimProbe>();
    auto* a = o->AddComponent<Animator>();
    if (!controllerName.empty()) {
      a->controller = eng::Assets::Of(*world).Load<AnimatorController>(controllerName);
      EXPECT_TRUE(a->controller) << controllerName;
    }
    return a;
  }
  static std::string State(const Animator* a) { return a->GetCurrentAnimatorStateInfo().name; }
  static float Time(const Animator* a) { return a->GetCurrentAnimatorStateInfo().normalizedTime; }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  AnimProbe* probe = nullptr;
};

TEST_F(Anim, ParametersByNameAndHashedId) {
  // 32-bit FNV-1a: ids stored in code or data stay valid across builds.
  EXPECT_EQ(Animator::StringToHash(""), static_cast<int>(0x811c9dc5u));
  EXPECT_EQ(Animator::StringToHash("a"), static_cast<int>(0xe40c292cu));
  EXPECT_NE(Animator::StringToHash("Speed"), Animator::StringToHash("speed"));

  Animator* a = Make();
  const int speedId = Animator::StringToHash("Speed");
  EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0);
  EXPECT_FLOAT_EQ(a->GetFloat("Pace"), 1);
  EXPECT_EQ(a->GetInteger("Count"), 3);
  EXPECT_TRUE(a->GetBool("Grounded"));
  EXPECT_FALSE(a->GetBool("Attack"));

  a->SetFloat("Speed", 1.5f);
  EXPECT_FLOAT_EQ(a->GetFloat(speedId), 1.5f);
  a->SetFloat(speedId, 2.5f);
  EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 2.5f);
  a->SetInteger(Animator::StringToHash("Count"), -4);
  EXPECT_EQ(a->GetInteger("Count"), -4);
  a->SetBool(Animator::StringToHash("Grounded"), false);
  EXPECT_FALSE(a->GetBool("Grounded"));
  a->SetTrigger(Animator::StringToHash("Attack"));
  EXPECT_TRUE(a->GetBool("Attack"));
  a->ResetTrigger("Attack");
  EXPECT_FALSE(a->GetBool("Attack"));
  EXPECT_TRUE(a->HasParameter("Count"));
  EXPECT_FALSE(a->HasParameter("count"));

  // Unknown names and the wrong type do nothing, with one warning per name.
  eng::LogCapture log;
  a->SetFloat("Sped", 3);
  a->SetFloat("Sped", 4);
  EXPECT_FLOAT_EQ(a->GetFloat("Sped"), 0);
  a->SetBool(12345, true);
  a->SetFloat("Count", 9);
  a->SetFloat("Count", 9);
  EXPECT_EQ(a->GetInteger("Count"), -4);
  EXPECT_EQ(log.Count(LogLevel::Warning), 3u);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Animator /Figure: no parameter \"Sped\""));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no parameter with id 12345"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Count\" is of type int, not float"));
}

TEST_F(Anim, WithoutAControllerEveryNameIsUnknown) {
  Animator* a = Make("");
  eng::LogCapture log;
  a->SetFloat("Speed", 1);
  a->SetFloat("Speed", 2);
  EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0);
  EXPECT_FALSE(a->HasParameter("Speed"));
  a->Play("Idle");
  a->Update(1);
  EXPECT_EQ(State(a), "");
  EXPECT_FALSE(a->IsInTransition());
  EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
  EXPECT_TRUE(log.Contains("no parameter \"Speed\" (no controller)"));

  // Assigning one later binds it: default state, default parameters.
  a->controller = eng::Assets::Of(*world).Load<AnimatorController>("Test");
  EXPECT_EQ(State(a), "Idle");
  EXPECT_EQ(a->GetInteger("Count"), 3);
}

TEST_F(Anim, TransitionsOnFloatsBoolsAndIntsAndUpdateZeroKeepsTime) {
  Animator* a = Make();
  EXPECT_EQ(State(a), "Idle");
  a->Update(0.25f);
  EXPECT_FLOAT_EQ(Time(a), 0.25f);

  a->SetFloat("Speed", 0.05f);  // below the threshold
  a->Update(0);
  EXPECT_EQ(State(a), "Idle");
  a->SetFloat("Speed", 1);
  a->Update(0);
  EXPECT_EQ(State(a), "Walk");
  EXPECT_FLOAT_EQ(Time(a), 0);
  EXPECT_TRUE(a->IsInTransition());
  EXPECT_EQ(a->GetPreviousAnimatorStateInfo().name, "Idle");
  EXPECT_FLOAT_EQ(a->GetTransitionWeight(), 0);
  a->Update(0.125f);
  EXPECT_FLOAT_EQ(a->GetTransitionWeight(), 0.5f);
  a->Update(0.125f);
  EXPECT_FALSE(a->IsInTransition());
  EXPECT_FLOAT_EQ(a->GetTransitionWeight(), 1);

  a->SetFloat("Speed", 0);
  a->Update(0);
  EXPECT_EQ(State(a), "Idle");
  EXPECT_FALSE(a->IsInTransition());  // a zero duration switches at once

  a->SetBool("Grounded", false);
  a->Update(0);
  EXPECT_EQ(State(a), "Fall");
  a->SetBool("Grounded", true);
  a->Update(0);
  EXPECT_EQ(State(a), "Land");

  a->Play("Idle");
  a->SetInteger("Count", 0);
  a->Update(0);
  EXPECT_EQ(State(a), "Dance");
}

TEST_F(Anim, ExitTimesWaitForTheEndOfAStateOrOfALoopCycle) {
  Animator* a = Make();
  // Land: 0.5 s at speed 2, so it ends after 0.25 s; one transition per update at most.
  a->Play("Land");
  a->Update(0.125f);
  EXPECT_EQ(State(a), "Land");
  a->speed = 0.5f;  // the animator's speed multiplies the state's
  a->Update(0.125f);
  EXPECT_EQ(State(a), "Land");
  EXPECT_FLOAT_EQ(Time(a), 0.75f);
  a->speed = 1;
  a->Update(0.0625f);
  EXPECT_EQ(State(a), "Idle");

  // A looping state with an exit time leaves only as a cycle ends, once its condition holds.
  a->Play("Dance", -1, 0.5f);  // Count is 3: the condition holds already
  a->Update(0);
  EXPECT_EQ(State(a), "Dance");
  a->Update(0.125f);
  EXPECT_EQ(State(a), "Dance");
  a->Update(0.25f);  // crosses the end of the cycle
  EXPECT_EQ(State(a), "Idle");

  a->Play("Dance");
  a->SetInteger("Count", 0);
  a->Update(0.75f);  // the cycle ends but the condition fails
  EXPECT_EQ(State(a), "Dance");
  a->SetInteger("Count", 1);
  a->Update(0.125f);  // holds now, but mid-cycle
  EXPECT_EQ(State(a), "Dance");
  a->Update(0.125f);
  EXPECT_EQ(State(a), "Idle");
}

TEST_F(Anim, ATriggerLatchesUntilATransitionConsumesIt) {
  Animator* a = Make();
  a->SetTrigger("Attack");
  a->SetTrigger("Attack");  // latched, not counted
  a->Update(0);
  EXPECT_EQ(State(a), "Attack");
  EXPECT_FALSE(a->GetBool("Attack"));
  a->Update(0.5f);  // reaches the end: exit time back to Idle
  EXPECT_EQ(State(a), "Idle");
  a->Update(0);
  EXPECT_EQ(State(a), "Idle");

  a->SetTrigger("Attack");
  a->ResetTrigger("Attack");
  a->Update(0);
  EXPECT_EQ(State(a), "Idle");

  // From "Any" into the state already playing: a trigger restarts it...
  a->Play("Attack", -1, 0.5f);
  a->SetTrigger(Animator::StringToHash("Attack"));
  a->Update(0);
  EXPECT_EQ(State(a), "Attack");
  EXPECT_FLOAT_EQ(Time(a), 0);
  EXPECT_FALSE(a->GetBool("Attack"));
}

TEST_F(Anim, PlayAndCrossFadeStartFromANormalisedTime) {
  Animator* a = Make();
  a->Play("Dance", -1, 0.5f);
  EXPECT_EQ(State(a), "Dance");
  EXPECT_EQ(a->GetCurrentAnimatorStateInfo().nameHash, Animator::StringToHash("Dance"));
  EXPECT_FLOAT_EQ(Time(a), 0.5f);
  EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo().length, 0.5f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo().loop);
  EXPECT_FALSE(a->IsInTransition());

  a->Play("Attack", 0, 3);  // a non-looping state holds its end
  EXPECT_FLOAT_EQ(Time(a), 1);
  a->Play("Dance", -1, 1.5f);  // a loop may start in a later cycle
  EXPECT_FLOAT_EQ(Time(a), 1.5f);

  a->CrossFade("Walk", 0.25f, -1, 0.25f);
  a->SetFloat("Speed", 1);
  EXPECT_EQ(State(a), "Walk");
  EXPECT_FLOAT_EQ(Time(a), 0.25f);
  EXPECT_TRUE(a->IsInTransition());
  EXPECT_EQ(a->GetPreviousAnimatorStateInfo().name, "Dance");
  a->Update(0.125f);
  EXPECT_TRUE(a->IsInTransition());
  EXPECT_FLOAT_EQ(Time(a), 0.5f);
  a->Update(0.125f);
  EXPECT_FALSE(a->IsInTransition());
  EXPECT_EQ(a->GetPreviousAnimatorStateInfo().name, "");

  eng::LogCapture log;
  a->Play("Nope");
  a->Play("Dance", 1);
  EXPECT_EQ(State(a), "Walk");
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no state \"Nope\""));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no layer 1"));
}

TEST_F(Anim, RebindReturnsToTheDefaultStateAndParameters) {
  Animator* a = Make();
  a->SetFloat("Speed", 2);
  a->SetInteger("Count", 7);
  a->SetBool("Grounded", false);
  a->SetTrigger("Attack");
  a->CrossFade("Dance", 0.5f, -1, 0.5f);
  a->Rebind();
  EXPECT_EQ(State(a), "Idle");
  EXPECT_FLOAT_EQ(Time(a), 0);
  EXPECT_FALSE(a->IsInTransition());
  EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0);
  EXPECT_EQ(a->GetInteger("Count"), 3);
  EXPECT_TRUE(a->GetBool("Grounded"));
  EXPECT_FALSE(a->GetBool("Attack"));
  a->Update(0);
  EXPECT_EQ(State(a), "Idle");  // the cleared trigger does not fire
}

TEST_F(Anim, EventsFireOncePerPassAcrossWrapsAndBigDeltas) {
  Animator* a = Make();
  a->SetFloat("Speed", 1);
  a->Play("Walk");  // 0.5 s loop, Step at 0.25 s
  a->Update(0.25f);
  EXPECT_EQ(probe->Count("Step"), 1u);  // an event exactly at the end of the delta fires
  a->Update(0.25f);
  a->Update(0.125f);
  EXPECT_EQ(probe->Count("Step"), 1u);
  a->Update(0.25f);  // 0.625 -> 0.875: the second cycle's pass
  EXPECT_EQ(probe->Count("Step"), 2u);

  probe->calls.clear();
  a->Play("Walk", -1, 0.75f);  // 0.375 s
  a->Update(0.25f);            // wraps to 0.125 s of the next cycle: nothing crossed
  EXPECT_EQ(probe->Count("Step"), 0u);
  a->Update(0.125f);
  EXPECT_EQ(probe->Count("Step"), 1u);
  a->Update(1.25f);  // from 0.75 s (just fired) through 1.25 s and 1.75 s
  EXPECT_EQ(probe->Count("Step"), 3u);
  a->SetFloat("Pace", 2);  // the speed parameter doubles the state's speed
  a->Update(0.25f);        // 2.0 -> 2.5 s: one more pass at 2.25 s
  EXPECT_EQ(probe->Count("Step"), 4u);

  probe->calls.clear();
  a->Update(1000);  // a stall: capped, not hundreds of calls
  EXPECT_GE(probe->Count("Step"), static_cast<size_t>(Animator::kMaxEventPasses - 1));
  EXPECT_LE(probe->Count("Step"), static_cast<size_t>(Animator::kMaxEventPasses));

  // A non-looping state fires each event once, with its float, even when one delta passes
  // the whole state; then it leaves by its exit time.
  probe->calls.clear();
  a->Play("Attack");
  a->Update(5);
  ASSERT_EQ(probe->calls.size(), 1u);
  EXPECT_EQ(probe->calls[0], (std::pair<std::string, float>{"Hit", 2.5f}));
  EXPECT_EQ(State(a), "Idle");
}

TEST_F(Anim, AnEventAtTheStartFiresOnceTheStateMoves) {
  Animator* a = Make();
  a->Play("Land");
  a->Update(0);
  EXPECT_EQ(probe->Count("Thud"), 0u);  // Update(0) moves nothing and fires nothing
  a->Update(0.0625f);
  EXPECT_EQ(probe->Count("Thud"), 1u);
  a->Update(0.0625f);
  EXPECT_EQ(probe->Count("Thud"), 1u);
  a->Play("Land");  // entering again passes the start again
  a->Update(0.0625f);
  EXPECT_EQ(probe->Count("Thud"), 2u);
}

TEST_F(Anim, EventsReachTheFirstReceiverAndAMissingOneIsWarnedOnce) {
  Animator* a = Make();
  auto* second = a->object().AddComponent<AnimProbe>();
  a->SetFloat("Speed", 1);
  a->Play("Walk");
  a->Update(0.5f);
  EXPECT_EQ(probe->Count("Step"), 1u);
  EXPECT_EQ(second->Count("Step"), 0u);

  eng::LogCapture log;
  a->SetBool("Grounded", false);
  a->Play("Fall");  // its event names an operation nobody has
  a->Update(3);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  EXPECT_TRUE(
      log.Contains(LogLevel::Warning, "Animator /Figure: animation event \"Nobody\" in state \"Fall\""));

  // An event that changes the state ends the pass: later events of the old state stay quiet.
  probe->calls.clear();
  a->Play("Combo");
  a->Update(0.5f);
  EXPECT_EQ(probe->Count("Switch"), 1u);
  EXPECT_EQ(probe->Count("Step"), 0u);
  EXPECT_EQ(State(a), "Idle");
}

TEST_F(Anim, TheSystemAdvancesEnabledAnimatorsOnActiveObjectsByScaledTime) {
  ASSERT_TRUE(test::LoadSceneText(*world, R"({"objects": [
    {"name": "On", "components": [{"type": "Animator", "controller": "Test", "speed": 2, "applyRootMotion": true}]},
    {"name": "Off", "components": [{"type": "Animator", "enabled": false, "controller": "Test"}]},
    {"name": "Asleep", "active": false, "components": [{"type": "Animator", "controller": "Test"}]}
  ]})"))
      << eng::SceneManager::Of(*world).LastError();
  auto* on = world->FindByPath("/On")->GetComponent<Animator>();
  auto* off = world->FindByPath("/Off")->GetComponent<Animator>();
  auto* asleep = world->FindByPath("/Asleep")->GetComponent<Animator>();
  ASSERT_TRUE(on && off && asleep);
  EXPECT_FLOAT_EQ(on->speed, 2);
  EXPECT_TRUE(on->applyRootMotion);
  EXPECT_EQ(on->controller->name, "Test");

  world->StepFrames(15, test::kFrame);  // 0.25 s at speed 2
  EXPECT_NEAR(Time(on), 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(Time(off), 0);
  EXPECT_FLOAT_EQ(Time(asleep), 0);

  world->time().timeScale = 0.5f;
  world->StepFrames(15, test::kFrame);
  EXPECT_NEAR(Time(on), 0.75f, 1e-4f);

  world->time().timeScale = 1;
  off->SetEnabled(true);
  on->SetEnabled(false);
  asleep->object().SetActive(true);
  world->StepFrames(15, test::kFrame);
  EXPECT_NEAR(Time(on), 0.75f, 1e-4f);  // kept where it stopped
  EXPECT_NEAR(Time(off), 0.25f, 1e-4f);
  EXPECT_NEAR(Time(asleep), 0.25f, 1e-4f);
  EXPECT_EQ(world->GetSystem<eng::AnimationSystem>()->RegisteredCount(), 2u);

  // A copy takes the data fields and starts fresh.
  off->SetFloat("Speed", 1);
  world->StepFrames(1, test::kFrame);
  ASSERT_EQ(State(off), "Walk");
  auto* copy = world->Instantiate(off->object())->GetComponent<Animator>();
  EXPECT_EQ(State(copy), "Idle");
  EXPECT_FLOAT_EQ(copy->GetFloat("Speed"), 0);
  EXPECT_EQ(copy->controller, off->controller);
}

TEST_F(Anim, AMalformedControllerIsALoadErrorNamingTheFileAndTheProblem) {
  struct Case {
    const char* json;
    const char* problem;
  };
  const Case cases[] = {
      {R"({"states": [)", "not valid JSON"},
      {R"([1, 2])", "expected a record"},
      {R"({"states": []})", "states: a controller needs at least one state"},
      {R"({"states": [{"name": "A"}], "stats": 1})", "stats: unknown key"},
      {R"({"parameters": [{"name": "P", "type": "double"}], "states": [{"name": "A"}]})",
       "parameters[0].type: unknown type \"double\""},
      {R"({"parameters": [{"name": "P", "type": "int", "default": 0.5}], "states": [{"name": "A"}]})",
       "parameters[0].default: expected an integer"},
      {R"({"states": [{"name": "A", "length": 0}]})", "states[0].length: must be more than 0"},
      {R"({"states": [{"name": "A"}, {"name": "A"}]})", "states[1].name: state \"A\" is declared twice"},
      {R"({"states": [{"name": "A", "length": 1, "events": [{"time": 2, "function": "F"}]}]})",
       "states[0].events[0].time: outside the state"},
      {R"({"states": [{"name": "A", "events": [{"time": 0.5}]}]})", "states[0].events[0].function: missing"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "hasExitTime": true}]})",
       "transitions[0].to: no state \"B\""},
      {R"({"states": [{"name": "A"}], "transitions": [{"to": "A", "parameter": "P", "mode": "true"}]})",
       "transitions[0].parameter: no parameter \"P\""},
      {R"({"parameters": [{"name": "P", "type": "float"}], "states": [{"name": "A"}],
           "transitions": [{"to": "A", "parameter": "P", "mode": "true"}]})",
       "transitions[0].mode: \"true\" does not apply to \"P\" (greater or less)"},
      {R"({"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B"}]})",
       "transitions[0]: needs a parameter condition or hasExitTime"},
      {R"({"states": [{"name": "A"}], "defaultState": "Z"})", "defaultState: no state \"Z\""},
      {R"({"states": [{"name": "A", "scale": [[0, 1], 2]}]})",
       "states[0].scale[1]: expected [normalised time, factor]"},
      {R"({"states": [{"name": "A", "scale": [[0.5, 1], [0.2, 1]]}]})",
       "states[0].scale[1]: keys must be in time order"},
      {R"({"states": [{"name": "A", "scale": [[1.5, 1]]}]})",
       "states[0].scale[0]: the time must lie in 0..1"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].json);
    std::string name = "Bad" + std::to_string(i);
    auto file = dir.Write("animators/" + name + ".json", cases[i].json);
    std::string error;
    EXPECT_FALSE(eng::Assets::Of(*world).Load<AnimatorController>(name, error));
    EXPECT_NE(error.find(file.string() + ": "), std::string::npos) << error;
    EXPECT_NE(error.find(cases[i].problem), std::string::npos) << error;
  }

  std::string error;
  EXPECT_FALSE(eng::Assets::Of(*world).Load<AnimatorController>("Gone", error));
  EXPECT_NE(error.find((dir.Path() / "animators/Gone.json").string()), std::string::npos) << error;

  // A scene naming a broken controller does not load, and says which file is wrong.
  eng::LogCapture log;
  EXPECT_FALSE(test::LoadSceneText(
      *world, R"({"objects": [{"name": "A", "components": [{"type": "Animator", "controller": "Bad2"}]}]})"));
  EXPECT_NE(eng::SceneManager::Of(*world).LastError().find("Bad2.json: states: a controller needs at least one state"),
            std::string::npos)
      << eng::SceneManager::Of(*world).LastError();
}

// A popup's pop: ScalePose multiplies the rest scale by the current state's keys, played from
// the start each time, and leaves a state without keys at rest.
TEST_F(Anim, ScalePoseFollowsTheCurrentStatesScaleKeys) {
  dir.Write("animators/Pop.json", R"({"states": [{"name": "Idle"},
    {"name": "Pop", "length": 0.5, "loop": false, "scale": [[0, 0.5], [0.5, 1.5], [1, 1]]}]})");
  eng::Object* o = world->CreateObject("Popup");
  o->transform().localScale = {2, 2, 2};
  auto* a = o->AddComponent<Animator>();
  a->controller = eng::Assets::Of(*world).Load<AnimatorController>("Pop");
  ASSERT_TRUE(a->controller);
  o->AddComponent<eng::ScalePose>();
  world->Step(0.125f);
  EXPECT_FLOAT_EQ(o->transform().localScale.x, 2) << "Idle has no keys";
  a->Play("Pop", -1, 0);
  world->Step(0.125f);  // a quarter of the state: half way up the first rise
  EXPECT_NEAR(o->transform().localScale.y, 2 * 1.0f, 1e-4f);
  world->Step(0.125f);
  EXPECT_NEAR(o->transform().localScale.z, 2 * 1.5f, 1e-4f);
  world->Step(0.5f);  // past its end: the last key holds
  EXPECT_NEAR(o->transform().localScale.x, 2 * 1.0f, 1e-4f);
  a->Play("Pop", -1, 0);  // from the start again
  world->Step(0.0625f);
  EXPECT_LT(o->transform().localScale.x, 2 * 1.0f);
}

// ---- the shipped controllers ---------------------------------------------------------------

class ShippedAnim : public ::testing::Test {
 protected:
  void SetUp() override { Register(); }
  Animator* Make(const std::string& controllerName) {
    eng::Object* o = world.CreateObject(controllerName);
    probe = o->AddComponent<AnimProbe>();
    auto* a = o->AddComponent<Animator>();
    a->controller = eng::Assets::Of(world).Load<AnimatorController>(controllerName);
    EXPECT_TRUE(a->controller) << controllerName;
    return a;
  }
  // Steps `seconds` of animation in frames, as the game does.
  static void Run(Animator* a, float seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / test::kFrame)); ++i) a->Update(test::kFrame);
  }
  static std::string State(const Animator* a) { return a->GetCurrentAnimatorStateInfo().name; }

  std::unique_ptr<eng::World> ownedWorld = eng::CreateWorld();  // the real assets
  eng::World& world = *ownedWorld;
  AnimProbe* probe = nullptr;
};

TEST_F(ShippedAnim, EveryShippedControllerLoads) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(eng::Assets::Of(world).Root() / "animators")) {
    if (entry.path().extension() != ".json") continue;
    std::string error;
    EXPECT_TRUE(eng::Assets::Of(world).Load<AnimatorController>(entry.path().stem().string(), error)) << error;
    ++count;
  }
  EXPECT_GE(count, 3);
}

TEST_F(ShippedAnim, WorkerWalksWhileMoving) {
  Animator* a = Make("Worker");
  EXPECT_EQ(State(a), "Idle");
  a->SetFloat("Speed", 1.2f);
  Run(a, 0.1f);
  EXPECT_EQ(State(a), "Walk");
  a->SetFloat("Speed", 0.05f);
  Run(a, 0.1f);
  EXPECT_EQ(State(a), "Idle");
}

TEST_F(ShippedAnim, PlayerRunsJumpsLandsAndAttacks) {
  Animator* a = Make("Player");
  a->SetFloat("Speed", 2);
  Run(a, 0.1f);
  EXPECT_EQ(State(a), "Walk");
  a->SetFloat("Speed", 6);
  Run(a, 0.05f);
  ASSERT_EQ(State(a), "Run");
  probe->calls.clear();
  Run(a, 1.4f);  // two cycles, two steps each
  EXPECT_EQ(probe->Count("OnFootstep"), 4u);

  a->SetBool("Grounded", false);
  a->SetBool("Jump", true);
  Run(a, 0.05f);
  EXPECT_EQ(State(a), "JumpStart");
  a->SetBool("Jump", false);
  Run(a, 0.3f);
  EXPECT_EQ(State(a), "InAir");
  a->SetFloat("Speed", 0);
  a->SetBool("Grounded", true);
  Run(a, 0.1f);
  EXPECT_EQ(State(a), "Land");
  // The landing sound's event waits for the cross-fade into the state to end, so its clip
  // has the weight the sound asks for.
  EXPECT_EQ(probe->Count("OnLand"), 0u);
  Run(a, 0.1f);
  EXPECT_EQ(probe->Count("OnLand"), 1u);
  Run(a, 0.3f);
  EXPECT_EQ(State(a), "Idle");

  probe->calls.clear();
  a->SetTrigger("Attack");
  Run(a, 0.05f);
  EXPECT_EQ(State(a), "Attack");
  Run(a, 0.6f);
  // The hit itself is timed by the attack code; the swing's end switches the bat off.
  EXPECT_EQ(probe->Count("TriggerOff"), 1u);
  EXPECT_EQ(probe->Count("DoHit"), 0u);
  EXPECT_EQ(State(a), "Idle");

  a->SetBool("Grounded", false);  // walked off an edge
  a->SetBool("FreeFall", true);
  Run(a, 0.05f);
  EXPECT_EQ(State(a), "InAir");
}

TEST_F(ShippedAnim, EnemyChasesAttacksAndIsKnockedDown) {
  Animator* a = Make("Enemy");
  a->SetBool("Walk", true);
  Run(a, 0.05f);
  EXPECT_EQ(State(a), "Walk");
  a->SetBool("Run", true);
  Run(a, 0.05f);
  EXPECT_EQ(State(a), "Run");
  a->SetBool("Attack", true);
  Run(a, 0.05f);
  ASSERT_EQ(State(a), "Attack");
  probe->calls.clear();
  Run(a, 2);  // two swings
  EXPECT_EQ(probe->Count("DoHit"), 2u);
  EXPECT_EQ(probe->Count("TriggerOff"), 2u);

  a->SetBool("Attack", false);
  a->SetBool("Run", false);
  a->SetBool("Walk", false);
  Run(a, 1.05f);  // the swing finishes first
  EXPECT_EQ(State(a), "Idle");

  a->SetTrigger("Hit");
  Run(a, 0.05f);
  EXPECT_EQ(State(a), "Knocked");
  a->SetBool("Knocked", true);  // held down: stays, without restarting
  Run(a, 2);
  EXPECT_EQ(State(a), "Knocked");
  EXPECT_GE(a->GetCurrentAnimatorStateInfo().normalizedTime, 1.0f);
  a->SetBool("Knocked", false);
  Run(a, 0.05f);
  EXPECT_EQ(State(a), "Idle");
}

}  // namespace
