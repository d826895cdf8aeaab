// SceneAccess: the World's hooks for building scenes away from the live game: dormant objects
// (no callbacks until activated), activation into a scene, the scene switch. Internal to core;
// only the scene module (engine/scene) and the engine's assembly may include it (the floor plan
// in docs/ARCHITECTURE.md). Game code makes objects with World::CreateObject and Instantiate.
// Depends on: core/World.h.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/World.h"

namespace eng {

class SceneAccess {
 public:
  // Not live: no callbacks until Activate; Refs to it work at once.
  static Object* CreateDormantObject(World& world, std::string name) {
    return world.CreateDormantObject(std::move(name));
  }
  // A dormant copy of a tree, references inside it remapped (a template placed by a scene file).
  static Object* CloneDormant(World& world, const Object& original) { return world.CloneDormant(original); }
  // Makes dormant roots live in `scene`: every OnCreate, then every OnEnable.
  static void Activate(World& world, const std::vector<Object*>& roots, Scene* scene) {
    world.Activate(roots, scene);
  }
  // Frees a tree that never went live.
  static void DiscardDormant(World& world, Object* root) { world.DiscardDormant(root); }
  // Runs OnDisable/OnDestroy now and frees.
  static void DestroyImmediate(World& world, Object* object) { world.DestroyImmediate(object); }
  // A new scene that becomes the active one.
  static Scene* NewScene(World& world, std::string name, int buildIndex) {
    return world.NewScene(std::move(name), buildIndex);
  }
  // Destroys every non-persistent object now (a scene load).
  static void UnloadSceneObjects(World& world) { world.UnloadSceneObjects(); }
};

}  // namespace eng
