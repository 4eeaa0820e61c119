#pragma once

#include <chrono>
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
  // GET and HEAD follow redirects (never with a body, only to http and https). Off, the
  // redirect itself is the answer.
  bool followRedirects = true;
};

}  // namespace platform
