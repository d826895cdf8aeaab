// HouseUnlockTrigger: a house's entrance trigger. The player's own house starts open and locks
// itself for `duration` seconds when the player walks in, counting down on the label above it;
// an enemy house starts locked and, while the player stands at its entrance, offers the shared
// action button for a rewarded video that opens it for `duration` seconds and sends its
// stealer home. The lock objects are visible exactly while the house is locked. Nothing is
// stored: every scene load starts from the kind's starting state.
// Depends on: engine core (Object, Routine), physics (Collider), ui (Button, Text),
// core/Registry; ads/Ads_Manager, game/enemies/EnemyStealerAI (in the .cpp).
#pragma once

#include <iterator>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Routine.h"
#include "engine/core/RunState.h"

namespace eng {
class Button;
class Collider;
class Text;
}  // namespace eng
class EnemyStealerAI;

class HouseUnlockTrigger : public eng::Component {
 public:
  enum class HouseType { UnlockableHouse = 0, PlayerHouse = 1 };

  HouseType houseType = HouseType::UnlockableHouse;
  std::vector<eng::Ref<eng::Object>> lockObjects;  // entries may be empty
  eng::Ref<eng::Button> actionButton;
  eng::Ref<eng::Text> btntxt;
  eng::Ref<eng::Object> watchImg;
  float duration = 120;
  eng::Ref<EnemyStealerAI> enemyInThisBase;
  eng::Ref<eng::Text> timerText;  // a world-space label above the house

  void OnStart() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;

  static void Register();

 private:
  void OnActionButtonClicked();
  void LockAll();
  void UnlockAll();
  eng::Routine TemporaryLockRoutine();
  eng::Routine TemporaryUnlockRoutine();
  // Stops whichever routine runs so the house never holds two.
  void Restart(eng::Routine next);

  struct Runtime {
    bool isLocked = true;
    eng::Ref<eng::Collider> triggerCollider;  // the one on this object, looked up on the first frame
    eng::RoutineHandle routine;
  };
  eng::RunState<Runtime> run;
};

template <>
struct eng::EnumNames<HouseUnlockTrigger::HouseType> {
  static constexpr const char* const kList[] = {"UnlockableHouse", "PlayerHouse"};
  static constexpr const char* const* names = kList;
  static constexpr size_t count = std::size(kList);
};
