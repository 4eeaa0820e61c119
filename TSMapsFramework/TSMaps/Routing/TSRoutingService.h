#pragma once

#include <memory>
#include <mutex>

class TSMapView;

// The kit's routing and navigation service. One shared instance, made on first use.
class TSRoutingService : public std::enable_shared_from_this<TSRoutingService> {
 public:
  static std::shared_ptr<TSRoutingService> sharedInstance();
  // Lets the shared instance go; the next sharedInstance() makes a new one.
  static void releaseSharedInstanceForTesting();

  ~TSRoutingService();
  TSRoutingService(const TSRoutingService&) = delete;
  TSRoutingService& operator=(const TSRoutingService&) = delete;

  // The map view that shows the routes; the view manager holds it for the views to read.
  std::shared_ptr<TSMapView> mapView() const;
  void setMapView(std::weak_ptr<TSMapView> mapView);

 private:
  TSRoutingService();
};
