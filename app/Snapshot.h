// Snapshot: the state snapshot a scripted run or `--snapshot FILE` writes: what a player
// would see of the World at that moment, as JSON (frame, time, scene, timeScale, objects,
// ui, audio). Taking one consumes the audio system's list of sounds started since the
// previous snapshot.
// Depends on: core (World, Object), ui (Text, Button, Image), audio; game/audio (AudioManager,
// for the music key).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace eng {
class World;
}

namespace app {

nlohmann::ordered_json TakeSnapshot(eng::World& world);
// Writes TakeSnapshot as indented JSON; false (logged) when the file cannot be written.
bool WriteSnapshot(eng::World& world, const std::string& path);

}  // namespace app
