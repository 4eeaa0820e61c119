#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "shared/vxcc/base/threads/PeriodicThread.h"
#include "shared/vxcc/router/manager/SRouteManagerInput.h"
#include "shared/vxcc/state/VXInitParameters.h"

class MapAccess;
class MapMatcher;
struct VXViewState;

// Route calculations, online and on board, queued as commands for the routing thread.
// The thread lives from construction to shutdown and sleeps between commands.
class RouteManager {
 public:
  // The command a map version switch queues.
  static constexpr int kCommandMapUpdate = 9;
  static constexpr uint32_t kPendingMapUpdateFlag = 0x10000;
  static constexpr int kRouteStateCancelledForMapUpdate = 4;
  static constexpr int kCommandDriveHull = 6;
  static constexpr uint32_t kPendingDriveHullFlag = 0x400;

  // Builds the manager and starts its routing thread.
  static RouteManager* createInstance(MapAccess* mapAccess, const std::string& routeServerUrl,
                                      const std::string& startParameters,
                                      const std::string& routeTempFolder,
                                      const VxRouterInitParameters& routerParameters);

  RouteManager(MapAccess* mapAccess, std::string routeServerUrl, std::string startParameters,
               std::string routeTempFolder, const VxRouterInitParameters& routerParameters);
  virtual ~RouteManager();
  RouteManager(const RouteManager&) = delete;
  RouteManager& operator=(const RouteManager&) = delete;

  // Stops the routing thread and waits for it; only the first call does anything, and
  // every command afterwards is ignored.
  void shutdown();
  // Going offline wakes a calculation that waits for tiles; going online changes nothing.
  void setOnline(bool online);
  void setMatcher(MapMatcher* matcher);
  void setViewState(VXViewState* viewState);
  // The route server and its router service; empty texts stand for missing ones.
  void setServerTexts(const std::string& routeServerUrl, const std::string& serviceName,
                      const std::string& serviceVersion);
  // Cancels whatever runs ahead of a map version switch.
  void cancelForMapUpdate();
  // Posts a reachable-area computation; it cancels a running route computation, and waits
  // while another reachable area is computed. Ignored during shutdown.
  void startDriveHullComputation(const SRouteManagerInput& request);

  bool isShuttingDown();
  int routeState();
  int pendingKind();
  uint32_t pendingFlags();
  SRouteManagerInput pendingInput();
  std::string routeServerUrl();
  std::string routerServiceName();
  std::string routerVersion();
  bool routingThreadRunning() const { return routingThread_.isRunning(); }

 private:
  void runPendingCommand();

  MapAccess* mapAccess_;
  std::string startParameters_;
  std::string routeTempFolder_;
  VxRouterInitParameters routerParameters_;
  std::mutex mutex_;
  // Under mutex_.
  std::string routeServerUrl_;
  std::string routerServiceName_;
  std::string routerVersion_;
  MapMatcher* matcher_ = nullptr;
  VXViewState* viewState_ = nullptr;
  bool shuttingDown_ = false;
  bool computing_ = false;
  bool cancelRequested_ = false;
  bool waitingForTiles_ = false;
  int routeState_ = 0;
  int pendingKind_ = 0;
  uint32_t pendingFlags_ = 0;
  uint32_t runningFlags_ = 0;
  SRouteManagerInput pendingInput_;
  // Cleared to end a calculation early.
  std::atomic<bool> solverKeepRunning_{true};
  PeriodicThread routingThread_;
};
