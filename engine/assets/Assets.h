// Assets: named assets of one World (audio clips, templates, and later materials, textures,
// fonts, animators), loaded on first use from the assets directory and cached. Each module
// registers a loader for its asset type. Asset fields in scene data name an asset; an unknown
// name is a scene error. Also: reading the JSON files the loaders and scene files are made of.
// Depends on: core (World, Registry), nlohmann-json.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/core/Registry.h"

namespace eng {

class World;

class Assets {
 public:
  // Templates placing templates: a load nested this deep inside others fails.
  static constexpr size_t kMaxNesting = 8;

  template <typename T>
  using Loader = std::function<std::shared_ptr<T>(Assets&, const std::string& name, std::string& error)>;

  Assets(World& world, std::filesystem::path root);
  ~Assets();
  Assets(const Assets&) = delete;
  Assets& operator=(const Assets&) = delete;

  // The World's store; a World assembled by hand gets one over the shipped assets on first use.
  static Assets& Of(World& world);
  // Gives the World its store over `root` (eng::CreateWorld does); a World keeps the first one.
  static Assets& Install(World& world, std::filesystem::path root);

  const std::filesystem::path& Root() const { return root; }
  World& GetWorld() { return world; }

  template <typename T>
  void RegisterLoader(Loader<T> loader) {
    loaders[std::type_index(typeid(T))] = [loader](Assets& a, const std::string& n, std::string& e) {
      return std::static_pointer_cast<void>(loader(a, n, e));
    };
  }

  // The cached asset, or a newly loaded one; nullptr with `error` set when it cannot load.
  template <typename T>
  std::shared_ptr<T> Load(const std::string& name, std::string& error) {
    return std::static_pointer_cast<T>(LoadErased(std::type_index(typeid(T)), name, error));
  }
  // The same, logging the problem.
  template <typename T>
  std::shared_ptr<T> Load(const std::string& name) {
    std::string error;
    auto a = Load<T>(name, error);
    if (!a) LogFailure(name, error);
    return a;
  }

  // The name an asset of `type` was loaded under; empty for one this store did not load.
  std::string NameOf(std::type_index type, const void* asset) const;

  // Runs when the World closes, while every system still exists (templates free their dormant
  // objects here).
  void AddShutdownHook(std::function<void()> fn) { shutdownHooks.push_back(std::move(fn)); }
  // Runs the hooks and drops every cached asset and loader; the World's closing calls it.
  void Shutdown();

 private:
  std::shared_ptr<void> LoadErased(std::type_index type, const std::string& name, std::string& error);
  void LogFailure(const std::string& name, const std::string& error);

  World& world;
  std::filesystem::path root;
  std::map<std::type_index, std::function<std::shared_ptr<void>(Assets&, const std::string&, std::string&)>>
      loaders;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache;
  std::set<std::pair<std::type_index, std::string>> loading;  // catches a template that contains itself
  std::vector<std::function<void()>> shutdownHooks;
};

// Reads and parses a JSON file (scenes, templates, animators, project.json): a regular file of
// at most kMaxAssetFileBytes, nesting and size checked while parsing (engine/core/OutsideData);
// the error names the file by `label`.
inline constexpr size_t kMaxAssetFileBytes = 16 * 1024 * 1024;
std::optional<nlohmann::json> ReadJsonFile(const std::filesystem::path& path, const std::string& label,
                                           std::string& error);
// The same parse of text already read.
std::optional<nlohmann::json> ParseJsonText(std::string_view text, const std::string& label, std::string& error);

// Asset fields: a shared pointer to a registered asset type, written as the asset's name.
template <typename T>
struct FieldTraits<std::shared_ptr<T>> {
  static void Load(std::shared_ptr<T>& out, const nlohmann::json& j, FieldContext& ctx) {
    if (j.is_null()) return void(out.reset());
    if (!j.is_string()) return ctx.Error("expected an asset name, got " + detail::JsonTypeName(j));
    std::string error;
    out = Assets::Of(ctx.GetWorld()).template Load<T>(j.get<std::string>(), error);
    if (!out) ctx.Error("asset \"" + j.get<std::string>() + "\": " + error);
  }
  static nlohmann::json Save(const std::shared_ptr<T>& asset, SaveContext& ctx) {
    if (!asset) return nullptr;
    return ctx.AssetName(std::type_index(typeid(T)), asset.get());
  }
  static FieldShape Shape() {
    FieldShape shape = detail::ShapeOf(FieldShape::Kind::Asset);
    shape.asset = std::type_index(typeid(T));
    return shape;
  }
};

}  // namespace eng
