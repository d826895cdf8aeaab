// Button: a clickable element. Its calls come from two places: onClick, bound in scene data
// (PersistentCall), and listeners added in code. A click runs the scene-bound calls in order,
// then the code-added listeners in order. RemoveAllListeners removes only the code-added
// ones; the scene's bindings are part of the scene. A copy (Instantiate) takes the scene
// data, not the listeners: those belong to whoever added them to the original.
// The frontend's hit-test and the scripted `click` verb both end in Click().
// Depends on: core (Object, Ref, RunState), ui/PersistentCall.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/RunState.h"
#include "engine/ui/PersistentCall.h"

namespace eng {

class Button : public Component {
 public:
  using ListenerId = uint64_t;  // 0 is never issued

  bool interactable = true;
  std::vector<PersistentCall> onClick;

  ListenerId AddListener(std::function<void()> fn);
  // A listener skipped once `owner` is gone, for lambdas that use their component.
  ListenerId AddListener(Component& owner, std::function<void()> fn);
  // False when no code-added listener has this id.
  bool RemoveListener(ListenerId id);
  void RemoveAllListeners() { run->listeners.clear(); }
  // Code-added listeners still attached (a gone owner's listener does not count).
  size_t ListenerCount() const;

  // The object is active in the hierarchy, the component enabled and the button interactable.
  bool IsClickable() const { return interactable && IsActiveAndEnabled(); }
  // When clickable, runs the calls and returns true; otherwise does nothing and returns false.
  // Calls may add or remove listeners, deactivate or destroy the button: this click still
  // runs the calls and listeners there were when it began.
  bool Click();

  void SetInteractable(bool value) { interactable = value; }

 private:
  friend void RegisterUiComponents();
  struct Listener {
    ListenerId id = 0;
    bool bound = false;
    Ref<Component> owner;
    std::function<void()> fn;
  };
  void ClickFromData() { Click(); }  // operations return nothing

  struct Runtime {
    std::vector<Listener> listeners;
    ListenerId nextId = 0;
  };
  RunState<Runtime> run;
};

}  // namespace eng
