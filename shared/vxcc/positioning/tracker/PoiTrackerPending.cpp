// Temporary bodies while the tracker is being built; each moves to its own file.
#include "shared/vxcc/positioning/tracker/POITracker.h"

#include "shared/vxcc/router/route/CRoute.h"

// Every method here ignores its arguments; the ones with output parameters or results give the
// caller an empty or negative answer.
void POITracker::notifySignalListeners(int32_t, const std::vector<VXSignaledPOI>&) {}
void POITracker::notifyAreaListeners(double, double, int32_t) {}
void POITracker::notifyWarningListeners(int32_t) {}
void POITracker::reset() {}
void POITracker::clearSignaledPois() {}
void POITracker::setup(int32_t, double) {}
void POITracker::setRules(int32_t, const VXPOIRule&) {}
// Returns false and leaves the caller's rule as passed in, so a caller must check the result
// before reading the rule.
bool POITracker::getRules(int32_t, VXPOIRule&) { return false; }
bool POITracker::addWarningRulesFromFile(int32_t, const std::string&) { return false; }
// The output is cleared rather than left as passed in, so a caller never sees indices from an
// earlier call.
void POITracker::selectPoisOnRoute(const std::vector<VXTrackablePOI>&, std::vector<int32_t>& indices) {
  indices.clear();
}
void POITracker::setTrackedPois(int32_t, const std::vector<VXTrackablePOI>&) {}
void POITracker::forceUpdate() {}
void POITracker::testAtNewLocation(const PoiTrackerPosition&, const SegmentForMatching&,
                                   const std::shared_ptr<RouteItem>&,
                                   const std::shared_ptr<CRoute>&) {}
// Clears the points, so the caller gets an empty list for any type.
void POITracker::getTrackedPoiPoints(int32_t, std::vector<MercatorPosition>& points) {
  points.clear();
}
// Clears the polyline, so no route to a signalled place is reported.
void POITracker::getRouteToSignaledPoi(int32_t, std::vector<int32_t>& polyline) { polyline.clear(); }
// Each add call returns false and keeps no listener.
bool POITracker::addSignalListener(SignalListener) { return false; }
bool POITracker::addAreaListener(AreaListener) { return false; }
bool POITracker::addWarningListener(WarningListener) { return false; }
