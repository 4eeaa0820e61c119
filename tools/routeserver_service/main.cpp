// routeserver-service --map VERSION_FOLDER [--port N]: the route server stand-in answering
// route, reachable-area and echo requests with what an engine of its own computes on the
// compiled map version VERSION_FOLDER, offline. It listens on 127.0.0.1 (an ephemeral port
// unless N is given), prints "routes http://127.0.0.1:PORT/" once it listens and then one
// line per request, its path and query, and runs until SIGINT or SIGTERM. The routing files
// are the built kit bundle's (YPK_BUNDLE_DIR when set).

#include <charconv>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "tools/routeserver_service/EngineRouteAnswers.h"
#include "tools/routeserver_service/RouteServerService.h"
#include "tools/standin/stop_signals.h"

namespace {

constexpr const char* kUsage = "usage: routeserver-service --map VERSION_FOLDER [--port N]\n";

bool readPort(std::string_view text, std::uint16_t& port) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, port);
  return error == std::errc() && stop == end;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path map;
  std::uint16_t port = 0;
  bool valid = argc % 2 == 1;
  for (int i = 1; valid && i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--map") {
      map = argv[i + 1];
    } else if (option != "--port" || !readPort(argv[i + 1], port)) {
      valid = false;
    }
  }
  if (!valid || map.empty()) {
    std::cerr << kUsage;
    return 2;
  }

  // Before any thread starts, so that every thread leaves the two signals to the wait.
  standin::StopSignals stopSignals;

  try {
    const std::unique_ptr<standin::EngineRouteAnswers> engine =
        standin::EngineRouteAnswers::start(map, std::cerr);
    if (engine == nullptr) {
      std::cerr << "routeserver-service: no engine on " << map.string() << '\n';
      return 1;
    }
    std::mutex printing;
    const standin::Handler answer = [&](const standin::RecordedRequest& request) {
      {
        std::lock_guard guard(printing);
        std::cout << request.path << '?' << request.query << std::endl;
      }
      return engine->answer(request);
    };
    standin::RouteServerService service;
    using Service = standin::RouteServerService::Service;
    for (const Service each : {Service::kRoute, Service::kReachableArea, Service::kEcho}) {
      service.answer(each, answer);
    }
    standin::Options options;
    options.port = port;
    service.start(options);
    {
      std::lock_guard guard(printing);
      std::cout << "routes " << service.baseUrl() << std::endl;
    }
    stopSignals.wait();
    service.stop();
  } catch (const std::exception& error) {
    std::cerr << "routeserver-service: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
