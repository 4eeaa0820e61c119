#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "shared/vxcc/base/http/HttpConnection.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/http/UserAgent.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/base/codecs/codec_test_support.h"
#include "tools/standin/ScriptedHttpServer.h"

using tessara::HTTP::HttpManager;
using tessara::HTTP::HttpRequest;

// Starts every HTTP test from the same state: online, no proxies, no user agent, and an
// origin stand-in on 127.0.0.2. The time-out is shortened to a few seconds, which a loaded
// machine under a sanitizer still meets; stall tests shorten it further.
class HttpTest : public ::testing::Test {
 protected:
  static constexpr std::chrono::milliseconds kTestTimeout{5000};
  static constexpr std::chrono::milliseconds kShortTimeout{400};

  void SetUp() override {
    resetSettings();
    HttpManager::getInstance().setOnline(true);
    HttpConnection::setReceiveTimeoutForTesting(kTestTimeout);
    ASSERT_TRUE(origin.start("127.0.0.2"));
  }

  void TearDown() override {
    origin.stop();
    HttpConnection::setReceiveTimeoutForTesting(HttpConnection::kReceiveTimeout);
    HttpConnection::setResolverForTesting({});
    resetSettings();
  }

  static void resetSettings() {
    VXConnectionProxy web;
    ServerSettings::setProxy(web);
    VXConnectionProxy socks;
    socks.kind = VXConnectionProxy::kSocks;
    ServerSettings::setProxy(socks);
    setUserAgent("");
  }

  // Echoes module 9 ("HttpManager") to standard output for the test's checks.
  static void echoHttpLog() {
    EngineLog::instance().setOutputBits(EngineLog::kEchoToStdout);
    EngineLog::instance().setModuleEnabled(static_cast<int32_t>(EngineLogModule::HttpManager),
                                           true);
  }

  static std::string body(const HttpRequest& request) {
    if (request.ownBody == nullptr) {
      return {};
    }
    return std::string(reinterpret_cast<const char*>(request.ownBody->start()),
                       request.ownBody->size());
  }

  standin::ScriptedHttpServer origin;
};
