#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shared/vxcc/base/http/HttpConnection.h"
#include "shared/vxcc/base/http/HttpUrl.h"

// The route of one attempt of a GET or a POST: through the HTTP proxy when one is enabled,
// and straight to the origin when the proxy cannot be reached.
struct HttpRoute {
  bool viaProxy = false;
  std::string proxyHost;
  int proxyPort = 0;
};

// Opens a connection for `url`; null when nothing could be reached. `route` tells
// whether the connection that was opened goes through the proxy.
std::unique_ptr<HttpConnection> openHttpConnection(const HttpUrl& url, HttpRoute& route);

// The request line and the Host header, each ending in CRLF. A proxy needs the absolute
// URL and the origin's port; an origin reached directly gets only the path.
std::string httpRequestHead(const char* method, const std::string& url, const std::string& path,
                            const std::string& host, uint16_t port, bool viaProxy);
