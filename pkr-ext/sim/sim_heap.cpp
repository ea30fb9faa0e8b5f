// The tracked heaps: the backend's allocator and the binding's, each counting
// its allocations so that a chosen one can fail, and remembering its live
// blocks so that a leak or a second free shows in the audit.

#include <cstdlib>

#include "sim_state.h"

namespace sim {
namespace detail {

namespace {
const char* HeapName(Heap heap) {
  return heap == Heap::Backend ? "backend heap" : "binding heap";
}
}  // namespace

void* TrackedAlloc(Heap heap, size_t size) {
  auto lock = LockState();
  State& state = GetState();
  int index = static_cast<int>(heap);
  int nth = ++state.allocationCounts[index];
  if (nth == state.failingAllocation[index]) return nullptr;
  void* block = malloc(size == 0 ? 1 : size);
  if (block != nullptr) state.heapBlocks[index][block] = state.generation;
  return block;
}

void TrackedFree(Heap heap, void* block) {
  if (block == nullptr) return;
  auto lock = LockState();
  auto& blocks = GetState().heapBlocks[static_cast<int>(heap)];
  auto found = blocks.find(block);
  if (found == blocks.end()) {
    // Not ours or freed before: keep the process alive and report it.
    AddViolation(std::string(HeapName(heap)) + ": free of " +
                 Hex(reinterpret_cast<uintptr_t>(block)) +
                 ", which is not a live block");
    return;
  }
  blocks.erase(found);
  free(block);
  Changed();
}

}  // namespace detail

void* BindingHeapAlloc(size_t size) {
  return detail::TrackedAlloc(Heap::Binding, size);
}

void BindingHeapFree(void* block) { detail::TrackedFree(Heap::Binding, block); }

}  // namespace sim

void* SimBackendHeapAlloc(size_t size) {
  return sim::detail::TrackedAlloc(sim::Heap::Backend, size);
}

void SimBackendHeapFree(void* block) {
  sim::detail::TrackedFree(sim::Heap::Backend, block);
}
