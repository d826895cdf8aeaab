// PlayerSpeedController: the stored walking speed and its upgrades.
#include "game/progression/PlayerSpeedController.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Registry.h"
#include "game/hud/UIManager.h"
#include "game/player/ThirdPersonController.h"
#include "game/progression/SpeedUpgradePanel.h"

// Keeps currentSpeed as the one value that storage, the movement controller and the HUD are
// brought in line with. Creation publishes the instance, loads the speed and hands it to the
// controller. Upgrades and resets change the value first and then go through StoreAndShow, which
// saves, applies and displays it.
void PlayerSpeedController::OnCreate() {
  Instance = this;
  // A speed the upgrades cannot reach (a damaged or edited file) would freeze or fling the player.
  currentSpeed =
      eng::Prefs::Of(world()).GetFloat(SPEED_KEY, currentSpeed, 0.0f, std::max(maxSpeed, prefkeys::kPlayerSpeedReset));
  // The HUD reads the speed on its own first frame.
  ApplySpeed();
}

void PlayerSpeedController::IncreaseSpeed(float amount) {
  // With a cap of 200, a speed of 180 raised by 50 becomes 200, not 230.
  currentSpeed = std::min(currentSpeed + amount, maxSpeed);
  StoreAndShow();
}

void PlayerSpeedController::ResetSpeed() {
  currentSpeed = prefkeys::kPlayerSpeedReset;
  StoreAndShow();
  // The panel comes after the new speed is in place, because RefreshUI works out its texts from
  // the current speed.
  if (SpeedUpgradePanel* panel = speedUpgradePanel.Get()) {
    panel->RefreshUI();
    panel->ResetUpgrades();
  }
}

void PlayerSpeedController::StoreAndShow() {
  eng::Prefs& prefs = eng::Prefs::Of(world());
  prefs.SetFloat(SPEED_KEY, currentSpeed);
  prefs.Save();
  ApplySpeed();
  if (UIManager* hud = UIManager::Instance.Get()) hud->UpdateSpeedText(currentSpeed);
}

void PlayerSpeedController::ApplySpeed() {
  // Without a controller the speed is still kept and stored, but moves nothing.
  if (ThirdPersonController* c = controller.Get()) c->MoveSpeed = currentSpeed;
}

void PlayerSpeedController::Register() {
  eng::Registry::Global()
      .Add<PlayerSpeedController>("PlayerSpeedController")
      .Field("controller", &PlayerSpeedController::controller)
      .Field("currentSpeed", &PlayerSpeedController::currentSpeed)
      .Field("maxSpeed", &PlayerSpeedController::maxSpeed)
      .Field("speedUpgradePanel", &PlayerSpeedController::speedUpgradePanel)
      .Op("IncreaseSpeed", &PlayerSpeedController::IncreaseSpeed)
      .Op("ResetSpeed", &PlayerSpeedController::ResetSpeed);
}
