#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tools/standin/headers.h"

namespace standin {

// A pause in the middle of a body: the first `afterBytes` bytes go out, then nothing
// for `duration`, then the rest.
struct Stall {
  std::size_t afterBytes = 0;
  std::chrono::milliseconds duration{0};
};

// How the server answers a request. Delays, stalls and holds are bounded by the
// server's wait limit and end early when the server stops.
struct Rule {
  int status = 200;
  Headers headers;  // sent as given; framing headers (Content-Length) are the server's
  std::string body;
  // The body is the served folder's file for the request path instead (404 when there
  // is none), sent as that file's type unless the headers name one.
  bool fileBody = false;
  // With `fileBody`: a "Range" of the request is served as the folder serves it (206 with
  // Content-Range, 416 past the end, the whole file for a stale "If-Range").
  bool fileRange = false;
  bool chunked = false;                  // "Transfer-Encoding: chunked", `chunkSize` bytes a chunk
  std::size_t chunkSize = 4096;          // of the body as sent, i.e. after gzip
  bool gzip = false;                     // body sent gzip-compressed with "Content-Encoding: gzip"
  std::chrono::milliseconds delay{0};    // before anything is sent
  std::optional<Stall> stall;            // pause within the body
  std::optional<std::size_t> dropAfter;  // close the connection after this many body bytes
  bool hold = false;  // wait for Server::releaseHeld() (or the wait limit) before answering
  // Nonzero: instead of `body`, filler bytes sent chunked without a length, as a body that
  // never ends would be; the client's hang-up, the server's stop or this many bytes end
  // it, so the server always stops by itself.
  std::uint64_t endlessBodyCap = 0;

  // A redirect to `location` (status 301, 302, 303, 307 or 308).
  static Rule redirect(std::string location, int status = 302) {
    Rule rule;
    rule.status = status;
    rule.headers.emplace_back("Location", std::move(location));
    return rule;
  }

  // The served file, to which the other fields (stalls, drops, headers) then apply.
  static Rule file() {
    Rule rule;
    rule.fileBody = true;
    return rule;
  }

  static Rule text(std::string body, int status = 200) {
    Rule rule;
    rule.status = status;
    rule.body = std::move(body);
    return rule;
  }
};

}  // namespace standin
