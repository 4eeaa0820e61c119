// Where the manager asks for tiles: the addresses the current version's record names, else
// the default paths on the configured traffic host, else nowhere.

#include <gtest/gtest.h>

#include <string>

#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"

namespace {

TrafficTileEntry tileRequest(int32_t fc, int32_t tileId) {
  TrafficTileEntry request;
  request.fc = fc;
  request.tileId = tileId;
  return request;
}

TEST(TrafficServiceAddressTest, TheRecordThenTheConfiguredHostNameTheService) {
  MonacoMapCopy monaco;
  if (!monaco.available()) {
    GTEST_SKIP() << "the compiled Monaco map is missing";
  }
  // The uid parameter must show up in the query that every built address ends with.
  ServerSettings::setRequestParameters({{"uid", "7"}});
  MapAccess* access = MapAccess::createInstance(monaco.parameters, 0);
  const std::string query = "?" + ServerSettings::getRequestParameters();
  const std::string withoutTraffic = "20150413 0 http://m/ r 1 n 1\n";
  // This version line adds two traffic addresses after the map fields, and those addresses
  // override any configured host.
  const std::string withTraffic = "20150413 0 http://m/ r 1 n 1 http://t:1/F/ http://t:1/I/\n";

  struct Case {
    std::string versionList;
    // The host, once set, stays for the rows after it.
    std::string host;
    std::string flowAddress;
    std::string incidentAddress;
  };
  // The four rows cover neither source, the record only, the host only, and both, where the
  // record's addresses win.
  const Case cases[] = {
      {withoutTraffic, "", "", ""},
      {withTraffic, "", "http://t:1/F/", "http://t:1/I/"},
      {withoutTraffic, "127.0.0.1:8080", "http://127.0.0.1:8080/Traffic/2.0/VxTraffic/",
       "http://127.0.0.1:8080/Traffic/2.0/VxIncidents/"},
      {withTraffic, "127.0.0.1:8080", "http://t:1/F/", "http://t:1/I/"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.versionList + each.host);
    // The version list is rewritten and read again before each case, so each case sees only its
    // own record.
    writeWholeFile(monaco.scratch() / "data/v1/version.txt", each.versionList);
    access->readMapVersionList();
    ServerSettings::setTrafficHost(each.host);
    // The addresses are taken when the manager is made.
    TrafficManager manager;
    std::string flowUrl;
    std::string incidentUrl;
    // buildTileUrl reports whether an address exists, so without any service it returns false for
    // both kinds.
    EXPECT_EQ(manager.buildTileUrl(tileRequest(kTrafficFlowMinor, 1234), flowUrl),
              !each.flowAddress.empty());
    EXPECT_EQ(manager.buildTileUrl(tileRequest(kTrafficIncidents, 1234), incidentUrl),
              !each.incidentAddress.empty());
    if (!each.flowAddress.empty()) {
      // The address is followed by the map version, the tile id, a kind-specific part, 0 and the
      // query string. The flow part is 3 and the incident part is 0.
      EXPECT_EQ(flowUrl, each.flowAddress + "20150413/1234/3/0/" + query);
      EXPECT_EQ(incidentUrl, each.incidentAddress + "20150413/1234/0/0/" + query);
    }
  }
}

}  // namespace
