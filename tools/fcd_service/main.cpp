// fcd-service --out DIR [--port N]: accepts floating-car-data uploads on 127.0.0.1 (an
// ephemeral port unless N is given), prints the port and the server address the engine's
// parameters name, writes the parts of every accepted packet into DIR/<trip>/<chunk>/ and
// runs until SIGINT or SIGTERM.

#include <atomic>
#include <charconv>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "tools/fcd_service/FcdPartFolder.h"
#include "tools/fcd_service/FcdUploadService.h"
#include "tools/standin/stop_signals.h"

namespace {

constexpr const char* kUsage = "usage: fcd-service --out DIR [--port N]\n";

bool readPort(std::string_view text, std::uint16_t& port) {
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  return error == std::errc() && stop == text.data() + text.size();
}

// Writes the accepted packets as they arrive; once `stopping`, those left and no more.
void writeArrivals(const standin::FcdUploadService& service, const std::filesystem::path& out,
                   const std::atomic<bool>& stopping) {
  std::size_t written = 0;
  for (bool last = false; !last;) {
    last = stopping;
    if (!last && !service.waitForPackets(written + 1, std::chrono::milliseconds(200))) {
      continue;
    }
    const std::vector<standin::FcdReceivedPacket> packets = service.packets();
    for (; written < packets.size(); ++written) {
      const standin::FcdReceivedPacket& packet = packets[written];
      if (packet.status != 200) {
        continue;
      }
      if (!standin::writeFcdPacketParts(out, packet)) {
        std::cerr << "fcd-service: cannot write chunk " << packet.chunkId << " of a trip\n";
      }
    }
  }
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
    standin::Options options;
    options.port = port;
    const std::uint16_t bound = service.start(options);
    std::cout << "port " << bound << "\n"
              << "fcd-service " << service.serverUrl() << std::endl;
    std::atomic<bool> stopping{false};
    std::thread writer([&] { writeArrivals(service, out, stopping); });
    stopSignals.wait();
    service.stop();
    stopping = true;
    writer.join();
  } catch (const std::exception& error) {
    std::cerr << "fcd-service: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
