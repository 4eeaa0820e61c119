/*
 * Checks the flat network calls against what they leave behind. SetUp sends the VX_API log module
 * to a file in a scratch folder, and each test reads that file back to see which calls were logged
 * and with which arguments. Request parameters and the online flag are read straight from
 * ServerSettings and the HTTP manager. No test here starts the engine.
 */
#include "shared/vxcc/interface/data/VXNetworkInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

class NetworkInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only file output is asked for, so apiLog sees the lines this module writes.
    EngineLog::instance().setOutputBits(EngineLog::kAppendToFile);
    EngineLog::instance().setModuleEnabled(static_cast<int32_t>(EngineLogModule::VX_API), true);
    ASSERT_TRUE(EngineLog::instance().setLogFolder(scratch.path(), 0));
  }
  std::string apiLog() { return readWholeFile(scratch / "VX_API.appLog"); }

  ScratchFolder scratch;
};

TEST_F(NetworkInterfaceTest, ProxyCredentialsNeverReachTheLog) {
  VXConnectionProxy proxy;
  proxy.kind = VXConnectionProxy::kHttp;
  proxy.host = "proxy.example";
  proxy.port = 3128;
  proxy.user = "alice";
  proxy.password = "s3cret-Pa55";
  proxy.authenticate = true;
  proxy.enabled = true;
  EXPECT_TRUE(VX_SetProxy(proxy));
  // Enabling with two zeros is refused.
  EXPECT_FALSE(VX_EnableProxy(0, 0));
  proxy.kind = 2;
  // A proxy of kind 2 is refused.
  EXPECT_FALSE(VX_SetProxy(proxy));
  const std::string log = apiLog();
  // The accepted set call is logged by its name alone, with none of the proxy's fields after it.
  EXPECT_NE(log.find("\tVX_SetProxy\n"), std::string::npos);
  EXPECT_NE(log.find("\tVX_SetProxy 0 0"), std::string::npos);
  // Neither the password nor the user name appears anywhere in the log, the refused calls
  // included.
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
  EXPECT_EQ(log.find("alice"), std::string::npos);
}

TEST_F(NetworkInterfaceTest, RequestParametersFromNoneToMany) {
  VX_SetRequestParameters({{"appName", "Demo"}});
  EXPECT_EQ(ServerSettings::getRequestParameters(), "appName=Demo");
  // An empty map clears the string rather than keeping the previous one.
  VX_SetRequestParameters({});
  EXPECT_EQ(ServerSettings::getRequestParameters(), "");
  std::map<std::string, std::string> many;
  for (int i = 0; i < 1000; ++i) {
    many["k" + std::to_string(i)] = "v";
  }
  VX_SetRequestParameters(many);
  const std::string text = ServerSettings::getRequestParameters();
  // 1000 pairs are joined by 999 separators. The map orders keys as strings, so "k10" sorts before
  // "k2" and "k999" comes last, not first; the text therefore starts "k0=v&k1=v&k10=v".
  EXPECT_EQ(std::count(text.begin(), text.end(), '&'), 999);
  EXPECT_EQ(text.rfind("k999=v", 0), std::string::npos);
  EXPECT_EQ(text.find("k0=v&k1=v&k10=v"), 0u);
  const std::string log = apiLog();
  EXPECT_NE(log.find("\tVX_SetRequestParameters count=0"), std::string::npos);
  EXPECT_NE(log.find("\tVX_SetRequestParameters count=1000"), std::string::npos);
}

TEST_F(NetworkInterfaceTest, NeedOnlineDelayBeforeStartUpIsOnlyLogged) {
  VX_SetNeedOnlineConnectionDelay(5);
  // A negative delay is logged unchanged before start-up.
  VX_SetNeedOnlineConnectionDelay(-3);
  const std::string log = apiLog();
  EXPECT_NE(log.find("\tVX_SetNeedOnlineConnectionDelay 5\n"), std::string::npos);
  EXPECT_NE(log.find("\tVX_SetNeedOnlineConnectionDelay -3\n"), std::string::npos);
}

TEST_F(NetworkInterfaceTest, OnlineFlagIsTheHttpManagers) {
  tessara::HTTP::HttpManager::getInstance().setOnline(true);
  EXPECT_TRUE(VX_GetOnLine());
  tessara::HTTP::HttpManager::getInstance().setOnline(false);
  EXPECT_FALSE(VX_GetOnLine());
  EXPECT_NE(apiLog().find("\tVX_GetOnLine"), std::string::npos);
}

}  // namespace
