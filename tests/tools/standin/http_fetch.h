#pragma once

#include <curl/curl.h>

#include <chrono>
#include <string>
#include <vector>

namespace standin::testing {

// What a plain HTTP client saw of one exchange.
struct Fetched {
  CURLcode result = CURLE_OK;
  long status = 0;
  std::vector<std::string> headerLines;  // "Name: value", without line ends
  std::string body{};

  // The value of the last header `name` (case-insensitive), or "" when absent.
  std::string header(const std::string& name) const;
};

struct FetchOptions {
  std::string method = "GET";
  std::vector<std::string> headers{};  // "Name: value"
  std::string body{};
  bool decodeContent = false;  // let the client inflate gzip bodies
  bool decodeTransfer = true;  // false: keep the chunked framing in `body`
  bool followRedirects = false;
  std::chrono::milliseconds timeout{10000};
  std::size_t abortAfterBytes = 0;  // non-zero: hang up once this much body arrived
};

// libcurl with no proxy and the path sent exactly as given.
Fetched fetch(const std::string& url, const FetchOptions& options = {});

}  // namespace standin::testing
