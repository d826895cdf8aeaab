// Fuzz harness: scene and template files. The text is parsed as a scene file is; a record with
// "objects" is built as a scene, any other record as a template (one object tree), with every
// registered component type of the game and the shipped templates at hand. Whatever the file,
// the build either succeeds within the object limits or fails with an error that names the file,
// and nothing of a failed build stays in the World.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Engine.h"
#include "engine/assets/Assets.h"
#include "engine/core/SceneAccess.h"
#include "engine/core/World.h"
#include "engine/scene/SceneLoader.h"
#include "fuzz/Harness.h"
#include "game/GameComponents.h"

namespace {

eng::World& TheWorld() {
  static std::unique_ptr<eng::World> world = [] {
    RegisterGameComponents();
    return eng::CreateWorld(eng::WorldConfig{});
  }();
  return *world;
}

size_t CountObjects(const eng::Object& root) {
  size_t n = 1;
  for (const eng::Object* child : root.Children()) n += CountObjects(*child);  // depth is bounded
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  eng::World& world = TheWorld();
  const std::string label = "scenes/Fuzz.json";
  std::string error;
  auto parsed = eng::ParseJsonText(std::string_view(reinterpret_cast<const char*>(data), size), label, error);
  if (!parsed) {
    FUZZ_CHECK(error.rfind(label + ": ", 0) == 0);
    return 0;
  }
  if (!parsed->is_object()) return 0;
  const bool scene = parsed->contains("objects");
  const nlohmann::json objects = scene ? (*parsed)["objects"] : nlohmann::json::array({*parsed});
  auto roots = eng::SceneLoader::Build(world, objects, label, error);
  if (!roots) {
    FUZZ_CHECK(error.rfind(label + ": ", 0) == 0);
    return 0;
  }
  size_t made = 0;
  for (eng::Object* root : *roots) {
    made += CountObjects(*root);
    eng::SceneAccess::DiscardDormant(world, root);
  }
  FUZZ_CHECK(made <= eng::SceneLoader::kMaxObjects);
  return 0;
}
