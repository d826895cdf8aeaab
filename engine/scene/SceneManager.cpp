/*
 * Reads the project settings and swaps scenes in the World, either at once or through a queue
 * emptied by Flush. Queued requests carry a scene name and an earliest frame; a due one goes
 * through LoadSceneNow to LoadPath, which builds the new objects before it unloads the old ones. A
 * scene that fails to build therefore leaves the current one in place, with the reason in
 * lastError and the log. The manager lives inside a World system, created on first use, and the
 * build order links scene names to indices.
 */
#include "engine/scene/SceneManager.h"

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/SceneAccess.h"
#include "engine/scene/SceneLoader.h"

namespace eng {

bool ProjectSettings::HasTag(std::string_view tag) const {
  for (const auto& t : tags)
    if (t == tag) return true;
  return false;
}

int ProjectSettings::LayerIndex(std::string_view name) const {
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i] == name) return static_cast<int>(i);
  return -1;
}

// Layers outside 0 to 31 collide with everything; otherwise bit b of row a decides.
bool ProjectSettings::LayersCollide(int a, int b) const {
  if (a < 0 || b < 0 || a >= 32 || b >= 32) return true;
  return (collision[a] >> b) & 1u;
}

namespace {

// assets/project.json: {"tags": [...], "layers": [...], "buildOrder": [...], "fixedStep": s,
// "ignoreCollisions": [["LayerA", "LayerB"], ...]}. A bad file keeps the defaults.
ProjectSettings LoadProject(const std::filesystem::path& assetsDir) {
  ProjectSettings p;
  std::string error;
  auto j = ReadJsonFile(assetsDir / "project.json", (assetsDir / "project.json").string(), error);
  if (!j) {
    Log::Error(error + "; using default project settings");
    return p;
  }
  auto bad = [&](const std::string& what) {
    Log::Error((assetsDir / "project.json").string() + ": " + what + "; using the default for it");
  };
  // Collects into a temporary list, so one entry of the wrong type leaves the setting at its
  // default instead of half filled.
  auto strings = [&](const char* key, std::vector<std::string>& out) {
    if (!j->contains(key)) return;
    const auto& v = (*j)[key];
    std::vector<std::string> list;
    if (!v.is_array()) return bad(std::string(key) + " must be a list of texts");
    for (const auto& e : v) {
      if (!e.is_string()) return bad(std::string(key) + " must be a list of texts");
      list.push_back(e.get<std::string>());
    }
    out = list;
  };
  strings("tags", p.tags);
  // "Untagged" is a known tag even when the project's own list omits it.
  if (!p.HasTag("Untagged")) p.tags.insert(p.tags.begin(), "Untagged");
  strings("layers", p.layers);
  // Each layer is one bit of a 32-bit collision mask, so later names are cut off.
  if (p.layers.size() > 32) {
    bad("at most 32 layers");
    p.layers.resize(32);
  }
  strings("buildOrder", p.buildOrder);
  if (j->contains("fixedStep")) {
    const auto& f = (*j)["fixedStep"];
    if (f.is_number() && f.get<float>() > 0.0005f && f.get<float>() <= 0.1f)
      p.fixedStep = f.get<float>();
    else
      bad("fixedStep must be a number of seconds between 0.0005 and 0.1");
  }
  // Has to follow the reading of the layers, because the names are looked up in that list.
  if (j->contains("ignoreCollisions") && (*j)["ignoreCollisions"].is_array()) {
    for (const auto& pair : (*j)["ignoreCollisions"]) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        bad("ignoreCollisions entries must be pairs of layer names");
        continue;
      }
      int a = p.LayerIndex(pair[0].get<std::string>());
      int b = p.LayerIndex(pair[1].get<std::string>());
      if (a < 0 || b < 0) {
        bad("ignoreCollisions names an unknown layer");
        continue;
      }
      // Both directions are cleared so that argument order does not matter: for layers 3 and 5,
      // row 3 loses bit 5 and row 5 loses bit 3.
      p.collision[a] &= ~(1u << b);
      p.collision[b] &= ~(1u << a);
    }
  }
  return p;
}

// Ties the manager to the World's systems, whose Flush call drives the queued loads.
class SceneManagerHolder : public WorldSystem {
 public:
  explicit SceneManagerHolder(World& world) : manager(world) {}
  void Flush() override { manager.Flush(); }
  SceneManager manager;
};

}  // namespace

// Repeated calls return the same manager; the first one creates it, reading project.json on the
// way.
SceneManager& SceneManager::Install(World& world) {
  if (auto* holder = world.GetSystem<SceneManagerHolder>()) return holder->manager;
  return world.AddSystem<SceneManagerHolder>(world)->manager;
}

SceneManager& SceneManager::Of(World& world) { return Install(world); }

// LoadProject reads assetsDir, so that member must be declared before project: members initialise
// in declaration order.
SceneManager::SceneManager(World& inWorld)
    : world(inWorld), assetsDir(Assets::Of(inWorld).Root()), project(LoadProject(assetsDir)) {
  RegisterTemplateLoader(Assets::Of(world));
}

// A name listed twice yields its lowest index; -1 means it is not in the build order.
int SceneManager::BuildIndexOf(std::string_view name) const {
  for (size_t i = 0; i < project.buildOrder.size(); ++i)
    if (project.buildOrder[i] == name) return static_cast<int>(i);
  return -1;
}

std::string SceneManager::NameOf(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= SceneCountInBuild()) return {};
  return project.buildOrder[buildIndex];
}

// Shared end of the immediate loads. Returns false with lastError set when the file cannot be
// read, has no "objects", or does not build.
bool SceneManager::LoadPath(const std::filesystem::path& file, const std::string& label, std::string sceneName,
                            int index) {
  std::string error;
  auto j = ReadJsonFile(file, label, error);
  std::optional<std::vector<Object*>> roots;
  if (j) {
    if (!j->is_object() || !j->contains("objects"))
      error = label + ": a scene file is a record with an \"objects\" list";
    else
      roots = SceneLoader::Build(world, (*j)["objects"], label, error);
  }
  if (!roots) {
    lastError = error;
    Log::Error("scene \"" + sceneName + "\" does not load: " + error);
    return false;
  }
  lastError.clear();
  // The point of no return: the new objects are complete but dormant until Activate. Systems hear
  // of the scene before the sceneLoaded listeners do, and both find its objects already activated.
  SceneAccess::UnloadSceneObjects(world);
  Scene* scene = SceneAccess::NewScene(world, sceneName, index);
  SceneAccess::Activate(world, *roots, scene);
  world.ForEachSystem([&](WorldSystem& s) { s.SceneLoaded(*scene); });
  if (sceneLoaded.HasListeners()) sceneLoaded.Invoke(*scene, LoadSceneMode::Single);
  return true;
}

bool SceneManager::LoadSceneNow(std::string_view name) {
  int index = BuildIndexOf(name);
  if (index < 0) {
    lastError = "scene \"" + std::string(name) + "\" is not in the build order";
    Log::Error(lastError);
    return false;
  }
  std::string label = "scenes/" + std::string(name) + ".json";
  return LoadPath(assetsDir / label, label, std::string(name), index);
}

bool SceneManager::LoadSceneNow(int buildIndex) {
  std::string name = NameOf(buildIndex);
  if (name.empty()) {
    lastError = "no scene at build index " + std::to_string(buildIndex);
    Log::Error(lastError);
    return false;
  }
  return LoadSceneNow(name);
}

bool SceneManager::LoadSceneFile(const std::filesystem::path& file, std::string sceneName) {
  return LoadPath(file, file.string(), std::move(sceneName), BuildIndexOf(sceneName));
}

void SceneManager::Enqueue(std::string name, std::shared_ptr<AsyncOperation> op, uint64_t notBeforeFrame) {
  pending.push_back({std::move(name), std::move(op), notBeforeFrame});
}

// No operation to report to and frame 0, so the request is due at the next Flush.
void SceneManager::LoadScene(std::string_view name) { Enqueue(std::string(name), nullptr, 0); }

void SceneManager::LoadScene(int buildIndex) {
  std::string name = NameOf(buildIndex);
  if (name.empty()) {
    Log::Error("no scene at build index " + std::to_string(buildIndex));
    return;
  }
  LoadScene(name);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  auto op = std::make_shared<AsyncOperation>();
  // Asked for in frame 100, the load is due from frame 101 on, so the caller gets the operation
  // before it completes.
  Enqueue(std::string(name), op, world.time().frameCount() + 1);
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  std::string name = NameOf(buildIndex);
  if (name.empty()) {
    Log::Error("no scene at build index " + std::to_string(buildIndex));
    auto op = std::make_shared<AsyncOperation>();
    // Returned already finished, so code waiting on isDone does not wait forever.
    op->isDone = op->failed = true;
    return op;
  }
  return LoadSceneAsync(name);
}

void SceneManager::Flush() {
  if (pending.empty()) return;
  uint64_t frame = world.time().frameCount();
  // The first due request loads; requests made during that load wait for a later flush.
  for (size_t i = 0; i < pending.size(); ++i) {
    // A request that is not due yet is passed over without blocking those behind it, so a plain
    // LoadScene queued later can load first.
    if (pending[i].notBeforeFrame > frame) {
      if (pending[i].op) pending[i].op->progress = 0.9f;
      continue;
    }
    // Copied and erased before the load, because callbacks during it may add requests to pending,
    // which would invalidate references into it.
    Request r = pending[i];
    pending.erase(pending.begin() + static_cast<long>(i));
    bool ok = LoadSceneNow(r.name);
    // Set once the load has returned, so sceneLoaded listeners still see the operation as
    // unfinished; isDone is also set on failure.
    if (r.op) {
      r.op->progress = 1;
      r.op->isDone = true;
      r.op->failed = !ok;
    }
    break;
  }
}

}  // namespace eng
