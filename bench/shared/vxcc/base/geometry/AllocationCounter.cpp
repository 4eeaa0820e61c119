/*
 * Replaces the global scalar and array forms of operator new and operator delete, so that
 * allocationCount can report how many allocations the geometry benchmarks make. Array new forwards
 * to scalar new, so each allocation is counted once. Every delete returns the memory through free.
 */
#include "bench/shared/vxcc/base/geometry/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::uint64_t> allocations{0};
}

std::uint64_t allocationCount() {
  return allocations.load(std::memory_order_relaxed);
}

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  // A zero-byte request still gets a distinct non-null block of one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}

// Forwards to the scalar form, so array allocations are counted there and not twice.
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
