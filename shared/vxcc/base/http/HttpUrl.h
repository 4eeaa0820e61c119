#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct HttpUrl {
  std::string host;
  uint16_t port = 80;
  std::string path = "/";  // path and query
};

// Splits "http://host[:port][/path]". Only the scheme "http" (any case) is accepted: the
// engine speaks plain HTTP and must not pretend to fetch anything else. A URL holding a
// control byte is refused, since it would end up in the request line as header text.
bool parseHttpUrl(std::string_view url, HttpUrl& out);
