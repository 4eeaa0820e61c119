#pragma once

#include <memory>

class CRoute;

// Where the advisor finds the route it follows. The advisor runs on the matcher's thread
// while the routing thread may hold the route owner's lock for a whole computation, so
// the query never waits.
class AdviceRouteSource {
 public:
  virtual ~AdviceRouteSource() = default;

  // The current route (possibly none) into `route`, true; false at once, `route` left as
  // it was, while the owner is busy.
  virtual bool tryCurrentRoute(std::shared_ptr<CRoute>& route) = 0;
};
