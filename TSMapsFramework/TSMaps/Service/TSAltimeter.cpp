/*
 * Sends barometric relative altitude readings to the engine and to the positioner service's
 * delegate, starting and stopping the device altimeter on its own one-at-a-time queue.
 */
#include "TSMapsFramework/TSMaps/Service/TSAltimeter.h"

#include "TSMapsFramework/TSMaps/Service/TSPositionerService.h"
#include "shared/vxcc/interface/navigation/VXPositionReportInterface.h"

namespace {

// Runs on the altimeter queue for each reading. The engine gets the value first, then the
// delegate, but only when one is set and it answers the altitude report.
void reportRelativeAltitude(double relativeAltitude) {
  VX_ReportBarometerData(relativeAltitude);
  const std::shared_ptr<TSPositionerService> service = TSPositionerService::sharedInstance();
  const std::shared_ptr<TSPositionerServiceDelegate> receiver = service->delegate();
  if (receiver != nullptr && receiver->respondsToDidUpdateRelativeAltitude()) {
    receiver->positionerServiceDidUpdateRelativeAltitude(*service, relativeAltitude);
  }
}

}  // namespace

TSAltimeter& TSAltimeter::sharedInstance() {
  // Never destroyed: a reading may still run on its queue while the process exits.
  static TSAltimeter* instance = new TSAltimeter;
  return *instance;
}

TSAltimeter::TSAltimeter() {
  // Availability is checked once, here. Without it neither member is made, so startAltitudeUpdate
  // and cancelAltitudeUpdate do nothing.
  if (platform::Altimeter::isRelativeAltitudeAvailable()) {
    altimeterQueue_ = std::make_unique<platform::OperationQueue>("TSAltimeterQueue", 1);
    altimeter_ = std::make_unique<platform::Altimeter>();
  }
}

void TSAltimeter::startAltitudeUpdate() {
  if (altimeter_ != nullptr && platform::Altimeter::isRelativeAltitudeAvailable()) {
    altimeter_->startRelativeAltitudeUpdates(*altimeterQueue_, reportRelativeAltitude);
  }
}

void TSAltimeter::cancelAltitudeUpdate() {
  if (altimeter_ != nullptr) {
    altimeter_->stopRelativeAltitudeUpdates();
  }
}
