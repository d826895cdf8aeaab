// A tiny scene for the player controller: a flat ground plane on the "Ground" layer, a main
// camera (with a follow rig when asked) and the shipped player template placed at a point.
// Tests feed the touch layer (axes, buttons) and step fixed frames.
// Depends on: tests/support/TestWorld.h; the game's player components; engine physics,
// input, anim, audio, render.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/FollowCamera.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/player/EventManager.h"
#include "game/player/ThirdPersonController.h"
#include "game/player/ThirdPersonInputs.h"
#include "tests/support/TestWorld.h"

namespace player_test {

struct SceneOptions {
  eng::Vec3 playerAt{0, 0, 0};
  float cameraYaw = 0;     // the main camera's yaw, which the stick direction is relative to
  bool followRig = false;  // a FollowCamera on the main camera, aimed by tag at the camera root
  float rigDamping = 0;
};

class PlayerSceneTest : public ::testing::Test {
 protected:
  void TearDown() override { EventManager::ropeJump.Clear(); }

  // Loads the scene and places the player; fields may be changed before the first Step.
  void Load(const SceneOptions& o = {}) {
    world = test::MakeWorld(dir.Path(), 7);
    std::string rig;
    if (o.followRig)
      rig = R"(, {"type": "FollowCamera", "targetTag": "Player", "targetPath": "PlayerCameraRoot",
                 "cameraDistance": 4, "shoulderOffset": [1, 0, 0], "damping": )" +
            std::to_string(o.rigDamping) + "}";
    std::string scene = R"({"objects": [
      {"name": "Ground", "layer": "Ground",
       "components": [{"type": "MeshCollider", "plane": true, "planeSize": 200}]},
      {"name": "Main Camera", "tag": "MainCamera", "position": [0, 3, -6],
       "rotation": [10, )" +
                        std::to_string(o.cameraYaw) + R"(, 0], "components": [{"type": "Camera"})" + rig +
                        R"(]}
    ]})";
    ASSERT_TRUE(test::LoadSceneText(*world, scene));
    auto tmpl = eng::Assets::Of(*world).Load<eng::Template>("Player");
    ASSERT_TRUE(tmpl);
    player = tmpl->Instantiate(o.playerAt, eng::Quat::Identity());
    ASSERT_TRUE(player);
    controller = player->GetComponent<ThirdPersonController>();
    inputs = player->GetComponent<ThirdPersonInputs>();
    capsule = player->GetComponent<eng::CharacterController>();
    animator = player->GetComponent<eng::Animator>();
    ASSERT_TRUE(controller && inputs && capsule && animator);
  }

  eng::Input& In() { return eng::Input::Of(*world); }
  void Stick(float x, float y) {
    In().SetAxis("Joystick Move X", x);
    In().SetAxis("Joystick Move Y", y);
  }
  void Look(float x, float y) {
    In().SetAxis("Mouse X", x);
    In().SetAxis("Mouse Y", y);
  }
  void Step(int frames = 1) { world->StepFrames(frames, test::kFrame); }
  eng::Vec3 Position() const { return player->transform().Position(); }
  float Yaw() const { return player->transform().EulerAngles().y; }
  eng::Object* CameraRoot() const { return player->Find("PlayerCameraRoot"); }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  eng::Object* player = nullptr;
  ThirdPersonController* controller = nullptr;
  ThirdPersonInputs* inputs = nullptr;
  eng::CharacterController* capsule = nullptr;
  eng::Animator* animator = nullptr;
};

}  // namespace player_test
