// fcd-service --out DIR [--port N]: accepts floating-car-data uploads on 127.0.0.1 (an
// ephemeral port unless N is given), prints the port and the server address the engine's
// parameters name, writes the parts of every accepted packet into DIR/<trip>/<chunk>/
// before answering it, and runs until SIGINT or SIGTERM.

#include <charconv>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "tools/fcd_service/FcdPartFolder.h"
#include "tools/fcd_service/FcdUploadService.h"
#include "tools/standin/stop_signals.h"

namespace {

constexpr const char* kUsage = "usage: fcd-service --out DIR [--port N]\n";

bool readPort(std::string_view text, std::uint16_t& port) {
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  return error == std::errc() && stop == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path out;
  std::uint16_t port = 0;
  bool valid = argc % 2 == 1;
  for (int i = 1; valid && i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--out") {
      out = argv[i + 1];
    } else if (option == "--port") {
      valid = readPort(argv[i + 1], port);
    } else {
      valid = false;
    }
  }
  if (!valid || out.empty()) {
    std::cerr << kUsage;
    return 2;
  }

  standin::StopSignals stopSignals;

  try {
    std::filesystem::create_directories(out);
    standin::FcdUploadService service;
    service.setAcceptedSink([&out](const standin::FcdReceivedPacket& packet) {
      if (!standin::writeFcdPacketParts(out, packet)) {
        std::cerr << "fcd-service: cannot write chunk " << packet.chunkId << " of a trip\n";
      }
    });
    standin::Options options;
    options.port = port;
    const std::uint16_t bound = service.start(options);
    std::cout << "port " << bound << "\n"
              << "fcd-service " << service.serverUrl() << std::endl;
    stopSignals.wait();
    service.stop();
  } catch (const std::exception& error) {
    std::cerr << "fcd-service: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
