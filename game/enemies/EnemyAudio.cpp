// EnemyAudio: the death sound, played by name through the shared sound player.
// Depends on: engine core/Registry; game/audio/AudioManager.
#include "game/enemies/EnemyAudio.h"

#include "engine/core/Registry.h"
#include "game/audio/AudioManager.h"

void EnemyAudio::PlayDieSound() {
  if (dieSoundName.empty()) return;
  // A scene without the sound player stays silent rather than failing.
  if (AudioManager* manager = AudioManager::Instance.Get()) manager->Play(dieSoundName, 1);
}

void EnemyAudio::Register() {
  eng::Registry::Global()
      .Add<EnemyAudio>("EnemyAudio")
      .Field("dieSoundName", &EnemyAudio::dieSoundName)
      .Op("PlayDieSound", &EnemyAudio::PlayDieSound);
}
