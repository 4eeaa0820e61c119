/*
 * Reduces an address, through the HTTP client's URL parser, to a lowercased http or https scheme,
 * host and numeric port, which text() writes back with the port always shown.
 */
#include "platform/http/UrlOrigin.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/http/CurlUrl.h"

namespace platform {

std::string UrlOrigin::text() const {
  return scheme + "://" + host + ":" + std::to_string(port);
}

std::optional<UrlOrigin> urlOrigin(std::string_view address) {
  const CurlUrl url = CurlUrl::parse(address);
  if (!url) {
    return std::nullopt;
  }
  UrlOrigin origin;
  auto scheme = url.part(CURLUPART_SCHEME);
  auto host = url.part(CURLUPART_HOST);
  const auto port = url.part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || host->empty() || !port) {
    return std::nullopt;
  }
  const auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  origin.scheme = lower(std::move(*scheme));
  origin.host = lower(std::move(*host));
  if (origin.scheme != "http" && origin.scheme != "https") {
    return std::nullopt;
  }
  const char* end = port->data() + port->size();
  const auto [stop, error] = std::from_chars(port->data(), end, origin.port);
  // The whole port text must parse as a number; trailing characters reject the address.
  if (error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return origin;
}

}  // namespace platform
