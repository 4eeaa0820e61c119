#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/formats/SegmentForMatching.h"

class CRoute;
class RouteItem;

// A place the host tracks (a speed camera and the like), as the flat interface hands it in.
struct VXTrackablePOI {
  int32_t poiID = -1;
  // Overwritten with the type of the list that brought the place.
  int32_t type = -1;
  double latitude = 0.0;
  double longitude = 0.0;
  // Degrees clockwise from north in which the place applies; -1 for any.
  double heading = -1.0;
  std::string streetName;
};

// A tracked place ahead of the car: metres along the road, and the rule's road distance.
struct VXSignaledPOI {
  int32_t poiID = 0;
  int32_t distance = 0;
  int32_t referenceDistance = 0;
};

// How the places of one type are detected and warned of.
struct VXPOIRule {
  std::vector<int32_t> warningDistances{1000, 500, 300, 100};
  int32_t maxGPSAccuracy = 100;
  // m/s; at or above it the distance-after-turn limit is ignored.
  double minSpeedIgnoreDistanceAfterTurn = 200.0 / 9.0;
  int32_t maxDistanceAfterTurn = 300;
  bool eliminateIfUTurn = false;
  int32_t routeDistance = 1500;
  int32_t aerialDistance = 1500;
  int32_t numberOfTurns = 1;
  bool firstFlag = false;
  bool playAudioWarning = true;
  bool secondFlag = false;
  std::string rulesFilePath = "__REPLACE_WITH_FILE_PATH__";
};

// The matched position the matcher hands the tracker at each location update.
struct PoiTrackerPosition {
  double latitude = 0.0;
  double longitude = 0.0;
  // Degrees, -1 none.
  double heading = -1.0;
  // m/s, -1 none.
  double speed = -1.0;
  double accuracy = 0.0;
  double reserved1 = 0.0;
  double reserved2 = 0.0;
  // Microseconds since 1970.
  int64_t time = 0;
};

// The place tracker as the matcher and the flat interface reach it, every call under the
// matcher's poiLock. The operations keep the tracker's slot order.
class IPoiTracker {
 public:
  using SignalListener = void (*)(int32_t type, const std::vector<VXSignaledPOI>& pois);
  using AreaListener = void (*)(double latitude, double longitude, int32_t radius);
  using WarningListener = void (*)(int32_t distance);

  virtual void notifySignalListeners(int32_t type, const std::vector<VXSignaledPOI>& pois) = 0;
  virtual void notifyAreaListeners(double latitude, double longitude, int32_t radius) = 0;
  virtual void notifyWarningListeners(int32_t distance) = 0;
  virtual ~IPoiTracker() = default;
  virtual void reset() = 0;
  virtual void clearSignaledPois() = 0;
  // Metres, and the share of the radius the car may leave the area's centre by.
  virtual void setup(int32_t radius, double refreshMargin) = 0;
  virtual void setRules(int32_t type, const VXPOIRule& rule) = 0;
  virtual bool getRules(int32_t type, VXPOIRule& rule) = 0;
  virtual bool addWarningRulesFromFile(int32_t type, const std::string& path) = 0;
  // The indices, in `pois`, of the places on the followed route.
  virtual void selectPoisOnRoute(const std::vector<VXTrackablePOI>& pois,
                                 std::vector<int32_t>& indices) = 0;
  virtual void setTrackedPois(int32_t type, const std::vector<VXTrackablePOI>& pois) = 0;
  virtual void forceUpdate() = 0;
  virtual void testAtNewLocation(const PoiTrackerPosition& position,
                                 const SegmentForMatching& matchedSegment,
                                 const std::shared_ptr<RouteItem>& matchedElement,
                                 const std::shared_ptr<CRoute>& route) = 0;
  virtual void getTrackedPoiPoints(int32_t type, std::vector<MercatorPosition>& points) = 0;
  virtual void getRouteToSignaledPoi(int32_t type, std::vector<int32_t>& polyline) = 0;
  virtual bool addSignalListener(SignalListener listener) = 0;
  virtual bool addAreaListener(AreaListener listener) = 0;
  virtual bool addWarningListener(WarningListener listener) = 0;
};
