#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/standin/recorded_request.h"
#include "tools/standin/rule.h"
#include "tools/standin/server.h"

namespace standin {

// A stand-in of the traffic service on 127.0.0.1, serving the tree `mapc traffic` writes
// with --output (its "service" folder):
//   <situation>/timestamp                     the situation's data time stamp, decimal
//   <situation>/VxTraffic/<V>/<tile>/<level>  flow answers (level 1 and 3)
//   <situation>/VxIncidents/<V>/<tile>        incident answers; a tile is known by it
//   modtraffic-<V>.txt                        the custom traffic file
// Flow requests "/Traffic/2.0/VxTraffic/V/tile/level/stamp/" and incident requests
// "/Traffic/2.0/VxIncidents/V/tile/0/stamp/" (any query) are answered from the current
// situation: "NO_UPDATE" when `stamp` equals the situation's, "INVALID_VERSION" for a
// version the tree lacks, "INVALID_TILE" for an unknown tile, an answer of no record for
// a known tile without an answer of that level. Bodies go gzip or deflate coded when the
// request accepts it (gzip first). "/modtraffic-V.txt" serves the custom file. Scripts
// answer matching paths first; every request is recorded in arrival order.
//
// Globs given to the script API match the path after "/Traffic/2.0/" ("VxTraffic/20/*",
// "VxIncidents/*") or, for any other path, the path without its leading '/'.
class TrafficService {
 public:
  static constexpr const char* kFlowPath = "/Traffic/2.0/VxTraffic/";
  static constexpr const char* kIncidentPath = "/Traffic/2.0/VxIncidents/";
  // The status texts of the service.
  static constexpr const char* kNoUpdate = "NO_UPDATE";
  static constexpr const char* kInvalidTile = "INVALID_TILE";
  static constexpr const char* kInvalidVersion = "INVALID_VERSION";
  static constexpr const char* kUndefinedError = "UNDEFINED_ERROR";
  // A script's `uses` for one that never runs out.
  static constexpr std::size_t kKept = 0;

  // Serves `root` starting with the situation `situation`. Throws std::invalid_argument
  // when `root` is not a folder.
  explicit TrafficService(std::filesystem::path root, std::string situation = "a");
  ~TrafficService();
  TrafficService(const TrafficService&) = delete;
  TrafficService& operator=(const TrafficService&) = delete;

  // Starts listening (options' port, 0: an ephemeral one) and returns the port. Throws
  // std::runtime_error when it cannot listen or was started before.
  std::uint16_t start(Options options = {});
  // Stops listening and joins every server thread; the records stay readable.
  void stop();

  std::uint16_t port() const;
  // "http://127.0.0.1:PORT"
  std::string baseUrl() const;
  // baseUrl() + kFlowPath and + kIncidentPath: what a version record names as its
  // traffic service and incidents server.
  std::string flowServiceUrl() const;
  std::string incidentServiceUrl() const;
  const std::filesystem::path& root() const;

  // Later answers come from `situation`'s folder.
  void switchSituation(const std::string& situation);
  std::string situation() const;

  // Answers the next `uses` requests matching `pathGlob` (kKept: every later one) with
  // `rule`, after the scripts given before for the same glob.
  void script(const std::string& pathGlob, Rule rule, std::size_t uses = kKept);
  // A bare answer with the HTTP status `httpStatus` (500, 503, ...).
  void fail(const std::string& pathGlob, int httpStatus, std::size_t uses = kKept);
  // The answer as the tree gives it, after a pause of `duration` (bounded by the
  // server's wait limit).
  void stall(const std::string& pathGlob, std::chrono::milliseconds duration,
             std::size_t uses = kKept);
  // `bytes` as the body, as they are (not coded).
  void respondRaw(const std::string& pathGlob, std::string bytes, std::size_t uses = kKept);
  // One of the status texts (kNoUpdate, ...) or any other text as the body.
  void respondStatus(const std::string& pathGlob, std::string_view statusText,
                     std::size_t uses = kKept);
  // Drops every script and record and returns to the first situation.
  void reset();

  std::vector<RecordedRequest> requests() const;
  // Requests whose glob path (see above) matches `pathGlob`.
  std::size_t hits(const std::string& pathGlob) const;
  // Waits until `count` requests match; false on time-out.
  bool waitForHits(const std::string& pathGlob, std::size_t count,
                   std::chrono::milliseconds timeout) const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace standin
