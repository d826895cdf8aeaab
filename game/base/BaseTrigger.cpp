// BaseTrigger: putting down carried workers when the player walks into the base area.
#include "game/base/BaseTrigger.h"

#include "engine/anim/Animator.h"
#include "engine/physics/Physics.h"
#include "engine/core/Registry.h"
#include "game/economy/CoinGenerator.h"

void BaseTrigger::OnTriggerEnter(eng::Collider& other) {
  eng::Object* root = other.object().Root();
  if (root->CompareTag("Player"))
    if (auto* animator = root->GetComponent<eng::Animator>()) animator->SetBool("isPicked", false);
  // A carried worker hangs under the player's carry point, so it arrives with the player.
  for (CoinGenerator* generator : other.object().GetComponentsInChildren<CoinGenerator>())
    generator->PlaceInBase();
}

void BaseTrigger::Register() {
  eng::Registry::Global().Add<BaseTrigger>("BaseTrigger");
}
