#pragma once

#include <array>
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

  // A slot number outside the table is ignored.
  template <typename Fn>
  void set(std::size_t slot, Fn callback) {
    if (slot >= kSlotCount) {
      return;
    }
    VXCallbackSlot& target = slots_[slot];
    std::lock_guard lock(target.mutex);
    target.callback = reinterpret_cast<VXGenericCallback>(callback);
  }

  // Calls the slot's callback, if any, while holding the slot's mutex; a callback must
  // therefore never call the setter of its own slot. Returns whether a callback ran.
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
    reinterpret_cast<Fn>(target.callback)(std::forward<Args>(args)...);
    return true;
  }

  bool isSet(std::size_t slot);

  // Unregisters every callback but the style parse report, each slot under its own mutex.
  void clearAll();

 private:
  std::array<VXCallbackSlot, kSlotCount> slots_;
};
