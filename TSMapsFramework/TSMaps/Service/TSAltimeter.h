#pragma once

#include <memory>

#include "platform/runloop/OperationQueue.h"
#include "platform/sensors/Altimeter.h"

// Barometric relative altitude for the engine and the positioner's delegate. One shared
// instance, made on first use; its altimeter and queue exist only when the device offered
// relative altitude then. Readings run on the altimeter queue, one at a time.
class TSAltimeter {
 public:
  static TSAltimeter& sharedInstance();

  TSAltimeter(const TSAltimeter&) = delete;
  TSAltimeter& operator=(const TSAltimeter&) = delete;

  // Null on a device without relative altitude.
  platform::Altimeter* altimeter() const { return altimeter_.get(); }
  platform::OperationQueue* altimeterQueue() const { return altimeterQueue_.get(); }

  // While relative altitude is available, each reading goes, on the altimeter queue, to the
  // engine and then to the shared positioner service's delegate when it answers the altitude
  // report.
  void startAltitudeUpdate();
  void cancelAltitudeUpdate();

 private:
  TSAltimeter();

  std::unique_ptr<platform::OperationQueue> altimeterQueue_;
  std::unique_ptr<platform::Altimeter> altimeter_;
};
