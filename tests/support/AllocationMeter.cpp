/*
 * Counts heap bytes held, the highest count reached and how many allocations were made, in three
 * process-wide atomics fed by added and removed. Under AddressSanitizer or ThreadSanitizer the
 * counts come from the sanitizer's malloc and free hooks. Otherwise the global operator new and
 * delete are replaced, and each block is measured by malloc_usable_size, so a free subtracts
 * exactly what its allocation added. The allocation_meter functions only read these counters or
 * reset the peak.
 */
#include "tests/support/AllocationMeter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define YPK_METER_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define YPK_METER_SANITIZER_HOOKS 1
#endif
#endif

#if !defined(YPK_METER_SANITIZER_HOOKS)
#include <malloc.h>
#endif

namespace {

std::atomic<long long> held{0};
std::atomic<long long> highest{0};
std::atomic<long long> made{0};

void added(std::size_t size) {
  made.fetch_add(1, std::memory_order_relaxed);
  // fetch_add returns the total before the add, so size is added once more to get the new total:
  // 100 held plus 24 gives 124.
  const long long now = held.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
  long long seen = highest.load();
  // Raises highest only while the new total exceeds it; a failed compare_exchange_weak reloads
  // seen, so a larger peak stored by another thread ends the loop.
  while (now > seen && !highest.compare_exchange_weak(seen, now)) {
  }
}

void removed(std::size_t size) {
  held.fetch_sub(static_cast<long long>(size));
}

}  // namespace

#if defined(YPK_METER_SANITIZER_HOOKS)

// The sanitizer runtimes' allocator interface; declared here because not every
// compiler ships its header.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                 std::size_t),
                                              void (*freeHook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}

namespace {

void onMalloc(const volatile void*, std::size_t size) {
  added(size);
}

// The free hook gets no size, so the block's size is asked of the sanitizer to undo what onMalloc
// added.
void onFree(const volatile void* pointer) {
  removed(__sanitizer_get_allocated_size(pointer));
}

// Installed before main, so that everything a test allocates is seen.
const bool installed = __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;

}  // namespace

#else

void* operator new(std::size_t size) {
  // A zero-byte request asks malloc for one byte, so a null result can only mean failure.
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  // The usable size, which may exceed the request, is counted because delete can measure only
  // that.
  added(malloc_usable_size(memory));
  return memory;
}

void operator delete(void* memory) noexcept {
  if (memory != nullptr) {
    removed(malloc_usable_size(memory));
    std::free(memory);
  }
}

// The sized form ignores its size and measures the block like the unsized one, so both paths
// subtract the same amount.
void operator delete(void* memory, std::size_t) noexcept {
  operator delete(memory);
}

#endif

namespace allocation_meter {

long long current() {
  return held.load();
}

long long peak() {
  return highest.load();
}

// After this, peak() equals current() until the heap grows again.
void resetPeak() {
  highest.store(held.load());
}

long long allocations() {
  return made.load(std::memory_order_relaxed);
}

}  // namespace allocation_meter
