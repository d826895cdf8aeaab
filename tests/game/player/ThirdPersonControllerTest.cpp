// The player's controller as the player meets it: the speed band and its rounding, the
// smoothed turn relative to the camera, jumps, gravity and the time-outs, the ground test's
// edges, the camera target's pitch clamps and yaw wrap, walking on flat ground with the stick
// (footsteps included), the jump event on the jump button, and the follow camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "tests/game/player/PlayerScene.h"

namespace {

using namespace player_test;

class PlayerController : public PlayerSceneTest {};

// One frame with blend factor 1 (a huge SpeedChangeRate) lands on target × input magnitude,
// rounded to 0.001 with halves to even; a frame that starts within ±0.1 of the target takes
// the target itself, unscaled by the input magnitude.
TEST_F(PlayerController, SpeedBandAndRounding) {
  struct Case {
    const char* name;
    float moveSpeed;
    float rate;
    bool analog;
    float stickY;
    int frames;
    float speed;
  };
  const Case cases[] = {
      {.name = "first frame from rest: a sixth of the way, rounded",
       .moveSpeed = 2.0f,
       .rate = 10,
       .analog = false,
       .stickY = 1,
       .frames = 1,
       .speed = 0.333f},
      {.name = "second frame from the first frame's real speed",
       .moveSpeed = 2.0f,
       .rate = 10,
       .analog = false,
       .stickY = 1,
       .frames = 2,
       .speed = 0.611f},
      {.name = "analog half stick scales the approach",
       .moveSpeed = 2.0f,
       .rate = 10,
       .analog = true,
       .stickY = 0.5f,
       .frames = 1,
       .speed = 0.167f},
      {.name = "312.5 rounds down to the even 312",
       .moveSpeed = 0.3125f,
       .rate = 600,
       .analog = false,
       .stickY = 1,
       .frames = 1,
       .speed = 0.312f},
      {.name = "187.5 rounds up to the even 188",
       .moveSpeed = 0.1875f,
       .rate = 600,
       .analog = false,
       .stickY = 1,
       .frames = 1,
       .speed = 0.188f},
      {.name = "analog 0.96 reaches 1.92, inside the band: exactly the target",
       .moveSpeed = 2.0f,
       .rate = 600,
       .analog = true,
       .stickY = 0.96f,
       .frames = 2,
       .speed = 2.0f},
      {.name = "analog 0.925 reaches 1.85, outside the band: stays scaled",
       .moveSpeed = 2.0f,
       .rate = 600,
       .analog = true,
       .stickY = 0.925f,
       .frames = 2,
       .speed = 1.85f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load();
    controller->MoveSpeed = c.moveSpeed;
    controller->SpeedChangeRate = c.rate;
    inputs->analogMovement = c.analog;
    Stick(0, c.stickY);
    Step(c.frames);
    EXPECT_FLOAT_EQ(controller->run->_speed, c.speed);
  }
}

TEST_F(PlayerController, StickReleasedSlowsToExactlyZeroKeepingFacing) {
  Load();
  Stick(1, 0);  // right: the character turns to yaw 90
  Step(60);
  float facing = Yaw();
  EXPECT_NEAR(facing, 90, 0.5f);
  eng::Vec3 before = Position();
  Stick(0, 0);
  std::vector<float> speeds;
  for (int i = 0; i < 60; ++i) {
    Step();
    speeds.push_back(controller->run->_speed);
  }
  EXPECT_TRUE(std::is_sorted(speeds.rbegin(), speeds.rend())) << "the speed only decays";
  EXPECT_GT(speeds.front(), 1.0f);
  EXPECT_EQ(speeds.back(), 0.0f);
  EXPECT_EQ(controller->run->_animationBlend, 0.0f);
  // It coasted on along its last travel direction and kept its facing.
  EXPECT_GT(Position().x - before.x, 0.1f);
  EXPECT_NEAR(Position().z, before.z, 1e-3f);
  EXPECT_NEAR(Yaw(), facing, 1e-3f);
}

// The turn is a critically damped approach over the shorter arc, relative to the camera yaw.
TEST_F(PlayerController, SmoothedTurnRelativeToCamera) {
  struct Case {
    const char* name;
    float cameraYaw;
    float startYaw;
    float stickX, stickY;
    float target;  // yaw the character ends facing and moving along
  };
  const Case cases[] = {
      {.name = "stick right, camera ahead",
       .cameraYaw = 0,
       .startYaw = 0,
       .stickX = 1,
       .stickY = 0,
       .target = 90},
      {.name = "stick forward, camera turned right",
       .cameraYaw = 90,
       .startYaw = 0,
       .stickX = 0,
       .stickY = 1,
       .target = 90},
      {.name = "stick back-left, camera turned right",
       .cameraYaw = 90,
       .startYaw = 0,
       .stickX = -1,
       .stickY = -1,
       .target = 315},
      {.name = "from 350 to 10 across north, not the long way",
       .cameraYaw = 10,
       .startYaw = 350,
       .stickX = 0,
       .stickY = 1,
       .target = 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneOptions o;
    o.cameraYaw = c.cameraYaw;
    Load(o);
    player->transform().SetRotation(eng::Quat::Euler(0, c.startYaw, 0));
    Stick(c.stickX, c.stickY);
    float gap = eng::math::DeltaAngle(c.startYaw, c.target);
    float previous = 0;
    for (int i = 1; i <= 12; ++i) {
      Step();
      float done = eng::math::DeltaAngle(c.startYaw, Yaw()) / gap;
      EXPECT_GE(done, previous - 1e-4f) << "frame " << i << ": never back";
      EXPECT_LE(done, 1.0f + 1e-4f) << "frame " << i << ": never past";
      previous = done;
    }
    // Critically damped with 0.12 s: after 0.2 s about (1 + 2t/T) e^(-2t/T) = 15.5 % is left.
    EXPECT_NEAR(previous, 1 - 0.1546f, 0.02f);
    Step(60);
    EXPECT_NEAR(eng::math::DeltaAngle(Yaw(), c.target), 0, 0.05f);
    eng::Vec3 p0 = Position();
    Step(30);
    eng::Vec3 d = (Position() - p0).Normalized();
    EXPECT_NEAR(d.x, std::sin(c.target * eng::kDeg2Rad), 1e-3f);
    EXPECT_NEAR(d.z, std::cos(c.target * eng::kDeg2Rad), 1e-3f);
  }
}

TEST_F(PlayerController, WalksAndSprintsForwardOnFlatGround) {
  struct Case {
    const char* name;
    bool sprint;
    float speed;
  };
  for (const Case& c : {Case{"walk", false, 2.0f}, Case{"sprint ignores upgrades", true, 5.335f}}) {
    SCOPED_TRACE(c.name);
    Load();
    controller->MoveSpeed = c.sprint ? 9.0f : 2.0f;  // an upgraded walk does not change the sprint
    eng::AudioSystem::Of(*world).TakeStartedSounds();
    Stick(0, 1);
    In().SetButton("Sprint", c.sprint);
    Step(60);
    eng::Vec3 p0 = Position();
    Step(60);
    eng::Vec3 p1 = Position();
    EXPECT_NEAR(p1.z - p0.z, c.speed, 0.01f) << "one second at full speed";
    EXPECT_NEAR(p1.x, 0, 1e-3f);
    EXPECT_NEAR(p1.y, 0, 0.03f) << "stays on the ground";
    EXPECT_TRUE(controller->Grounded);
    EXPECT_NEAR(Yaw(), 0, 1e-3f);
    EXPECT_EQ(controller->run->_speed, c.speed);
    EXPECT_NEAR(animator->GetFloat("Speed"), c.speed, 0.01f);
    EXPECT_EQ(animator->GetFloat("MotionSpeed"), 1.0f);
    EXPECT_TRUE(animator->GetBool("Grounded"));
    auto sounds = eng::AudioSystem::Of(*world).TakeStartedSounds();
    EXPECT_GE(std::count(sounds.begin(), sounds.end(), std::string("footstep")), 2)
        << "the walk cycle's events play footsteps";
  }
}

TEST_F(PlayerController, FootstepAndLandNeedAClipWeightAboveHalf) {
  Load();
  Step();
  eng::AudioSystem::Of(*world).TakeStartedSounds();
  controller->OnFootstep(0.5f);
  controller->OnLand(0.5f);
  EXPECT_TRUE(eng::AudioSystem::Of(*world).TakeStartedSounds().empty());
  controller->OnFootstep(0.51f);
  controller->OnLand(1.0f);
  EXPECT_EQ(eng::AudioSystem::Of(*world).TakeStartedSounds(), (std::vector<std::string>{"footstep", "land"}));
  controller->FootstepAudioClips.clear();
  controller->OnFootstep(1.0f);
  EXPECT_TRUE(eng::AudioSystem::Of(*world).TakeStartedSounds().empty());
}

// The shipped controller's landing state plays its event once the cross-fade into it has
// given its clip the weight the sound asks for.
TEST_F(PlayerController, AJumpLandsWithTheLandingSound) {
  Load();
  Step(40);  // past the jump timer
  eng::AudioSystem::Of(*world).TakeStartedSounds();
  In().SetButton("Jump", true);
  Step(2);
  In().SetButton("Jump", false);
  Step(90);
  auto sounds = eng::AudioSystem::Of(*world).TakeStartedSounds();
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), std::string("land")), 1);
}

// Jump speed √(1.2 × 2 × 15) = 6, less that frame's gravity step; a held button jumps again on
// the first grounded frame after 0.5 s of grounded time.
TEST_F(PlayerController, HeldJumpJumpsAfterEachJumpTimeout) {
  Load();
  In().SetButton("Jump", true);
  std::vector<int> jumps;     // frames whose jump step launched
  std::vector<int> landings;  // first grounded frame after air
  bool wasGrounded = true;
  float previousVv = 0;
  for (int frame = 1; frame <= 240; ++frame) {
    Step();
    if (controller->run->_verticalVelocity > 5.0f && previousVv <= 0) {
      jumps.push_back(frame);
      EXPECT_NEAR(controller->run->_verticalVelocity, 6.0f - 15.0f * test::kFrame, 1e-4f);
      EXPECT_TRUE(animator->GetBool("Jump"));
    }
    if (controller->Grounded && !wasGrounded) landings.push_back(frame);
    wasGrounded = controller->Grounded;
    previousVv = controller->run->_verticalVelocity;
  }
  ASSERT_GE(jumps.size(), 2u);
  ASSERT_GE(landings.size(), 1u);
  // The first jump waits out the timer that starts at 0.5 s.
  EXPECT_GE(jumps[0], 30);
  EXPECT_LE(jumps[0], 32);
  // The next one waits 0.5 s of grounded time after the landing.
  EXPECT_GE(jumps[1] - landings[0], 29);
  EXPECT_LE(jumps[1] - landings[0], 32);
}

TEST_F(PlayerController, FreeFallAfterFallTimeoutAndAnUncappedFall) {
  SceneOptions o;
  o.playerAt = {0, 500, 0};
  Load(o);
  Step(9);  // 0.15 s, the first frame counted as grounded from the default
  EXPECT_FALSE(controller->Grounded);
  EXPECT_FALSE(animator->GetBool("FreeFall"));
  Step(3);
  EXPECT_TRUE(animator->GetBool("FreeFall"));
  // A press in the air is not kept for the landing.
  In().SetButton("Jump", true);
  Step();
  EXPECT_FALSE(inputs->jump);
  In().SetButton("Jump", false);
  Step(300 - 13);
  // 300 frames of -15 × dt each: well past the "terminal" 53.
  EXPECT_NEAR(controller->run->_verticalVelocity, -15.0f * 300 * test::kFrame, 0.05f);
}

// Gravity acts only while the vertical speed is below +53: a limit on rising, not on falling.
TEST_F(PlayerController, GravityStepAroundTheTerminalVelocity) {
  struct Case {
    float before, after;
  };
  const Case cases[] = {{60, 60}, {53, 53}, {52.5f, 52.25f}, {-100, -100.25f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    Load();
    controller->GroundLayers = 0;  // never grounded: gravity all the time
    Step();
    controller->run->_verticalVelocity = c.before;
    Step();
    EXPECT_NEAR(controller->run->_verticalVelocity, c.after, 1e-4f);
  }
}

// The sphere (radius 0.28) sits 0.14 above the feet, so it reaches 0.14 below them.
TEST_F(PlayerController, GroundTestEdges) {
  struct Case {
    const char* name;
    float edge;  // relative to the feet: the box's top, or its bottom when `above`
    bool above;
    const char* layer;
    bool trigger;
    bool grounded;
  };
  const Case cases[] = {
      {.name = "ledge 0.13 below the feet",
       .edge = -0.13f,
       .above = false,
       .layer = "Ground",
       .trigger = false,
       .grounded = true},
      {.name = "ledge 0.15 below the feet",
       .edge = -0.15f,
       .above = false,
       .layer = "Ground",
       .trigger = false,
       .grounded = false},
      {.name = "ledge on a layer outside the mask",
       .edge = -0.05f,
       .above = false,
       .layer = "Water",
       .trigger = false,
       .grounded = false},
      {.name = "trigger on the ground layer",
       .edge = -0.05f,
       .above = false,
       .layer = "Ground",
       .trigger = true,
       .grounded = false},
      {.name = "a ceiling 0.41 above the feet counts too",
       .edge = 0.41f,
       .above = true,
       .layer = "Default",
       .trigger = false,
       .grounded = true},
      {.name = "a ceiling 0.43 above the feet does not",
       .edge = 0.43f,
       .above = true,
       .layer = "Default",
       .trigger = false,
       .grounded = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneOptions o;
    o.playerAt = {50, 10, 50};  // far above the plane
    Load(o);
    capsule->SetEnabled(false);  // the character holds still; only the test runs
    eng::Object* ledge = world->CreateObject("Ledge");
    ledge->layer = eng::SceneManager::Of(*world).Project().LayerIndex(c.layer);
    ledge->transform().SetPosition({50, 10 + c.edge + (c.above ? 0.5f : -0.5f), 50});
    auto* box = ledge->AddComponent<eng::BoxCollider>();
    box->isTrigger = c.trigger;
    eng::PhysicsSystem::Of(*world).SyncTransforms();
    Step(2);
    EXPECT_EQ(controller->Grounded, c.grounded);
    EXPECT_EQ(animator->GetBool("Grounded"), c.grounded);
  }
}

TEST_F(PlayerController, CameraTargetPitchClampsAndYawWrap) {
  struct Case {
    const char* name;
    float lookX, lookY;
    int frames;
    float yaw, pitch;  // targetYaw and targetPitch afterwards
  };
  // The template's clamps stand for the shipped values; the camera root also takes the
  // template's CameraAngleOverride on top of the pitch.
  constexpr float kTop = 1000, kBottom = -1000;
  const Case cases[] = {
      {.name = "looking down stops at TopClamp", .lookX = 0, .lookY = -10, .frames = 30, .yaw = 0, .pitch = kTop},
      {.name = "looking up stops at BottomClamp", .lookX = 0, .lookY = 10, .frames = 30, .yaw = 0, .pitch = kBottom},
      {.name = "below the 0.01 threshold: no turn",
       .lookX = 0.07f,
       .lookY = 0.07f,
       .frames = 5,
       .yaw = 0,
       .pitch = 0},
      {.name = "at the threshold: turns, no frame-time factor",
       .lookX = 0.1f,
       .lookY = 0,
       .frames = 5,
       .yaw = 1.0f,
       .pitch = 0},
      {.name = "yaw wraps once past 360", .lookX = 100, .lookY = 0, .frames = 2, .yaw = 40, .pitch = 0},
      {.name = "one wrap step per frame, not a modulo",
       .lookX = 400,
       .lookY = 0,
       .frames = 1,
       .yaw = 440,
       .pitch = 0},
      {.name = "negative yaw wraps once past -360",
       .lookX = -100,
       .lookY = 0,
       .frames = 2,
       .yaw = -40,
       .pitch = 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load();
    Look(c.lookX, c.lookY);
    Step(c.frames);
    const float pitch = c.pitch == kTop ? controller->TopClamp : c.pitch == kBottom ? controller->BottomClamp : c.pitch;
    EXPECT_NEAR(controller->run->targetYaw, c.yaw, 1e-3f);
    EXPECT_NEAR(controller->run->targetPitch, pitch, 1e-3f);
    // The target's rotation is the two angles (a positive pitch tips its forward down).
    eng::Vec3 f = CameraRoot()->transform().Forward();
    EXPECT_NEAR(f.y, -std::sin((pitch + controller->CameraAngleOverride) * eng::kDeg2Rad), 1e-4f);
    EXPECT_NEAR(std::atan2(f.x, f.z),
                std::atan2(std::sin(c.yaw * eng::kDeg2Rad), std::cos(c.yaw * eng::kDeg2Rad)), 1e-3f);
  }
}

TEST_F(PlayerController, CameraTurnSpeedLockAndRotationResetEveryLateFrame) {
  Load();
  controller->CameraRotationSpeed = 5;  // scene data's value does not survive the first frame
  Look(3, 0);
  Step();
  EXPECT_NEAR(controller->run->targetYaw, 6, 1e-4f);
  controller->SetRotationSpeed(0);
  Step(3);
  EXPECT_NEAR(controller->run->targetYaw, 6, 1e-4f);
  controller->SetRotationSpeed(2);
  controller->LockCameraPosition = true;
  Step(3);
  EXPECT_NEAR(controller->run->targetYaw, 6, 1e-4f);
  // Without a turn the target's rotation is still rewritten from the two angles.
  Look(0, 0);
  CameraRoot()->transform().SetRotation(eng::Quat::Euler(0, 180, 0));
  Step();
  EXPECT_NEAR(CameraRoot()->transform().EulerAngles().y, 6, 1e-3f);
  // Switched off, the controller neither moves nor turns the camera.
  controller->SetEnabled(false);
  controller->LockCameraPosition = false;
  Look(5, 0);
  Stick(0, 1);
  eng::Vec3 at = Position();
  Step(10);
  EXPECT_NEAR(controller->run->targetYaw, 6, 1e-4f);
  EXPECT_NEAR(eng::Vec3::Distance(Position(), at), 0, 1e-5f);
}

TEST_F(PlayerController, JumpButtonRaisesRopeJumpOncePerPress) {
  Load();
  int fired = 0;
  EventManager::ropeJump.Add([&fired] { ++fired; });
  In().SetButton("Jump", true);
  Step(20);  // held: one press
  EXPECT_EQ(fired, 1);
  In().SetButton("Jump", false);
  Step();
  // Also in the air and with the controller switched off (knockback, swing).
  player->transform().SetPosition({0, 50, 0});
  controller->SetEnabled(false);
  In().SetButton("Jump", true);
  Step();
  EXPECT_EQ(fired, 2);
  EXPECT_TRUE(inputs->jump);
  // A press and release between two frames still counts once.
  In().SetButton("Jump", false);
  In().SetButton("Jump", true);
  In().SetButton("Jump", false);
  Step();
  EXPECT_EQ(fired, 3);
  EXPECT_FALSE(inputs->jump);
  // No listeners: nothing happens.
  EventManager::ropeJump.Clear();
  EventManager::DoFireJump();
  EXPECT_EQ(fired, 3);
}

TEST_F(PlayerController, FollowCameraKeepsTheMainCameraOnTheTarget) {
  SceneOptions o;
  o.followRig = true;
  Load(o);
  eng::Object* camera = world->FindWithTag("MainCamera");
  auto expectOnTarget = [&](const char* when) {
    SCOPED_TRACE(when);
    const eng::Transform& t = CameraRoot()->transform();
    eng::Vec3 want = t.Position() + t.Rotation() * eng::Vec3{1, 0, -4};
    EXPECT_NEAR(eng::Vec3::Distance(camera->transform().Position(), want), 0, 1e-4f);
    EXPECT_NEAR(eng::Quat::Angle(camera->transform().Rotation(), t.Rotation()), 0, 0.05f);
  };
  Step();
  expectOnTarget("first frame");
  Stick(0, 1);
  Look(1, -2);
  Step(30);
  expectOnTarget("walking and turning: the same frame's pose, no lag");
  EXPECT_GT(eng::Vec3::Distance(Position(), {0, 0, 0}), 0.3f);
  camera->GetComponent<eng::FollowCamera>()->damping = 0.5f;
  eng::Vec3 before = camera->transform().Position();
  Look(30, 0);
  Stick(0, 0);
  Step();
  const eng::Transform& t = CameraRoot()->transform();
  eng::Vec3 want = t.Position() + t.Rotation() * eng::Vec3{1, 0, -4};
  float gap = eng::Vec3::Distance(before, want);
  float left = eng::Vec3::Distance(camera->transform().Position(), want);
  EXPECT_GT(left, 0.9f * gap) << "damped: one frame closes only part of the gap";
  Look(0, 0);
  Step(600);
  expectOnTarget("damped, settled");
}

}  // namespace
