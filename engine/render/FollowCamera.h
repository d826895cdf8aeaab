// FollowCamera: the rig that keeps a camera on a target transform. Put it on the object of the
// main camera (tag "MainCamera"); after every component's late update it places that object
// `cameraDistance` behind the target along the target's own forward axis, shifted by
// `shoulderOffset` in the target's axes, and gives it the target's rotation. Whoever turns the
// target (the player controller's pitch and yaw) therefore turns the view around it.
// Runs in a world system's late phase, so it sees the target as every OnLateUpdate left it,
// whatever the component order. Depends on: core (Object, World, Math), core/Registry.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace eng {

class FollowCamera : public Component {
 public:
  Ref<Object> target;
  // Used while `target` is unset or gone: the first object tagged `targetTag`, or its
  // descendant at `targetPath` ("PlayerCameraRoot") when one is named. Empty: no lookup.
  std::string targetTag;
  std::string targetPath;
  float cameraDistance = 4.0f;  // metres behind the target
  Vec3 shoulderOffset;          // metres, in the target's axes
  // Seconds for the position to close most of a gap (real time); 0 keeps it rigidly on.
  float damping = 0.0f;

  // The pose the rig puts its object in for the target's current pose.
  static Vec3 DesiredPosition(const Transform& targetTransform, Vec3 offset, float distance);

  // Places the object now; `unscaledDelta` of 0 (or no damping) snaps.
  void Follow(float unscaledDelta);
  // The target in use (resolving `targetTag`/`targetPath` if needed), or nullptr.
  Object* ResolveTarget();

  void OnEnable() override;
  void OnDisable() override;

  // Adds the type and its fields to the component registry.
  static void Register();
};

// Moves every enabled FollowCamera after the frame's late updates.
class FollowCameraSystem : public WorldSystem {
 public:
  explicit FollowCameraSystem(World& inWorld) : world(inWorld) {}
  void LateUpdate(float unscaledDelta) override;
  void Add(FollowCamera* rig);
  void Remove(FollowCamera* rig);

 private:
  World& world;
  std::vector<Ref<FollowCamera>> rigs;  // enabled rigs, in the order they were enabled
};

}  // namespace eng
