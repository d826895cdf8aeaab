// Button clicks and code-added listeners.
#include "engine/ui/Button.h"

#include <algorithm>

namespace eng {

Button::ListenerId Button::AddListener(std::function<void()> fn) {
  run->listeners.push_back({++run->nextId, false, {}, std::move(fn)});
  return run->nextId;
}

Button::ListenerId Button::AddListener(Component& owner, std::function<void()> fn) {
  run->listeners.push_back({++run->nextId, true, Ref<Component>(&owner), std::move(fn)});
  return run->nextId;
}

bool Button::RemoveListener(ListenerId id) {
  return std::erase_if(run->listeners, [id](const Listener& l) { return l.id == id; }) > 0;
}

size_t Button::ListenerCount() const {
  return static_cast<size_t>(std::count_if(run->listeners.begin(), run->listeners.end(),
                                           [](const Listener& l) { return !l.bound || l.owner; }));
}

bool Button::Click() {
  if (!IsClickable()) return false;
  std::erase_if(run->listeners, [](const Listener& l) { return l.bound && !l.owner; });
  // Copies, and no member touched once the calls begin: a call may change the lists or
  // destroy this button.
  std::vector<PersistentCall> calls = onClick;
  std::vector<Listener> current = run->listeners;
  for (const PersistentCall& call : calls) call.Invoke();
  for (const Listener& l : current)
    if (!l.bound || l.owner) l.fn();
  return true;
}

}  // namespace eng
