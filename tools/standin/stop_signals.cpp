#include "tools/standin/stop_signals.h"

#include <pthread.h>

namespace standin {

StopSignals::StopSignals() {
  // A shell starts background jobs with SIGINT ignored, and an ignored signal never
  // reaches sigwait.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
}

void StopSignals::wait() {
  int received = 0;
  sigwait(&signals_, &received);
}

}  // namespace standin
