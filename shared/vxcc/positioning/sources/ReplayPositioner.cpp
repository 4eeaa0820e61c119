/*
 * Replays a log: start opens a reader and fills a queue of up to ten read-ahead entries, step
 * moves entries from the queue into the newest position, and stop closes the reader. The queue,
 * reader and timing fields change only under queueLock, and the newest position under
 * positionLock, taken inside it.
 */
#include "shared/vxcc/positioning/sources/ReplayPositioner.h"

#include <cmath>

#include "shared/vxcc/base/threads/UptimeClock.h"
#include "shared/vxcc/positioning/records/GPXLogger.h"
#include "shared/vxcc/positioning/records/PositionLogger.h"

namespace {

// A step reads ahead this many entries, so that it seldom touches the file.
constexpr int kReadAhead = 10;

// Compares everything after the last dot, case-sensitively: "a.gpx" is GPX, while "a.GPX",
// "a.gpx.bak" and a path without a dot are not.
bool isGpxPath(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot != std::string::npos && path.compare(dot + 1, std::string::npos, "gpx") == 0;
}

}  // namespace

ReplayPositioner::ReplayPositioner(Clock clock)
    : clock_(clock ? std::move(clock) : uptimeMicroseconds) {}

void ReplayPositioner::clear() {
  running = false;
  queue.clear();
  if (reader != nullptr) {
    reader->close();
    reader.reset();
  }
}

bool ReplayPositioner::start(const std::string& path, bool timing) {
  std::lock_guard guard(queueLock);
  if (!active) {
    return false;
  }
  clear();
  gpxFile = isGpxPath(path) ? 1 : 0;
  useTiming = timing;
  if (gpxFile == 1) {
    reader = std::make_unique<GPXLogger>(path, BaseLogger::Read);
    reader->open();
    reader->selectPointList("trkpt");
  } else {
    reader = std::make_unique<PositionLogger>(path, BaseLogger::Read);
    reader->open();
  }
  // Cleared so that the first entry of the new file fixes the offset between clock and logged
  // time.
  clockOffset.reset();
  anchor = 0.0;
  moreData = true;
  fillQueue();
  if (queue.empty()) {
    return false;
  }
  popNext();
  running = true;
  return true;
}

// Stops at the first failed read and marks the file exhausted, so a partial batch is normal.
void ReplayPositioner::fillQueue() {
  for (int i = 0; i < kReadAhead; ++i) {
    GpsPosition entry;
    if (reader == nullptr || !reader->readPosition(entry)) {
      moreData = false;
      return;
    }
    if (!clockOffset) {
      clockOffset = static_cast<double>(clock_()) - static_cast<double>(entry.time);
    }
    queue.push_back(std::move(entry));
  }
}

void ReplayPositioner::popNext() {
  if (queue.empty()) {
    fillQueue();
  }
  if (queue.empty()) {
    return;
  }
  {
    // The matcher takes the position from another thread.
    std::lock_guard guard(positionLock);
    latest = std::move(queue.front());
  }
  queue.pop_front();
}

bool ReplayPositioner::step() {
  std::lock_guard guard(queueLock);
  if (!active || !running) {
    return false;
  }
  if (queue.empty()) {
    if (!moreData) {
      return false;
    }
    fillQueue();
    if (queue.empty()) {
      return false;
    }
  }
  if (!useTiming) {
    popNext();
    return true;
  }
  // Times are taken as doubles: logged times are outside bytes, and their differences could
  // overflow 64-bit integers.
  do {
    if (queue.empty()) {
      fillQueue();
      if (queue.empty()) {
        break;
      }
    }
    // With rate 1 and anchor 0, elapsed is the logged time of now minus the current entry's:
    // offset 4000 (clock 5000 at entry 1000), current 1000, next 3000, so at clock 7000 elapsed
    // 2000 reaches the gap and the entry is emitted.
    const double current = static_cast<double>(latest.time);
    const double next = static_cast<double>(queue.front().time);
    const double now = static_cast<double>(clock_());
    const double elapsed = rate * (now + anchor - current - *clockOffset);
    if (!(elapsed >= next - current)) {
      break;
    }
    // Re-anchoring makes the next elapsed the clock time since this emission times the rate: at
    // rate 2 a gap of 2000 passes after 1000 clock units.
    if (rate != 1.0) {
      anchor = *clockOffset + next - now;
    }
    popNext();
  } while (moreData);
  // True even when no gap has passed yet; once the file is exhausted, each step emits at most one
  // queued entry.
  return true;
}

bool ReplayPositioner::setRate(double newRate) {
  if (!active || !std::isfinite(newRate)) {
    return false;
  }
  // A step holds the lock for at most one read-ahead, so waiting for it is short.
  std::lock_guard guard(queueLock);
  rate = newRate < 0.25 ? 0.25 : newRate;
  return true;
}

double ReplayPositioner::currentRate() {
  std::lock_guard guard(queueLock);
  return rate;
}

bool ReplayPositioner::stop() {
  std::lock_guard guard(queueLock);
  if (!active || !running) {
    return false;
  }
  clear();
  return true;
}
