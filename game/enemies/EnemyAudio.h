// EnemyAudio: lets an enemy's animation play its death sound through the shared sound player.
// An animation event named "PlayDieSound" calls it. Depends on: engine core, core/Registry;
// game/audio/AudioManager (in the .cpp).
#pragma once

#include <string>

#include "engine/core/Object.h"

class EnemyAudio : public eng::Component {
 public:
  std::string dieSoundName;  // a name from the sound player's table; empty plays nothing

  static void Register();

 private:
  void PlayDieSound();
};
