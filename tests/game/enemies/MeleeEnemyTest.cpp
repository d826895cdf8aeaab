// The melee enemy: patrol with waits, the chase and its time, the agent's stopping distance,
// timed attacks while in reach, the cool-down, the bat knock-out and the recovery in the state
// it had, the stuck Attacking state, PlayerLocked, missing required references, and the death
// sound played by an animation event.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "tests/game/enemies/MeleeScene.h"

namespace melee_test {
namespace {

// Drives one melee enemy frame by frame and checks what shows from outside: state, animator flags,
// agent, weapon collider, sounds and position. A test fills SceneOptions, calls Load(), then steps
// while moving the player or swinging the bat itself. Load() builds a new world and fetches the
// object pointers again, so each row of a case table starts with a fresh enemy. Durations are
// counted in frames and multiplied by test::kFrame, hence a tolerance given in frames.
constexpr float kTol = 2.5f * test::kFrame;  // frame granularity of waits and timers

class Melee : public MeleeSceneTest {
 protected:
  // A chase that never reaches the player: it starts 8 m ahead of the enemy.
  static SceneOptions KiteStart() {
    SceneOptions o;
    // The ground spans -40 to 40, and a chase of 4 s at 5 m/s covers at most 20 m, so the enemy
    // ends near x = 0 with ground left for a player 30 m further on.
    o.enemyAt = {-20, 0, 0};
    o.playerAt = {-12, 0, 0};
    return o;
  }
  // Keeps the player 8 m ahead of a chasing enemy: never within reach, never out of range.
  void Kite() {
    // A knocked-out enemy still reports Chasing, so the stun is checked separately; in other
    // states the player stays where the test put it.
    if (ai->CurrentState() == State::Chasing && !ai->IsStunned()) PlaceFromEnemy({8, 0, 0});
  }
};

// ---- patrol -------------------------------------------------------------------------------

TEST_F(Melee, PatrolWalksToRandomPointsStandsShortOfEachAndWaitsThere) {
  const std::vector<eng::Vec3> points{{-8, 0, 0}, {8, 0, 0}};
  SceneOptions o;
  o.patrol = points;
  Load(o);
  Step();
  EXPECT_FLOAT_EQ(agent->stoppingDistance, 1.8f);

  std::vector<int> spells;  // frames stood still at a point, one entry per stop
  std::vector<bool> visited(points.size(), false);
  int still = 0;
  float fastest = 0;
  eng::Vec3 last = EnemyAt();
  StepEach(40, [&] {
    EXPECT_TRUE(animator->GetBool("isWalking")) << "walking also while standing at a point";
    EXPECT_FALSE(animator->GetBool("isRunning"));
    EXPECT_EQ(ai->CurrentState(), State::Patrolling);
    eng::Vec3 now = EnemyAt();
    float moved = Flat(now, last);
    fastest = std::max(fastest, moved / test::kFrame);
    last = now;
    // Less than a millimetre in a frame counts as standing still.
    if (moved < 1e-3f) {
      ++still;
      return true;
    }
    // Reached only when the enemy moves again: pauses of ten frames or fewer are ignored, and a
    // wait cut off by the end of the 40 s is never recorded, so it cannot spoil the length check.
    if (still > 10) {
      spells.push_back(still);
      size_t nearest = Flat(now, points[0]) < Flat(now, points[1]) ? 0 : 1;
      visited[nearest] = true;
      float short_ = Flat(now, points[nearest]);
      EXPECT_GT(short_, 1.6f) << "stops at the stopping distance, not on the point";
      EXPECT_LT(short_, 2.0f);
    }
    still = 0;
    return true;
  });
  EXPECT_LE(fastest, 2.05f) << "walk speed";
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo().name, "Walk");
  ASSERT_GE(spells.size(), 3u);
  EXPECT_TRUE(visited[0] && visited[1]);
  for (int frames : spells) {
    // The same point may come again: a stop lasts a whole number of waits.
    float seconds = frames * test::kFrame;
    // Finds how many 2 s waits fit best: 4.1 s gives 2.05, rounded to 2, and is then compared with
    // 4.0 s. A stop under 1 s rounds to 0 and fails.
    float waits = std::round(seconds / 2.0f);
    EXPECT_GE(waits, 1);
    EXPECT_NEAR(seconds, waits * 2.0f, 0.25f) << frames << " frames";
  }
}

// ---- chase --------------------------------------------------------------------------------

TEST_F(Melee, AChaseStartsAtTheChaseRangeOrCloserMeasuredWithHeight) {
  struct Case {
    eng::Vec3 playerAt;
    bool chases;
  };
  // The enemy stands at its start (no patrol points), about 0.1 above the ground.
  for (Case c : {Case{{11.9f, 0, 0}, true}, Case{{12.2f, 0, 0}, false}, Case{{11, 5, 0}, false}}) {
    SCOPED_TRACE(testing::Message() << c.playerAt.x << "," << c.playerAt.y);
    SceneOptions o;
    // The row at (11, 5) is only 11 m away on the ground, but with about 4.9 m of height the
    // distance is about 12.04 m, just too far for a range of about 12.
    o.playerAt = c.playerAt;
    Load(o);
    // A chase has to begin on the very first frame, while its absence is watched for 60 frames so
    // that a late start would show.
    Step(c.chases ? 1 : 60);
    EXPECT_EQ(ai->CurrentState(), c.chases ? State::Chasing : State::Patrolling);
    EXPECT_EQ(animator->GetBool("isRunning"), c.chases);
    EXPECT_EQ(animator->GetBool("isWalking"), !c.chases);
    EXPECT_FLOAT_EQ(agent->speed, c.chases ? 5.0f : 2.0f);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo().name, c.chases ? "Run" : "Walk");
  }
}

TEST_F(Melee, ChaseLastsFourSecondsThenTheEnemyStandsThreeSecondsIgnoringThePlayer) {
  struct Case {
    const char* name;
    eng::Vec3 playerDuringCooldown;  // from the enemy
    bool attackedAfter;
  };
  const Case cases[] = {{"player next to it", {1, 0, 0}, true}, {"player gone far", {30, 0, 0}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(KiteStart());
    eng::Vec3 start = EnemyAt();
    float fastest = 0;
    int chasing = 0;
    eng::Vec3 last = EnemyAt();
    StepEach(8, [&] {
      fastest = std::max(fastest, Flat(EnemyAt(), last) / test::kFrame);
      last = EnemyAt();
      // Before the chase this keeps stepping; once it has begun, the first frame in another state
      // ends the loop, so chasing covers one unbroken chase.
      if (ai->CurrentState() != State::Chasing) return chasing == 0;
      ++chasing;
      Kite();
      return true;
    });
    ASSERT_EQ(ai->CurrentState(), State::Cooldown);
    EXPECT_NEAR(chasing * test::kFrame, 4.0f, kTol);
    EXPECT_GT(Flat(EnemyAt(), start), 12) << "it ran after the player";
    EXPECT_LE(fastest, 5.05f);

    // Placed only after the chase has ended, so the player's position can matter only to the
    // cool-down and what follows it.
    PlaceFromEnemy(c.playerDuringCooldown);
    int cooling = 0;
    eng::Vec3 settled;
    bool weaponUsed = false;
    StepEach(4, [&] {
      if (ai->CurrentState() != State::Cooldown) return false;
      ++cooling;
      EXPECT_FALSE(animator->GetBool("isRunning"));
      EXPECT_FALSE(animator->GetBool("isWalking"));
      weaponUsed |= weapon->IsEnabled();
      // The agent may still be slowing down at first, so the resting place is taken on the 30th
      // frame and compared from the next one on.
      if (cooling == 30) settled = EnemyAt();
      if (cooling > 30) {
        EXPECT_LT(Flat(EnemyAt(), settled), 0.01f) << "stands during the cool-down";
      }
      return true;
    });
    EXPECT_NEAR(cooling * test::kFrame, 3.0f, kTol);
    EXPECT_FALSE(weaponUsed);

    eng::Vec3 ended = EnemyAt();
    if (c.attackedAfter) {
      // Patrolling again, it chases at once and strikes the player beside it.
      int frames = FramesUntil([&] { return weapon->IsEnabled(); }, 1.0f);
      ASSERT_GT(frames, 0);
      // Counted from the end of the cool-down, so the frames spent passing through Chasing into
      // Attacking come on top of the 0.4 s wind-up; the tolerance is wider for that.
      EXPECT_NEAR(frames * test::kFrame, 0.4f, 4 * test::kFrame);
      EXPECT_EQ(ai->CurrentState(), State::Attacking);
    } else {
      // Without patrol points it stays where the chase ended.
      Step(300);
      EXPECT_EQ(ai->CurrentState(), State::Patrolling);
      EXPECT_LT(Flat(EnemyAt(), ended), 0.05f);
    }
  }
}

TEST_F(Melee, PlayerLockedStartsAChaseOfTheGivenTimeFromSceneBindings) {
  SceneOptions o;
  // At 30 m the player is far out of chase range, so only the operation can start this chase.
  o.playerAt = {0, 0, 30};
  Load(o);
  Step();
  const eng::OperationInfo* op = eng::Registry::Global().Find("EnemyAI")->FindOperation("PlayerLocked");
  ASSERT_TRUE(op);
  ASSERT_EQ(op->arg, eng::OpArgKind::Float);
  // Called through the registry by name, which also pins the operation's name and its Float
  // argument. The 2.5 s passed here replace the usual 4 s.
  op->call(*ai, eng::OpArg(2.5f));
  EXPECT_EQ(ai->CurrentState(), State::Chasing);
  EXPECT_TRUE(animator->GetBool("isRunning"));
  int frames = FramesUntil([&] { return ai->CurrentState() != State::Chasing; }, 5);
  EXPECT_NEAR(frames * test::kFrame, 2.5f, kTol);
  EXPECT_EQ(ai->CurrentState(), State::Cooldown);
  EXPECT_LT(EnemyAt().z, 17.5f) << "ran towards the player, out of chase range";
}

// ---- attack -------------------------------------------------------------------------------

TEST_F(Melee, HaltsInsideItsReachAndStrikesEvery1_7SecondsWhileThePlayerStaysThere) {
  SceneOptions o;
  o.playerAt = {6, 0, 0};
  Load(o);
  int frames = FramesUntil([&] { return ai->CurrentState() == State::Attacking; }, 3);
  ASSERT_GT(frames, 0);
  // Depending on how far the transition got in this frame, either the parameter is still set or
  // the clip is already running.
  EXPECT_TRUE(animator->GetBool("Attack") || animator->GetCurrentAnimatorStateInfo().IsName("Attack"));

  struct Window {
    // Frame numbers counted from the moment Attacking was first seen; off stays -1 for a window
    // still open when the loop ends, and its length is then not checked.
    int on = -1, off = -1;
  };
  std::vector<Window> windows;
  int frame = 0;
  bool wasOn = false;
  StepEach(10, [&] {
    ++frame;
    bool on = weapon->IsEnabled();
    if (on && !wasOn) {
      windows.push_back({frame, -1});
      EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Attack"));
    }
    if (!on && wasOn) windows.back().off = frame;
    wasOn = on;
    EXPECT_EQ(ai->CurrentState(), State::Attacking) << "attacks use no chase time";
    return true;
  });
  float halted = Flat(EnemyAt(), player->transform().Position());
  // A destination renewed every frame leaves the agent no braking: it stops by its
  // acceleration once the attack resets its path, inside its reach but short of the player.
  EXPECT_GE(halted, 1.5f);
  EXPECT_LE(halted, 2.0f);

  // With the first strike at 0.4 s and one every 1.7 s, the sixth comes at 8.9 s, so five leaves
  // room for one at the edge.
  ASSERT_GE(windows.size(), 5u) << "10 s of attacks, far past the 4 s of chase time";
  EXPECT_NEAR(windows[0].on * test::kFrame, 0.4f, kTol) << "wind-up";
  for (size_t i = 0; i < windows.size(); ++i) {
    SCOPED_TRACE(i);
    if (windows[i].off > 0) {
      EXPECT_NEAR((windows[i].off - windows[i].on) * test::kFrame, 0.1f, kTol);
    }
    if (i > 0) {
      EXPECT_NEAR((windows[i].on - windows[i - 1].on) * test::kFrame, 1.7f, kTol);
    }
  }
  // It turned to face the player it strikes.
  eng::Vec3 toPlayer = player->transform().Position() - EnemyAt();
  // Only the heading counts, so height is dropped before normalizing; a dot product of 0.99 allows
  // about 8 degrees.
  toPlayer.y = 0;
  EXPECT_GT(eng::Vec3::Dot(enemy->transform().Forward(), toPlayer.Normalized()), 0.99f);
}

// A copy (Instantiate) of an enemy in the middle of an attack takes its settings and starts from
// the beginning: patrolling with its own weapon switched off, while the original strikes on.
TEST_F(Melee, ACopyOfAnAttackingEnemyStartsPatrollingWithItsOwnWeaponOff) {
  SceneOptions o;
  o.playerAt = {1.5f, 0, 0};
  Load(o);
  ASSERT_GT(FramesUntil([&] { return weapon->IsEnabled(); }, 2), 0) << "in the hit window";
  // Copied while the original's weapon is on, the moment at which a plain copy of the collider's
  // state would leave the twin armed. The twin stands about 41 m from the player, well out of
  // range.
  eng::Object* copy = world->Instantiate(*enemy, {30, 0, 30}, eng::Quat::Identity());
  auto* twin = copy->GetComponent<EnemyAI>();
  EXPECT_EQ(twin->CurrentState(), State::Patrolling);
  EXPECT_FALSE(twin->IsStunned());
  EXPECT_EQ(twin->chaseRange, ai->chaseRange);
  EXPECT_FALSE(copy->Find("RightArm/Weapon")->GetComponent<eng::Collider>()->IsEnabled());
  EXPECT_TRUE(weapon->IsEnabled()) << "the original's swing goes on";
  Step(60);
  EXPECT_EQ(twin->CurrentState(), State::Patrolling) << "the player is out of its range";
  EXPECT_EQ(ai->CurrentState(), State::Attacking);
}

TEST_F(Melee, StoppingDistanceComesFromTheAttackRangeOnceOnTheFirstFrame) {
  struct Case {
    float attackRange;
    float stopping;
  };
  // The expected distance is nine tenths of the attack range but at least 0.05: 3 gives 2.7, while
  // 0.03 would give 0.027 and is raised to 0.05.
  for (Case c : {Case{2, 1.8f}, Case{3, 2.7f}, Case{0.03f, 0.05f}, Case{0, 0.05f}}) {
    SCOPED_TRACE(c.attackRange);
    SceneOptions o;
    o.aiFields = {{"attackRange", c.attackRange}};
    Load(o);
    Step();
    EXPECT_FLOAT_EQ(agent->stoppingDistance, c.stopping);
    // Worked out again, this would give 5.4; the distance must keep its first-frame value.
    ai->attackRange = 6;
    Step(5);
    EXPECT_FLOAT_EQ(agent->stoppingDistance, c.stopping);
  }
}

// ---- knock-out ----------------------------------------------------------------------------

TEST_F(Melee, ABatHitKnocksItOutLimpForThreePointThreeSecondsAndShovesItByScalingItsPosition) {
  struct Case {
    eng::Vec3 at;
    float expectX, expectZ;
  };
  for (Case c : {Case{{10, 0, 20}, 11, 24}, Case{{0, 0, 0}, 0, 0}, Case{{-10, 0, -5}, -11, -6}}) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.z);
    SceneOptions o;
    o.enemyAt = c.at;
    // Far from all three spots, so no chase moves the enemy before or after the blow.
    o.playerAt = {-35, 0, 35};
    Load(o);
    Step(10);
    // The exact shove is checked against this measured position, since the enemy may have shifted
    // a little from the spot in the table; the table's own numbers get a looser margin.
    eng::Vec3 before = EnemyAt();
    ASSERT_LT(Flat(before, c.at), 0.3f);
    float headRest = world->FindByPath("/Melee/Head")->transform().Position().y;
    auto* capsule = enemy->GetComponent<eng::CapsuleCollider>();

    Swing();
    ASSERT_TRUE(ai->IsStunned());
    EXPECT_EQ(Vibrations(), 1);
    EXPECT_EQ(Started("hit"), 1) << "slap";
    EXPECT_TRUE(world->FindByPath("/Melee/Blood")->GetComponent<eng::ParticleSystem>()->IsPlaying());
    EXPECT_FALSE(agent->IsEnabled());
    EXPECT_FALSE(animator->IsEnabled());
    EXPECT_FALSE(capsule->IsEnabled());
    // While animated the bodies are kinematic and do not collide; the knock-out flips both flags
    // and the recovery below must flip both back.
    for (eng::Rigidbody* b : RagdollBodies()) {
      EXPECT_FALSE(b->isKinematic);
      EXPECT_TRUE(b->detectCollisions);
    }
    EXPECT_EQ(Started("enemy_die"), 0);

    // The shove takes 0.2 s; the die sound comes at 0.3 s.
    int dieFrame = -1, frame = 0;
    StepEach(0.5f, [&] {
      ++frame;
      if (dieFrame < 0 && Started("enemy_die") == 1) dieFrame = frame;
      return true;
    });
    // Where it stood, scaled: (x * 1.1, y, z * 1.2).
    EXPECT_NEAR(EnemyAt().x, before.x * 1.1f, 0.02f);
    EXPECT_NEAR(EnemyAt().z, before.z * 1.2f, 0.02f);
    EXPECT_NEAR(EnemyAt().y, before.y, 1e-4f);
    EXPECT_NEAR(EnemyAt().x, c.expectX, 0.35f);
    EXPECT_NEAR(EnemyAt().z, c.expectZ, 0.35f);
    EXPECT_NEAR(dieFrame * test::kFrame, 0.3f, kTol);

    // A second blow while it lies there does nothing.
    Swing();
    EXPECT_EQ(Vibrations(), 1);
    EXPECT_EQ(Started("hit"), 1);
    Step(30);
    // The head sinks only if physics really moves the bodies, which the flags alone would not
    // prove.
    EXPECT_LT(world->FindByPath("/Melee/Head")->transform().Position().y, headRest - 0.3f) << "limp";

    eng::Vec3 shoved = EnemyAt();
    int stunnedFrames = 1 + frame + 1 + 30;  // the frames stepped since the blow
    // The last frame FramesUntil() counts is the one where the stun is already over, so it is
    // taken off again.
    stunnedFrames += FramesUntil([&] { return !ai->IsStunned(); }, 5) - 1;
    EXPECT_NEAR(stunnedFrames * test::kFrame, 3.3f, kTol);
    for (eng::Rigidbody* b : RagdollBodies()) {
      EXPECT_TRUE(b->isKinematic);
      EXPECT_FALSE(b->detectCollisions);
    }
    EXPECT_TRUE(agent->IsEnabled());
    EXPECT_TRUE(agent->IsOnNavMesh());
    EXPECT_TRUE(animator->IsEnabled());
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Idle"));
    EXPECT_TRUE(capsule->IsEnabled());
    EXPECT_LT(Flat(EnemyAt(), shoved), 0.3f) << "stands up where it lay";
    EXPECT_EQ(ai->CurrentState(), State::Patrolling);
    EXPECT_EQ(Vibrations(), 1);
  }
}

TEST_F(Melee, AfterAKnockOutItGoesOnInTheStateItHadWithTheTimeItHadLeft) {
  struct Case {
    State hitIn;
    float fullSeconds;
  };
  for (Case c : {Case{State::Chasing, 4}, Case{State::Cooldown, 3}}) {
    SCOPED_TRACE(static_cast<int>(c.hitIn));
    Load(KiteStart());
    int inState = 0, stunned = 0;
    bool hit = false;
    StepEach(15, [&] {
      Kite();
      if (ai->IsStunned()) {
        ++stunned;
        EXPECT_EQ(ai->CurrentState(), c.hitIn) << "the knock-out is no state";
        return true;
      }
      if (ai->CurrentState() == c.hitIn) {
        ++inState;
        if (!hit && inState == 60) {
          hit = true;
          Swing();
          EXPECT_TRUE(ai->IsStunned());
          // Swing() steps a frame of its own that this callback is not called for, so that stunned
          // frame is added by hand.
          ++stunned;
        }
      } else if (hit) {
        // Out of the state after the blow means its time is used up. Before the blow, other states
        // are merely passed through, as Chasing is on the way to Cooldown.
        return false;
      }
      return true;
    });
    ASSERT_TRUE(hit);
    EXPECT_NEAR(stunned * test::kFrame, 3.3f, kTol);
    // inState leaves out the stunned frames, so it reaches the full 4 s or 3 s only if the clock
    // paused; had it run on during the 3.3 s stun, the count would fall well short.
    EXPECT_NEAR(inState * test::kFrame, c.fullSeconds, kTol) << "timers stood still while it lay";
    EXPECT_EQ(ai->CurrentState(), c.hitIn == State::Chasing ? State::Cooldown : State::Patrolling);
  }
}

TEST_F(Melee, KnockedOutMidAttackItStillSwingsAndThenStaysInAttackingFacingThePlayerUntilInReach) {
  SceneOptions o;
  o.playerAt = {1.5f, 0, 0};
  Load(o);
  ASSERT_GT(FramesUntil([&] { return ai->CurrentState() == State::Attacking; }, 1), 0);
  Step(12);
  Swing();
  ASSERT_TRUE(ai->IsStunned());
  bool swungWhileLimp = false;
  // Longer than an attack of 1.7 s but shorter than the 3.3 s stun, so the attack both swings and
  // ends while the enemy is still down.
  StepEach(2.5f, [&] {
    swungWhileLimp |= weapon->IsEnabled();
    return true;
  });
  EXPECT_TRUE(swungWhileLimp) << "the attack goes on through the knock-out";
  // The attack ended with the player in reach; the player steps away before it stands up.
  player->transform().SetPosition({-6, 0, 0});
  ASSERT_GT(FramesUntil([&] { return !ai->IsStunned(); }, 2), 0);
  eng::Vec3 stood = EnemyAt();

  bool swung = false;
  // Ten seconds outlast the 4 s chase and the 3 s cool-down together, so a state still driven by
  // either clock would have changed by now.
  StepEach(10, [&] {
    swung |= weapon->IsEnabled();
    EXPECT_EQ(ai->CurrentState(), State::Attacking);
    return true;
  });
  EXPECT_FALSE(swung);
  EXPECT_LT(Flat(EnemyAt(), stood), 0.05f) << "no chase";
  EXPECT_LT(enemy->transform().Forward().x, -0.99f) << "turned to face the player";

  // In reach again it strikes; out of reach at the end of that attack it chases, since the
  // chase time did not run while it stood there.
  PlaceFromEnemy({-1.5f, 0, 0});
  int frames = FramesUntil([&] { return weapon->IsEnabled(); }, 1);
  EXPECT_NEAR(frames * test::kFrame, 0.4f, 4 * test::kFrame);
  // Moved once the weapon is out, so the end of this attack finds the player 6 m away: beyond
  // reach but inside the chase range.
  PlaceFromEnemy({-6, 0, 0});
  // The returned count is not needed: after a timeout the state would still be Attacking and the
  // next check would fail.
  FramesUntil([&] { return ai->CurrentState() != State::Attacking; }, 2);
  EXPECT_EQ(ai->CurrentState(), State::Chasing);
}

TEST_F(Melee, WithoutTheOptionalSourcesAndCapsuleAKnockOutStillRunsItsCourse) {
  eng::LogCapture log;
  SceneOptions o;
  // Leaves out the capsule, the slap source and the Die, slap and Blood references. The trigger
  // box stays, so the bat can still hit.
  o.optionalSources = false;
  Load(o);
  Step(5);
  Swing();
  EXPECT_TRUE(ai->IsStunned());
  EXPECT_EQ(Vibrations(), 1);
  // Has to outlast the 3.3 s knock-out, since the recovery must also cope without the capsule.
  Step(200);
  EXPECT_FALSE(ai->IsStunned());
  EXPECT_TRUE(agent->IsEnabled());
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

// ---- missing references -------------------------------------------------------------------

TEST_F(Melee, AMissingRequiredReferenceIsLoggedOnceAndSwitchesTheEnemyOff) {
  struct Case {
    const char* omit;
    const char* line;
  };
  const Case cases[] = {
      {"player", "EnemyAI on /Melee: player is not set"},
      {"weaponCollider", "EnemyAI on /Melee: weaponCollider is not set"},
      {"agent", "EnemyAI on /Melee: agent is not set and the object has no NavMeshAgent"},
      {"animator", "EnemyAI on /Melee: anim is not set (no Animator on the object)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.omit);
    // Created before Load() so that an error logged while the scene loads is counted too.
    eng::LogCapture log;
    SceneOptions o;
    // Close enough to start a chase at once, so staying in Patrolling shows that the enemy really
    // is off.
    o.playerAt = {3, 0, 0};
    o.omit = c.omit;
    Load(o);
    Step(120);
    Swing();
    Step(60);
    // Exactly one after well over a hundred frames: the error must not repeat every frame.
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, c.line));
    EXPECT_FALSE(ai->IsEnabled());
    EXPECT_EQ(ai->CurrentState(), State::Patrolling);
    EXPECT_FALSE(ai->IsStunned()) << "a switched-off enemy ignores the bat";
    EXPECT_EQ(Vibrations(), 0);
  }
}

// ---- death sound --------------------------------------------------------------------------

TEST_F(Melee, TheDieAnimationEventPlaysTheNamedSoundThroughTheSoundPlayer) {
  struct Case {
    const char* name;
    bool audioManager;
    int plays;
  };
  // A sound needs both a manager and a name it knows; an empty name, an unknown one or a missing
  // manager must each stay silent.
  const Case cases[] = {{"enemyDie", true, 1}, {"", true, 0}, {"nope", true, 0}, {"enemyDie", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.name << "\" manager " << c.audioManager);
    SceneOptions o;
    o.dieSoundName = c.name;
    o.audioManager = c.audioManager;
    Load(o);
    Step();
    // Starts the clip directly, without a blow. The knock-out starts the same enemy_die clip from
    // another source, so here the count comes from the animation event alone.
    animator->Play("Die");
    Step(30);
    EXPECT_EQ(Started("enemy_die"), c.plays);
  }
}

}  // namespace
}  // namespace melee_test
