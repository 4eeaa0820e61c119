#pragma once

#include "platform/location/Heading.h"
#include "platform/location/Location.h"

class TSPositionerService;

// Reports of the positioner; each is sent only to a delegate that answers its respondsTo…
// with true. The accuracy report comes on the engine thread that noticed the change, the
// relative altitude on the altimeter's queue, the others on the main thread.
class TSPositionerServiceDelegate {
 public:
  virtual ~TSPositionerServiceDelegate() = default;

  virtual bool respondsToUpdatedCurrentLocation() const { return false; }
  // Every fix of the location manager, after the engine got it.
  virtual void positionerServiceUpdatedCurrentLocation(TSPositionerService&,
                                                       const platform::Location& /*location*/) {}

  virtual bool respondsToUpdatedCurrentHeading() const { return false; }
  // Every valid heading of the location manager, as the platform gave it.
  virtual void positionerServiceUpdatedCurrentHeading(TSPositionerService&,
                                                      const platform::Heading& /*heading*/) {}

  virtual bool respondsToDidFailWithError() const { return false; }
  // The location manager's failure, after the engine was told the position is unknown.
  virtual void positionerServiceDidFailWithError(TSPositionerService&, int /*code*/) {}

  virtual bool respondsToChangedGPSAccuracyToLevel() const { return false; }
  // Level 1 poor, 2 medium, 3 good.
  virtual void positionerServiceChangedGPSAccuracyToLevel(TSPositionerService&, int /*level*/) {}

  virtual bool respondsToDidChangeAuthorizationStatus() const { return false; }
  // The platform's authorisation status as a number: 0 not determined, 1 allowed while in
  // use, 2 denied, 3 always allowed, 4 restricted.
  virtual void positionerServiceDidChangeAuthorizationStatus(TSPositionerService&, int /*status*/) {
  }

  virtual bool respondsToDidUpdateRelativeAltitude() const { return false; }
  // Metres above or below where the altimeter started; on the altimeter's queue.
  virtual void positionerServiceDidUpdateRelativeAltitude(TSPositionerService&,
                                                          double /*relativeAltitude*/) {}

  virtual bool respondsToDidRetrieveElevation() const { return false; }
  // Metres above sea level.
  virtual void positionerServiceDidRetrieveElevationAtCoordinate(
      TSPositionerService&, float /*elevation*/, const platform::Location& /*coordinate*/) {}

  virtual bool respondsToDidFailToRetrieveElevation() const { return false; }
  virtual void positionerServiceDidFailToRetrieveElevationAtCoordinate(
      TSPositionerService&, const platform::Location& /*coordinate*/) {}
};
