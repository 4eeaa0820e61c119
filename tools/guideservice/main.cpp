// guide-service --data DIR: serves a generated guide on three 127.0.0.1 ports, prints
// their addresses and runs until SIGINT or SIGTERM.

#include <exception>
#include <iostream>
#include <string_view>

#include "tools/guideservice/GuideService.h"
#include "tools/standin/stop_signals.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--data") {
    std::cerr << "usage: guide-service --data DIR\n";
    return 2;
  }

  standin::StopSignals stopSignals;

  try {
    standin::GuideService service(argv[2]);
    std::cout << "guide " << service.guideRoot() << "\n"
              << "upload " << service.uploadBase() << "\n"
              << "media " << service.mediaBase() << std::endl;
    stopSignals.wait();
    service.stop();
  } catch (const std::exception& error) {
    std::cerr << "guide-service: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
