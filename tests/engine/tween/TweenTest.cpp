// Tweens, sequences and easing, stepped headless at the fixed frame: where objects land and
// when, which callbacks run in which order, and what happens when objects die mid-tween.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::Ease;
using eng::Vec3;
using eng::Tweens::Float;

// Records its object's position when the World finally destroys it, after that frame's tween
// pass, by object name.
class Probe : public eng::Component {
 public:
  // Static because each Probe dies together with the object it watches, while the test reads the
  // result afterwards. Reading a name that was never recorded adds a default Vec3 instead of
  // failing, so tests compare with a position that is not the default.
  static inline std::map<std::string, Vec3> positionAtDestroy;
  void OnDestroy() override { positionAtDestroy[object().name] = transform().localPosition; }
};

// Gives each test its own world with one object in it. Inside the tests the bare name Tweens means
// this fixture, not the engine's namespace, which is why the calls are spelled eng::Tweens::Move
// and so on; Float alone is brought in by a using line.
class Tweens : public ::testing::Test {
 protected:
  void SetUp() override {
    world = test::MakeWorld(dir.Path());
    box = world->CreateObject("Box");
  }
  // Steps whole frames until `seconds` of game time have passed.
  void Play(float seconds) { world->StepSeconds(seconds, test::kFrame); }
  eng::TweenSystem& System() { return eng::TweenSystem::Of(*world); }

  // Declared before world, so it is destroyed after it: members go in reverse order, and the
  // folder is still there while the world shuts down.
  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  // Belongs to the world. After world->Destroy(box) and the next frame the pointer must not be
  // used.
  eng::Object* box = nullptr;
};

// Checks each axis on its own, so a failure shows which one is off; the text in `what` says which
// step of the test it was.
void ExpectNear(Vec3 got, Vec3 want, float tolerance, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// Works on the pure functions, without a world. A table pins sixteen curves at three inner points,
// a loop then checks the ends and names of all curves, and the last part covers parsing.
TEST(Ease, StandardCurvesAtSamplePoints) {
  struct Case {
    Ease ease;
    float at25, at50, at75;
  };
  // The values follow from the usual formulas. InQuad at 0.25 is 0.25 * 0.25 = 0.0625. OutBounce
  // at 0.25 is 7.5625 * 0.0625 = 0.472656, and InBounce mirrors it: at 0.25 it is 1 -
  // OutBounce(0.75) = 1 - 0.972656 = 0.027344.
  const Case cases[] = {
      {.ease = Ease::Linear, .at25 = 0.25f, .at50 = 0.5f, .at75 = 0.75f},
      {.ease = Ease::InQuad, .at25 = 0.0625f, .at50 = 0.25f, .at75 = 0.5625f},
      {.ease = Ease::OutQuad, .at25 = 0.4375f, .at50 = 0.75f, .at75 = 0.9375f},
      {.ease = Ease::InOutQuad, .at25 = 0.125f, .at50 = 0.5f, .at75 = 0.875f},
      {.ease = Ease::InCubic, .at25 = 0.015625f, .at50 = 0.125f, .at75 = 0.421875f},
      {.ease = Ease::OutQuart, .at25 = 0.683594f, .at50 = 0.9375f, .at75 = 0.996094f},
      {.ease = Ease::InOutQuint, .at25 = 0.015625f, .at50 = 0.5f, .at75 = 0.984375f},
      {.ease = Ease::OutSine, .at25 = 0.382683f, .at50 = 0.707107f, .at75 = 0.923880f},
      {.ease = Ease::InOutSine, .at25 = 0.146447f, .at50 = 0.5f, .at75 = 0.853553f},
      {.ease = Ease::OutExpo, .at25 = 0.823223f, .at50 = 0.96875f, .at75 = 0.994476f},
      {.ease = Ease::InOutCirc, .at25 = 0.066987f, .at50 = 0.5f, .at75 = 0.933013f},
      // dips below 0 first
      {.ease = Ease::InBack, .at25 = -0.064137f, .at50 = -0.087698f, .at75 = 0.182590f},
      // overshoots by the classic 1.70158
      {.ease = Ease::OutBack, .at25 = 0.817410f, .at50 = 1.087697f, .at75 = 1.064137f},
      {.ease = Ease::OutElastic, .at25 = 0.911612f, .at50 = 1.015625f, .at75 = 1.005524f},
      {.ease = Ease::OutBounce, .at25 = 0.472656f, .at50 = 0.765625f, .at75 = 0.972656f},
      {.ease = Ease::InBounce, .at25 = 0.027344f, .at50 = 0.234375f, .at75 = 0.527344f},
  };
  for (const Case& c : cases) {
    std::string name(eng::EaseName(c.ease));
    // The ends are compared exactly and only the inner points get a tolerance, since the table is
    // rounded to six places. Some formulas miss their ends: 1 - 2^(-10t) gives about 0.99902 at t
    // = 1, so OutExpo needs its end treated specially.
    EXPECT_EQ(eng::Evaluate(c.ease, 0), 0.0f) << name;
    EXPECT_NEAR(eng::Evaluate(c.ease, 0.25f), c.at25, 1e-5f) << name;
    EXPECT_NEAR(eng::Evaluate(c.ease, 0.5f), c.at50, 1e-5f) << name;
    EXPECT_NEAR(eng::Evaluate(c.ease, 0.75f), c.at75, 1e-5f) << name;
    EXPECT_EQ(eng::Evaluate(c.ease, 1), 1.0f) << name;
  }
  // Every curve: exact ends (also past them), and its name parses back to it.
  for (size_t i = 0; i < eng::kEaseCount; ++i) {
    // The cast relies on the enumerators running from 0 to kEaseCount - 1 without gaps.
    auto ease = static_cast<Ease>(i);
    std::string name(eng::EaseName(ease));
    EXPECT_EQ(eng::Evaluate(ease, 0), 0.0f) << name;
    EXPECT_EQ(eng::Evaluate(ease, 1), 1.0f) << name;
    // Input outside 0 to 1 is clamped, even for the curves that overshoot in between, so a time
    // step past the end cannot push a value beyond its target.
    EXPECT_EQ(eng::Evaluate(ease, -0.5f), 0.0f) << name;
    EXPECT_EQ(eng::Evaluate(ease, 1.5f), 1.0f) << name;
    Ease parsed = Ease::Linear;
    EXPECT_TRUE(eng::ParseEase(name, parsed)) << name;
    EXPECT_EQ(parsed, ease) << name;
  }
  // Starts on a value that neither parse below names, so a write is visible. The lower-case
  // spelling must be accepted too.
  Ease e = Ease::InQuad;
  EXPECT_TRUE(eng::ParseEase("outbounce", e));
  EXPECT_EQ(e, Ease::OutBounce);
  EXPECT_FALSE(eng::ParseEase("OutWobble", e));
  EXPECT_FALSE(eng::ParseEase("", e));
  EXPECT_EQ(e, Ease::OutBounce) << "a failed parse leaves the value alone";
}

TEST_F(Tweens, EveryKindLandsExactlyOnItsTargetAtItsDuration) {
  eng::Object* parent = world->CreateObject("Parent");
  // Moves the parent away from the origin so that local and world positions of the child differ: a
  // local x of 0.3 is 10.3 in the world, and a mix-up of the two would show.
  parent->transform().localPosition = {10, 0, 0};
  eng::Object* child = world->CreateObject("Child", parent);
  float value = -1;
  struct Case {
    const char* what;
    // A function rather than a ready tween, because all cases share the same few objects: each
    // tween must be created only after the loop has reset the box, and must not run during the
    // other cases.
    std::function<eng::Tween()> start;
    std::function<float()> error;  // distance from the target
    float tolerance;               // 0: exactly there
  };
  // Shared by three cases. 450 degrees is a full turn plus 90, so the as-given rotation has to end
  // in the same place as the plain one.
  const eng::Quat turned = eng::Quat::Euler(0, 90, 0);
  std::vector<Case> cases = {
      {.what = "move",
       .start =
           [&] {
             return eng::Tweens::Move(*box, {0.1f, -2.7f, 3.3f}, 1);
           },
       .error =
           [&] {
             // Yields 0 or 1 because the landing must be exact. Numbers such as 0.1 and 3.3 have
             // no exact float, and start + (end - start) can miss them by a rounding step, so the
             // last update must give the target itself.
             return box->transform().Position() == Vec3{0.1f, -2.7f, 3.3f} ? 0.0f : 1.0f;
           },
       .tolerance = 0},
      {.what = "local move",
       .start =
           [&] {
             return eng::Tweens::LocalMove(*child, {0.3f, 1, 0}, 1);
           },
       .error =
           [&] {
             return child->transform().localPosition == Vec3{0.3f, 1, 0} ? 0.0f : 1.0f;
           },
       .tolerance = 0},
      {.what = "scale",
       .start =
           [&] {
             return eng::Tweens::Scale(*box, {2, 0.7f, 3}, 1);
           },
       .error =
           [&] {
             return box->transform().localScale == Vec3{2, 0.7f, 3} ? 0.0f : 1.0f;
           },
       .tolerance = 0},
      {.what = "rotate",
       .start =
           [&] {
             return eng::Tweens::Rotate(*box, {0, 90, 0}, 1);
           },
       .error = [&] { return eng::Quat::Angle(box->transform().Rotation(), turned); },
       .tolerance = 0.1f},
      {.what = "rotate as given",
       .start =
           [&] {
             return eng::Tweens::Rotate(*box, {0, 450, 0}, 1, eng::RotateMode::AsGiven);
           },
       .error = [&] { return eng::Quat::Angle(box->transform().Rotation(), turned); },
       .tolerance = 0.1f},
      {.what = "rotate quaternion",
       .start = [&] { return eng::Tweens::RotateQuaternion(*box, turned, 1); },
       .error = [&] { return eng::Quat::Angle(box->transform().Rotation(), turned); },
       .tolerance = 0.1f},
      {.what = "float",
       .start = [&] { return Float(*world, 3, 0.7f, 1, [&](float v) { value = v; }); },
       .error = [&] { return value == 0.7f ? 0.0f : 1.0f; },
       .tolerance = 0},
  };
  for (const Case& c : cases) {
    // Undoes what the previous case did. Without it the second and third rotation cases would
    // begin at their target and fail the check that they are not there a frame early. Scale needs
    // no reset, as a single case changes it.
    box->transform().localPosition = {1, 2, 3};
    box->transform().localRotation = {};
    int completed = 0;
    eng::Tween tween = c.start().SetEase(Ease::InQuad).OnComplete([&] { ++completed; });
    // The tweens last one second, which is 60 frames. After 59 of them InQuad stands at (59/60)^2,
    // about 0.967, so a 90 degree turn still lacks about 3 degrees, well above its tolerance of
    // 0.1.
    world->StepFrames(59);
    EXPECT_GT(c.error(), c.tolerance) << c.what << ": not there a frame early";
    EXPECT_TRUE(tween.IsActive()) << c.what;
    world->StepFrames(1);
    EXPECT_LE(c.error(), c.tolerance) << c.what;
    EXPECT_EQ(completed, 1) << c.what;
    EXPECT_FALSE(tween.IsActive()) << c.what;
    // Steps on after the end to show that completion is reported once and not again on later
    // frames.
    world->StepFrames(3);
    EXPECT_EQ(completed, 1) << c.what;
  }
}

TEST_F(Tweens, EaseShapesTheMiddleAndRotationModesTakeTheirPaths) {
  box->transform().localPosition = {1, 0, 0};
  eng::Tweens::Move(*box, {5, 0, 0}, 1).SetEase(Ease::InQuad);
  Play(0.5f);
  // From 1 to 5 is a distance of 4, and InQuad at half time is 0.25, so x is 1 + 4 * 0.25 = 2.
  EXPECT_NEAR(box->transform().localPosition.x, 1 + 4 * 0.25f, 1e-4f)
      << "InQuad is a quarter of the way at half time";

  eng::Object* springy = world->CreateObject("Springy");
  springy->transform().localPosition = {1, 0, 0};
  eng::Tweens::Move(*springy, {0, 0, 0}, 1).SetEase(Ease::OutBack);
  Play(0.5f);
  // Moving from 1 to 0, the curve's 1.087697 at half time gives x = 1 - 1.087697 = -0.087697, on
  // the far side of the target.
  EXPECT_NEAR(springy->transform().localPosition.x, 1 - 1.087697f, 1e-3f) << "OutBack overshoots the target";

  // From yaw 350 to yaw 10: the short way passes 0, the given numbers pass 180.
  eng::Object* shortWay = world->CreateObject("Short");
  eng::Object* asGiven = world->CreateObject("Given");
  shortWay->transform().SetEulerAngles({0, 350, 0});
  asGiven->transform().SetEulerAngles({0, 350, 0});
  eng::Tweens::Rotate(*shortWay, {0, 10, 0}, 1).SetEase(Ease::Linear);
  eng::Tweens::Rotate(*asGiven, {0, 10, 0}, 1, eng::RotateMode::AsGiven).SetEase(Ease::Linear);
  Play(0.5f);
  // Half of the 20 degree short way from 350 ends at yaw 0, while half of the way down through the
  // plain numbers is (350 + 10) / 2 = 180. The two objects end half a turn apart.
  EXPECT_LT(eng::Quat::Angle(shortWay->transform().Rotation(), eng::Quat::Identity()), 0.1f);
  EXPECT_LT(eng::Quat::Angle(asGiven->transform().Rotation(), eng::Quat::Euler(0, 180, 0)), 0.1f);
}

TEST_F(Tweens, DelayWaitsAndStartValuesAreReadWhenTheTweenBegins) {
  box->transform().localPosition = {0, 0, 0};
  int updates = 0;
  // The delay comes on top of the duration: waiting until 0.5 s, moving until 1.5 s.
  eng::Tweens::Move(*box, {10, 0, 0}, 1).SetEase(Ease::Linear).SetDelay(0.5f).OnUpdate([&] { ++updates; });
  Play(0.25f);
  EXPECT_EQ(box->transform().localPosition.x, 0.0f);
  EXPECT_EQ(updates, 0) << "no OnUpdate during the delay";
  box->transform().localPosition = {4, 0, 0};  // moved by something else while waiting
  // The first part uses up the rest of the delay, the second is half the move. From the new start
  // that gives 4 + (10 - 4) * 0.5 = 7; a start value read when the tween was created would give 5.
  Play(0.25f + 0.5f);
  EXPECT_NEAR(box->transform().localPosition.x, 7.0f, 1e-3f) << "half way from where it was at the start";
  Play(0.5f);
  EXPECT_EQ(box->transform().localPosition.x, 10.0f);
}

TEST_F(Tweens, LoopsRestartAndYoyo) {
  struct Case {
    eng::LoopType type;
    // Sample 4 is at 0.6 s, which is 0.1 s into the second cycle: Restart has climbed to 0.2
    // again, Yoyo has come down to 0.8. In the third cycle both go forward, so sample 7 at 1.05 s
    // is 0.1 for either type.
    std::vector<float> every015s;  // the value after each 0.15 s (cycles of 0.5 s)
  };
  const Case cases[] = {
      {eng::LoopType::Restart, {0.3f, 0.6f, 0.9f, 0.2f, 0.5f, 0.8f, 0.1f, 0.4f, 0.7f, 1, 1}},
      {eng::LoopType::Yoyo, {0.3f, 0.6f, 0.9f, 0.8f, 0.5f, 0.2f, 0.1f, 0.4f, 0.7f, 1, 1}},
  };
  for (const Case& c : cases) {
    float value = -1;
    int completed = 0;
    Float(*world, 0, 1, 0.5f, [&](float v) { value = v; })
        .SetEase(Ease::Linear)
        .SetLoops(3, c.type)
        .OnComplete([&] { ++completed; });
    for (size_t i = 0; i < c.every015s.size(); ++i) {
      world->StepFrames(9);
      EXPECT_NEAR(value, c.every015s[i], 1e-3f) << "sample " << i + 1;
      // Index 9 is the tenth sample, at 1.5 s, where three cycles of 0.5 s are over. The loops
      // count as one tween, so completion comes once at the very end and not per cycle.
      EXPECT_EQ(completed, i >= 9 ? 1 : 0) << "sample " << i + 1;
    }
  }

  // Forever until completed; completing ends the cycle under way.
  float value = -1;
  eng::Tween forever = Float(*world, 0, 1, 0.5f, [&](float v) { value = v; })
                           .SetEase(Ease::Linear)
                           .SetLoops(eng::kInfiniteLoops, eng::LoopType::Yoyo);
  // 10.25 s is 20 whole cycles of 0.5 s and half of the next one, so completion strikes in the
  // middle of a cycle.
  Play(10.25f);
  EXPECT_TRUE(forever.IsPlaying());
  forever.Complete();
  EXPECT_FALSE(forever.IsActive());
  EXPECT_EQ(value, 1.0f) << "the 21st cycle plays forward, so it ends on the end value";
}

TEST_F(Tweens, LinkedTweenDiesSilentlyWithItsObjectAndNeverTouchesIt) {
  box->AddComponent<Probe>();
  box->transform().localPosition = {1, 0, 0};
  eng::Object* crate = world->CreateObject("Crate");  // moved by a sequence
  crate->AddComponent<Probe>();
  eng::Object* holder = world->CreateObject("Holder");
  std::vector<std::string> calls;
  // Makes a callback that keeps its own copy of the text but refers to `calls`, so the list has to
  // outlive every tween that uses it.
  auto record = [&](std::string what) { return [&calls, what] { calls.push_back(what); }; };
  // Needs no SetLink: a move is tied to the object it moves. The float below has no object of its
  // own and is tied to holder explicitly.
  eng::Tween move =
      eng::Tweens::Move(*box, {9, 0, 0}, 1).OnComplete(record("move complete")).OnKill(record("move kill"));
  eng::Tween fade = Float(*world, 0, 1, 1, [&](float) { calls.push_back("fade set"); })
                        .SetLink(holder)
                        .OnComplete(record("fade complete"))
                        .OnKill(record("fade kill"));
  eng::Sequence seq =
      eng::Tweens::NewSequence(*world)
          .Append(eng::Tweens::Move(*crate, {0, 5, 0}, 1).OnComplete(record("crate move complete")))
          .Append(Float(*world, 0, 1, 1, [](float) {}));
  Play(0.25f);
  // Read before the destroy calls, because the objects are gone by the time the comparison is
  // made.
  Vec3 boxBefore = box->transform().localPosition;
  Vec3 crateBefore = crate->transform().localPosition;
  // Drops the setter calls of the first quarter second, so that anything in the list from here on
  // happened after the objects were destroyed.
  calls.clear();
  // Destroying only marks the objects; they go at the end of the next frame, after its tween pass.
  // That pass is the risky moment, and the positions stored by Probe show whether it moved them.
  world->Destroy(box);
  world->Destroy(holder);
  world->Destroy(crate);
  world->StepFrames(1);
  EXPECT_EQ(Probe::positionAtDestroy["Box"], boxBefore)
      << "the frame's tween pass left the dying object alone";
  EXPECT_EQ(Probe::positionAtDestroy["Crate"], crateBefore) << "so did the sequence";
  EXPECT_TRUE(calls.empty()) << calls.front();
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(fade.IsActive());
  EXPECT_TRUE(seq.IsActive()) << "a sequence goes on past a tween whose object is gone";
  move.Kill(true);  // a stale handle is harmless
  // The sequence is two seconds long and has already played a little over a quarter, so this takes
  // it past its end. The silent list shows that the lost crate move did not report completion
  // either.
  Play(2);
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(seq.IsActive());

  // An object destroyed by the tween's own callback in its last update: no completion either.
  eng::Object* doomed = world->CreateObject("Doomed");
  // With no duration the first update is also the last one, so the object is destroyed between the
  // final update and the completion that would follow it.
  eng::Tweens::Move(*doomed, {1, 0, 0}, 0)
      .OnUpdate([&] { world->Destroy(doomed); })
      .OnComplete(record("doomed complete"))
      .OnKill(record("doomed kill"));
  world->StepFrames(2);
  EXPECT_TRUE(calls.empty()) << calls.front();
  EXPECT_EQ(System().ActiveCount(), 0u);
}

TEST_F(Tweens, LinkModesForAnObjectSwitchedOff) {
  struct Case {
    eng::LinkMode mode;
    bool alive;        // after a second switched off
    float valueAfter;  // after switching back on and playing on
  };
  // The tween runs 2 s from 0 to 1 and is at 0.125 when the object is switched off. Running on, it
  // reaches (0.25 + 1 + 0.5) / 2 = 0.875; killed, it stays at 0.125; paused for that second, it
  // reaches (0.25 + 0.5) / 2 = 0.375.
  const Case cases[] = {
      {eng::LinkMode::KillOnDestroy, true, 0.875f},
      {eng::LinkMode::KillOnDisable, false, 0.125f},
      {eng::LinkMode::PauseWhileInactive, true, 0.375f},
  };
  for (const Case& c : cases) {
    eng::Object* link = world->CreateObject("Link");
    float value = -1;
    int callbacks = 0;
    eng::Tween tween = Float(*world, 0, 1, 2, [&](float v) { value = v; })
                           .SetEase(Ease::Linear)
                           .SetLink(link, c.mode)
                           .OnKill([&] { ++callbacks; });
    Play(0.25f);
    link->SetActive(false);
    Play(1);
    EXPECT_EQ(tween.IsActive(), c.alive) << static_cast<int>(c.mode);
    // IsActive and IsPlaying part ways for the paused tween: it still exists but does not advance.
    // For a killed one both are false.
    EXPECT_EQ(tween.IsPlaying(), c.alive && c.mode != eng::LinkMode::PauseWhileInactive);
    link->SetActive(true);
    Play(0.5f);
    EXPECT_NEAR(value, c.valueAfter, 1e-3f) << static_cast<int>(c.mode);
    EXPECT_EQ(callbacks, 0) << "dying with a link is silent";
    // Two of the three modes leave the tween alive here, and its setter and callback refer to
    // variables of this loop pass. Destroying the link ends the tween before it can touch them in
    // the next pass.
    world->Destroy(link);
  }
}

TEST_F(Tweens, UnscaledTweensRunAtTimeScaleZeroAndScaledOnesFreeze) {
  world->time().timeScale = 0;
  // Starting at -1, outside the range of the tweens, tells a setter that never ran from one that
  // ran with the start value.
  float scaled = -1, unscaled = -1;
  int delayedScaled = 0, delayedReal = 0;
  eng::Tween frozen = Float(*world, 0, 1, 1, [&](float v) { scaled = v; });
  // SetUpdate(true) puts the tween on real time; the last argument of DelayedCall below does the
  // same for a delayed call.
  eng::Tween menu = Float(*world, 0, 1, 1, [&](float v) { unscaled = v; }).SetUpdate(true);
  eng::Tweens::DelayedCall(*world, 0.5f, [&] { ++delayedScaled; });
  eng::Tweens::DelayedCall(
      *world, 0.5f, [&] { ++delayedReal; }, true);
  Play(2);
  // Exactly 0 and not -1: the tween has begun and set its start value, but makes no progress while
  // game time stands still.
  EXPECT_EQ(scaled, 0.0f);
  EXPECT_TRUE(frozen.IsPlaying());
  EXPECT_EQ(unscaled, 1.0f);
  EXPECT_FALSE(menu.IsActive());
  EXPECT_EQ(delayedScaled, 0);
  EXPECT_EQ(delayedReal, 1);
  world->time().timeScale = 2;
  Play(0.5f);
  EXPECT_EQ(scaled, 1.0f) << "double speed: a second of tween in half a second";
  EXPECT_EQ(delayedScaled, 1);
}

TEST_F(Tweens, KillWithAndWithoutCompletingAndPause) {
  struct Case {
    const char* what;
    std::function<void(eng::Tween&)> end;  // applied after a quarter second
    std::vector<std::string> calls;
    float value;  // right after
  };
  // Only a plain Kill leaves the value where it was. The other three ways must look the same to a
  // listener: the value at its end, then complete, then kill.
  const std::vector<Case> cases = {
      {.what = "kill", .end = [](eng::Tween& t) { t.Kill(); }, .calls = {"kill"}, .value = 0.25f},
      {.what = "kill completing",
       .end = [](eng::Tween& t) { t.Kill(true); },
       .calls = {"complete", "kill"},
       .value = 1},
      {.what = "complete",
       .end = [](eng::Tween& t) { t.Complete(); },
       .calls = {"complete", "kill"},
       .value = 1},
      {.what = "play out", .end = [&](eng::Tween&) { Play(1); }, .calls = {"complete", "kill"}, .value = 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> calls;
    float value = -1;
    eng::Tween tween = Float(*world, 0, 1, 1, [&](float v) { value = v; })
                           .SetEase(Ease::Linear)
                           .OnComplete([&] { calls.push_back("complete"); })
                           .OnKill([&] { calls.push_back("kill"); });
    Play(0.25f);
    c.end(tween);
    EXPECT_EQ(calls, c.calls) << c.what;
    EXPECT_NEAR(value, c.value, 1e-3f) << c.what;
    EXPECT_FALSE(tween.IsActive()) << c.what;
    // Kill and Complete on a finished tween must add no callbacks, so code may keep a handle
    // without tracking whether the tween is still alive.
    tween.Kill();
    tween.Complete();
    Play(0.5f);
    EXPECT_EQ(calls, c.calls) << c.what << ": a dead handle does nothing";
  }
  // A handle that was never given a tween accepts the same calls and does nothing.
  eng::Tween empty;
  empty.Kill(true);
  EXPECT_FALSE(empty.IsActive());

  float value = -1;
  eng::Tween paused = Float(*world, 0, 1, 1, [&](float v) { value = v; }).SetEase(Ease::Linear);
  Play(0.25f);
  paused.Pause();
  EXPECT_FALSE(paused.IsPlaying());
  Play(1);
  EXPECT_NEAR(value, 0.25f, 1e-3f);
  paused.Play();
  // The second spent paused does not count: 0.25 s before it and 0.5 s after it make 0.75.
  Play(0.5f);
  EXPECT_NEAR(value, 0.75f, 1e-3f);
}

TEST_F(Tweens, SequenceTimesAppendJoinIntervalCallbackAndInsert) {
  box->transform().localPosition = {0, 0, 0};
  std::vector<std::string> calls;
  float inserted = -1;
  double callbackAt = -1;
  // The timeline that results: first move 0 to 1 s, joined scale 0 to 0.5 s, inserted float 0.25
  // to 0.75 s, interval 1 to 1.5 s, callback at 1.5 s, second move 1.5 to 2.5 s. Join starts with
  // the last appended item, Insert at the given time; neither moves the end here.
  eng::Sequence seq = eng::Tweens::NewSequence(*world)
                          .Append(eng::Tweens::Move(*box, {1, 0, 0}, 1).SetEase(Ease::Linear))
                          .Join(eng::Tweens::Scale(*box, {2, 2, 2}, 0.5f).SetEase(Ease::Linear))
                          .AppendInterval(0.5f)
                          .AppendCallback([&] {
                            calls.push_back("callback");
                            callbackAt = world->time().time();
                          })
                          .Append(eng::Tweens::Move(*box, {1, 4, 0}, 1).SetEase(Ease::Linear).OnComplete([&] {
                            calls.push_back("second move complete");
                          }))
                          .Insert(0.25f, Float(*world, 0, 1, 0.5f, [&](float v) { inserted = v; }))
                          .OnComplete([&] { calls.push_back("sequence complete"); })
                          .OnKill([&] { calls.push_back("sequence kill"); });
  EXPECT_FLOAT_EQ(seq.Duration(), 2.5f);
  EXPECT_EQ(System().ActiveCount(), 1u) << "the sequence owns its tweens";

  Play(0.5f);
  ExpectNear(box->transform().localPosition, {0.5f, 0, 0}, 1e-3f, "half the first move");
  ExpectNear(box->transform().localScale, {2, 2, 2}, 1e-3f, "the joined scale ran alongside and is done");
  // Only bounds are checked, since this float sets no ease and the test does not depend on the
  // default curve.
  EXPECT_GT(inserted, 0.0f) << "the inserted float started at 0.25";
  EXPECT_LT(inserted, 1.0f);
  Play(0.75f);  // 1.25: inside the interval
  ExpectNear(box->transform().localPosition, {1, 0, 0}, 1e-6f, "first move done, waiting");
  EXPECT_TRUE(calls.empty());
  Play(0.25f);  // 1.5: the callback
  EXPECT_EQ(calls, (std::vector<std::string>{"callback"}));
  EXPECT_NEAR(callbackAt, 1.5, 1e-3);
  Play(0.5f);  // 2.0: the second move starts from where the first left the box
  ExpectNear(box->transform().localPosition, {1, 2, 0}, 1e-3f, "half the second move");
  // At 2.0 s there are 30 frames left. One frame short the sequence must still be active, and the
  // next must end it exactly at 2.5 s.
  world->StepFrames(29);
  EXPECT_TRUE(seq.IsActive());
  world->StepFrames(1);
  EXPECT_EQ(box->transform().localPosition, (Vec3{1, 4, 0}));
  // The order is part of the contract: the inner tween reports first, then the sequence completes,
  // and its kill comes last.
  EXPECT_EQ(calls, (std::vector<std::string>{"callback", "second move complete", "sequence complete",
                                             "sequence kill"}));
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(Tweens, SequenceLoopsKillAndBuildRules) {
  // Restart winds every tween back to its start; Yoyo plays the timeline backwards and runs
  // its callbacks only going forward.
  struct Case {
    eng::LoopType type;
    int callbacksAfter;
    // One cycle is 1 s, box first and lid second. At 1.25 s Restart is at 0.25 s of the timeline
    // again: box half way, lid wound back to 0. Yoyo runs back from the end and is at 0.75 s: box
    // still at 1, lid half way.
    float boxAt125, lidAt125;  // a quarter second into the second cycle
    float boxAtEnd, lidAtEnd;
  };
  const Case cases[] = {{.type = eng::LoopType::Restart,
                         .callbacksAfter = 2,
                         .boxAt125 = 0.5f,
                         .lidAt125 = 0,
                         .boxAtEnd = 1,
                         .lidAtEnd = 1},
                        {.type = eng::LoopType::Yoyo,
                         .callbacksAfter = 1,
                         .boxAt125 = 1,
                         .lidAt125 = 0.5f,
                         .boxAtEnd = 0,
                         .lidAtEnd = 0}};
  eng::Object* lid = world->CreateObject("Lid");
  for (const Case& c : cases) {
    // The first row leaves both objects at 1, so without this the second row's moves would have no
    // distance to cover.
    box->transform().localPosition = {0, 0, 0};
    lid->transform().localPosition = {0, 0, 0};
    int callbacks = 0;
    eng::Tweens::NewSequence(*world)
        .Append(eng::Tweens::LocalMove(*box, {1, 0, 0}, 0.5f).SetEase(Ease::Linear))
        .AppendCallback([&] { ++callbacks; })
        .Append(eng::Tweens::LocalMove(*lid, {0, 1, 0}, 0.5f).SetEase(Ease::Linear))
        .SetLoops(2, c.type);
    Play(1.25f);
    EXPECT_NEAR(box->transform().localPosition.x, c.boxAt125, 1e-3f) << static_cast<int>(c.type);
    EXPECT_NEAR(lid->transform().localPosition.y, c.lidAt125, 1e-3f) << static_cast<int>(c.type);
    Play(0.75f);
    EXPECT_EQ(callbacks, c.callbacksAfter) << static_cast<int>(c.type);
    EXPECT_NEAR(box->transform().localPosition.x, c.boxAtEnd, 1e-3f) << static_cast<int>(c.type);
    EXPECT_NEAR(lid->transform().localPosition.y, c.lidAtEnd, 1e-3f) << static_cast<int>(c.type);
  }

  // What sits at time 0 (of the sequence, of a nested one, a delayed call of no length) runs
  // again on every forward pass, also when a cycle ends in the middle of a frame.
  struct Again {
    eng::LoopType type;
    int runs;
  };
  // Three cycles are three forward passes with Restart, but only two with Yoyo, whose middle cycle
  // runs backwards.
  for (const Again& c : {Again{eng::LoopType::Restart, 3}, Again{eng::LoopType::Yoyo, 2}}) {
    int outerStart = 0, innerStart = 0, zeroCall = 0;
    // 0.51 s is 30.6 frames, so a cycle ends inside a frame and the next one starts with the time
    // left over. The start callbacks must not be skipped there.
    eng::Sequence inner = eng::Tweens::NewSequence(*world)
                              .AppendCallback([&] { ++innerStart; })
                              .Append(eng::Tweens::LocalMove(*box, {1, 0, 0}, 0.51f));
    eng::Tweens::NewSequence(*world)
        .InsertCallback(0, [&] { ++outerStart; })
        .Append(inner)
        .Append(eng::Tweens::DelayedCall(*world, 0, [&] { ++zeroCall; }))
        .SetLoops(3, c.type);
    // Three cycles of 0.51 s take 1.53 s, so 2 s plays them all.
    Play(2);
    EXPECT_EQ(outerStart, c.runs) << static_cast<int>(c.type);
    EXPECT_EQ(innerStart, c.runs) << static_cast<int>(c.type);
    EXPECT_EQ(zeroCall, c.runs) << static_cast<int>(c.type);
  }

  // Kill(true) plays the rest at once: the remaining callbacks run, every tween lands.
  std::vector<std::string> calls;
  box->transform().localPosition = {0, 0, 0};
  // Keeps a handle to the tween inside the sequence, so that the test can try to kill it there and
  // see it end with its owner.
  eng::Tween inner =
      eng::Tweens::LocalMove(*box, {3, 0, 0}, 1).OnKill([&] { calls.push_back("inner kill"); });
  eng::Sequence seq = eng::Tweens::NewSequence(*world)
                          .AppendInterval(1)
                          .Append(inner)
                          .AppendCallback([&] { calls.push_back("callback"); })
                          .OnComplete([&] { calls.push_back("complete"); })
                          .OnKill([&] { calls.push_back("kill"); });
  // Stops inside the interval, before the inner move has begun. Completing must therefore start
  // that move and finish it in a single step.
  Play(0.25f);
  inner.Kill();  // the sequence controls it
  EXPECT_TRUE(inner.IsActive());
  seq.Kill(true);
  EXPECT_EQ(box->transform().localPosition.x, 3.0f);
  // Everything on the timeline and the completion come first, then the kills, with the inner
  // tween's before that of the sequence.
  EXPECT_EQ(calls, (std::vector<std::string>{"callback", "complete", "inner kill", "kill"}));
  EXPECT_FALSE(inner.IsActive());

  // Build rules: a started tween, a tween already in a sequence, a started sequence.
  eng::LogCapture logs;
  eng::Tween started = eng::Tweens::Move(*box, {1, 1, 1}, 1);
  world->StepFrames(1);
  eng::Tween fresh = eng::Tweens::Move(*box, {2, 2, 2}, 1);
  // The first Append is refused because that tween has already run a frame; the second is taken,
  // which makes `a` one second long.
  eng::Sequence a = eng::Tweens::NewSequence(*world).Append(started).Append(fresh);
  eng::Sequence b = eng::Tweens::NewSequence(*world);
  // Of these three only `a` is accepted: fresh already sits in `a`, and b cannot hold itself.
  // Appending b to `a` afterwards would close a circle and is refused as well.
  b.Append(fresh).Append(a).Append(b);
  a.Append(b);
  EXPECT_TRUE(logs.Contains(eng::LogLevel::Warning, "a tween that has started cannot go into a sequence"));
  EXPECT_TRUE(logs.Contains(eng::LogLevel::Warning, "already belongs to a sequence"));
  EXPECT_TRUE(logs.Contains(eng::LogLevel::Warning, "cannot contain itself"));
  world->StepFrames(1);
  // Refused because the frame before started the sequence, even though `a` is only running as a
  // part of b.
  a.AppendInterval(1);
  EXPECT_TRUE(logs.Contains(eng::LogLevel::Warning, "cannot change once it has started"));
  // One second shows that the refused items took up no time. Had the started move gone into `a`,
  // both sequences would be two seconds long.
  EXPECT_FLOAT_EQ(b.Duration(), 1.0f) << "b holds a, a holds fresh";
}

TEST_F(Tweens, CallbacksMayKillAndStartTweensDuringThePass) {
  std::vector<std::string> calls;
  float bValue = -1, cValue = -1;
  // These handles are declared empty first because callbacks created earlier refer to them. The
  // callbacks run while frames are stepped, and by then the handles have been assigned.
  eng::Tween b;
  eng::Tween c;
  eng::Tween self;
  // a's first update kills b (later in the pass); a's completion starts c.
  eng::Tween a = Float(*world, 0, 1, 0.5f, [](float) {}).OnUpdate([&] { b.Kill(); }).OnComplete([&] {
    calls.push_back("a complete");
    c = Float(*world, 0, 1, 1, [&](float v) { cValue = v; }).SetEase(Ease::Linear);
  });
  b = Float(*world, 0, 1, 1, [&](float v) {
        bValue = v;
      }).OnComplete([&] {
          calls.push_back("b complete");
        }).OnKill([&] { calls.push_back("b kill"); });
  // A tween that kills itself from its own OnUpdate, after a few updates.
  int selfUpdates = 0;
  self = Float(*world, 0, 1, 1, [](float) {})
             .OnUpdate([&] {
               // Killing itself at its third update must end the tween at once: no fourth update
               // and no completion, just the one kill callback.
               if (++selfUpdates == 3) self.Kill();
             })
             .OnComplete([&] { calls.push_back("self complete"); })
             .OnKill([&] { calls.push_back("self kill"); });
  // An OnKill that kills its own tween again runs once.
  int selfKills = 0;
  eng::Tween twice;
  // The second Kill arrives while the first is still reporting. The tween has to count as dead
  // before OnKill runs, or the callback would call itself without end.
  twice = Float(*world, 0, 1, 1, [](float) {}).OnKill([&] {
    ++selfKills;
    twice.Kill();
  });
  twice.Kill();
  EXPECT_EQ(selfKills, 1);
  // One that completes itself from its own OnUpdate: it lands at the end first.
  float finisherValue = -1;
  eng::Tween finisher;
  // Going from 0 to 5 over a second, the first frame alone would leave the value near the start,
  // so reading 5 shows that Complete set the end value before reporting.
  finisher = Float(*world, 0, 5, 1, [&](float v) { finisherValue = v; })
                 .OnUpdate([&] { finisher.Complete(); })
                 .OnComplete([&] { calls.push_back("finisher complete"); })
                 .OnKill([&] { calls.push_back("finisher kill"); });

  world->StepFrames(1);
  EXPECT_EQ(bValue, -1.0f) << "killed before its turn in the pass";
  EXPECT_EQ(finisherValue, 5.0f);
  // The order mirrors the pass: a's update kills b first, and the finisher, created later, ends
  // after that.
  EXPECT_EQ(calls, (std::vector<std::string>{"b kill", "finisher complete", "finisher kill"}));
  calls.clear();
  world->StepFrames(2);
  EXPECT_EQ(selfUpdates, 3);
  EXPECT_EQ(calls, (std::vector<std::string>{"self kill"}));
  calls.clear();
  // Three frames are already behind, so this brings the total to exactly 0.5 s, the end of `a`.
  Play(0.5f - 3 * test::kFrame);
  EXPECT_EQ(calls, (std::vector<std::string>{"a complete"}));
  EXPECT_FALSE(a.IsActive());
  EXPECT_EQ(cValue, -1.0f) << "a tween started during the pass begins at the next frame";
  world->StepFrames(1);
  // One frame into a linear tween of 1 s from 0 to 1, the value equals the length of the frame.
  // More would mean that it had been given time from before its start.
  EXPECT_NEAR(cValue, test::kFrame, 1e-4f);
  EXPECT_EQ(selfUpdates, 3);

  // Inside a sequence: a callback kills the sequence, which stops its timeline there.
  calls.clear();
  box->transform().localPosition = {0, 0, 0};
  eng::Sequence seq;
  // The joined move starts at time 0 together with the first callback. As the callback kills the
  // sequence, neither the move nor the second callback may run, and the box stays at 0.
  seq = eng::Tweens::NewSequence(*world)
            .AppendCallback([&] {
              calls.push_back("first");
              seq.Kill();
            })
            .Join(eng::Tweens::LocalMove(*box, {1, 0, 0}, 1))
            .AppendCallback([&] { calls.push_back("second"); })
            .OnKill([&] { calls.push_back("sequence kill"); });
  Play(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "sequence kill"}));
  EXPECT_EQ(box->transform().localPosition.x, 0.0f);

  // KillAll from a delayed call in the middle of the pass.
  int survivors = 0;
  // One tween stands on each side of the delayed call, so KillAll strikes when one has been
  // updated in this pass and the other still waits its turn. Neither may complete.
  Float(*world, 0, 1, 1, [](float) {}).OnComplete([&] { ++survivors; });
  eng::Tweens::DelayedCall(*world, 0.1f, [&] { System().KillAll(); });
  Float(*world, 0, 1, 1, [](float) {}).OnComplete([&] { ++survivors; });
  Play(2);
  EXPECT_EQ(survivors, 0);
  EXPECT_EQ(System().ActiveCount(), 0u);
}

// Uses no fixture, because the world has to be destroyed in the middle of the test while the
// handle, declared outside the block, lives on.
TEST(TweenHandles, OutliveTheirWorld) {
  test::TempDir dir;
  eng::Tween tween;
  {
    auto world = test::MakeWorld(dir.Path());
    eng::Object* box = world->CreateObject("Box");
    int killed = 0;
    tween = eng::Tweens::Move(*box, {1, 0, 0}, 5).OnKill([&] { ++killed; });
    world->StepFrames(2);
    EXPECT_TRUE(tween.IsActive());
    world.reset();
    // Checked inside the block, where the counter that the callback refers to still exists.
    EXPECT_EQ(killed, 0) << "a World going away runs no tween callbacks";
  }
  EXPECT_FALSE(tween.IsActive());
  EXPECT_FALSE(tween.IsPlaying());
  tween.Kill(true);
  // Setters on a dead handle must do nothing and still return something that can be chained.
  tween.SetEase(Ease::Linear).Pause();
  // With no tween left to ask, the duration reads as 0 instead of the 5 s it was created with.
  EXPECT_EQ(tween.Duration(), 0.0f);
}

TEST_F(Tweens, KillTweensOfAnObject) {
  eng::Object* other = world->CreateObject("Other");
  eng::Tweens::Move(*box, {1, 0, 0}, 1);
  eng::Tweens::Scale(*box, {2, 2, 2}, 1);
  // Linked to the box but not moving it. It still counts as one of the box's tweens, which makes
  // the total below three.
  Float(*world, 0, 1, 1, [](float) {}).SetLink(box);
  eng::Tween keep = eng::Tweens::Move(*other, {1, 0, 0}, 1);
  Play(0.25f);
  // Passing true completes the tweens before killing them, so position and scale jump from a
  // quarter of the way to their exact targets.
  EXPECT_EQ(System().KillTweensOf(*box, true), 3);
  EXPECT_EQ(box->transform().localPosition, (Vec3{1, 0, 0}));
  EXPECT_EQ(box->transform().localScale, (Vec3{2, 2, 2}));
  EXPECT_TRUE(keep.IsActive());
  EXPECT_EQ(System().ActiveCount(), 1u);
}

}  // namespace
