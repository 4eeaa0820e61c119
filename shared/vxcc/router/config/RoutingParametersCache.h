#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "shared/vxcc/router/config/CRoutingParameters.h"
#include "shared/vxcc/router/vocabulary/RouteStatus.h"

// The route-cost parameters of every route mode, read once from the parameter folder and
// shared read-only by every solver of the process.
class RoutingParametersCache {
 public:
  static RoutingParametersCache& getInstance();

  // Only the first call sets the folder; later calls change nothing.
  void setFolder(const std::string& folder);

  // The parameters of a mode. Outside strict use, a mode without a file (-1 included) and
  // a mode whose file is missing get the built-in defaults, and a missing file is not
  // looked for again. Strict use answers 1 for a mode without a file and 20 for a missing
  // one. A file that fails to read is not kept: out stays as it was and the status is
  // answered.
  RouteStatus getParameters(int32_t mode, bool strict,
                            std::shared_ptr<const CRoutingParameters>& out);

 private:
  RoutingParametersCache();

  std::atomic<bool> folderSet_{false};
  std::string folder_;
  std::mutex folderMutex_;
  // Both the route manager's solver and the place tracker's ask, each on its own thread.
  std::mutex parametersMutex_;
  std::unordered_map<int32_t, std::shared_ptr<const CRoutingParameters>> parameters_;
  const std::shared_ptr<const CRoutingParameters> defaults_;
};
