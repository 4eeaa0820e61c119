#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "shared/vxcc/base/threads/RunInThread.h"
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

  // Routing thread

  // Test hook: once armed, the routing thread stops at the start of its next computation
  // (the command taken, the manager's mutex free) until the latch is released or the
  // manager shuts down. A released latch is disarmed.
  void armComputationLatch();
  // Whether a computation waits at the armed latch within the time.
  bool waitAtComputationLatch(std::chrono::milliseconds timeout);
  void releaseComputationLatch();

 private:
  // Routing thread

  // Runs the routing thread's loop on a thread of its own with an 8 MiB stack.
  class RoutingThread : public RunInThread {
   public:
    explicit RoutingThread(RouteManager& manager) : manager_(manager) {}
    ~RoutingThread() override { join(); }

   protected:
    void run() override { manager_.runRoutingThread(); }

   private:
    RouteManager& manager_;
  };

  // What the routing thread keeps from one pass to the next.
  struct RoutingThreadState {
    SRouteManagerInput workInput;
    SRouteManagerInput retryInput;
    int retryKind = 0;
    bool relaunchCorridor = false;
    bool releaseNeeded = false;
    bool trafficCheckPassed = false;
    bool reroutingNotifiable = true;
  };

  // The loop: one posted command per pass until shutdown.
  void runRoutingThread();
  void runPass(std::unique_lock<std::mutex>& lock, RoutingThreadState& state);
  // The posted action bits become the running ones.
  void mergePostedFlags();
  // The test hook's stop; called without the manager's mutex.
  void holdAtComputationLatch();

  // The latch of the test hook, with a mutex of its own.
  std::mutex latchMutex_;
  std::condition_variable latchChanged_;
  bool latchArmed_ = false;
  bool latchHolding_ = false;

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
  // The routing thread waits on it with mutex_ while it has nothing to do or waits for tiles.
  std::condition_variable wakeUp_;
  RoutingThread routingThread_{*this};
};
