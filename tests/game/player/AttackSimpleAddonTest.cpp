// The player's attack (cooldown, delayed hit, sphere query and damage) and the wave knockback
// (arc, landing, pause, recovery, one arc at a time), on a tiny scene stepped headless.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "game/player/AttackSimpleAddon.h"
#include "game/player/IDamageable.h"
#include "game/player/ThirdPersonController.h"
#include "game/player/ThirdPersonInputs.h"
#include "tests/support/TestWorld.h"

namespace {

struct Hit {
  int amount;
  eng::Vec3 direction;
  eng::Vec3 point;
};

// A damageable target; it records what the attack hands it.
class DamageProbe : public eng::Component, public IDamageable {
 public:
  void TakeDamage(int amount, eng::Vec3 hitDirection, eng::Vec3 hitPoint) override {
    hits.push_back({amount, hitDirection, hitPoint});
  }
  std::vector<Hit> hits;
};

const char* kManagers = R"(
  {"name": "Managers", "components": [
    {"type": "CoinManager"}, {"type": "AudioManager", "sounds": [{"name": "boing", "clip": "boing"}]}]})";

const char* kGround = R"(
  {"name": "Ground", "layer": "Ground", "components": [{"type": "MeshCollider", "plane": true, "planeSize": 200}]})";

// The player walks on a capsule controller, or (for contacts during the arc, when that capsule
// is off) also carries a hitbox of its own.
std::string PlayerObject(bool hitbox) {
  std::string body =
      hitbox ? R"({"type": "SphereCollider", "isTrigger": true, "radius": 0.5, "center": [0, 1, 0]},)" : "";
  return R"(
  {"name": "Player", "tag": "Player", "layer": "Player", "components": [)" +
         body + R"(
    {"type": "CharacterController", "center": [0, 0.9, 0], "radius": 0.4, "height": 1.8},
    {"type": "Animator", "controller": "Player"},
    {"type": "AudioSource", "clip": "hit"},
    {"type": "ThirdPersonInputs"},
    {"type": "ThirdPersonController", "GroundLayers": 8},
    {"type": "AttackSimpleAddon", "controller": "/Player", "playerAnimator": "/Player", "slap": "/Player",
     "knockbackPoint": "/Landing", "angryEmoji": "/Player/Emoji", "playerbatCollidrTrigger": "/Player/Bat"}
  ], "children": [
    {"name": "Bat", "tag": "playerBat", "position": [0, 1, 0.8], "components": [
      {"type": "BoxCollider", "isTrigger": true, "size": [0.2, 0.2, 1], "enabled": false}]},
    {"name": "Emoji", "active": false, "position": [0, 2.5, 0]}
  ]})";
}

const char* kLanding = R"({"name": "Landing", "position": [0, 0, -20]})";
const char* kWave = R"(
  {"name": "Wave", "tag": "Wave", "layer": "Trigger", "position": [10, 0, 0], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [2, 3, 2], "center": [0, 1.5, 0]}]})";
// Straddles the arc from the first wave to the landing point, high above the ground.
const char* kSecondWave = R"(
  {"name": "Wave2", "tag": "Wave", "layer": "Trigger", "position": [5, 3, -10], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [6, 4, 6]}]})";

class Attack : public ::testing::Test {
 protected:
  void Load(bool hitbox = false, const char* extra = nullptr) {
    world = test::MakeWorld(dir.Path());
    std::string player = PlayerObject(hitbox);
    std::string scene = std::string(R"({"objects": [)") + kManagers + "," + kGround + "," + player + "," +
                        kLanding + "," + kWave + (extra ? std::string(",") + extra : "") + "]}";
    ASSERT_TRUE(test::LoadSceneText(*world, scene, "PlayGround"));
    addon = Player()->GetComponent<AttackSimpleAddon>();
    world->StepFrames(10, test::kFrame);  // settle on the ground
    Sounds();
  }

  eng::Object* Player() { return world->FindByPath("/Player"); }
  eng::Collider* Bat() { return world->FindByPath("/Player/Bat")->GetComponent<eng::Collider>(); }
  ThirdPersonController* Controller() { return Player()->GetComponent<ThirdPersonController>(); }
  std::vector<std::string> Sounds() { return eng::AudioSystem::Of(*world).TakeStartedSounds(); }
  void Frames(int n) { world->StepFrames(n, test::kFrame); }
  // One frame with the attack key going down, then released.
  void Press() {
    eng::Input::Of(*world).SetKey(eng::Key::F, true);
    Frames(1);
    eng::Input::Of(*world).SetKey(eng::Key::F, false);
  }
  // The shipped attack clip raises its own hit event; tests that count hits do not start it.
  void WithoutAnimation() { addon->animatorTrigger = ""; }
  // A target in front of the player: the damageable parent and a collider child.
  DamageProbe* AddTarget(eng::Vec3 bodyPosition) {
    eng::Object* target = world->CreateObject("Target");
    auto* probe = target->AddComponent<DamageProbe>();
    eng::Object* body = world->CreateObject("Body", target);
    body->transform().SetPosition(bodyPosition);
    body->AddComponent<eng::SphereCollider>()->radius = 0.3f;
    eng::PhysicsSystem::Of(*world).SyncTransforms();
    return probe;
  }
  // Puts the player into the first wave; the contact comes at the next physics step.
  void IntoWave() {
    Player()->transform().SetPosition({10, 0, 0});
    Frames(1);
  }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  AttackSimpleAddon* addon = nullptr;
};

TEST_F(Attack, CooldownOfGameTimeGatesPresses) {
  Load();
  WithoutAnimation();
  DamageProbe* probe = AddTarget({0, 0.5f, 1.2f});
  // Presses at frames 0, 6 (0.1 s), 14 and 15 (0.25 s) after the first: two are accepted.
  Press();
  Frames(5);
  Press();
  Frames(7);
  Press();
  Press();
  Frames(30);
  EXPECT_EQ(probe->hits.size(), 2u);

  // The cooldown is game time: while paused, a press a second later is still too early.
  world->time().timeScale = 0;
  Press();  // the first press after the pause of nothing: accepted, its hit waits for time
  Frames(60);
  Press();
  world->time().timeScale = 1;
  Frames(30);
  EXPECT_EQ(probe->hits.size(), 3u);
}

TEST_F(Attack, HitComesAfterTheDelayOrAtOnceOrFromTheAnimation) {
  struct Case {
    float hitDelay;
    bool useAnimationEvent;
    bool onAtPress;     // weapon collider on in the frame of the press
    bool onAfter100ms;  // still waiting at 0.1 s
    bool onAfter150ms;
  };
  const Case cases[] = {
      {.hitDelay = 0.12f,
       .useAnimationEvent = false,
       .onAtPress = false,
       .onAfter100ms = false,
       .onAfter150ms = true},
      {.hitDelay = 0.0f,
       .useAnimationEvent = false,
       .onAtPress = true,
       .onAfter100ms = true,
       .onAfter150ms = true},
      {.hitDelay = 0.12f,
       .useAnimationEvent = true,
       .onAtPress = false,
       .onAfter100ms = false,
       .onAfter150ms = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hitDelay " << c.hitDelay << " event " << c.useAnimationEvent);
    Load();
    addon->hitDelay = c.hitDelay;
    addon->useAnimationEvent = c.useAnimationEvent;
    WithoutAnimation();
    Press();
    EXPECT_EQ(Bat()->IsEnabled(), c.onAtPress);
    Frames(6);  // 0.1 s after the press frame
    EXPECT_EQ(Bat()->IsEnabled(), c.onAfter100ms);
    Frames(3);
    EXPECT_EQ(Bat()->IsEnabled(), c.onAfter150ms);
    addon->TriggerOff();
    EXPECT_FALSE(Bat()->IsEnabled());
  }
}

TEST_F(Attack, AttackSetsTheAnimatorTrigger) {
  Load();
  Press();
  Frames(3);
  EXPECT_TRUE(Player()->GetComponent<eng::Animator>()->GetCurrentAnimatorStateInfo().IsName("Attack"));
}

TEST_F(Attack, SphereQueryDamagesDamageablesInParentsOfHitColliders) {
  Load();
  WithoutAnimation();
  addon->hitDelay = 0;
  DamageProbe* inFront = AddTarget({0, 0.2f, 1.3f});
  DamageProbe* behind = AddTarget({0, 0.2f, -1.3f});
  DamageProbe* farAhead = AddTarget({0, 0.2f, 2.5f});
  eng::Vec3 from = Player()->transform().Position();
  Press();
  ASSERT_EQ(inFront->hits.size(), 1u);
  EXPECT_TRUE(behind->hits.empty());
  EXPECT_TRUE(farAhead->hits.empty());
  const Hit& hit = inFront->hits[0];
  EXPECT_EQ(hit.amount, 12);
  eng::Vec3 centre{0, 0.2f, 1.3f};
  eng::Vec3 dir = (centre - from).Normalized();
  EXPECT_NEAR(eng::Vec3::Distance(hit.direction, dir), 0, 1e-4f);
  // The point of the body's sphere closest to the attacker.
  EXPECT_NEAR(eng::Vec3::Distance(hit.point, centre - dir * 0.3f), 0, 1e-3f);

  // Without a weapon collider the attack does nothing at all.
  addon->playerbatCollidrTrigger = nullptr;
  Frames(20);
  Press();
  EXPECT_EQ(inFront->hits.size(), 1u);
}

TEST_F(Attack, WaveKnockbackArcsToTheLandingPointAndRecovers) {
  Load();
  IntoWave();
  ASSERT_TRUE(addon->IsKnockedBack());
  EXPECT_FALSE(Controller()->IsEnabled());
  EXPECT_FALSE(Player()->GetComponent<eng::CharacterController>()->IsEnabled());
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"hit"}));  // the slap

  const eng::Vec3 start{10, 0, 0}, landing{0, 0, -20};
  std::vector<eng::Vec3> path{Player()->transform().Position()};
  int frames = 0;
  while (addon->IsKnockedBack() && frames < 40) {
    // Paused half-way: the player hangs where it is.
    if (frames == 10) {
      world->time().timeScale = 0;
      eng::Vec3 at = Player()->transform().Position();
      Frames(30);
      EXPECT_EQ(Player()->transform().Position(), at);
      world->time().timeScale = 1;
    }
    Frames(1);
    ++frames;
    path.push_back(Player()->transform().Position());
  }
  // 0.5 s of game time plus at most one frame.
  EXPECT_GE(frames, 29);
  EXPECT_LE(frames, 30);
  EXPECT_EQ(path.back(), landing);
  // t = 0.5 after 15 steps: 4 above the middle of the straight path.
  eng::Vec3 mid = path[14];
  EXPECT_NEAR(mid.y, 4, 1e-3f);
  EXPECT_NEAR(mid.x, (start.x + landing.x) / 2, 1e-3f);
  EXPECT_NEAR(mid.z, (start.z + landing.z) / 2, 1e-3f);

  // Landed: the controller is back with its movement state cleared, the animator restarted.
  EXPECT_TRUE(Controller()->IsEnabled());
  EXPECT_TRUE(Player()->GetComponent<eng::CharacterController>()->IsEnabled());
  EXPECT_EQ(Controller()->run->_verticalVelocity, 0);
  EXPECT_EQ(Controller()->run->_rotationVelocity, 0);
  auto* inputs = Player()->GetComponent<ThirdPersonInputs>();
  EXPECT_EQ(inputs->move, eng::Vec2{});
  EXPECT_EQ(inputs->look, eng::Vec2{});
  EXPECT_TRUE(Player()->GetComponent<eng::Animator>()->GetCurrentAnimatorStateInfo().IsName("Idle"));
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"boing"}));
  eng::Object* emoji = world->FindByPath("/Player/Emoji");
  EXPECT_TRUE(emoji->ActiveSelf());
  world->time().timeScale = 0;
  Frames(120);
  EXPECT_TRUE(emoji->ActiveSelf()) << "the emoji's 1.5 s are game time";
  world->time().timeScale = 1;
  world->StepSeconds(1.4f, test::kFrame);
  EXPECT_TRUE(emoji->ActiveSelf());
  Frames(8);
  EXPECT_FALSE(emoji->ActiveSelf());
}

// A copy (Instantiate) of a player in mid-arc takes the settings only: it is not knocked back,
// holds no carry point and is hit by the next wave it meets.
TEST_F(Attack, ACopyOfAKnockedBackPlayerStartsAfresh) {
  Load();
  addon->RefreshHeadPoint(&Player()->Find("Emoji")->transform());
  IntoWave();
  ASSERT_TRUE(addon->IsKnockedBack());
  eng::Object* copy = world->Instantiate(*Player(), {-30, 0, 30}, eng::Quat::Identity());
  auto* twin = copy->GetComponent<AttackSimpleAddon>();
  EXPECT_FALSE(twin->IsKnockedBack());
  EXPECT_EQ(twin->HeadPoint(), nullptr);
  EXPECT_NE(addon->HeadPoint(), nullptr);
  EXPECT_EQ(twin->knockTime, addon->knockTime);
  EXPECT_EQ(twin->controller.Get(), copy->GetComponent<ThirdPersonController>()) << "its own controller";
}

TEST_F(Attack, OneArcAtATimeAndTheNextWaveKnocksBackAgain) {
  Load(/*hitbox=*/true, kSecondWave);
  IntoWave();
  ASSERT_TRUE(addon->IsKnockedBack());
  // Through the second wave, high on the arc, and down on time.
  int frames = 0;
  for (; addon->IsKnockedBack() && frames < 60; ++frames) Frames(1);
  EXPECT_LE(frames, 30);
  EXPECT_EQ(Player()->transform().Position(), (eng::Vec3{0, 0, -20}));
  Frames(30);
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"hit", "boing"})) << "one slap, one landing";

  // After the landing the gate is open again.
  IntoWave();
  EXPECT_TRUE(addon->IsKnockedBack());
}

}  // namespace
