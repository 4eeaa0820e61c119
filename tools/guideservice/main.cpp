// guide-service --data DIR: serves a generated guide on three 127.0.0.1 ports, prints
// their addresses and runs until SIGINT or SIGTERM.

#include <signal.h>

#include <exception>
#include <iostream>
#include <string_view>

#include "tools/guideservice/GuideService.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--data") {
    std::cerr << "usage: guide-service --data DIR\n";
    return 2;
  }

  // A shell starts background jobs with SIGINT ignored, and an ignored signal never
  // reaches sigwait. Blocked before any server thread starts, so that only sigwait
  // below receives them.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    standin::GuideService service(argv[2]);
    std::cout << "guide " << service.guideRoot() << "\n"
              << "upload " << service.uploadBase() << "\n"
              << "media " << service.mediaBase() << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    service.stop();
  } catch (const std::exception& error) {
    std::cerr << "guide-service: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
