// SceneLoader: turns scene and template JSON into object trees that are not yet live.
// Every object of a file exists and holds its data before any reference is resolved, and
// nothing goes live (no callbacks) until the caller activates the result, so a file with an
// error leaves the running game untouched. Errors name the file, the object path and the
// field. Also: templates (a single object tree kept dormant and copied by Instantiate).
// Depends on: core (World, Registry, SceneAccess), assets, nlohmann-json.
#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/assets/Assets.h"

namespace eng {

struct ProjectSettings;

class SceneLoader {
 public:
  // Limits on what one file may make; docs/ARCHITECTURE.md states them.
  static constexpr int kMaxObjectDepth = 32;        // objects inside one another, templates' included
  static constexpr size_t kMaxObjects = 50000;      // per file, each template copy counted in full

  // Builds the dormant roots of an object list; on failure returns nothing, frees what it
  // built and sets `error` to "<file>: <object path>: <field>: <problem>".
  static std::optional<std::vector<Object*>> Build(World& world, const nlohmann::json& objects,
                                                   const std::string& fileLabel, std::string& error);
};

// A template: one object tree kept dormant in its World and copied by Instantiate.
class Template {
 public:
  Template(World& inWorld, Object* inPrototype, std::string inName)
      : world(&inWorld), prototype(inPrototype), name(std::move(inName)) {}
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  const Object* Prototype() const { return prototype; }
  const std::string& Name() const { return name; }
  // The prototype's tree: how many objects a copy makes and how many levels deep it is.
  size_t ObjectCount() const { return objectCount; }
  int Height() const { return height; }
  // A live copy under `parent` (or at the root), at the template's own local transform.
  Object* Instantiate(Object* parent = nullptr) const;
  Object* Instantiate(Vec3 position, Quat rotation, Object* parent = nullptr) const;

 private:
  friend void RegisterTemplateLoader(Assets&);
  World* world;
  Object* prototype;
  std::string name;
  size_t objectCount = 0;
  int height = 0;
};

// Makes templates loadable as assets (assets/templates/<name>.json).
void RegisterTemplateLoader(Assets& assets);

}  // namespace eng
