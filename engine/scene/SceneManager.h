// SceneManager: the build order from assets/project.json, loading scenes by name or build
// index (synchronously at the frame's flush, or asynchronously over the next frame), the
// active scene's name and index, and the scene-loaded notification. A scene whose file has an
// error does not load: the error names the file, object path and field, and the running
// scene stays. Also holds the project settings (tags, layers, fixed step), which the engine's
// assembly hands to the systems that need them (physics layers, the fixed step).
// Depends on: core (World, SceneAccess), assets, scene/SceneLoader.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/World.h"

namespace eng {

enum class LoadSceneMode { Single, Additive };

struct ProjectSettings {
  std::vector<std::string> tags{"Untagged", "MainCamera", "Player"};
  std::vector<std::string> layers{"Default"};
  std::vector<std::string> buildOrder;
  float fixedStep = 1.0f / 60.0f;
  // collision[a] has bit b set when layers a and b collide; all collide by default.
  std::vector<uint32_t> collision = std::vector<uint32_t>(32, 0xffffffffu);

  bool HasTag(std::string_view tag) const;
  int LayerIndex(std::string_view name) const;  // -1 when unknown
  bool LayersCollide(int a, int b) const;
};

class SceneManager {
 public:
  explicit SceneManager(World& world);
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  // The World's scene manager, added on first use (eng::CreateWorld adds it up front).
  static SceneManager& Of(World& world);
  static SceneManager& Install(World& world);

  const ProjectSettings& Project() const { return project; }
  int SceneCountInBuild() const { return static_cast<int>(project.buildOrder.size()); }
  int BuildIndexOf(std::string_view name) const;  // -1 when not in the build order

  // Loads at once (start-up and tests); false when the scene is unknown or its file is bad.
  bool LoadSceneNow(std::string_view name);
  bool LoadSceneNow(int buildIndex);
  // Loads a scene file outside the build order (test fixtures), naming the scene.
  bool LoadSceneFile(const std::filesystem::path& file, std::string sceneName);

  // Requests, done at this frame's flush.
  void LoadScene(std::string_view name);
  void LoadScene(int buildIndex);
  // Requests done at the next frame's flush; the operation reports progress and completion.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);

  Scene* ActiveScene() const { return world.ActiveScene(); }
  const std::string& ActiveSceneName() const { return world.ActiveScene()->name; }
  int ActiveSceneIndex() const { return world.ActiveScene()->buildIndex; }
  // The last error of a scene that failed to load ("" when none).
  const std::string& LastError() const { return lastError; }

  // Raised after the new scene's OnCreate/OnEnable calls.
  Event<const Scene&, LoadSceneMode> sceneLoaded;

  // Completes due load requests; the World calls it after its own flush.
  void Flush();

 private:
  struct Request {
    std::string name;
    std::shared_ptr<AsyncOperation> op;
    uint64_t notBeforeFrame = 0;
  };
  bool LoadPath(const std::filesystem::path& file, const std::string& label, std::string sceneName, int index);
  std::string NameOf(int buildIndex) const;
  void Enqueue(std::string name, std::shared_ptr<AsyncOperation> op, uint64_t notBeforeFrame);

  World& world;
  std::filesystem::path assetsDir;
  ProjectSettings project;
  std::vector<Request> pending;
  std::string lastError;
};

}  // namespace eng
