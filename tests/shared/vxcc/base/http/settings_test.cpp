/*
 * Checks the helpers behind HTTP configuration: base64Encode against the standard test vectors,
 * the sorted and percent-encoded query built from request parameters, and service addresses that
 * ignore empty texts. It also checks the proxy records that ServerSettings keeps. Kind 0 is the
 * web proxy, read through getHttpProxy, and kind 1 is the SOCKS proxy with its own getters; kind 2
 * is refused and leaves both unchanged.
 */
#include <gtest/gtest.h>

#include "shared/vxcc/base/http/Base64.h"
#include "shared/vxcc/base/http/ServerSettings.h"

namespace {

// Builds a proxy record with only kind, host, port and enabled set; the credential fields keep
// their defaults.
VXConnectionProxy record(int kind, const std::string& host, int port, bool enabled) {
  VXConnectionProxy proxy;
  proxy.kind = kind;
  proxy.host = host;
  proxy.port = port;
  proxy.enabled = enabled;
  return proxy;
}

TEST(Base64, MatchesTheRfc4648Vectors) {
  const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
  for (const auto& [input, expected] : vectors) {
    // Starting from stale text shows that base64Encode replaces the output rather than appending
    // to it.
    std::string out = "stale";
    base64Encode(out, input, std::string(input).size());
    EXPECT_EQ(out, expected) << input;
  }
}

TEST(ServerSettings, RequestParametersAreSortedEncodedAndSkipEmptyPairs) {
  // The pair with an empty uid is dropped. Keys come out sorted, so appName comes before osName,
  // and the space becomes %20.
  ServerSettings::setRequestParameters({{"uid", ""}, {"osName", "iOS"}, {"appName", "My App"}});
  EXPECT_EQ(ServerSettings::getRequestParameters(), "appName=My%20App&osName=iOS");
  ServerSettings::setRequestParameters({{"a", "x-_.~/"}});
  // The characters - _ . ~ pass through unchanged, while / is percent-encoded.
  EXPECT_EQ(ServerSettings::getRequestParameters(), "a=x-_.~%2F");
  ServerSettings::setRequestParameters({});
  EXPECT_EQ(ServerSettings::getRequestParameters(), "");
  // A pair with an empty value or an empty key is dropped, which leaves an empty query.
  ServerSettings::setRequestParameters({{"only", ""}, {"", "value"}});
  EXPECT_EQ(ServerSettings::getRequestParameters(), "");
}

TEST(ServerSettings, ServiceAddressesIgnoreEmptyTexts) {
  ServerSettings::setMapServerUrl("http://maps.example/");
  // An empty address leaves the previous one in place.
  ServerSettings::setMapServerUrl("");
  EXPECT_EQ(ServerSettings::getMapServerUrl(), "http://maps.example/");
  ServerSettings::setRouteServerUrl("http://route.example/");
  ServerSettings::setFcdBaseUrl("http://fcd.example/");
  ServerSettings::setWikiTravelUrl("http://guide.example/");
  EXPECT_EQ(ServerSettings::getRouteServerUrl(), "http://route.example/");
  EXPECT_EQ(ServerSettings::getFcdBaseUrl(), "http://fcd.example/");
  EXPECT_EQ(ServerSettings::getWikiTravelUrl(), "http://guide.example/");
}

TEST(ServerSettings, AProxyNeedsHostAndPortToBeEnabled) {
  // Port 0 is refused, and getHttpProxy then leaves both of its outputs as they were.
  EXPECT_FALSE(ServerSettings::setProxy(record(0, "10.0.0.1", 0, true)));
  std::string host = "untouched";
  int port = -1;
  EXPECT_FALSE(ServerSettings::getHttpProxy(host, port));
  EXPECT_EQ(host, "untouched");
  EXPECT_EQ(port, -1);

  EXPECT_FALSE(ServerSettings::setProxy(record(0, "", 8080, true)));
  // With no valid record stored, the proxy cannot be switched on.
  EXPECT_FALSE(ServerSettings::enableProxy(0, 1));

  EXPECT_TRUE(ServerSettings::setProxy(record(0, "10.0.0.1", 3128, true)));
  // enableProxy(0, 2) fails and leaves the web proxy off until enableProxy(0, 1) turns it back on.
  EXPECT_FALSE(ServerSettings::enableProxy(0, 2));
  EXPECT_FALSE(ServerSettings::getHttpProxy(host, port));
  EXPECT_TRUE(ServerSettings::enableProxy(0, 1));
  EXPECT_TRUE(ServerSettings::getHttpProxy(host, port));
  EXPECT_EQ(host, "10.0.0.1");
  EXPECT_EQ(port, 3128);
  EXPECT_FALSE(ServerSettings::enableProxy(2, 1));
}

TEST(ServerSettings, AnUnknownKindChangesNothing) {
  ServerSettings::setProxy(record(0, "10.0.0.1", 3128, true));
  ServerSettings::setProxy(record(1, "10.0.0.2", 1080, true));
  EXPECT_FALSE(ServerSettings::setProxy(record(2, "10.0.0.3", 99, true)));
  std::string host;
  int port = 0;
  EXPECT_TRUE(ServerSettings::getHttpProxy(host, port));
  EXPECT_EQ(host, "10.0.0.1");
  EXPECT_EQ(ServerSettings::getSocksProxyAddress(), "10.0.0.2");
  EXPECT_EQ(ServerSettings::getSocksProxyPort(), 1080);
  EXPECT_TRUE(ServerSettings::isSocksProxyEnabled());
}

TEST(ServerSettings, EachProxyKeepsItsOwnCredentials) {
  VXConnectionProxy web = record(0, "10.0.0.1", 3128, true);
  web.authenticate = true;
  web.user = "u";
  web.password = "p";
  ServerSettings::setProxy(web);
  VXConnectionProxy socks = record(1, "10.0.0.2", 1080, true);
  socks.authenticate = true;
  socks.user = "socks-user";
  socks.password = "socks-secret";
  socks.mask = "255.255.255.0";
  ServerSettings::setProxy(socks);
  EXPECT_TRUE(ServerSettings::useHttpProxyAuthentication());
  // The web proxy's header value comes from its own user and password, untouched by the SOCKS
  // record set after it.
  EXPECT_EQ(ServerSettings::getProxyCredentials(), "dTpw");
  EXPECT_EQ(ServerSettings::getSocksProxyMask(), "255.255.255.0");
  EXPECT_EQ(ServerSettings::getSocksProxy().password, "socks-secret");
}

}  // namespace
