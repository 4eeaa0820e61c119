// Monaco's traffic downloaded from the traffic stand-in, dumped, imported by a fresh manager
// and dumped again: the two dumps hold the same lines, split positions included.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/traffic/TrafficManagerProbe.h"
#include "tools/traffic_service/TrafficService.h"

namespace {

// The lines after the header and the empty line, sorted: tiles of hash maps come in the
// order of each manager's own maps.
std::vector<std::string> sortedBody(const std::string& text) {
  std::istringstream in(text.substr(text.find("\n\n") + 2));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(TrafficDumpMonacoTest, ADumpImportedAgainWritesTheSameState) {
  MonacoMapCopy monaco;
  if (!monaco.available()) {
    GTEST_SKIP() << "the compiled Monaco map is missing";
  }
  standin::TrafficService service(std::string(YPK_MONACO_TRAFFIC) + "/service");
  service.start();
  MapAccess* access = MapAccess::createInstance(monaco.parameters, 0);
  ServerSettings::setTrafficHost("127.0.0.1:" + std::to_string(service.port()));
  tessara::HTTP::HttpManager::getInstance().setOnline(true);
  std::vector<uint32_t> tiles;
  // The road tiles of every level.
  access->getRoadsTree(0).queryMode1(MonacoMapCopy::box(), 5, tiles);
  ASSERT_EQ(tiles.size(), 5u);

  const std::string first = monaco.scratch() / "first.txt";
  {
    TrafficManager downloaded;
    TrafficManagerProbe(downloaded).enable(true, true);
    for (const uint32_t tile : tiles) {
      for (const int32_t fc : {kTrafficFlowMajor, kTrafficFlowMinor}) {
        std::vector<uint32_t> changed;
        int32_t timestamp = 0;
        EXPECT_EQ(downloaded.downloadFlowTile(trafficEntry(fc, static_cast<int32_t>(tile)), changed,
                                              timestamp),
                  kTrafficTileDone);
      }
      EXPECT_EQ(downloaded.downloadIncidentTile(
                    trafficEntry(kTrafficIncidents, static_cast<int32_t>(tile))),
                kTrafficTileDone);
    }
    downloaded.dumpTraffic(first);
  }
  const std::string firstText = readWholeFile(first);
  ASSERT_NE(firstText.find("Flow Tile"), std::string::npos);
  ASSERT_NE(firstText.find("inc id: 2001, "), std::string::npos);

  TrafficManager imported;
  imported.importTraffic(first);
  const std::string second = monaco.scratch() / "second.txt";
  imported.dumpTraffic(second);
  EXPECT_EQ(sortedBody(readWholeFile(second)), sortedBody(firstText));
}

}  // namespace
