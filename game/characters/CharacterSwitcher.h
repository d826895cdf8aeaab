// CharacterSwitcher: the player's playable characters. The player's object carries one model
// per character (PlayerLoadout); exactly one is current: its model is shown, the player's
// animator poses it (its avatar), and a carried worker sits on its carry point. Switching
// checks no unlock and stores nothing: every play scene starts with character 0. On desktop
// the main-row keys 1, 2 and 3 switch to characters 0, 1 and 2.
// Depends on: engine core, input, anim (Animator, Avatar), physics (Collider), scene/Registry;
// game/player/AttackSimpleAddon, hud/UIManager (in the .cpp).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/RunState.h"
#include "engine/core/Registry.h"

namespace eng {
class Animator;
class Collider;
struct Avatar;
}  // namespace eng
class AttackSimpleAddon;

// One character: its model (a child of the player), its carry point and the avatar the
// player's animator takes while it is current. The weapon lists are authored data no
// operation reads.
struct PlayerLoadout {
  eng::Ref<eng::Object> model;
  eng::Ref<eng::Object> headPoint;
  std::vector<eng::Ref<eng::Object>> weapons;
  std::vector<eng::Ref<eng::Collider>> weaponColliders;
  std::shared_ptr<eng::Avatar> characterAvatar;  // may be empty

  static void Describe(eng::RecordBuilder<PlayerLoadout>& b);
};

class CharacterSwitcher : public eng::Component {
 public:
  std::vector<PlayerLoadout> players;
  eng::Ref<AttackSimpleAddon> attackSimpleAddon;  // optional
  eng::Ref<eng::Animator> mainAnimator;           // optional

  int CurrentIndex() const { return run->currentIndex; }
  // Makes character `index` current; an index outside `players` does nothing.
  void SwitchCharacter(int index);

  void OnStart() override;
  void OnUpdate() override;

  static void Register();

 private:
  struct Runtime {
    int currentIndex = 0;
  };

  // The current character's carry point, bodies and avatar handed to the rest of the player.
  void HandOver(const PlayerLoadout& current);

  eng::RunState<Runtime> run;
};
