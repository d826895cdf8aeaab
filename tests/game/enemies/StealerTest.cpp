// The stealer enemy on a tiny play scene, stepped headless: patrol waits and the progress
// test, stealing a placed worker (slot freed, worker on the head, "warn" and the steal
// message), delivery on the drop points in turn, chase and attack ranges and timing, the
// bat knock-out (drop, shove, ragdoll, standing up on the mesh), StartChasingPlayer, and the
// guarded cases: a worker taken twice, a carried worker that vanishes, a slot that holds
// another worker, missing references and a scene without HUD or audio.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/render/Effects.h"
#include "engine/core/Registry.h"
#include "game/audio/AudioManager.h"
#include "game/hud/UIManager.h"
#include "tests/game/enemies/StealerScene.h"

namespace {

using eng::Vec3;
using State = EnemyStealerAI::State;
using stealertest::StealerOptions;

constexpr float kTol = 2.5f * test::kFrame;

float Flat(Vec3 a, Vec3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

class StealerTest : public stealertest::StealerWorld {};

// ---- stealing and delivery ------------------------------------------------------------------

TEST_F(StealerTest, TakesANormalWorkerInReachAndSetsItDownOnTheDropPointsInTurn) {
  StealerOptions o;
  o.triggerRadius = 14;  // from its base it still notices a worker at any slot
  Load({o});
  EnemyStealerAI* stealer = Stealer();
  const char* drops[] = {"/East/Drop0", "/East/Drop1", "/East/Drop2", "/East/Drop0"};
  std::vector<CoinGenerator*> delivered;

  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("worker " + std::to_string(k));
    CoinGenerator* worker = Place(0);
    ASSERT_TRUE(Slot(0)->HasWorker());
    Vec3 takenAt;
    ASSERT_GT(StepUntil(
                  [&] {
                    takenAt = PositionOf("/Stealer");
                    return OnHeadOf(worker, "Stealer");
                  },
                  10),
              0);
    EXPECT_LT(Vec3::Distance(takenAt, Slot(0)->transform().Position()), 1.5f + 0.2f);
    EXPECT_EQ(stealer->CurrentState(), State::Carrying);
    EXPECT_TRUE(stealer->IsCarrying());
    EXPECT_EQ(worker->workerType, WorkerType::Enemy);
    EXPECT_FALSE(ColliderOn(worker));
    EXPECT_NEAR(Vec3::Distance(worker->transform().Position(), PositionOf("/Stealer/Head")), 0, 1e-4f);
    EXPECT_FALSE(Slot(0)->HasWorker());  // free at once, offered to the next purchase
    EXPECT_EQ(BaseSlotManager::Instance->GetFreeSlot(), Slot(0));
    EXPECT_FALSE(Find("/Base/Slot0/Group")->ActiveSelf());
    EXPECT_TRUE(Anim()->GetBool("isPicked"));
    EXPECT_EQ(Count(Sounds(), "warn"), 1);
    EXPECT_TRUE(StealPanelShown());
    if (k == 0) {  // the message stays for 2 s of game time
      Seconds(1.9f);
      EXPECT_TRUE(StealPanelShown());
      Seconds(0.2f);
      EXPECT_FALSE(StealPanelShown());
    }

    ASSERT_GT(StepUntil([&] { return !stealer->IsCarrying(); }, 10), 0);
    EXPECT_LT(Vec3::Distance(PositionOf("/Stealer"), PositionOf("/East")), 2.0f + 0.2f);
    EXPECT_EQ(stealer->CurrentState(), State::Patrol);
    EXPECT_EQ(stealer->CurrentWorker(), nullptr);
    EXPECT_EQ(worker->object().Parent(), nullptr);
    EXPECT_NEAR(Vec3::Distance(worker->transform().Position(), PositionOf(drops[k])), 0, 1e-4f);
    const eng::Quat want = Find(drops[k])->transform().Rotation();
    EXPECT_NEAR(std::fabs(eng::Quat::Dot(worker->transform().Rotation(), want)), 1, 1e-4f);
    EXPECT_EQ(worker->workerType, WorkerType::Enemy);
    EXPECT_TRUE(ColliderOn(worker));
    EXPECT_FALSE(Anim()->GetBool("isPicked"));
    delivered.push_back(worker);
  }
  // The Enemy workers inside its trigger are never targets.
  Seconds(2);
  EXPECT_EQ(stealer->CurrentState(), State::Patrol);
  for (CoinGenerator* worker : delivered) EXPECT_EQ(worker->object().Parent(), nullptr);
}

// A copy (Instantiate) of a stealer carrying a worker takes its settings and a copy of what sits
// on its head, but not the theft: it carries nothing, has no target and patrols.
TEST_F(StealerTest, ACopyOfACarryingStealerCarriesNothing) {
  StealerOptions o;
  o.triggerRadius = 14;
  Load({o});
  EnemyStealerAI* stealer = Stealer();
  CoinGenerator* worker = Place(0);
  ASSERT_GT(StepUntil([&] { return OnHeadOf(worker, "Stealer"); }, 10), 0);
  eng::Object* copy = world->Instantiate(*Find("/Stealer"), {0, 0, -12}, eng::Quat::Identity());
  auto* twin = copy->GetComponent<EnemyStealerAI>();
  EXPECT_TRUE(stealer->IsCarrying());
  EXPECT_FALSE(twin->IsCarrying());
  EXPECT_EQ(twin->CurrentWorker(), nullptr);
  EXPECT_EQ(twin->CurrentState(), State::Patrol);
  EXPECT_EQ(twin->stealReach, stealer->stealReach);
  Seconds(0.5f);
  EXPECT_FALSE(twin->IsCarrying());
  EXPECT_EQ(stealer->CurrentWorker(), worker) << "the original carries on";
}

TEST_F(StealerTest, ASecondTakeWithinTwoSecondsRestartsTheMessageButAnotherStealersEndHidesIt) {
  // One stealer two metres from its base: it takes, delivers at once and takes again.
  {
    StealerOptions o;
    o.position = {1.2f, 0, 0};
    o.triggerRadius = 2.5f;
    o.base = "/Near";
    Load({o});
    CoinGenerator* first = Place(0);
    ASSERT_GT(StepUntil([&] { return OnHeadOf(first, "Stealer"); }, 2), 0);
    const double firstTake = world->time().time();
    ASSERT_GT(StepUntil([&] { return !Stealer()->IsCarrying(); }, 2), 0);
    Seconds(1);
    CoinGenerator* second = Place(0);
    ASSERT_GT(StepUntil([&] { return OnHeadOf(second, "Stealer"); }, 2), 0);
    const double secondTake = world->time().time();
    ASSERT_GT(secondTake - firstTake, 0.9);
    ASSERT_LT(secondTake - firstTake, 1.5);
    EXPECT_EQ(Count(Sounds(), "warn"), 2);
    Seconds(static_cast<float>(firstTake + 2.2 - world->time().time()));
    EXPECT_TRUE(StealPanelShown());  // the first message was stopped by the second
    Seconds(static_cast<float>(secondTake + 1.9 - world->time().time()));
    EXPECT_TRUE(StealPanelShown());
    Seconds(0.2f);
    EXPECT_FALSE(StealPanelShown());
  }
  // Two stealers, a second apart: each runs its own message, the earlier end hides the panel.
  {
    StealerOptions a, b;
    a.name = "A";
    a.position = {1.2f, 0, 0};
    a.triggerRadius = 1.2f;
    b.name = "B";
    b.position = {1.2f, 0, -8};
    b.triggerRadius = 1.2f;
    Load({a, b});
    CoinGenerator* first = Place(0);
    ASSERT_GT(StepUntil([&] { return OnHeadOf(first, "A"); }, 1), 0);
    const double firstTake = world->time().time();
    Seconds(1);
    CoinGenerator* second = Place(2);
    ASSERT_GT(StepUntil([&] { return OnHeadOf(second, "B"); }, 1), 0);
    EXPECT_EQ(Count(Sounds(), "warn"), 2);
    Seconds(static_cast<float>(firstTake + 1.9 - world->time().time()));
    EXPECT_TRUE(StealPanelShown());
    Seconds(0.2f);
    EXPECT_FALSE(StealPanelShown());
  }
}

// ---- patrol ---------------------------------------------------------------------------------

TEST_F(StealerTest, StandsAtAReachedPointUntilTheProgressTestOrItsWaitAndTheWaitCarriesOver) {
  struct Case {
    const char* name;
    float waitAtPoint;
    uint64_t seed;
    // Expected stands, in seconds; 0 marks one ended by the progress test (a second without
    // moving, counted from before the arrival, so a little under a second of standing).
    std::vector<float> stands;
  };
  const Case cases[] = {
      {.name = "a long wait: the progress test moves it on each time",
       .waitAtPoint = 100,
       .seed = 1,
       .stands = {0, 0, 0, 0}},
      {.name = "a short wait: moves on after it",
       .waitAtPoint = 0.5f,
       .seed = 1,
       .stands = {0.5f, 0.5f, 0.5f, 0.5f}},
      // The first stand ends by the progress test, the wait goes on counting at the next point.
      {.name = "the wait carries over to the next point",
       .waitAtPoint = 1.5f,
       .seed = 1,
       .stands = {0, -1.5f, 0, -1.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StealerOptions o;
    o.patrol = true;
    o.speed = 6;
    o.triggerRadius = 0.5f;
    o.waitAtPoint = c.waitAtPoint;
    o.position = {0, 0, 0};
    Load({o}, c.seed);
    eng::NavMeshAgent* agent = Agent();
    std::vector<float> stands;
    Vec3 destination = agent->Destination();
    int standing = 0;
    // Frames whose animator bools differ from running between points / both off at a point.
    int runningFrames = 0, standingFrames = 0, wrongBools = 0;
    for (int f = 0; f < 60 * 30 && stands.size() < c.stands.size(); ++f) {
      world->Step(test::kFrame);
      if (Flat(agent->Destination(), destination) > 0.01f) {
        if (standing) stands.push_back(standing * test::kFrame);
        standing = 0;
        destination = agent->Destination();
        continue;
      }
      const bool running = Anim()->GetBool("isRunning"), walking = Anim()->GetBool("isWalking");
      if (!agent->PathPending() && agent->HasPath() &&
          agent->RemainingDistance() <= agent->stoppingDistance) {
        if (standing++ > 0) {  // stood there the frame before as well
          ++standingFrames;
          wrongBools += running || walking;
        }
      } else if (agent->HasPath() && agent->RemainingDistance() > agent->stoppingDistance + 0.5f) {
        ++runningFrames;
        wrongBools += !running || walking;
      }
    }
    ASSERT_EQ(stands.size(), c.stands.size());
    EXPECT_GT(runningFrames, 0);
    EXPECT_GT(standingFrames, 0);
    EXPECT_EQ(wrongBools, 0);
    for (size_t i = 0; i < stands.size(); ++i) {
      SCOPED_TRACE("stand " + std::to_string(i));
      const float want = c.stands[i];
      if (want == 0) {
        EXPECT_GT(stands[i], 0.5f);
        EXPECT_LT(stands[i], 1.0f + kTol);
      } else if (want < 0) {  // what was left of the wait after the stand before
        EXPECT_NEAR(stands[i - 1] + stands[i], -want, kTol);
      } else {
        EXPECT_NEAR(stands[i], want, kTol);
      }
    }
  }
}

TEST_F(StealerTest, AStealerSlowerThanTheProgressStepGetsANewPointEverySecond) {
  StealerOptions o;
  o.patrol = true;
  o.speed = 2.4f;  // 0.04 m a frame
  o.triggerRadius = 0.5f;
  o.position = {0, 0, 0};
  Load({o});
  eng::NavMeshAgent* agent = Agent();
  std::vector<double> changes;
  Vec3 destination = agent->Destination();
  for (int f = 0; f < 60 * 5; ++f) {
    world->Step(test::kFrame);
    if (Flat(agent->Destination(), destination) > 0.01f) {
      changes.push_back(world->time().time());
      destination = agent->Destination();
    }
  }
  ASSERT_GE(changes.size(), 4u);
  for (size_t i = 1; i < changes.size(); ++i)
    EXPECT_NEAR(changes[i] - changes[i - 1], 1.0 + test::kFrame, kTol);
  EXPECT_GT(Vec3::Distance(PositionOf("/Stealer"), Vec3{0, 0, 0}), 1.0f);  // it does walk
}

// Stands still between slots 0 and 1, its trigger reaching both; slot 1 is out of its reach.
StealerOptions BetweenSlotsZeroAndOne() {
  StealerOptions o;
  o.position = {1.2f, 0, -2};
  o.triggerRadius = 3.5f;
  o.speed = 0;
  return o;
}

TEST_F(StealerTest, IgnoresAnotherWorkerWhileCarryingAndLeavesAFightForANewWorker) {
  Load({BetweenSlotsZeroAndOne()});
  EnemyStealerAI* stealer = Stealer();
  // Fighting the player when a Normal worker comes into its trigger: it goes for the worker.
  PutPlayer(PositionOf("/Stealer") + Vec3{1.5f, 0, 0});
  ASSERT_GT(StepUntil([&] { return stealer->CurrentState() == State::Attacking; }, 1), 0);
  CoinGenerator* first = Place(1);  // 2.3 m away: out of reach
  world->StepFrames(2, test::kFrame);
  EXPECT_EQ(stealer->CurrentState(), State::Stealing);
  EXPECT_EQ(stealer->CurrentWorker(), first);
  // Carrying one, it lets the next alone.
  PutPlayer(basetest::kAway);
  first->transform().SetPosition(PositionOf("/Stealer") + Vec3{0.5f, 0, 0});
  ASSERT_GT(StepUntil([&] { return OnHeadOf(first, "Stealer"); }, 3), 0);
  CoinGenerator* second = Place(0);
  Seconds(1);
  EXPECT_EQ(stealer->CurrentWorker(), first);
  EXPECT_EQ(second->object().Parent(), nullptr);
  EXPECT_TRUE(Slot(0)->HasWorker());
}

// ---- chase and attack -----------------------------------------------------------------------

TEST_F(StealerTest, ChasesWithinEightGivesUpBeyondNineAndAHalfAndAttacksAtTwo) {
  StealerOptions o;
  o.speed = 0;  // it turns and decides but stays put, so the distances are the test's
  o.triggerRadius = 0.5f;
  Load({o});
  EnemyStealerAI* stealer = Stealer();
  const Vec3 at = PositionOf("/Stealer");
  struct Step {
    float distance;
    State state;
  };
  // In order: each step moves the player along +x and looks a few frames later.
  const Step steps[] = {
      {8.2f, State::Patrol},    {7.8f, State::Chasing}, {9.3f, State::Chasing},   {9.7f, State::Patrol},
      {7.8f, State::Chasing},   {2.1f, State::Chasing}, {1.9f, State::Attacking},  // the attack runs:
      {2.4f, State::Attacking}, {2.6f, State::Chasing}, {9.7f, State::Patrol},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE("player at " + std::to_string(s.distance));
    PutPlayer({at.x + s.distance, 0, at.z});
    world->StepFrames(3, test::kFrame);
    EXPECT_EQ(stealer->CurrentState(), s.state);
    if (s.state == State::Chasing) {
      EXPECT_TRUE(Anim()->GetBool("isRunning"));
      EXPECT_FALSE(Anim()->GetBool("isWalking"));
      EXPECT_LT(Flat(Agent()->Destination(), PositionOf("/Player")), 0.5f);
    }
  }
}

TEST_F(StealerTest, AnAttackEndsCarryingAWorkerTakenDuringItUnlessThePlayerIsWithinEight) {
  struct Case {
    const char* name;
    bool steals;     // a worker within reach arrives during the attack's pause
    float playerAt;  // from the attack's pause on
    State during;
    State after;
  };
  const Case cases[] = {
      {.name = "nothing carried, player beyond eight: patrols",
       .steals = false,
       .playerAt = 9,
       .during = State::Chasing,
       .after = State::Patrol},
      {.name = "carrying, player beyond eight: carries on",
       .steals = true,
       .playerAt = 9,
       .during = State::Carrying,
       .after = State::Carrying},
      {.name = "carrying, player within eight: chases with the worker",
       .steals = true,
       .playerAt = 6,
       .during = State::Carrying,
       .after = State::Chasing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StealerOptions o;
    o.position = {1.2f, 0, 0};
    o.triggerRadius = 1.5f;
    o.speed = 0;  // slot 0 stays within reach and the base out of it
    Load({o});
    EnemyStealerAI* stealer = Stealer();
    PutPlayer(PositionOf("/Stealer") + Vec3{1.5f, 0, 0});
    ASSERT_GT(StepUntil([&] { return stealer->CurrentState() == State::Attacking; }, 1), 0);
    const double begun = world->time().time();
    if (c.steals) {
      CoinGenerator* worker = Place(0);
      ASSERT_GT(StepUntil([&] { return OnHeadOf(worker, "Stealer"); }, 0.5f), 0);
    }
    PutPlayer(PositionOf("/Stealer") + Vec3{c.playerAt, 0, 0});
    Seconds(static_cast<float>(begun + 1.6 - world->time().time()));  // the attack ends at 1.7 s
    EXPECT_EQ(stealer->CurrentState(), c.during);
    Seconds(0.2f);
    EXPECT_EQ(stealer->CurrentState(), c.after);
    EXPECT_EQ(stealer->IsCarrying(), c.steals);
  }
}

TEST_F(StealerTest, AfterAWorkerItLeavesThePlayerCloseByAloneAndASoldTargetSendsItBackToPatrol) {
  Load({BetweenSlotsZeroAndOne()});
  EnemyStealerAI* stealer = Stealer();
  CoinGenerator* worker = Place(1);  // 2.3 m away
  world->StepFrames(2, test::kFrame);
  ASSERT_EQ(stealer->CurrentState(), State::Stealing);
  PutPlayer(PositionOf("/Stealer") + Vec3{1.5f, 0, 0});  // within attack range
  Seconds(2);
  EXPECT_EQ(stealer->CurrentState(), State::Stealing);
  EXPECT_EQ(stealer->CurrentWorker(), worker);
  // The player sells the worker before it is reached.
  PutPlayer(basetest::kAway);
  world->Destroy(&worker->object());
  world->StepFrames(2, test::kFrame);
  EXPECT_EQ(stealer->CurrentState(), State::Patrol);
  EXPECT_EQ(stealer->CurrentWorker(), nullptr);
  EXPECT_FALSE(stealer->IsCarrying());
}

TEST_F(StealerTest, StrikesAfterAWindUpAndAgainEveryCycleWhileThePlayerStaysClose) {
  StealerOptions o;
  o.speed = 0;
  o.triggerRadius = 0.5f;
  o.yaw = 180;  // facing away from the player
  Load({o});
  EnemyStealerAI* stealer = Stealer();
  eng::Collider* weapon = Find("/Stealer/Hand")->GetComponent<eng::Collider>();
  EXPECT_FALSE(weapon->IsEnabled());  // off from creation
  PutPlayer(PositionOf("/Stealer") + Vec3{1.5f, 0, 0});
  ASSERT_GT(StepUntil([&] { return stealer->CurrentState() == State::Attacking; }, 1), 0);
  const double begun = world->time().time();

  std::vector<double> strikes, windows, attacks;
  bool wasOn = false;
  std::string lastState = Anim()->GetCurrentAnimatorStateInfo().name;
  for (int f = 0; f < 60 * 4; ++f) {
    world->Step(test::kFrame);
    const double now = world->time().time() - begun;
    const bool on = weapon->IsEnabled();
    if (on && !wasOn) strikes.push_back(now);
    if (!on && wasOn) windows.push_back(now - strikes.back());
    wasOn = on;
    const std::string current = Anim()->GetCurrentAnimatorStateInfo().name;
    if (current == "Attack" && lastState != "Attack") attacks.push_back(now);
    lastState = current;
  }
  ASSERT_EQ(strikes.size(), 3u);  // at 0.4, 2.1 and 3.8 s
  for (size_t i = 0; i < strikes.size(); ++i) {
    EXPECT_NEAR(strikes[i], 0.4 + 1.7 * i, i * test::kFrame + kTol);  // a frame between attacks
    EXPECT_NEAR(windows[i], 0.1, kTol);
  }
  EXPECT_EQ(attacks.size(), 2u);  // the first one began before the loop; then 1.7 s, 3.4 s
  EXPECT_EQ(stealer->CurrentState(), State::Attacking);
  // It has turned to face the player.
  EXPECT_GT(Vec3::Dot(Find("/Stealer")->transform().Forward(), Vec3{1, 0, 0}), 0.95f);
}

// ---- knock-out ------------------------------------------------------------------------------

TEST_F(StealerTest, ABatBlowDropsTheWorkerShovesKnocksOutForThreePointThreeSecondsThenPatrols) {
  StealerOptions o;
  o.position = {1.2f, 0, 0};
  o.yaw = 60;
  o.rotateWithAgent = false;  // the shove depends on the facing at the blow
  o.triggerRadius = 1.5f;
  o.patrol = true;
  Load({o});
  EnemyStealerAI* stealer = Stealer();
  CoinGenerator* worker = Place(0);
  ASSERT_GT(StepUntil([&] { return OnHeadOf(worker, "Stealer"); }, 1), 0);
  Seconds(0.3f);  // on its way to the base
  ASSERT_EQ(stealer->CurrentState(), State::Carrying);
  Sounds();

  eng::Transform& t = Find("/Stealer")->transform();
  const Vec3 at = t.Position(), right = t.Right(), forward = t.Forward();
  const eng::Vec3 bones[] = {Find("/Stealer/Body")->transform().localPosition,
                             Find("/Stealer/LeftArm")->transform().localPosition};
  Swing();
  const double hitAt = world->time().time();
  ASSERT_TRUE(stealer->IsStunned());
  EXPECT_EQ(stealer->CurrentState(), State::Stunned);
  // Dropped one unit ahead, upright, touchable again, still taken.
  EXPECT_FALSE(stealer->IsCarrying());
  EXPECT_EQ(worker->object().Parent(), nullptr);
  EXPECT_NEAR(Vec3::Distance(worker->transform().Position(), at + forward), 0, 1e-3f);
  EXPECT_EQ(worker->transform().Rotation(), eng::Quat::Identity());
  EXPECT_TRUE(ColliderOn(worker));
  EXPECT_EQ(worker->workerType, WorkerType::Enemy);
  EXPECT_FALSE(Slot(0)->HasWorker());
  EXPECT_EQ(Count(Sounds(), "hit"), 1);
  EXPECT_TRUE(Find("/Stealer/Blood")->GetComponent<eng::ParticleSystem>()->IsPlaying());
  EXPECT_FALSE(Agent()->IsEnabled());
  EXPECT_FALSE(Anim()->IsEnabled());
  for (const char* bone : {"/Stealer/Body", "/Stealer/LeftArm"}) {
    auto* body = Find(bone)->GetComponent<eng::Rigidbody>();
    EXPECT_FALSE(body->isKinematic) << bone;
    EXPECT_TRUE(body->detectCollisions) << bone;
  }

  Seconds(0.25f);
  // The shove: x from the right direction, z from the forward one, height unchanged.
  const Vec3 shoved{at.x + right.x * 1.1f, at.y, at.z + forward.z * 1.2f};
  EXPECT_NEAR(Vec3::Distance(t.Position(), shoved), 0, 1e-3f);
  EXPECT_GT(Vec3::Distance(shoved, at + right * 1.1f + forward * 1.2f), 0.5f);
  EXPECT_EQ(Count(Sounds(), "enemy_die"), 0);
  Seconds(0.05f);
  EXPECT_EQ(Count(Sounds(), "enemy_die"), 1);  // 0.3 s into it

  Swing();  // a second blow while down does nothing
  EXPECT_EQ(Count(Sounds(), "hit"), 0);

  Seconds(3.2f - static_cast<float>(world->time().time() - hitAt));
  EXPECT_TRUE(stealer->IsStunned());
  const float stoodAfter = StepUntil([&] { return !stealer->IsStunned(); }, 0.5f);
  ASSERT_GT(stoodAfter, 0);
  EXPECT_NEAR(world->time().time() - hitAt, 3.3, kTol);
  EXPECT_EQ(stealer->CurrentState(), State::Patrol);
  for (const char* bone : {"/Stealer/Body", "/Stealer/LeftArm"}) {
    auto* body = Find(bone)->GetComponent<eng::Rigidbody>();
    EXPECT_TRUE(body->isKinematic) << bone;
    EXPECT_FALSE(body->detectCollisions) << bone;
  }
  EXPECT_NEAR(Vec3::Distance(Find("/Stealer/Body")->transform().localPosition, bones[0]), 0, 1e-4f);
  EXPECT_NEAR(Vec3::Distance(Find("/Stealer/LeftArm")->transform().localPosition, bones[1]), 0, 1e-4f);
  EXPECT_TRUE(Anim()->IsEnabled());
  EXPECT_EQ(Anim()->GetCurrentAnimatorStateInfo().name, "Idle");
  EXPECT_FALSE(Anim()->GetBool("isPicked"));
  EXPECT_TRUE(Agent()->IsEnabled());
  EXPECT_TRUE(Agent()->IsOnNavMesh());
  // Patrols on and leaves the dropped worker alone.
  const Vec3 stoodUp = PositionOf("/Stealer");
  Seconds(2);
  EXPECT_GT(Vec3::Distance(PositionOf("/Stealer"), stoodUp), 1.0f);
  EXPECT_EQ(worker->object().Parent(), nullptr);
  EXPECT_EQ(stealer->CurrentWorker(), nullptr);
}

TEST_F(StealerTest, StandsUpOnTheMeshNearWhereItLiesElseNearHomeElseNearItsFirstPatrolPoint) {
  struct Case {
    const char* name;
    Vec3 start;
    Vec3 liesAt;  // where the test puts it during the knock-out
    Vec3 near;    // where it stands up
    float within;
    float baseOffset = 0;
  };
  const Case cases[] = {
      {.name = "just over the edge",
       .start = {4, 0, 4},
       .liesAt = {21, 0, 4},
       .near = {21, 0, 4},
       .within = 3},
      {.name = "far off the mesh",
       .start = {4, 0, 4},
       .liesAt = {40, 0, 4},
       .near = {4, 0, 4},
       .within = 0.6f},
      // Standing exactly at the origin (the offset cancels the mesh's height): patrol point P0.
      {.name = "far off, started at the origin",
       .start = {0, 0, 0},
       .liesAt = {40, 0, 4},
       .near = {-8, 0, 8},
       .within = 0.6f,
       .baseOffset = -0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StealerOptions o;
    o.position = c.start;
    o.triggerRadius = 0.5f;
    o.patrol = true;
    o.speed = 0;  // stands where it is put
    o.baseOffset = c.baseOffset;
    Load({o});
    Swing();
    ASSERT_TRUE(Stealer()->IsStunned());
    Seconds(0.5f);
    Find("/Stealer")->transform().SetPosition(c.liesAt);
    ASSERT_GT(StepUntil([&] { return !Stealer()->IsStunned(); }, 4), 0);
    EXPECT_TRUE(Agent()->IsOnNavMesh());
    EXPECT_LT(Flat(PositionOf("/Stealer"), c.near), c.within);
    EXPECT_LE(std::fabs(PositionOf("/Stealer").x), 20.0f);
  }
}

TEST_F(StealerTest, StartChasingPlayerSendsAPatrollingStealerToItsBaseOnly) {
  struct Case {
    const char* name;
    bool player;
    bool knockedOut;
    bool runsHome;
  };
  const Case cases[] = {
      {.name = "patrolling", .player = true, .knockedOut = false, .runsHome = true},
      {.name = "without a player", .player = false, .knockedOut = false, .runsHome = false},
      {.name = "knocked out", .player = true, .knockedOut = true, .runsHome = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StealerOptions o;
    o.triggerRadius = 0.5f;
    o.player = c.player;
    o.position = {-4, 0, 4};
    Load({o});
    // Looked up once the scene has registered the game's types (each test may run alone).
    const eng::TypeInfo* type = eng::Registry::Global().Find("EnemyStealerAI");
    ASSERT_NE(type, nullptr);
    const eng::OperationInfo* op = type->FindOperation("StartChasingPlayer");
    ASSERT_NE(op, nullptr);
    if (c.knockedOut) Swing();
    op->call(*Stealer(), eng::OpArg{});
    Seconds(6);
    EXPECT_EQ(Stealer()->CurrentState(), State::Patrol);
    EXPECT_EQ(Vec3::Distance(PositionOf("/Stealer"), PositionOf("/East")) < 1.0f, c.runsHome);
  }
}

// ---- guarded cases --------------------------------------------------------------------------

TEST_F(StealerTest, AWorkerAnotherStealerTookIsNotTakenAgain) {
  // A takes the worker at once and runs to its base past B, which was after the same worker.
  StealerOptions a, b;
  a.name = "A";
  a.position = {1.2f, 0, 0};
  a.base = "/West";
  a.triggerRadius = 4;
  b.name = "B";
  b.position = {-3, 0, 0.5f};
  b.triggerRadius = 4;
  Load({a, b});
  CoinGenerator* worker = Place(0);
  ASSERT_GT(StepUntil([&] { return OnHeadOf(worker, "A"); }, 1), 0);
  bool passed = false;
  for (int f = 0; f < 60 * 8 && Stealer("A")->IsCarrying(); ++f) {
    world->Step(test::kFrame);
    passed = passed || Vec3::Distance(PositionOf("/A/Head"), PositionOf("/B")) < 1.5f;
    ASSERT_TRUE(OnHeadOf(worker, "A") || !Stealer("A")->IsCarrying());
    ASSERT_FALSE(Stealer("B")->IsCarrying());
  }
  EXPECT_TRUE(passed);                            // the worker came within B's reach
  EXPECT_EQ(worker->object().Parent(), nullptr);  // set down at A's base
  EXPECT_LT(Vec3::Distance(worker->transform().Position(), PositionOf("/West")), 2.0f);
}

TEST_F(StealerTest, TakingAWorkerFreesItsSlotOnlyWhileThatSlotStillHoldsIt) {
  StealerOptions o;
  o.position = {1.2f, 0, 6};
  o.triggerRadius = 1.5f;
  Load({o});
  CoinGenerator* taken = Place(0);
  taken->transform().SetPosition({0, 0, 6});
  // The slot it remembers now holds another worker.
  Slot(0)->ClearStealSlot();
  CoinGenerator* placed = Place(0);
  ASSERT_EQ(Slot(0)->currentWorker, &placed->object());
  ASSERT_GT(StepUntil([&] { return OnHeadOf(taken, "Stealer"); }, 1), 0);
  EXPECT_TRUE(Slot(0)->HasWorker());
  EXPECT_EQ(Slot(0)->currentWorker, &placed->object());
  EXPECT_TRUE(Find("/Base/Slot0/Group")->ActiveSelf());
  EXPECT_EQ(placed->workerType, WorkerType::Normal);
}

TEST_F(StealerTest, AWorkerCarriedByThePlayerIsNotTaken) {
  StealerOptions o;
  o.position = {4, 0, 0};
  o.triggerRadius = 3.5f;
  o.speed = 0;
  o.player = false;  // so that the player standing close is not chased
  Load({o});
  CoinGenerator* worker = Place(0);
  world->StepFrames(2, test::kFrame);
  ASSERT_EQ(Stealer()->CurrentState(), State::Stealing);
  // The player picks it up (as the HUD's steal-back does) and walks right up to the stealer.
  worker->Steal(&Find("/Player/HeadPoint")->transform(), Slot(1));
  Find("/Player/HeadPoint")->transform().localPosition = {0, 0.5f, 0};
  PutPlayer(PositionOf("/Stealer") + Vec3{0.6f, 0, 0});
  Seconds(1);
  EXPECT_EQ(worker->object().Parent(), Find("/Player/HeadPoint"));
  EXPECT_FALSE(Stealer()->IsCarrying());
  EXPECT_EQ(Stealer()->CurrentState(), State::Patrol);
  EXPECT_TRUE(Slot(1)->HasWorker());  // still claimed for the carried worker
}

TEST_F(StealerTest, ACarriedWorkerThatVanishesLeavesTheStealerFreeToPatrolAndStealAgain) {
  StealerOptions o;
  o.position = {1.2f, 0, 0};
  o.triggerRadius = 2;
  Load({o});
  CoinGenerator* worker = Place(0);
  ASSERT_GT(StepUntil([&] { return OnHeadOf(worker, "Stealer"); }, 1), 0);
  world->Destroy(&worker->object());
  world->StepFrames(2, test::kFrame);
  EXPECT_FALSE(Stealer()->IsCarrying());
  EXPECT_EQ(Stealer()->CurrentState(), State::Patrol);
  EXPECT_FALSE(Anim()->GetBool("isPicked"));
  // It goes back for the next worker at the base.
  CoinGenerator* next = Place(0);
  EXPECT_GT(StepUntil([&] { return OnHeadOf(next, "Stealer"); }, 5), 0);
}

TEST_F(StealerTest, AMissingRequiredReferenceIsReportedOnceAndSwitchesTheStealerOff) {
  struct Case {
    const char* name;
    StealerOptions options;
    const char* line;
  };
  std::vector<Case> cases(3);
  cases[0] = {"no base", {}, "EnemyStealerAI on /Stealer: enemyBase is not set"};
  cases[0].options.base = "";
  cases[1] = {"no head point", {}, "EnemyStealerAI on /Stealer: headPoint is not set"};
  cases[1].options.head = false;
  cases[2] = {"no animator", {}, "EnemyStealerAI on /Stealer: anim is not set"};
  cases[2].options.animator = false;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::LogCapture log;
    c.options.position = {1.2f, 0, 0};
    c.options.patrol = true;
    Load({c.options});
    CoinGenerator* worker = Place(0);
    PutPlayer(PositionOf("/Stealer") + Vec3{1.5f, 0, 0});
    Swing();
    Seconds(2);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, c.line));
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1u);
    EXPECT_FALSE(Stealer()->IsEnabled());
    EXPECT_FALSE(Stealer()->IsStunned());
    EXPECT_EQ(worker->object().Parent(), nullptr);
    EXPECT_TRUE(Slot(0)->HasWorker());
  }
}

TEST_F(StealerTest, StealsWithoutHudOrSoundManager) {
  StealerOptions o;
  o.position = {1.2f, 0, 0};
  o.triggerRadius = 2;
  Load({o}, 1, /*hud=*/false);
  ASSERT_FALSE(UIManager::Instance);
  ASSERT_FALSE(AudioManager::Instance);
  CoinGenerator* worker = Place(0);
  ASSERT_GT(StepUntil([&] { return OnHeadOf(worker, "Stealer"); }, 1), 0);
  EXPECT_FALSE(Slot(0)->HasWorker());
  Seconds(2.5f);  // the message's end finds no HUD either
  EXPECT_EQ(worker->workerType, WorkerType::Enemy);
}

}  // namespace
