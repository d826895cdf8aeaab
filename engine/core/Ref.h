// Ref: generation-checked handles to objects and components.
// A Ref never dangles: once its target is destroyed (or destruction was requested) it tests
// false and yields nullptr, and a slot reused by a newer target does not make an old Ref
// point at it. The handle table is process-wide and never shrinks, so a Ref kept in a static
// field (a singleton's Instance) stays safe to test after the World that held its target is
// gone. Main thread only. Depends on: the standard library only.
#pragma once

#include <cstdint>
#include <type_traits>

namespace eng {

class Object;
class Component;

namespace detail {

struct HandleSlot {
  void* target = nullptr;  // Object* or Component*, by what was registered
  uint32_t generation = 1;
};

// Allocates a slot for a new target; the returned generation identifies this target.
HandleSlot* AllocateHandle(void* target);
// Invalidates every handle to the slot's current target; the slot is reused later.
void ReleaseHandle(HandleSlot* slot);

}  // namespace detail

// A handle with no type; the base of Ref<T>.
struct Handle {
  detail::HandleSlot* slot = nullptr;
  uint32_t generation = 0;

  bool Valid() const { return slot && slot->generation == generation && slot->target; }
  void* Target() const { return Valid() ? slot->target : nullptr; }
  bool operator==(const Handle& o) const { return slot == o.slot && generation == o.generation; }
};

template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target);  // defined in Object.h, where Object and Component are complete
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : handle(other.GetHandle()) {}

  T* Get() const {
    void* p = handle.Target();
    if (!p) return nullptr;
    if constexpr (std::is_base_of_v<Component, T>) {
      return static_cast<T*>(static_cast<Component*>(p));
    } else {
      return static_cast<T*>(static_cast<Object*>(p));
    }
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return handle.Valid(); }
  bool operator==(const Ref& o) const { return handle == o.handle; }
  bool operator==(std::nullptr_t) const { return !handle.Valid(); }
  bool operator==(const T* p) const { return Get() == p; }
  void Reset() { handle = {}; }

  const Handle& GetHandle() const { return handle; }
  static Ref FromHandle(Handle h) {
    Ref r;
    r.handle = h;
    return r;
  }

 private:
  Handle handle;
};

}  // namespace eng
