// The kit's start-up through the engine, online against the map data stand-in, seen in
// the engine's API log, at the stand-in and through the kit's own settings. Each test
// runs in a process of its own.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "platform/application/Application.h"
#include "shared/vxcc/interface/data/VXMapVersionInterface.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "tests/TSMapsFramework/TSMaps/Service/KitServiceFixture.h"
#include "tools/standin/HttpProxyStandIn.h"

namespace {

using namespace std::chrono_literals;

// Splits "a=1&b" into {a: "1", b: ""}; a repeated key keeps its last value, and an empty query
// yields one entry with an empty key and value, because the loop runs while start <= size.
std::map<std::string, std::string> queryPairs(const std::string& query) {
  std::map<std::string, std::string> pairs;
  std::size_t start = 0;
  while (start <= query.size()) {
    // find returns npos for the last pair, and min clamps it to the end of the query.
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string pair = query.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    pairs[pair.substr(0, equals)] = equals == std::string::npos ? "" : pair.substr(equals + 1);
    // Moving past the '&' can land one past the end, which ends the loop.
    start = end + 1;
  }
  return pairs;
}

class StartupThroughEngineTest : public KitServiceFixture {
 protected:
  void startAndWaitForTheVersionCheck() {
    std::atomic<bool> checked{false};
    // The observer is added before start() so the notification cannot be missed; the flag is
    // atomic because it is written in the callback and read in the wait's predicate.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        "VersionFileDownloadSuccessNotification",
        [&](const platform::Notification&) { checked.store(true); });
    start();
    ASSERT_TRUE(pumpUntil([&] { return checked.load(); }));
  }

  // Starts a version check once the one before has ended, and waits for it to end.
  void checkAgain() {
    // Waits out any check still running, while the status reads 1, before starting a new one, then
    // waits for the new one to end.
    ASSERT_TRUE(pumpUntil([] { return VX_UpdateMapVersionStatus() != 1; }));
    TSMapsService::sharedInstance().mapsVersioningManager()->checkNewVersion();
    ASSERT_TRUE(pumpUntil([] { return VX_UpdateMapVersionStatus() != 1; }));
  }

  // Every log the kit and the engine wrote.
  std::string allLogs() {
    std::string text = kitLog();
    // Adds every ".appLog" file under the fixture's root to the kit log.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(bundle.root())) {
      if (entry.path().extension() == ".appLog") {
        text += readFile(entry.path());
      }
    }
    return text;
  }
};

TEST_F(StartupThroughEngineTest, TheEngineIsStartedAndConfiguredInOrder) {
  startAndWaitForTheVersionCheck();
  const std::string log = apiLog();
  std::size_t at = 0;
  // The calls must appear in this order, though other calls may come between them.
  for (const std::string& line :
       {std::string("VX_Initialize"), std::string("VX_SetFcdParameters"),
        std::string("VX_EnableFcd 1"), std::string("VX_SetSearchFromFiles 0"),
        "VX_SetWikiTravelURL http://" + hosts.travelGuideHost + "/130625/",
        std::string("VX_SetCacheLimit 209715200"),
        std::string("VX_SetInternationalization langOpt1 3 langOpt2 1 addLangs 0 backupTranslit 1"),
        std::string("VX_SetPOIViewState 1 1 1"), std::string("VX_SetOnLine 1"),
        std::string("VX_SetRequestParameters count=5"), std::string("VX_UpdateMapVersion 0")}) {
    // The surrounding tab and newline make each call match a whole log entry, so "VX_EnableFcd 1"
    // cannot match a longer line.
    const std::size_t found = log.find("\t" + line + "\n", at);
    ASSERT_NE(found, std::string::npos) << line << " after offset " << at;
    // The next search starts past this match, which enforces the order.
    at = found + line.size();
  }

  TSMapsService& kit = TSMapsService::sharedInstance();
  EXPECT_EQ(std::string(VX_GetMapBaseURL()), service->mapServerUrl() + "v1/");
  EXPECT_EQ(kit.connectivityMode(), 0);
  EXPECT_EQ(kit.frameworkVersion(), "2.5.1");
  EXPECT_EQ(kit.apiKey(), "KEY");

  const auto lists = requestsEndingWith(std::string("/v1/") + kVersionList);
  ASSERT_FALSE(lists.empty());
  // The first version list request carries exactly these five query parameters, with no others.
  EXPECT_EQ(queryPairs(lists[0].query),
            (std::map<std::string, std::string>{{"osName", "iOS"},
                                                {"osVer", "8.0"},
                                                {"appName", "com.yonderpicks.app"},
                                                {"appVer", "1.0"},
                                                {"uid", TSUtils::uniqueDeployIdentifier()}}));
  EXPECT_EQ(lists[0].header("User-Agent"), TSUtils::userAgentStringForSettings(settings));

  auto other = TSMapsInitSettings::mapsInitSettings();
  other->setConnectivityMode(1);
  // A second start-up with another key and settings is ignored: the key stays "KEY" and
  // VX_Initialize appears once, so its first and last positions are equal.
  kit.initializeTSMapsWithAPIKey("OTHER", other);
  EXPECT_EQ(kit.apiKey(), "KEY");
  const std::string after = apiLog();
  EXPECT_EQ(after.find("\tVX_Initialize\n"), after.rfind("\tVX_Initialize\n"));
}

TEST_F(StartupThroughEngineTest, ProxySettingsRouteTheEnginesRequestsUntilCleared) {
  startAndWaitForTheVersionCheck();
  standin::HttpProxyStandIn proxy;
  ASSERT_TRUE(proxy.start());
  // The proxy answers 503; only whether a request arrived there is counted.
  proxy.setReply(standin::HttpScript::answer(503, "busy"));
  auto settings = TSProxySettings::proxySettings();
  settings->setType(0);
  settings->setIp("127.0.0.1");
  settings->setPort(proxy.port());
  settings->setUseAutenthication(true);
  settings->setUser("u");
  settings->setPassword("secret");
  TSMapsService& kit = TSMapsService::sharedInstance();
  kit.setProxySettings(settings);
  EXPECT_EQ(kit.proxySettings(), settings);

  // The version list requests that reached the proxy stand-in.
  const auto proxiedLists = [&] {
    std::size_t count = 0;
    for (const auto& request : proxy.requests()) {
      if (request.requestLine.find(std::string("/v1/") + kVersionList) != std::string::npos) {
        ++count;
      }
    }
    return count;
  };
  const std::size_t directBefore = requestsEndingWith(kVersionList).size();
  checkAgain();
  // With the proxy set, the new check goes through it once and adds nothing to the direct
  // requests.
  EXPECT_EQ(proxiedLists(), 1u);
  EXPECT_EQ(requestsEndingWith(kVersionList).size(), directBefore);
  // The logged settings show type, IP, an empty mask and the port, but not the user or password.
  EXPECT_NE(kitLog().find("] Set proxy settings to:Type:0 IP:127.0.0.1 Mask: Port:" +
                          std::to_string(proxy.port()) + "\n"),
            std::string::npos);

  kit.setProxySettings(nullptr);
  EXPECT_EQ(kit.proxySettings(), nullptr);
  checkAgain();
  EXPECT_EQ(proxiedLists(), 1u);
  EXPECT_EQ(requestsEndingWith(kVersionList).size(), directBefore + 1);
  // The password appears in none of the kit's or the engine's logs.
  EXPECT_EQ(allLogs().find("secret"), std::string::npos);
}

TEST_F(StartupThroughEngineTest, ConnectivityAndTermination) {
  startAndWaitForTheVersionCheck();
  TSMapsService& kit = TSMapsService::sharedInstance();
  // Mode 5 leaves the engine online and is logged as given.
  kit.setConnectivityMode(5);
  EXPECT_TRUE(VX_GetOnLine());
  EXPECT_NE(kitLog().find("] Setting connectivity mode:5\n"), std::string::npos);
  kit.setConnectivityMode(1);
  // Mode 1 takes the engine offline.
  EXPECT_FALSE(VX_GetOnLine());
  EXPECT_EQ(kit.connectivityMode(), 1);
  kit.setConnectivityMode(0);
  EXPECT_EQ(kit.connectivityMode(), 0);

  EXPECT_EQ(VX_SetMapLanguage(1), 1);
  // Terminating the application makes the kit finalise the engine, after which the language probe
  // answers 0.
  platform::Application::shared().terminate();
  EXPECT_NE(kitLog().find("] Application will terminate - calling VX_Finalize\n"),
            std::string::npos);
  EXPECT_EQ(VX_SetMapLanguage(1), 0);
}

}  // namespace
