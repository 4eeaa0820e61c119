/*
 * Replaces the global operator new so that every allocation adds to two process-wide counters, one
 * for calls and one for requested bytes. allocationCount and allocatedBytes read these counters.
 * Relaxed atomics keep the counts exact across threads without ordering any other memory.
 */
#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/shared/vxcc/base/CountingAllocator.h"

namespace {

std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> bytes{0};

}  // namespace

std::size_t allocationCount() {
  return allocations.load(std::memory_order_relaxed);
}

std::size_t allocatedBytes() {
  return bytes.load(std::memory_order_relaxed);
}

// The array, nothrow and sized forms of the library all end up here.
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  bytes.fetch_add(size, std::memory_order_relaxed);
  // A request for zero bytes still asks malloc for one, so the result is non-null.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}

// Memory comes from malloc above, so it goes back through free.
void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
