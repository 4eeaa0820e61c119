#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/routeserver_service/QueryPairs.h"
#include "tools/standin/server.h"

namespace standin {

// A stand-in of the route server on 127.0.0.1. Every request to kUsagePath is answered
// with a scripted JSON body (by default {"status":{"apiCode":600,"httpCode":200}}); a
// request whose path holds a service's words (under any base, with or without a
// "tor/NAME/" segment) takes the answers scripted for that service, and one for which
// none is scripted, like any other path, gets 404. Every request is recorded. Its base
// address is what a test's map version list names as `baseURL`.
class RouteServerService {
 public:
  static constexpr const char* kUsagePath = "/tor/internal/mapSession/json/1.1/en/";

  enum class Service {
    kRoute,          // "calcroute/json/"
    kReachableArea,  // "DriveHull/json/"
    kEcho,           // "echo/json/"
  };

  // One request as received, its query also read into ordered pairs by decodeQueryPairs.
  struct Request {
    std::string path;
    std::string query;
    QueryPairs pairs;
  };
  // An answer's `uses` for one that never runs out.
  static constexpr std::size_t kKept = 0;

  RouteServerService();
  ~RouteServerService();
  RouteServerService(const RouteServerService&) = delete;
  RouteServerService& operator=(const RouteServerService&) = delete;

  // Starts listening on the options' port (0: an ephemeral one) and returns it. Throws
  // std::runtime_error when it cannot listen or was started before.
  std::uint16_t start(Options options = {});
  // Stops listening and joins every server thread; the records stay readable. Later
  // connections are refused.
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

  // Answers the next `uses` requests of `service` (kKept: every later one) with `body`
  // (any text) under HTTP status `httpStatus`, after the answers given before. Works
  // before and after start().
  void answer(Service service, std::string body, std::size_t uses = kKept, int httpStatus = 200);
  // The same with any rule of the kit: delays, stalls, drops, holds, gzip, chunked.
  void answer(Service service, Rule rule, std::size_t uses = kKept);
  // Every later request of `service` answered by what `handler` computes, on a server
  // thread. Works before and after start().
  void answer(Service service, Handler handler);

  // Every request received, in order; those of one service.
  std::vector<Request> requests() const;
  std::vector<Request> requests(Service service) const;
  // Waits until `count` requests of `service` have arrived; false on time-out.
  bool waitForHits(Service service, std::size_t count, std::chrono::milliseconds timeout) const;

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
