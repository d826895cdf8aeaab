#include "engine/assets/Assets.h"

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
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
  auto hooks = std::move(shutdownHooks);
  shutdownHooks.clear();
  for (auto& hook : hooks) hook();
  cache.clear();
  loaders.clear();
}

std::optional<nlohmann::json> ReadJsonFile(const std::filesystem::path& path, const std::string& label,
                                           std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = label + ": cannot be read";
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    return nlohmann::json::parse(ss.str());
  } catch (const nlohmann::json::parse_error& e) {
    error = label + ": not valid JSON: " + e.what();
    return std::nullopt;
  }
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
  if (name.find("..") != std::string::npos || name.front() == '/') {
    error = "asset names are plain names inside the assets directory";
    return nullptr;
  }
  if (loading.count(key)) {
    error = "it contains itself";
    return nullptr;
  }
  loading.insert(key);
  auto asset = loader->second(*this, name, error);
  loading.erase(key);
  if (asset) cache[key] = asset;
  return asset;
}

std::string Assets::NameOf(std::type_index type, const void* asset) const {
  for (const auto& [key, value] : cache)
    if (key.first == type && value.get() == asset) return key.second;
  return {};
}

void Assets::LogFailure(const std::string& name, const std::string& error) {
  Log::Error("asset \"" + name + "\" cannot load: " + error);
}

}  // namespace eng
