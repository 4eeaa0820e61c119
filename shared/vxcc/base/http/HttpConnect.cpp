#include "shared/vxcc/base/http/HttpConnect.h"

#include "shared/vxcc/base/http/ServerSettings.h"

std::unique_ptr<HttpConnection> openHttpConnection(const HttpUrl& url, HttpRoute& route) {
  route = HttpRoute{};
  route.viaProxy = ServerSettings::getHttpProxy(route.proxyHost, route.proxyPort);
  if (route.viaProxy) {
    auto connection = std::make_unique<HttpConnection>(route.proxyHost, route.proxyPort);
    if (connection->open()) {
      return connection;
    }
    route.viaProxy = false;
  }
  auto connection = std::make_unique<HttpConnection>(url.host, url.port);
  if (connection->open()) {
    return connection;
  }
  return nullptr;
}
