/*
 * Reads the route-reference context records of a route request, numbered "ctx0", "ctx1" and
 * onwards, each from three keys: a first segment "S", a packed distance-and-way word "DT" and a
 * factor "F"; appendContextRecords writes them in the same form.
 */
#include "shared/vxcc/router/server/CRouteServerRequestTs.h"

#include <string>

#include "shared/vxcc/router/server/RequestApiCode.h"
#include "shared/vxcc/router/server/RequestValueReaders.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

int32_t CRouteServerRequestTs::parseContextRecords(const RequestParameters& parameters,
                                                   std::vector<RouteReference>& records) const {
  for (int32_t index = 0;; ++index) {
    const std::string key = "ctx" + std::to_string(index);
    int32_t firstSegment = 0;
    int32_t distanceAndWay = 0;
    float factor = 0.0f;
    bool segmentGiven = false;
    bool distanceGiven = false;
    bool factorGiven = false;
    if (readIntParameter(parameters, key + "S", firstSegment, segmentGiven) != kApiCodeSuccess ||
        readIntParameter(parameters, key + "DT", distanceAndWay, distanceGiven) !=
            kApiCodeSuccess ||
        readFloatParameter(parameters, key + "F", factor, factorGiven) != kApiCodeSuccess) {
      return kApiCodeInvalidValue;
    }
    // A number with none of its three keys ends the list; any malformed number among them refuses
    // the whole request.
    if (!segmentGiven && !distanceGiven && !factorGiven) {
      return kApiCodeSuccess;
    }
    // A record missing some of its keys names no reference, but the ones after it count.
    if (!segmentGiven || !distanceGiven || !factorGiven) {
      continue;
    }
    RouteReference record;
    record.firstSegment = firstSegment;
    // The low 3 bits hold the one-way value and the rest the distance: DT=83 gives oneWay 3 and
    // distance 10.
    record.oneWay = distanceAndWay & 7;
    record.distance = distanceAndWay >> 3;
    record.factor = factor;
    record.firstElement = -1;
    // Records are appended, so the vector keeps whatever it held on entry.
    records.push_back(record);
  }
}
