// Tests for FigurePose: a small figure driven by the shipped Worker, Player and Stealer
// controllers walks (arms swing opposite, body bobs), returns to rest when it stops, strikes
// with the right arm and its weapons on Attack, holds its arms up while carrying, lies down
// while its animator is off, and stands still without an animator or controller.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "engine/anim/Animator.h"
#include "engine/anim/FigurePose.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::Animator;
using eng::Object;
using eng::Quat;

// A root with the given components before its pose and limbs, the left arm turned at rest.
std::string FigureScene(const std::string& components, const std::string& extraChild = "") {
  return R"({"objects": [{"name": "Figure", "components": [)" + components +
         R"({"type": "FigurePose", "swingDegrees": 30}],
    "children": [
      {"name": "Body", "position": [0, 0.65, 0]},
      {"name": "Head", "position": [0, 1.5, 0]},
      {"name": "LeftArm", "position": [-0.38, 0.85, 0], "rotation": [0, 0, 10]},
      {"name": "RightArm", "position": [0.38, 0.85, 0]})" +
         extraChild + R"(
    ]}]})";
}

class FigurePoseTest : public ::testing::Test {
 protected:
  void SetUp() override { world = test::MakeWorld(dir.Path()); }

  void Load(const std::string& json) {
    ASSERT_TRUE(test::LoadSceneText(*world, json)) << eng::SceneManager::Of(*world).LastError();
    world->StepFrames(1, test::kFrame);  // start: rest poses are captured
    for (const char* name : {"LeftArm", "RightArm", "Body"}) {
      Object* o = Find(name);
      ASSERT_TRUE(o) << name;
      restRotation[name] = o->transform().localRotation;
      restPosition[name] = o->transform().localPosition;
    }
  }
  Object* Find(const std::string& limb) const { return world->FindByPath("/Figure/" + limb); }
  Animator* Anim() const { return world->FindByPath("/Figure")->GetComponent<Animator>(); }

  // Signed degrees about the limb's own x axis, measured from its rest rotation.
  float SwingOf(const std::string& limb) {
    Quat q = restRotation[limb].Inverse() * Find(limb)->transform().localRotation;
    return 2.0f * std::atan2(q.x, q.w) * eng::kRad2Deg;
  }
  bool AtRest(const std::string& limb) {
    return Quat::Angle(restRotation[limb], Find(limb)->transform().localRotation) < 0.01f &&
           (Find(limb)->transform().localPosition - restPosition[limb]).Length() < 1e-5f;
  }
  // Steps until the animator settles in `state` with its cycle position in [from, to).
  bool StepTo(const std::string& state, float from, float to) {
    for (int i = 0; i < 240; ++i) {
      world->StepFrames(1, test::kFrame);
      auto info = Anim()->GetCurrentAnimatorStateInfo();
      float t = info.normalizedTime - std::floor(info.normalizedTime);
      if (info.name == state && !Anim()->IsInTransition() && t >= from && t < to) return true;
    }
    return false;
  }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  std::map<std::string, Quat> restRotation;
  std::map<std::string, eng::Vec3> restPosition;
};

TEST_F(FigurePoseTest, WorkerArmsSwingOppositeWhileWalkingAndRestWhenStopped) {
  Load(FigureScene(R"({"type": "Animator", "controller": "Worker"}, )"));
  EXPECT_TRUE(AtRest("LeftArm") && AtRest("RightArm") && AtRest("Body"));  // idle

  Anim()->SetFloat("Speed", 1);
  for (auto [from, to, sign] : {std::tuple{0.2f, 0.3f, 1.0f}, std::tuple{0.7f, 0.8f, -1.0f}}) {
    ASSERT_TRUE(StepTo("Walk", from, to)) << from;
    float expected = 30 * std::sin(6.2831853f * Anim()->GetCurrentAnimatorStateInfo().normalizedTime);
    EXPECT_NEAR(SwingOf("LeftArm"), expected, 0.1f) << from;
    EXPECT_NEAR(SwingOf("RightArm"), -expected, 0.1f) << from;
    EXPECT_GT(sign * SwingOf("LeftArm"), 20) << from;
    EXPECT_LT(sign * SwingOf("RightArm"), -20) << from;
    // Posed about the rest rotation, not replacing it.
    Quat fromRest = restRotation["LeftArm"].Inverse() * Find("LeftArm")->transform().localRotation;
    EXPECT_NEAR(fromRest.y, 0, 1e-4f);
    EXPECT_NEAR(fromRest.z, 0, 1e-4f);
    EXPECT_GT(Find("Body")->transform().localPosition.y, restPosition["Body"].y + 0.03f) << from;
  }

  Anim()->SetFloat("Speed", 0);
  world->StepSeconds(0.5f, test::kFrame);  // past the cross-fade back to Idle
  EXPECT_EQ(Anim()->GetCurrentAnimatorStateInfo().name, "Idle");
  EXPECT_TRUE(AtRest("LeftArm"));
  EXPECT_TRUE(AtRest("RightArm"));
  EXPECT_TRUE(AtRest("Body"));
}

// A copy (Instantiate) of a walking figure poses its own limbs: its animator starts afresh in
// Idle, so it holds its arm where it was copied, and the original's swing goes on untouched.
TEST_F(FigurePoseTest, ACopyPosesItsOwnLimbs) {
  Load(FigureScene(R"({"type": "Animator", "controller": "Worker"}, )"));
  Anim()->SetFloat("Speed", 1);
  ASSERT_TRUE(StepTo("Walk", 0.2f, 0.3f));
  Object* copy = world->Instantiate(*world->FindByPath("/Figure"), {5, 0, 0}, Quat::Identity());
  world->StepFrames(1, test::kFrame);
  const Quat copied = copy->Find("LeftArm")->transform().localRotation;
  ASSERT_TRUE(StepTo("Walk", 0.7f, 0.8f));
  float expected = 30 * std::sin(6.2831853f * Anim()->GetCurrentAnimatorStateInfo().normalizedTime);
  EXPECT_NEAR(SwingOf("LeftArm"), expected, 0.1f);
  EXPECT_LT(Quat::Angle(copy->Find("LeftArm")->transform().localRotation, copied), 0.01f);
}

TEST_F(FigurePoseTest, PlayerAttackSwingsTheRightArmAndWeaponsDown) {
  Load(FigureScene(R"({"type": "Animator", "controller": "Player"}, )",
                   R"(, {"name": "Weapons", "position": [0.42, 0.7, 0.18], "rotation": [60, 0, 0]})"));
  restRotation["Weapons"] = Find("Weapons")->transform().localRotation;
  restPosition["Weapons"] = Find("Weapons")->transform().localPosition;

  Anim()->SetTrigger("Attack");
  ASSERT_TRUE(StepTo("Attack", 0.45f, 0.55f));
  EXPECT_GT(SwingOf("RightArm"), 100);  // near the 110 degree default at mid-strike
  EXPECT_NEAR(SwingOf("Weapons"), SwingOf("RightArm"), 0.1f);
  EXPECT_TRUE(AtRest("LeftArm"));  // standing still: only the striking arm moves

  world->StepSeconds(1.0f, test::kFrame);  // the attack ends and the figure idles
  EXPECT_EQ(Anim()->GetCurrentAnimatorStateInfo().name, "Idle");
  EXPECT_TRUE(AtRest("RightArm"));
  EXPECT_TRUE(AtRest("Weapons"));
}

TEST_F(FigurePoseTest, CarryingRaisesBothArmsAboveTheShoulders) {
  Load(FigureScene(R"({"type": "Animator", "controller": "Stealer"}, )"));
  const float shoulder = 0.85f + 1.0f;  // arm centre + half its length (unit scale)
  Anim()->SetBool("isPicked", true);
  world->StepSeconds(0.5f, test::kFrame);
  for (const char* arm : {"LeftArm", "RightArm"}) {
    SCOPED_TRACE(arm);
    EXPECT_GT(Find(arm)->transform().localPosition.y, shoulder + 0.8f) << "the arm hangs from its shoulder";
    EXPECT_GT(std::fabs(SwingOf(arm)), 150);
  }
  EXPECT_NEAR(Find("Head")->transform().localPosition.y, 1.5f, 1e-4f);  // the load sits on the head
  Anim()->SetBool("isPicked", false);
  world->StepSeconds(0.5f, test::kFrame);
  EXPECT_TRUE(AtRest("LeftArm"));
  EXPECT_TRUE(AtRest("RightArm"));
}

TEST_F(FigurePoseTest, AFigureWhoseAnimatorIsOffLiesDownAndStandsUpWhenItIsBack) {
  Load(FigureScene(R"({"type": "Animator", "controller": "Stealer"}, )"));
  Anim()->SetEnabled(false);
  world->StepSeconds(0.1f, test::kFrame);
  EXPECT_GT(Find("Head")->transform().localPosition.y, 0.6f) << "it falls over a moment, not at once";
  world->StepSeconds(0.4f, test::kFrame);
  // On its back: the head lies behind the feet at the height of a lying body.
  eng::Vec3 head = Find("Head")->transform().localPosition;
  EXPECT_LT(head.y, 0.4f);
  EXPECT_LT(head.z, -1.2f);
  EXPECT_GT(Find("Body")->transform().localPosition.y, 0.1f) << "resting on the ground, not through it";

  world->time().timeScale = 0;  // a paused game holds it down
  Anim()->SetEnabled(true);
  world->StepSeconds(0.5f, test::kFrame);
  EXPECT_LT(Find("Head")->transform().localPosition.y, 0.4f);
  world->time().timeScale = 1;
  world->StepSeconds(0.5f, test::kFrame);
  EXPECT_TRUE(AtRest("Body"));
  EXPECT_TRUE(AtRest("LeftArm"));

  // A pooled walker's animator is off while it is hidden: it must not get up at the start.
  world = test::MakeWorld(dir.Path());
  Load(R"({"objects": [{"name": "Figure", "components": [{"type": "Animator", "controller": "Worker"},
    {"type": "FigurePose", "fallWhenAnimatorOff": false}], "children": [
      {"name": "Body", "position": [0, 0.65, 0]}, {"name": "Head", "position": [0, 1.5, 0]},
      {"name": "LeftArm", "position": [-0.38, 0.85, 0]}, {"name": "RightArm", "position": [0.38, 0.85, 0]}]}]})");
  Anim()->SetEnabled(false);
  world->StepSeconds(0.5f, test::kFrame);
  EXPECT_TRUE(AtRest("Body"));
}

TEST_F(FigurePoseTest, WithoutAnimatorOrControllerLimbsAreLeftAlone) {
  for (const char* components : {R"({"type": "Animator"}, )", ""}) {
    SCOPED_TRACE(components);
    world = test::MakeWorld(dir.Path());
    Load(FigureScene(components));
    Find("RightArm")->transform().localRotation = Quat::Euler(5, 0, 0);  // set by someone else
    world->StepSeconds(0.5f, test::kFrame);
    EXPECT_NEAR(Quat::Angle(Find("RightArm")->transform().localRotation, Quat::Euler(5, 0, 0)), 0, 0.01f);
    EXPECT_TRUE(AtRest("LeftArm"));
  }
}

// The skin screen's dances, on a figure of primitives: arms lift well above the shoulder,
// turning about their top end, which stays where it was.
TEST_F(FigurePoseTest, DanceStatesLiftTheArmsAboutTheShoulder) {
  Load(R"({"objects": [{"name": "Figure", "components": [
      {"type": "Animator", "controller": "SkinDance"}, {"type": "FigurePose"}], "children": [
      {"name": "Body", "position": [0, 0.8, 0]},
      {"name": "LeftArm", "position": [-0.4, 0.95, 0], "scale": [0.17, 0.32, 0.17],
       "components": [{"type": "MeshRenderer", "mesh": "Capsule"}]},
      {"name": "RightArm", "position": [0.4, 0.95, 0], "scale": [0.17, 0.32, 0.17],
       "components": [{"type": "MeshRenderer", "mesh": "Capsule"}]}]}]})");
  auto shoulder = [this](const char* arm) {
    const eng::Transform& t = Find(arm)->transform();
    return t.localPosition + t.localRotation * eng::Vec3{0, 0.32f, 0};  // a unit capsule is 2 tall
  };
  const eng::Vec3 restShoulder = shoulder("LeftArm");
  Anim()->Play("Dance0", -1, 0.125f);  // a quarter beat in: the wave at its widest
  world->StepFrames(1, test::kFrame);
  EXPECT_LT(SwingOf("LeftArm"), -120) << "lifted forward and up";
  EXPECT_LT(SwingOf("RightArm"), -120);
  EXPECT_GT(Find("LeftArm")->transform().localPosition.y, 1.2f) << "the hand end is above the shoulder";
  EXPECT_LT((shoulder("LeftArm") - restShoulder).Length(), 1e-4f);
  EXPECT_GT(Find("Body")->transform().localPosition.y, 0.8f) << "the body bobs with the beat";
  // Another skin's number dances another dance.
  Anim()->Play("Dance1", -1, 0.125f);
  world->StepFrames(1, test::kFrame);
  EXPECT_GT(SwingOf("LeftArm"), -130);
  EXPECT_LT(SwingOf("LeftArm"), -100);
  Anim()->Play("Idle");
  world->StepFrames(1, test::kFrame);
  EXPECT_TRUE(AtRest("LeftArm"));
}

}  // namespace
