/*
 * Provides the default RetryClock for the whole process: its seconds come from
 * std::chrono::steady_clock, which never goes back, and a pause sleeps the calling thread.
 */
#include "shared/vxcc/router/server/RetryClock.h"

#include <thread>

namespace {

class SteadyRetryClock final : public RetryClock {
 public:
  double seconds() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void pause(std::chrono::milliseconds length) override { std::this_thread::sleep_for(length); }
};

}  // namespace

RetryClock& steadyRetryClock() {
  // A function-local static is built on the first call, and that construction is thread-safe;
  // every later caller shares the same object.
  static SteadyRetryClock clock;
  return clock;
}
