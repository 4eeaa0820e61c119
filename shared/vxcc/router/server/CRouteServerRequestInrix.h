#pragma once

#include <cstdint>
#include <string_view>

#include "shared/vxcc/router/server/CRouteServerRequest.h"

// Route requests in the Inrix routing service's keys ("apiMode=inrix"): waypoints
// "WP_1" … "WP_10", "RouteType", "Criteria", "Units", "MaxAlternates",
// "RouteOutputFields". They fill the same input and answer flags as the own dialect.
class CRouteServerRequestInrix : public CRouteServerRequest {
 public:
  // Answer flags only this dialect sets; no answer part depends on them, they choose
  // what is computed.
  static constexpr uint32_t kAnswerWaypoints = 0x8000;
  static constexpr uint32_t kAnswerBoundingBox = 0x10000;
  static constexpr uint32_t kAnswerSummary = 0x20000;
  static constexpr uint32_t kAnswerDescriptions = 0x40000;

  // Besides the common api codes: 681 a waypoint out of range, 682 no waypoint 2, 684 a
  // gap in the waypoint numbers.
  int32_t parseRouteRequest(const RequestParameters& parameters, SRouteServerInput& input,
                            uint32_t& answerFlags) const override;
  // The dialect has no reachable areas: 690, nothing read.
  int32_t parseDriveHullRequest(const RequestParameters& parameters, SRouteServerInput& input,
                                int32_t& answerForm) const override;

 private:
  // "true"/"1" and "false"/"0" in any case, else the own dialect's flag words; an absent
  // key leaves the value.
  static int32_t readBool(const RequestParameters& parameters, std::string_view key, bool& value);
  // "MaxAlternates" 0..2: that many custom alternatives of the request's own route mode.
  static int32_t parseMaxAlternates(const RequestParameters& parameters, SRouteServerInput& input);
  static void addWaypointAsViaPoint(SRouteServerInput& input, float longitude, float latitude);
};
