#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/standin/recorded_request.h"
#include "tools/standin/route_table.h"
#include "tools/standin/rule.h"

namespace standin {

struct Options {
  std::uint16_t port = 0;  // 0: an ephemeral port chosen by the system
  // Served for GET and HEAD requests that no route answers.
  std::optional<std::filesystem::path> root{};
  // The request path that `root` is served under; begins and ends with '/'.
  std::string rootPrefix = "/";
  // The "Content-Type" of every file of `root`; unset: chosen by the file's suffix.
  std::optional<std::string> fileContentType{};
  // Read and write time-out of every connection.
  std::chrono::milliseconds ioTimeout{5000};
  // Upper bound of every delay, stall and hold.
  std::chrono::milliseconds waitLimit{10000};
  // Requests answered at once; held requests occupy one each.
  std::size_t workerThreads = 16;
};

// An HTTP server on 127.0.0.1 for tests and the demo, running from construction to
// stop() or destruction. It never listens on another address.
class Server {
 public:
  // Throws std::runtime_error when it cannot listen,
  // std::filesystem::filesystem_error when the root is not a folder, and
  // std::invalid_argument for a malformed root prefix.
  explicit Server(Options options = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  std::uint16_t port() const;
  std::string baseUrl() const;  // "http://127.0.0.1:<port>"

  // Stops listening, ends every wait and returns once all server threads have ended.
  void stop();

  // The route for `method` ("*": any; "GET" also answers "HEAD") and `pathGlob`.
  // Routes are tried in the order they were first named.
  Route on(std::string method, std::string pathGlob);

  std::vector<RecordedRequest> requests() const;
  std::size_t hits(std::string_view pathGlob, std::string_view method = "*") const;
  // Waits until `count` requests match; false on time-out.
  bool waitForHits(std::string_view pathGlob, std::size_t count, std::chrono::milliseconds timeout,
                   std::string_view method = "*") const;

  std::size_t heldCount() const;
  bool waitForHeld(std::size_t count, std::chrono::milliseconds timeout);
  // Lets every request held now be answered.
  void releaseHeld();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace standin
