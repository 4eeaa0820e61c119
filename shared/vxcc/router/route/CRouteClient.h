#pragma once

#include <memory>

class CRoute;

// The owner of a route solver, told about the routes the solver computes.
//
// Both operations run on the computing thread. onRouteComputed may be called while the
// solver holds the process-wide on-board routing mutex (a long route along a track is
// announced before it is complete), so an implementation must not wait for any lock that
// some thread may hold while it waits for that mutex; signalRoute is called after the
// on-board computation has released the mutex.
class CRouteClient {
 public:
  virtual ~CRouteClient() = default;

  // A route that can be followed while its computation goes on.
  virtual void onRouteComputed(const std::shared_ptr<CRoute>& route) = 0;
  // A finished route, main or alternative, reported once.
  virtual void signalRoute(const std::shared_ptr<CRoute>& route) = 0;
};
