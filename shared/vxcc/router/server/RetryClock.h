#pragma once

#include <chrono>

// Time as a retry loop sees it: how much has passed and a pause between attempts. The
// engine runs on the steady clock; a test gives its own so that minutes of waiting take
// no time.
class RetryClock {
 public:
  virtual ~RetryClock() = default;
  // Seconds since a fixed point of this clock's own.
  virtual double seconds() = 0;
  virtual void pause(std::chrono::milliseconds length) = 0;
};

// The steady clock and a sleep of the calling thread; one for the whole process.
RetryClock& steadyRetryClock();
