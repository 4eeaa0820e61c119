/*
 * Defines the route and drive-hull parsers as refusals: both ignore every argument and return the
 * invalid-value code for any request.
 */
#include "shared/vxcc/router/server/CRouteServerRequestTs.h"

#include "shared/vxcc/router/server/RequestApiCode.h"

int32_t CRouteServerRequestTs::parseRouteRequest(const RequestParameters&, SRouteServerInput&,
                                                 uint32_t&) const {
  return kApiCodeInvalidValue;
}
int32_t CRouteServerRequestTs::parseDriveHullRequest(const RequestParameters&, SRouteServerInput&,
                                                     int32_t&) const {
  return kApiCodeInvalidValue;
}
