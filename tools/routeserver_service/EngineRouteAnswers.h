#pragma once

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <utility>

#include "tools/standin/recorded_request.h"
#include "tools/standin/rule.h"

namespace standin {

// The route server's answers computed by an engine of this process, started offline on a
// private copy of a compiled map version: each request's path and query go to the engine's
// server-like path, one request at a time, and its answer comes back under the HTTP status
// its status object names. One per process, as the engine is.
class EngineRouteAnswers {
 public:
  // Waits this long for the engine's answer to one request.
  static constexpr std::chrono::seconds kAnswerTimeout{120};

  // Copies the version, with the routing files of the built kit bundle (YPK_BUNDLE_DIR when
  // set), and starts the engine on the copy; null, told on `err`, when it cannot.
  static std::unique_ptr<EngineRouteAnswers> start(const std::filesystem::path& versionFolder,
                                                   std::ostream& err);
  // Takes the engine down and removes the copy.
  ~EngineRouteAnswers();
  EngineRouteAnswers(const EngineRouteAnswers&) = delete;
  EngineRouteAnswers& operator=(const EngineRouteAnswers&) = delete;

  // The engine's JSON answer to the request ("PATH?QUERY"), under the "httpCode" of its
  // status object (500 when it names none); 503 when the engine gave no answer in time.
  Rule answer(const RecordedRequest& request);

 private:
  explicit EngineRouteAnswers(std::filesystem::path scratch) : scratch_(std::move(scratch)) {}

  std::filesystem::path scratch_;
  std::mutex oneAtATime_;
};

}  // namespace standin
