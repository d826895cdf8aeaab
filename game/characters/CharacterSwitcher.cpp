// CharacterSwitcher: showing the current character's model and handing over its carry point,
// bodies and avatar; the desktop keys.
#include "game/characters/CharacterSwitcher.h"

#include <iterator>

#include "engine/anim/Animator.h"
#include "engine/anim/Avatar.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/assets/Assets.h"  // FieldTraits for the avatar asset field
#include "game/hud/UIManager.h"
#include "game/player/AttackSimpleAddon.h"

namespace {

// The model sits right after the camera root, as the player's rig expects.
constexpr size_t kModelSiblingIndex = 1;

// A key's position here is the character index it selects: Digit1 sits at position 0 and picks
// character 0. OnUpdate takes its loop length from this array.
constexpr eng::Key kCharacterKeys[] = {eng::Key::Digit1, eng::Key::Digit2, eng::Key::Digit3};

// Gives nullptr when the object is empty or gone, so a character without a headPoint passes a null
// carry point on to the addon.
eng::Transform* TransformOf(const eng::Ref<eng::Object>& o) {
  eng::Object* object = o.Get();
  return object ? &object->transform() : nullptr;
}

}  // namespace

void PlayerLoadout::Describe(eng::RecordBuilder<PlayerLoadout>& b) {
  b.Field("model", &PlayerLoadout::model)
      .Field("headPoint", &PlayerLoadout::headPoint)
      .Field("weapons", &PlayerLoadout::weapons)
      .Field("weaponColliders", &PlayerLoadout::weaponColliders)
      .Field("characterAvatar", &PlayerLoadout::characterAvatar);
}

void CharacterSwitcher::OnStart() {
  for (size_t i = 0; i < players.size(); ++i)
    if (eng::Object* model = players[i].model.Get())
      model->SetActive(static_cast<int>(i) == run->currentIndex);
  // This also covers an empty list: with no players, index 0 is already out of range and nothing
  // below may be indexed.
  if (run->currentIndex < 0 || run->currentIndex >= static_cast<int>(players.size())) return;
  const PlayerLoadout& current = players[static_cast<size_t>(run->currentIndex)];
  if (eng::Object* model = current.model.Get()) model->SetSiblingIndex(kModelSiblingIndex);
  HandOver(current);
}

// The index is checked before anything is touched, so a bad one leaves the current character shown
// and in use.
void CharacterSwitcher::SwitchCharacter(int index) {
  if (index < 0 || index >= static_cast<int>(players.size())) return;
  // The old model is hidden before the new one is shown. The order matters when index is already
  // current: the same model goes off and comes back on, where the reverse order would leave it
  // hidden.
  if (run->currentIndex >= 0 && run->currentIndex < static_cast<int>(players.size()))
    if (eng::Object* old = players[static_cast<size_t>(run->currentIndex)].model.Get()) old->SetActive(false);
  run->currentIndex = index;
  const PlayerLoadout& current = players[static_cast<size_t>(index)];
  if (eng::Object* model = current.model.Get()) {
    model->SetActive(true);
    model->SetSiblingIndex(kModelSiblingIndex);
  }
  if (UIManager* hud = UIManager::Instance.Get()) hud->SwitchImage(index);
  // Handing over comes last, once the old model is off and the new one is on, which is the same
  // state OnStart reaches before its own call.
  HandOver(current);
}

// Shared by the first start and every switch, so both leave the addon and the animator set up
// alike. The addon and the animator are handled independently; lacking one does not stop the
// other.
void CharacterSwitcher::HandOver(const PlayerLoadout& current) {
  if (AttackSimpleAddon* addon = attackSimpleAddon.Get()) {
    addon->RefreshRagdollBodies();
    addon->RefreshHeadPoint(TransformOf(current.headPoint));
  }
  // A character without an avatar leaves the animator posing what it posed before.
  if (eng::Animator* animator = mainAnimator.Get(); animator && current.characterAvatar)
    animator->avatar = current.characterAvatar;
}

// Keys beyond the list are harmless: with two players, Digit3 asks for index 2 and SwitchCharacter
// refuses it.
void CharacterSwitcher::OnUpdate() {
  const eng::Input& input = eng::Input::Of(world());
  for (size_t i = 0; i < std::size(kCharacterKeys); ++i)
    if (input.KeyboardKeyDown(kCharacterKeys[i])) SwitchCharacter(static_cast<int>(i));
}

void CharacterSwitcher::Register() {
  eng::Registry::Global()
      .Add<CharacterSwitcher>("CharacterSwitcher")
      .Field("players", &CharacterSwitcher::players)
      .Field("attackSimpleAddon", &CharacterSwitcher::attackSimpleAddon)
      .Field("mainAnimator", &CharacterSwitcher::mainAnimator)
      .Op("SwitchCharacter", &CharacterSwitcher::SwitchCharacter);
}
