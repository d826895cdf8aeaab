/*
 * Loads assets through the loader registered for their type and shares each successful result from
 * a cache keyed by type and name, while failures are not cached and can be retried.
 */
#include "engine/scene/Assets.h"

#include "engine/core/Log.h"

namespace eng {

Assets::Assets(World& inWorld, std::filesystem::path inRoot) : world(inWorld), root(std::move(inRoot)) {}

Assets::~Assets() {
  // Hooks run before the cache lets go: the template hook reaches its templates through weak
  // pointers, which could already have expired afterwards.
  for (auto& hook : shutdownHooks) hook();
  cache.clear();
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
  // A loader may load further assets through this object, so a key still in progress means a
  // cycle.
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
