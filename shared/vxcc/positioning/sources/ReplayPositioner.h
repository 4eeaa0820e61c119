#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "shared/vxcc/base/log/BaseLogger.h"
#include "shared/vxcc/positioning/sources/Positioner.h"

// Positions read back from a text position log or a GPX file, replayed one per matcher step
// or following their logged time gaps at a settable rate.
struct ReplayPositioner : Positioner {
  using Clock = std::function<int64_t()>;  // microseconds; only differences count

  // The clock defaults to the uptime clock, which wall-clock changes do not move.
  explicit ReplayPositioner(Clock clock = nullptr);

  // Opens the file (a GPX file when its extension is exactly "gpx", else a text log) and
  // takes its first entry as the newest position. False when the source is not selected or
  // the file gives no entry; a file that is not a regular one gives none.
  bool start(const std::string& path, bool timing);
  // False when the source is not selected or no replay runs.
  bool stop();
  // Rates below 0.25 are stored as 0.25; a rate that is not finite is refused. Answers
  // whether the source is selected and the rate was taken.
  bool setRate(double newRate);
  // Moves on by one entry, or by the entries whose logged gap has passed at the rate.
  // Answers whether a position was produced.
  bool step();

  double currentRate();

  std::unique_ptr<BaseLogger> reader;
  // Clock time minus logged time, fixed by the first entry read after a start.
  std::optional<double> clockOffset;
  // Re-anchors the timeline at each emitted entry when the rate is not 1.
  double anchor = 0.0;
  double rate = 1.0;
  bool moreData = true;
  // Guards the queue, the reader, the rate and the timing fields.
  std::mutex queueLock;
  bool useTiming = true;
  // Entries read ahead from the file, oldest first.
  std::deque<GpsPosition> queue;

 private:
  void fillQueue();
  void popNext();
  void clear();

  Clock clock_;
};
