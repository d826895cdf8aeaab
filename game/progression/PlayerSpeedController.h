// PlayerSpeedController: the play scene's walking speed, bought with coins and kept between
// runs. Loads the stored speed at creation and writes it into the player's movement
// controller; raises it (up to a cap) when an upgrade is bought and tells the HUD.
// Depends on: engine core, prefs, core/Registry; game/PrefKeys, player/ThirdPersonController,
// hud/UIManager, progression/SpeedUpgradePanel (in the .cpp).
#pragma once

#include "engine/core/Object.h"
#include "game/PrefKeys.h"

class ThirdPersonController;
class SpeedUpgradePanel;

class PlayerSpeedController : public eng::Component {
 public:
  // The scene's speed controller; set at creation with no test for a second one.
  static inline eng::Ref<PlayerSpeedController> Instance;

  eng::Ref<ThirdPersonController> controller;  // whose MoveSpeed this writes
  // Units per second; replaced at creation by the stored value, this being the default.
  float currentSpeed = prefkeys::kPlayerSpeedDefault;
  float maxSpeed = 200;
  static constexpr const char* SPEED_KEY = prefkeys::kPlayerSpeed;
  eng::Ref<SpeedUpgradePanel> speedUpgradePanel;  // refreshed and reset by ResetSpeed

  // Adds `amount`, capped at maxSpeed; stores and saves it, applies it and shows it.
  void IncreaseSpeed(float amount);
  // Back to 6 whatever the default, stored and saved; the panel's prices go back to what they
  // were when it was last opened.
  void ResetSpeed();
  bool IsMaxSpeed() const { return currentSpeed >= maxSpeed; }

  void OnCreate() override;

  static void Register();

 private:
  void ApplySpeed();
  void StoreAndShow();
};
