// traffic-service --root DIR [--situation NAME]: serves the traffic tree `mapc traffic`
// wrote (its "service" folder) on an ephemeral 127.0.0.1 port, prints the port and the
// flow and incident service addresses, and runs until SIGINT or SIGTERM.

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "tools/standin/stop_signals.h"
#include "tools/traffic_service/TrafficService.h"

namespace {

constexpr const char* kUsage = "usage: traffic-service --root DIR [--situation NAME]\n";

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path root;
  std::string situation = "a";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--root") {
      root = argv[i + 1];
    } else if (option == "--situation") {
      situation = argv[i + 1];
    } else {
      root.clear();
      break;
    }
  }
  if (argc % 2 != 1 || root.empty()) {
    std::cerr << kUsage;
    return 2;
  }

  standin::StopSignals stopSignals;

  try {
    standin::TrafficService service(root, situation);
    const std::uint16_t port = service.start();
    std::cout << "port " << port << "\n"
              << "traffic-service " << service.flowServiceUrl() << "\n"
              << "incidents-server " << service.incidentServiceUrl() << std::endl;
    stopSignals.wait();
    service.stop();
  } catch (const std::exception& error) {
    std::cerr << "traffic-service: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
