#include "TSMapsFramework/TSMaps/Routing/TSRoutingService.h"

#include "TSMapsFramework/TSMaps/View/TSMapViewManager.h"

namespace {

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<TSRoutingService>& sharedService() {
  static std::shared_ptr<TSRoutingService> service;
  return service;
}

}  // namespace

std::shared_ptr<TSRoutingService> TSRoutingService::sharedInstance() {
  std::lock_guard lock(sharedMutex());
  if (sharedService() == nullptr) {
    sharedService() = std::shared_ptr<TSRoutingService>(new TSRoutingService());
  }
  return sharedService();
}

void TSRoutingService::releaseSharedInstanceForTesting() {
  std::shared_ptr<TSRoutingService> released;
  std::lock_guard lock(sharedMutex());
  released = std::move(sharedService());
}

TSRoutingService::TSRoutingService() = default;
TSRoutingService::~TSRoutingService() = default;

std::shared_ptr<TSMapView> TSRoutingService::mapView() const {
  return TSMapViewManager::sharedInstance().routingServiceMapView();
}

void TSRoutingService::setMapView(std::weak_ptr<TSMapView> mapView) {
  TSMapViewManager::sharedInstance().setRoutingServiceMapView(std::move(mapView));
}
