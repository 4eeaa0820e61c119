#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/standin/server.h"

namespace standin {

// A stand-in of the route server on 127.0.0.1 for the engine's usage reports: every
// request to kUsagePath is answered with a scripted JSON body (by default
// {"status":{"apiCode":600,"httpCode":200}}) and its query is recorded. Other paths
// get 404. Its base address is what a test's map version list names as `baseURL`.
class RouteServerService {
 public:
  static constexpr const char* kUsagePath = "/tor/internal/mapSession/json/1.1/en/";
  // An answer's `uses` for one that never runs out.
  static constexpr std::size_t kKept = 0;

  RouteServerService();
  ~RouteServerService();
  RouteServerService(const RouteServerService&) = delete;
  RouteServerService& operator=(const RouteServerService&) = delete;

  // Starts listening on an ephemeral port and returns it. Throws std::runtime_error
  // when it cannot listen or was started before.
  std::uint16_t start(Options options = {});
  // Stops listening and joins every server thread; the records stay readable.
  void stop();

  std::uint16_t port() const;
  // "http://127.0.0.1:PORT/"
  std::string baseUrl() const;

  // {"status":{"apiCode":A,"httpCode":H}}
  static std::string statusBody(int apiCode, int httpCode);

  // Answers the next `uses` usage reports (kKept: every later one) with `body` under
  // HTTP status `httpStatus`, after the answers given before. Works before and after
  // start().
  void answer(std::string body, std::size_t uses = kKept, int httpStatus = 200);
  void answerStatus(int apiCode, int httpCode, std::size_t uses = kKept);

  // The queries of the usage reports received, in order, as sent (without the '?').
  std::vector<std::string> usageQueries() const;
  // Waits until `count` usage reports have arrived; false on time-out.
  bool waitForUsageReports(std::size_t count, std::chrono::milliseconds timeout) const;

  // The kit's server, for records of other paths; null before start().
  Server* server() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace standin
