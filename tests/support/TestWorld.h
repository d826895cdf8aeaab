// Test support: temporary directories, a World set up for tests (fixed step, seeded, silent
// audio, its own data directory) and loading a scene from JSON text.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Engine.h"
#include "engine/core/World.h"

namespace test {

// A fresh directory under the system temp dir, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path; }
  // Writes a text file under the directory, creating parent folders.
  std::filesystem::path Write(const std::string& relative, std::string_view text) const;

 private:
  std::filesystem::path path;
};

// A World with the game's components registered, the real assets and its own data dir: the
// same systems as the game's (eng::CreateWorld).
std::unique_ptr<eng::World> MakeWorld(const std::filesystem::path& dataDir, uint64_t seed = 1);

// Loads a scene from JSON text (a record with an "objects" list) at once.
bool LoadSceneText(eng::World& world, std::string_view json, const std::string& sceneName = "Test");

// Copies docs/settings.example.json to <dataDir>/settings.json, so a run of the real game has
// its desktop ad stand-ins configured (without it the ad manager warns that they are off).
void WriteExampleSettings(const std::filesystem::path& dataDir);

constexpr float kFrame = 1.0f / 60.0f;

}  // namespace test
