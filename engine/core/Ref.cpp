#include "engine/core/Ref.h"

#include <memory>
#include <vector>

namespace eng::detail {
namespace {

constexpr size_t kChunkSize = 4096;

struct HandleTable {
  // Chunks never move, so a HandleSlot* stays valid for the life of the process.
  std::vector<std::unique_ptr<HandleSlot[]>> chunks;
  size_t used = 0;
  std::vector<HandleSlot*> freeSlots;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable();  // never destroyed: statics may hold Refs at exit
  return *table;
}

}  // namespace

HandleSlot* AllocateHandle(void* target) {
  HandleTable& t = Table();
  HandleSlot* slot;
  if (!t.freeSlots.empty()) {
    slot = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    if (t.used == t.chunks.size() * kChunkSize) t.chunks.push_back(std::make_unique<HandleSlot[]>(kChunkSize));
    slot = &t.chunks[t.used / kChunkSize][t.used % kChunkSize];
    ++t.used;
  }
  slot->target = target;
  return slot;
}

void ReleaseHandle(HandleSlot* slot) {
  if (!slot || !slot->target) return;
  slot->target = nullptr;
  ++slot->generation;
  if (slot->generation == 0) slot->generation = 1;  // 0 is the generation of a null Handle
  Table().freeSlots.push_back(slot);
}

}  // namespace eng::detail
