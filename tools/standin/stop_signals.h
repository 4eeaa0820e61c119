#pragma once

#include <signal.h>

namespace standin {

// SIGINT and SIGTERM, taken from every thread so that the program can wait for them and
// stop its servers cleanly. Construct it before any server thread starts: threads inherit
// the signal mask of the thread that creates them.
class StopSignals {
 public:
  StopSignals();

  // Blocks until SIGINT or SIGTERM arrives.
  void wait();

 private:
  sigset_t signals_;
};

}  // namespace standin
