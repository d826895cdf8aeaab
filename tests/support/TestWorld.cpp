/*
 * Builds worlds over a caller-owned data directory and turns scene text into a short-lived file,
 * because the scene manager loads from a path.
 */
#include "tests/support/TestWorld.h"

#include <fstream>
#include <random>

#include "engine/scene/SceneManager.h"
#include "game/GameComponents.h"

namespace test {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path = base / ("skorva-test-" + std::to_string(rd()) + std::to_string(rd()));
    // False means the directory already existed, so a name collision draws new numbers instead of
    // sharing it; other failures throw.
    if (std::filesystem::create_directories(path)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing from the destructor.
  std::filesystem::remove_all(path, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, std::string_view text) const {
  auto p = path / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << text;
  return p;
}

std::unique_ptr<eng::World> MakeWorld(const std::filesystem::path& dataDir, uint64_t seed) {
  RegisterGameComponents();
  eng::WorldConfig cfg;
  cfg.dataDir = dataDir;
  cfg.seed = seed;
  return eng::CreateWorld(cfg);
}

bool LoadSceneText(eng::World& world, std::string_view json, const std::string& sceneName) {
  // The file goes when this function returns, so the load must finish reading it first.
  TempDir dir;
  auto file = dir.Write(sceneName + ".json", json);
  return eng::SceneManager::Of(world).LoadSceneFile(file, sceneName);
}

void WriteExampleSettings(const std::filesystem::path& dataDir) {
  // Climbs two levels: /r/tests/fixtures gives /r.
  const std::filesystem::path root = std::filesystem::path(SKORVA_TEST_FIXTURES).parent_path().parent_path();
  std::filesystem::create_directories(dataDir);
  std::filesystem::copy_file(root / "docs" / "settings.example.json", dataDir / "settings.json",
                             std::filesystem::copy_options::overwrite_existing);
}

}  // namespace test
