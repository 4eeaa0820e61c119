// A packet built from a chunk of 181 s at 10 Hz (1,810 positions and 18,100 barometer
// samples), and one upload of a 32 KiB packet to the stand-in against a plain multipart
// post of the same parts.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/PairedRatio.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/HttpPost.h"
#include "shared/vxcc/fcd/FcdPacket.h"
#include "tools/fcd_service/FcdUploadService.h"

namespace {

// Both benchmarks use these parameters; only the server URL varies, taken from the caller.
VXFcdInitParams benchParameters(const std::string& serverUrl) {
  VXFcdInitParams parameters;
  parameters.serverUrl = serverUrl;
  parameters.language = "en";
  parameters.app = {"install-1", "City Guide", "2.1"};
  parameters.device = {"iOS", "17.2", "Maker", "Model 7", 1};
  return parameters;
}

FcdTrip benchTrip() {
  FcdTrip trip;
  trip.tripId = "2026-12-17T23:50:00+0100#0123456789abcdef0123456789abcdef";
  trip.navigationMode = 1;
  return trip;
}

// 1,810 fixes 0.1 s apart: the last, i = 1809, has time 180.9 s, and each fix moves 1e-5 degrees
// in latitude and longitude.
void BM_FcdPacketBuildOfAChunk(benchmark::State& state) {
  std::vector<VxFcd::Location> positions(1810);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    VxFcd::Location& fix = positions[i];
    fix.latitude = 43.73f + static_cast<float>(i) * 1e-5f;
    fix.longitude = 7.42f + static_cast<float>(i) * 1e-5f;
    fix.horizontalAccuracy = 5;
    fix.verticalAccuracy = 3;
    fix.altitude = 42.5f;
    fix.course = 271.0f;
    fix.speed = 13.25f;
    fix.time = static_cast<float>(i) * 0.1f;
  }
  // The first field cycles 0.0 to 9.9 in 0.1 steps (i % 100); the second grows 0.01 per sample,
  // reaching 180.99 at i = 18099.
  std::vector<VxFcd::BarometerData> barometer(18100);
  for (std::size_t i = 0; i < barometer.size(); ++i) {
    barometer[i] = {static_cast<float>(i % 100) * 0.1f, static_cast<float>(i) * 0.01f};
  }
  // The parameters and trip are made before the loop, so only build is timed.
  const VXFcdInitParams parameters = benchParameters("http://127.0.0.1:1/tor");
  const FcdTrip trip = benchTrip();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto packet =
        FcdPacket::build(trip, 0, false, parameters, {&positions, nullptr, &barometer});
    // Each iteration builds from the same inputs, so the byte count kept from the last one stands
    // for all.
    bytes = packet->fileBytes();
    benchmark::DoNotOptimize(packet);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FcdPacketBuildOfAChunk)->Unit(benchmark::kMicrosecond);

void BM_FcdPacketUploadOf32KiB(benchmark::State& state) {
  // The service is started before its serverUrl is read for the packet's uri.
  standin::FcdUploadService service;
  service.start();
  tessara::HTTP::HttpManager::getInstance().setOnline(true);
  FcdPacket packet;
  packet.uri = FcdPacket::uriFor(benchParameters(service.serverUrl()), benchTrip().tripId, 1);
  const std::string line = "43.738400|7.424600|271|1.500|5|12.50|3|13.25\n";
  // Appends whole 45-byte lines while they fit: 728 lines make 32,760 bytes, since a 729th would
  // reach 32,805, over 32,768.
  while (packet.positions.size() + line.size() <= 32 * 1024) {
    packet.positions += line;
  }
  // Posts the same positions bytes to the same uri as one multipart request; its first part passes
  // an empty pointer and size 0.
  auto plainPost = [&packet] {
    tessara::HTTP::HttpPost post(true, tessara::HTTP::HttpPost::kMultipart, "abrakadabra");
    post.addPart("application/json", "init trip JSON", "init_trip.json", "", 0);
    post.addPart("application/octet-stream", "positions", "positions.txt",
                 packet.positions.data(), packet.positions.size());
    return post.send(packet.uri);
  };
  // The registration uses UseManualTime, so the reported times come from measurePair and not from
  // the loop's own clock.
  measurePair(state, [&packet] { return packet.send(); }, plainPost);
  // The service keeps every packet; the records are dropped between runs, untimed.
  service.reset();
  // Reports the 32,760 bytes of the positions part.
  state.counters["bytes"] = static_cast<double>(packet.positions.size());
}
BENCHMARK(BM_FcdPacketUploadOf32KiB)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
