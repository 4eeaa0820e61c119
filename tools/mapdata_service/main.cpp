// mapdata-service --root DIR [--prefix PATH]: serves a map data tree (mapc's service
// tree) on an ephemeral 127.0.0.1 port, prints the port and the map server address,
// and runs until SIGINT or SIGTERM.

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "tools/mapdata_service/MapDataService.h"
#include "tools/standin/stop_signals.h"

namespace {

constexpr const char* kUsage = "usage: mapdata-service --root DIR [--prefix PATH]\n";

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path root;
  std::string prefix = standin::MapDataService::kDefaultPrefix;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--root") {
      root = argv[i + 1];
    } else if (option == "--prefix") {
      prefix = argv[i + 1];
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
    standin::MapDataService service(root, prefix);
    const std::uint16_t port = service.start();
    std::cout << "port " << port << "\n"
              << "map-server " << service.mapServerUrl() << std::endl;
    stopSignals.wait();
    service.stop();
  } catch (const std::exception& error) {
    std::cerr << "mapdata-service: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
