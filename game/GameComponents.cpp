#include "game/GameComponents.h"

#include "engine/scene/Registry.h"
#include "game/audio/AudioManager.h"
#include "game/economy/CoinManager.h"
#include "game/economy/CoinUI.h"
// workers: includes
// base and hud: includes

void RegisterGameComponents() {
  eng::RegisterOnce("game", [] {
    eng::RegisterEngineComponents();  // game types may name engine types as bases
    CoinManager::Register();
    CoinUI::Register();
    AudioManager::Register();
    // workers: registrations
    // base and hud: registrations
  });
}
