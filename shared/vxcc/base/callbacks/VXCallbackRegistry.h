#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <mutex>
#include <utility>

// The engine reports to the interface layer only through plain function pointers kept
// here. Each slot has its own mutex so that a setter and an engine thread reporting
// through the same slot never meet half-way, while reports through different slots
// never wait for each other.

// Every slot stores its pointer in this one type; the setter and the invoker of a slot
// agree on the real function type, and the pointer is cast back before the call.
using VXGenericCallback = void (*)();

// Slot 27: the HTTP manager is busy, the network is reachable.
using VXDownloadCallback = void (*)(bool busy, bool reachable);

struct VXCallbackSlot {
  std::mutex mutex;
  VXGenericCallback callback = nullptr;
};

class VXCallbackRegistry {
 public:
  static constexpr std::size_t kSlotCount = 37;
  static constexpr std::size_t kDownloadSlot = 27;
  // The style parse report survives clearAll: a style parse may still be finishing.
  static constexpr std::size_t kParseStyleCompleteSlot = 8;

  // The process-wide registry.
  static VXCallbackRegistry& instance();

  // A slot number outside the table is ignored, and so is a set from inside the same
  // slot's report on this thread: the report holds the slot's mutex, which is not
  // recursive, so the callback stays as it is.
  template <typename Fn>
  void set(std::size_t slot, Fn callback) {
    if (slot >= kSlotCount || reportsOnThisThread_.test(slot)) {
      return;
    }
    VXCallbackSlot& target = slots_[slot];
    std::lock_guard lock(target.mutex);
    target.callback = reinterpret_cast<VXGenericCallback>(callback);
  }

  // Calls the slot's callback, if any, while holding the slot's mutex. Returns whether a
  // callback ran.
  template <typename Fn, typename... Args>
  bool invoke(std::size_t slot, Args&&... args) {
    if (slot >= kSlotCount) {
      return false;
    }
    VXCallbackSlot& target = slots_[slot];
    std::lock_guard lock(target.mutex);
    if (target.callback == nullptr) {
      return false;
    }
    const bool outerReport = reportsOnThisThread_.test(slot);
    reportsOnThisThread_.set(slot);
    reinterpret_cast<Fn>(target.callback)(std::forward<Args>(args)...);
    reportsOnThisThread_.set(slot, outerReport);
    return true;
  }

  bool isSet(std::size_t slot);

  // Whether this thread is running the slot's report right now: its setter would be
  // ignored.
  static bool reportingOnThisThread(std::size_t slot) {
    return slot < kSlotCount && reportsOnThisThread_.test(slot);
  }

  // Unregisters every callback but the style parse report, each slot under its own mutex.
  void clearAll();

 private:
  std::array<VXCallbackSlot, kSlotCount> slots_;
  // The slots whose reports this thread is running.
  static inline thread_local std::bitset<kSlotCount> reportsOnThisThread_;
};
