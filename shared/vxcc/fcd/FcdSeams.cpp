#include "shared/vxcc/fcd/FcdSeams.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <random>

namespace {

// One generator per systemFcdSeams() call, shared by the copies of its seams: the collector
// and its recorder may draw from different threads.
class LockedGenerator {
 public:
  LockedGenerator() : engine_(std::random_device{}()) {}

  int draw(int low, int high) {
    std::lock_guard guard(mutex_);
    return std::uniform_int_distribution<int>(low, high)(engine_);
  }

 private:
  std::mutex mutex_;
  std::mt19937 engine_;
};

}  // namespace

FcdSeams systemFcdSeams() {
  auto generator = std::make_shared<LockedGenerator>();
  return FcdSeams{
      [] {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
      },
      [generator](int low, int high) { return generator->draw(low, high); }};
}
