// Event: a broadcast with typed arguments, usually a static field of the class that raises it.
// Listeners are free functions (removed by the id Add returns) or a component's member
// function (removed by naming the same component and member again). A listener bound to a
// component is skipped once that component is gone, so a listener that forgot to detach
// cannot be called on a dead object. Listeners may add or remove listeners while the event
// is raised: the call works on the list as it was when raising began.
// Depends on: core/Ref.h, core/Object.h (for Ref<Component>).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/Object.h"

namespace eng {

template <typename... Args>
class Event {
 public:
  using ListenerId = uint64_t;

  ListenerId Add(std::function<void(Args...)> fn) {
    Entry e;
    e.id = ++nextId;
    e.fn = std::move(fn);
    listeners.push_back(std::move(e));
    return listeners.back().id;
  }

  template <typename T>
  void Add(T* component, void (T::*method)(Args...)) {
    Entry e;
    e.id = ++nextId;
    e.bound = true;
    e.owner = Ref<Component>(component);
    e.key = KeyOf(method);
    e.fn = [component, method](Args... args) { (component->*method)(args...); };
    listeners.push_back(std::move(e));
  }

  void Remove(ListenerId id) {
    for (auto it = listeners.begin(); it != listeners.end(); ++it)
      if (it->id == id) {
        listeners.erase(it);
        return;
      }
  }

  // Removes one registration of this component's member, as adding it twice needs two removes.
  template <typename T>
  void Remove(T* component, void (T::*method)(Args...)) {
    auto key = KeyOf(method);
    Ref<Component> owner(component);
    for (auto it = listeners.begin(); it != listeners.end(); ++it)
      if (it->bound && it->owner == owner && it->key == key) {
        listeners.erase(it);
        return;
      }
  }

  // True when a live listener is attached (a dead component's listener does not count).
  bool HasListeners() const {
    for (const auto& e : listeners)
      if (!e.bound || e.owner) return true;
    return false;
  }

  void Invoke(Args... args) {
    std::vector<Entry> snapshot = listeners;
    for (auto& e : snapshot) {
      if (e.bound && !e.owner) continue;
      e.fn(args...);
    }
    Prune();
  }

  void Clear() { listeners.clear(); }
  size_t ListenerCount() const { return listeners.size(); }

 private:
  struct Entry {
    ListenerId id = 0;
    bool bound = false;
    Ref<Component> owner;
    std::array<unsigned char, 2 * sizeof(void*)> key{};
    std::function<void(Args...)> fn;
  };

  template <typename M>
  static std::array<unsigned char, 2 * sizeof(void*)> KeyOf(M method) {
    static_assert(sizeof(M) <= 2 * sizeof(void*));
    std::array<unsigned char, 2 * sizeof(void*)> key{};
    std::memcpy(key.data(), &method, sizeof(M));
    return key;
  }

  void Prune() {
    std::erase_if(listeners, [](const Entry& e) { return e.bound && !e.owner; });
  }

  std::vector<Entry> listeners;
  ListenerId nextId = 0;
};

}  // namespace eng
