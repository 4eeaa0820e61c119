/*
 * Decides how each HTTP attempt reaches its server and writes the opening of its request.
 * openHttpConnection tries the HTTP proxy first when one is configured and otherwise, or if the
 * proxy cannot be opened, connects straight to the URL's host; httpRequestHead then writes the
 * request line and Host header that fit the chosen route.
 */
#include "shared/vxcc/base/http/HttpConnect.h"

#include "shared/vxcc/base/http/ServerSettings.h"

std::unique_ptr<HttpConnection> openHttpConnection(const HttpUrl& url, HttpRoute& route) {
  // Resetting the route first means a failed call never leaves proxy details from an earlier
  // attempt behind.
  route = HttpRoute{};
  route.viaProxy = ServerSettings::getHttpProxy(route.proxyHost, route.proxyPort);
  if (route.viaProxy) {
    auto connection = std::make_unique<HttpConnection>(route.proxyHost, route.proxyPort);
    if (connection->open()) {
      return connection;
    }
    // Cleared so the caller writes a direct request for the fallback connection.
    route.viaProxy = false;
  }
  auto connection = std::make_unique<HttpConnection>(url.host, url.port);
  if (connection->open()) {
    return connection;
  }
  return nullptr;
}

std::string httpRequestHead(const char* method, const std::string& url, const std::string& path,
                            const std::string& host, uint16_t port, bool viaProxy) {
  std::string text = method;
  text += ' ';
  text += viaProxy ? url : path;
  text += " HTTP/1.0\r\nHost: ";
  text += host;
  // A port of 0 is left out, so the Host header is then just the host name.
  if (viaProxy && port != 0) {
    text += ':';
    text += std::to_string(port);
  }
  text += "\r\n";
  return text;
}
