/*
 * Splits an absolute http URL into host, port and path, copying into the output only once every
 * part has been checked. Port digits are checked by hand. A missing port is 80 and a missing path
 * becomes "/".
 */
#include "shared/vxcc/base/http/HttpUrl.h"

#include <strings.h>

namespace {

bool hasControlByte(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      return true;
    }
  }
  return false;
}

bool parsePort(std::string_view text, uint16_t& port) {
  // At most five digits, so the value stays below 100000 and cannot overflow. "65536" passes the
  // size check and is refused by the range check.
  if (text.empty() || text.size() > 5) {
    return false;
  }
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) {
    return false;
  }
  port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

bool parseHttpUrl(std::string_view url, HttpUrl& out) {
  if (hasControlByte(url)) {
    return false;
  }
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon != 4 || strncasecmp(url.data(), "http", 4) != 0) {
    return false;
  }
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") {
    return false;
  }
  rest.remove_prefix(2);
  // The host ends at a port colon or a path slash: "a.b:8080/x" gives host "a.b".
  const std::size_t hostEnd = rest.find_first_of(":/");
  const std::string_view host = rest.substr(0, hostEnd);
  if (host.empty()) {
    return false;
  }
  uint16_t port = 80;
  std::string_view path;
  if (hostEnd != std::string_view::npos && rest[hostEnd] == ':') {
    const std::size_t portEnd = rest.find('/', hostEnd);
    // For rest "h:8080/x", hostEnd is 1 and portEnd is 6, so the port text is "8080". With no
    // slash, npos stretches the substring to the end. An empty port, as in "h:/x", is refused.
    if (!parsePort(rest.substr(hostEnd + 1, portEnd - hostEnd - 1), port)) {
      return false;
    }
    if (portEnd != std::string_view::npos) {
      path = rest.substr(portEnd);
    }
  } else if (hostEnd != std::string_view::npos) {
    path = rest.substr(hostEnd);
  }
  out.host = std::string(host);
  out.port = port;
  out.path = path.empty() ? std::string("/") : std::string(path);
  return true;
}
