#include "game/GameComponents.h"

#include "engine/scene/Registry.h"
#include "game/audio/AudioManager.h"
#include "game/economy/CoinManager.h"
#include "game/economy/CoinUI.h"
// workers: includes
#include "game/workers/AIManager.h"
#include "game/workers/DestinationNotifier.h"
#include "game/workers/StraightLooper.h"
#include "game/workers/WorkerSelectable.h"
// base and hud: includes
#include "game/base/BaseSlot.h"
#include "game/base/BaseSlotManager.h"
#include "game/base/BaseSlotTrigger.h"
#include "game/base/BaseTrigger.h"
#include "game/economy/CoinGenerator.h"
#include "game/economy/WorkerTriggerUI.h"
#include "game/hud/UIManager.h"

void RegisterGameComponents() {
  eng::RegisterOnce("game", [] {
    eng::RegisterEngineComponents();  // game types may name engine types as bases
    CoinManager::Register();
    CoinUI::Register();
    AudioManager::Register();
    // workers: registrations
    AIManager::Register();
    DestinationNotifier::Register();
    StraightLooper::Register();
    WorkerSelectable::Register();
    // base and hud: registrations
    BaseSlot::Register();
    BaseSlotManager::Register();
    BaseSlotTrigger::Register();
    BaseTrigger::Register();
    CoinGenerator::Register();
    WorkerTriggerUI::Register();
    UIManager::Register();
  });
}
