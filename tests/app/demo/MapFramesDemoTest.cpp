// One run of the map frames, as scripts/demo runs them: the replayed drives with their pictures
// and position logs; live traffic from the traffic stand-in serving the Monaco traffic data,
// the line the demo prints against the traffic manifest's situation "a", the stand-in's
// requests and the dump it writes; and the floating-car-data trip along the demo route uploaded
// to the fcd-service program. One run, since each takes minutes.

#include <gtest/gtest.h>
#include <json/json.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/app/RunYonderpicks.h"
#include "tests/app/demo/DriveDemoShown.h"
#include "tests/app/demo/FcdTripShown.h"
#include "tests/tools/mapc/MonacoManifest.h"
#include "tests/tools/standin/program_process.h"
#include "tools/traffic_service/TrafficService.h"

namespace {

using YonderpicksMapFramesDemo = YonderpicksRunTest;

// The manifest's counts of situation "a": tiles with records, records by bucket (0 to 4, 255).
struct ManifestTraffic {
  int flowTiles = 0;
  std::array<int, 6> buckets{};
  int incidentTiles = 0;
  int incidents = 0;
};

ManifestTraffic manifestTraffic(const Json::Value& manifest, int roadTiles) {
  ManifestTraffic traffic;
  for (const Json::Value& tile : manifest["situations"]["a"]["tiles"]) {
    traffic.flowTiles += tile["segments"].empty() ? 0 : 1;
    const char* keys[] = {"0", "1", "2", "3", "4", "255"};
    for (std::size_t slot = 0; slot < traffic.buckets.size(); ++slot) {
      traffic.buckets[slot] += tile["buckets"][keys[slot]].asInt();
    }
  }
  traffic.incidentTiles = roadTiles;
  traffic.incidents = static_cast<int>(manifest["incidents"].size());
  return traffic;
}

TEST_F(YonderpicksMapFramesDemo, DrawsTheDrivesTrafficAndAFloatingCarDataTrip) {
  Json::Value maps;
  ASSERT_TRUE(monaco_manifest::read(maps));
  Json::Value manifest;
  std::ifstream in(monaco_manifest::dataFolder() / "traffic" / "traffic-manifest.json");
  ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &manifest, nullptr));
  int roadTiles = 0;
  for (const Json::Value& tile : maps["tiles"]) {
    roadTiles += tile["kind"].asString() == "road" ? 1 : 0;
  }
  const ManifestTraffic expected = manifestTraffic(manifest, roadTiles);

  standin::TrafficService service(monaco_manifest::dataFolder() / "traffic" / "service");
  const std::string host = "127.0.0.1:" + std::to_string(service.start());
  const std::filesystem::path out = folder_ / "out";
  standin::testing::ProgramProcess fcdService(FCD_SERVICE_EXECUTABLE,
                                              {"--out", (out / "fcd").string()});
  std::smatch fcdPort;
  const std::string listening = fcdService.readLine();
  ASSERT_TRUE(std::regex_match(listening, fcdPort, std::regex(R"(port (\d+)\n)"))) << listening;
  const auto finished = runYonderpicks(
      {"--map-frames", monaco_manifest::versionFolder(maps).string(), "--out", out.string(),
       "--traffic-host", host, "--fcd-host", "127.0.0.1:" + fcdPort[1].str()},
      folder_);
  ASSERT_EQ(finished.status, 0) << finished.out << finished.err;

  expectDrivesDrawn(out, finished.out);
  expectHarbourDriveLogged(out, finished.out);

  const int segments = expected.buckets[0] + expected.buckets[1] + expected.buckets[2] +
                       expected.buckets[3] + expected.buckets[4] + expected.buckets[5];
  const std::string line =
      "Traffic from " + host + ": " + std::to_string(expected.flowTiles) + " flow tiles (" +
      std::to_string(segments) + " segments: closed " + std::to_string(expected.buckets[0]) +
      ", slow " + std::to_string(expected.buckets[1]) + ", moderate " +
      std::to_string(expected.buckets[2]) + ", steady " + std::to_string(expected.buckets[3]) +
      ", free " + std::to_string(expected.buckets[4]) + ", no data " +
      std::to_string(expected.buckets[5]) + "), " + std::to_string(expected.incidentTiles) +
      " incident tiles with " + std::to_string(expected.incidents) + " incidents\n";
  EXPECT_NE(finished.out.find(line), std::string::npos) << line << finished.out;

  // Each road tile asked for its flow and its incidents with the request parameters.
  EXPECT_GE(service.hits("VxTraffic/*/*/*/0/"), static_cast<std::size_t>(roadTiles));
  EXPECT_GE(service.hits("VxIncidents/*/*/0/0/"), static_cast<std::size_t>(roadTiles));
  for (const auto& request : service.requests()) {
    EXPECT_EQ(request.header("Accept-Encoding").value_or(""), "gzip, deflate") << request.path;
  }

  const std::string dump = readFile(out / "traffic-monaco.txt");
  EXPECT_TRUE(std::regex_search(dump, std::regex("^Traffic Dump ")));
  EXPECT_NE(dump.find("\nIncidents Dump"), std::string::npos);
  EXPECT_NE(dump.find("\nIncidents Routing Dump"), std::string::npos);

  expectFcdTripShown(out, finished.out);
}

}  // namespace
