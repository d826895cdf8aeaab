// Test support: reading the game's state snapshots (--snapshot, the `snapshot` verb): the file
// as JSON, a label's text and an object's active flag by path.
#pragma once

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace test {

// The parsed file; a discarded value when it is missing or not JSON.
inline nlohmann::json ReadJson(const std::filesystem::path& p) {
  std::ifstream in(p);
  return nlohmann::json::parse(in, nullptr, false);
}

inline std::string LabelText(const nlohmann::json& snapshot, const std::string& path) {
  for (const auto& l : snapshot["ui"]["labels"])
    if (l["path"] == path) return l["text"];
  return "(no label " + path + ")";
}

// "active", "inactive", or "missing" when the snapshot has no such object.
inline std::string ActiveState(const nlohmann::json& snapshot, const std::string& path) {
  for (const auto& o : snapshot["objects"])
    if (o["path"] == path) return o["active"].get<bool>() ? "active" : "inactive";
  return "missing";
}

}  // namespace test
