#include "game/GameComponents.h"

#include "engine/Engine.h"
#include "engine/core/Registry.h"
#include "game/audio/AudioManager.h"
#include "game/economy/CoinManager.h"
#include "game/economy/CoinUI.h"
// hud and progression: includes
#include "game/progression/PlayerSpeedController.h"
#include "game/progression/ShopTrigger.h"
#include "game/progression/SpeedUpgradePanel.h"
// workers: includes
// player: includes
#include "game/player/ThirdPersonController.h"
#include "game/player/ThirdPersonInputs.h"
#include "game/workers/AIManager.h"
#include "game/workers/DestinationNotifier.h"
#include "game/workers/StraightLooper.h"
#include "game/workers/WorkerSelectable.h"
// base and hud: includes
// attack and weapons: includes
#include "ads/Ads_Manager.h"
#include "ads/GDPR.h"
#include "ads/RemoteConfigurationSetting.h"
#include "ads/ShowInter.h"
#include "ads/moderemote.h"
#include "game/player/PlayerHitReaction.h"
#include "game/base/BaseSlot.h"
#include "game/base/BaseSlotManager.h"
#include "game/base/BaseSlotTrigger.h"
#include "game/base/BaseTrigger.h"
#include "game/economy/CoinGenerator.h"
#include "game/economy/WorkerTriggerUI.h"
#include "game/hud/UIManager.h"
#include "game/player/AttackSimpleAddon.h"
#include "game/weapons/RewardableObject.h"
#include "game/weapons/WeaponManager.h"
// melee enemy: includes
#include "game/enemies/EnemyAI.h"
#include "game/enemies/EnemyAudio.h"
// stealer enemy: includes
#include "game/enemies/EnemyStealerAI.h"
// houses: includes
#include "game/houses/HouseUnlockTrigger.h"
// screens and skins: includes
#include "game/screens/LoadingManager.h"
#include "game/screens/MainMenuManager.h"
#include "game/screens/SettingsManager.h"
#include "game/skins/AccessorySelectionUI.h"
#include "game/skins/ApplySelectedMaterial.h"
#include "game/skins/PlayerAccessoryLoader.h"
#include "game/skins/PlayerAccessoryManager.h"
#include "game/skins/PlayerSelection.h"
// characters, VIP base, intro and ad-reward items: includes
#include "game/characters/CharacterSelectionShop.h"
#include "game/characters/CharacterSwitcher.h"
#include "game/characters/CharacterUnlockManager.h"
#include "game/cutscene/CutsceneManager.h"
#include "game/progression/AdRewardItem.h"
#include "game/progression/VIPBaseTrigger.h"

void RegisterGameComponents() {
  eng::RegisterOnce("game", [] {
    eng::RegisterEngineComponents();  // game types may name engine types as bases
    CoinManager::Register();
    CoinUI::Register();
    AudioManager::Register();
    // hud and progression: registrations
    PlayerSpeedController::Register();
    SpeedUpgradePanel::Register();
    ShopTrigger::Register();
    // workers: registrations
    // player: registrations
    ThirdPersonInputs::Register();
    ThirdPersonController::Register();
    AIManager::Register();
    DestinationNotifier::Register();
    StraightLooper::Register();
    WorkerSelectable::Register();
    // base and hud: registrations
    // attack and weapons: registrations
    AttackSimpleAddon::Register();
    PlayerHitReaction::Register();
    WeaponManager::Register();
    RewardableObject::Register();
    Ads_Manager::Register();
    GDPR::Register();
    RemoteConfigurationSetting::Register();
    ShowInter::Register();
    moderemote::Register();
    BaseSlot::Register();
    BaseSlotManager::Register();
    BaseSlotTrigger::Register();
    BaseTrigger::Register();
    CoinGenerator::Register();
    WorkerTriggerUI::Register();
    UIManager::Register();
    // melee enemy: registrations
    EnemyAI::Register();
    EnemyAudio::Register();
    // stealer enemy: registrations
    EnemyStealerAI::Register();
    // houses: registrations
    HouseUnlockTrigger::Register();
    // screens and skins: registrations
    LoadingManager::Register();
    MainMenuManager::Register();
    SettingsManager::Register();
    PlayerAccessoryManager::Register();
    ApplySelectedMaterial::Register();
    PlayerAccessoryLoader::Register();
    PlayerSelection::Register();
    AccessorySelectionUI::Register();
    // characters, VIP base, intro and ad-reward items: registrations
    CharacterSwitcher::Register();
    CharacterUnlockManager::Register();
    CharacterSelectionShop::Register();
    VIPBaseTrigger::Register();
    CutsceneManager::Register();
    AdRewardItem::Register();
  });
}
