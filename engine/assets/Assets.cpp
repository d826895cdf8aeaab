/*
 * Keeps one asset store per World inside a world system, so the World's shutdown also empties the
 * store. A request goes through the cache first and then to the loader registered for its type,
 * which may call back into the store for the assets it contains. The set of loads in progress is
 * what stops such nesting from running in circles. The JSON helpers report failures as text that
 * starts with the caller's label.
 */
#include "engine/assets/Assets.h"

#include "engine/core/Log.h"
#include "engine/core/OutsideData.h"
#include "engine/core/World.h"

namespace eng {
namespace {

class AssetsHolder : public WorldSystem {
 public:
  AssetsHolder(World& world, std::filesystem::path root) : assets(world, std::move(root)) {}
  void Shutdown() override { assets.Shutdown(); }
  Assets assets;
};

}  // namespace

// If the World already has a store, that one is returned and `root` is ignored.
Assets& Assets::Install(World& world, std::filesystem::path root) {
  if (auto* holder = world.GetSystem<AssetsHolder>()) return holder->assets;
  return world.AddSystem<AssetsHolder>(world, std::move(root))->assets;
}

Assets& Assets::Of(World& world) {
  if (auto* holder = world.GetSystem<AssetsHolder>()) return holder->assets;
  return Install(world, SKORVA_ASSETS_DIR);
}

Assets::Assets(World& inWorld, std::filesystem::path inRoot) : world(inWorld), root(std::move(inRoot)) {}

Assets::~Assets() {
  Shutdown();
}

void Assets::Shutdown() {
  // The hooks are moved out first, so one that adds another hook cannot disturb this loop. They
  // run before the cache is cleared and can still reach loaded assets.
  auto hooks = std::move(shutdownHooks);
  shutdownHooks.clear();
  for (auto& hook : hooks) hook();
  cache.clear();
  loaders.clear();
}

std::optional<nlohmann::json> ReadJsonFile(const std::filesystem::path& path, const std::string& label,
                                           std::string& error) {
  std::string text, problem;
  switch (ReadRegularFile(path, kMaxAssetFileBytes, text, problem)) {
    case ReadStatus::Missing:
      error = label + ": cannot be read (no such file)";
      return std::nullopt;
    case ReadStatus::Failed:
      error = label + ": cannot be read (" + problem + ")";
      return std::nullopt;
    case ReadStatus::Ok:
      break;
  }
  return ParseJsonText(text, label, error);
}

std::optional<nlohmann::json> ParseJsonText(std::string_view text, const std::string& label, std::string& error) {
  std::string problem;
  std::optional<nlohmann::json> parsed = ParseJson(text, JsonLimits{}, problem);
  if (!parsed) error = label + ": " + problem;
  return parsed;
}

std::shared_ptr<void> Assets::LoadErased(std::type_index type, const std::string& name, std::string& error) {
  auto key = std::make_pair(type, name);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  auto loader = loaders.find(type);
  if (loader == loaders.end()) {
    error = "no loader for this kind of asset";
    return nullptr;
  }
  if (name.empty()) {
    error = "empty asset name";
    return nullptr;
  }
  // Refuses ".." anywhere, so "a..b" fails too, while "ui/button" passes. front() relies on the
  // empty check above.
  if (name.find("..") != std::string::npos || name.front() == '/') {
    error = "asset names are plain names inside the assets directory";
    return nullptr;
  }
  // If A loads B and B asks for A, A's key is still here and the inner load fails.
  if (loading.count(key)) {
    error = "it contains itself";
    return nullptr;
  }
  // Each level is a file loading inside another's load: bounded, like the stack it runs on.
  if (loading.size() >= kMaxNesting) {
    error = "assets load inside one another more than " + std::to_string(kMaxNesting) + " levels deep";
    return nullptr;
  }
  loading.insert(key);
  auto asset = loader->second(*this, name, error);
  loading.erase(key);
  // Failures are not cached, so asking again runs the loader again.
  if (asset) cache[key] = asset;
  return asset;
}

// Searches the whole cache by address, so the cost grows with the number of loaded assets.
std::string Assets::NameOf(std::type_index type, const void* asset) const {
  for (const auto& [key, value] : cache)
    if (key.first == type && value.get() == asset) return key.second;
  return {};
}

void Assets::LogFailure(const std::string& name, const std::string& error) {
  Log::Error("asset \"" + name + "\" cannot load: " + error);
}

}  // namespace eng
