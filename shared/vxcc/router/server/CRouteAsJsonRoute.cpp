/*
 * Writes one route of an answer as a JSON object under "route" or "alternateN", choosing its parts
 * by the answer flags. Lengths, durations, road kinds, map version, Mercator box and summary are
 * always written. Positions, context and pages need tile flags, while point, elevation, country
 * and segment lists follow their own flags. Start and destination use the index-plus-fraction form
 * that the page reader splits back apart.
 */
#include <cmath>
#include <string>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/RouteAnswerFlags.h"

namespace {

// A route end as the matched shape point's index plus the offset along its piece.
double matchPoint(const SSegmentForRoutingMatching& match) {
  // Index 12 with offset 0.25 gives 12.25; the sum is formed in float before widening.
  return static_cast<double>(static_cast<float>(match.pointIndex) + match.pieceOffset);
}

double roundedSeconds(float seconds) {
  // std::round takes halves away from zero, so 2.5 s is written as 3.
  return static_cast<double>(std::round(seconds));
}

}  // namespace

void CRouteAsJson::writeRoute(const CRoute& route, Json::Value& root, int32_t alternativeIndex,
                              uint32_t flags) const {
  using namespace RouteAnswerFlags;
  const std::string key =
      alternativeIndex == 0 ? "route" : "alternate" + std::to_string(alternativeIndex);
  // Assigning a fresh object drops anything written earlier under the same key.
  Json::Value& object = root[key] = Json::Value(Json::objectValue);

  object["routelength"] = static_cast<double>(route.routeLength);
  object["duration"] = roundedSeconds(route.duration);
  object["durationNoTraffic"] = roundedSeconds(route.durationNoTraffic);
  object["hasTolls"] = route.hasTolls ? 1 : 0;
  object["hasHighWays"] = route.hasHighWays ? 1 : 0;
  object["hasFerries"] = route.hasFerries ? 1 : 0;
  object["mapVersionNumber"] = static_cast<Json::UInt>(route.mapVersion);
  if (flags & kDebug)
    writeProfileEcho(route, object["debug"]["routeProfile"]);
  writeMercatorBox(route, object["mercBBox"]);
  if (!route.viaInfo.empty())
    writeViaInfo(route, object["viaInfo"]);
  if (flags & kAnyTiles) {
    object["start_point"] = matchPoint(route.startMatch);
    object["destination_point"] = matchPoint(route.destinationMatch);
    if (flags & kContext)
      writeContext(route, object["context"]);
    writePages(route, flags, object["pages"]);
  }
  writeSummary(route, object["summary"]);
  if (flags & kAdvice)
    writeAdvice(route, object["advisor"]);
  if (flags & kIncidents)
    writeRouteIncidents(route, object["incidents"]);
  if (flags & kCorridorPages)
    writeCorridorPages(route, object["corridorPages"]);
  if (flags & kPoints) {
    if (flags & kElevation) {
      writeGeoPointsWithElevation(route, object["routePoints"]);
    } else {
      writeGeoPoints(route, object["routePoints"]);
    }
    writeGeoBox(route, object["gpsBBox"]);
  }
  if (flags & kMortonPoints)
    writeMortonPoints(route, object["routeMortonPoints"]);
  if (flags & kMercatorPoints)
    writeMercatorPoints(route, object["routeMercatorPoints"]);
  // Elevations get their own list only when neither points nor tiles are asked for; with points
  // they go inside routePoints instead.
  if ((flags & (kElevation | kPoints | kAnyTiles)) == kElevation)
    writeElevations(route, object["routeElevationPoints"]);
  if (flags & kCountries)
    writeCountries(route, flags, object["routeCountries"]);
  if (flags & kSegments)
    writeSegments(route, object["routeSegments"]);
}
