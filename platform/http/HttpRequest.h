#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Header fields as name and value, in the order they are sent or were received.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// How long a transfer may go without moving a byte, connecting included, before it
// fails. It is not a cap on the whole transfer: a large body on a slow link that
// keeps arriving is never cut off.
inline constexpr std::chrono::milliseconds kDefaultHttpTimeout{60000};

struct HttpRequest {
  std::string method = "GET";  // "GET", "HEAD", "POST" or another verb sent as given
  std::string url;             // absolute "http://" or "https://" address
  HttpHeaders headers;
  std::string body;  // sent when not empty
  std::chrono::milliseconds timeout = kDefaultHttpTimeout;
  // GET and HEAD follow redirects (never with a body, only to http and https, never from
  // https down to http). Off, the redirect itself is the answer.
  bool followRedirects = true;
  // Followed redirects may only lead to this request's own scheme, host and port; one
  // that leads elsewhere fails the transfer (HttpErrorKind::Redirect).
  bool redirectsStayOnOrigin = false;
  // The largest body taken in: the transfer stops, failing with BodyTooLarge, as soon as
  // the answer's body passes it, whatever its Content-Length said. None: no limit here.
  std::optional<std::uint64_t> maxBodyBytes;
};

}  // namespace platform
