#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace standin {

// Where server threads wait: timed pauses and holds that the test releases. Every
// wait is cut at `limit` and ends at once when the gate closes, so stopping a server
// never waits for a script.
class Gate {
 public:
  explicit Gate(std::chrono::milliseconds limit) : limit_(limit) {}

  // Waits `duration` (at most the limit); false when the gate closed meanwhile.
  bool pause(std::chrono::milliseconds duration);

  // Waits until released, the limit passes or the gate closes.
  void hold();

  // Lets every request held now go on.
  void release();

  std::size_t held() const;

  // Waits until at least `count` requests are held; false on time-out.
  bool waitForHeld(std::size_t count, std::chrono::milliseconds timeout);

  // Ends every wait, now and later.
  void close();

 private:
  std::chrono::milliseconds limit_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t held_ = 0;
  std::uint64_t releases_ = 0;
  bool closed_ = false;
};

}  // namespace standin
