// The kit's enumerations in the engine's numbers, and back.

#include <algorithm>
#include <array>
#include <initializer_list>

#include "TSMapsFramework/TSMaps/Common/setup/TSAPIUtils.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"

namespace {

// Inclusive at both ends.
bool inRange(long value, long low, long high) {
  return value >= low && value <= high;
}

// The value itself when it lies in [low, high], else the fallback.
int passInRange(long value, long low, long high, int fallback) {
  // The cast happens only after the range check, so it never narrows: 7 against [0, 6] gives the
  // fallback, and 3 gives 3.
  return inRange(value, low, high) ? static_cast<int>(value) : fallback;
}

bool isOneOf(long value, std::initializer_list<long> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

int TSUtils::getVXRouteMode(long routeMode) {
  // Route modes 0 to 6 pass unchanged in both directions; any other becomes 1.
  return passInRange(routeMode, 0, 6, 1);
}

long TSUtils::tsRouteModeFrom(int routeMode) {
  return passInRange(routeMode, 0, 6, 1);
}

int TSUtils::getVXNavigationMode(long transportMode) {
  // 0 gives 4, 1 gives 2, 2 gives 1, and anything else 0.
  switch (transportMode) {
    case 0:
      return 4;
    case 1:
      return 2;
    case 2:
      return 1;
    default:
      return 0;
  }
}

int TSUtils::getVXListLevel(long listLevel) {
  // An out-of-range level gives -1, outside every valid level.
  return passInRange(listLevel, 0, 4, -1);
}

int TSUtils::vxSearchResult(long searchResult) {
  return passInRange(searchResult, 1, 5, 0);
}

int TSUtils::vxRouteSystemForTSRouteConnectionMode(long connectionMode) {
  return passInRange(connectionMode, 0, 2, 2);
}

int TSUtils::triangleHeadingForOrientationType(long orientationType) {
  return passInRange(orientationType, 0, 2, 0);
}

int TSUtils::getVXOperationType(int operationType) {
  return passInRange(operationType, 0, 3, 1);
}

int TSUtils::vxMapLanguageOptionForTSMapLanguageOption(long option) {
  return passInRange(option, 1, 3, 0);
}

long TSUtils::languageForTSMapLanguageString(const std::optional<std::string>& language) {
  return TSAPIUtils::languageForTSMapLanguageString(language);
}

std::string TSUtils::languageStringForTSMapLanguage(long language) {
  return TSAPIUtils::languageStringForTSMapLanguage(language);
}

int TSUtils::measurementUnitForTSDistanceFormat(long distanceFormat) {
  // 1 gives 4, 2 gives 3, and any other format 2.
  switch (distanceFormat) {
    case 1:
      return 4;
    case 2:
      return 3;
    default:
      return 2;
  }
}

long TSUtils::wikiArticleDownloadStatus(int status) {
  return passInRange(status, 1, 2, 0);
}

long TSUtils::mapSearchStatus(int status) {
  return passInRange(status, 1, 6, 0);
}

int TSUtils::vxSearchMode(long searchMode) {
  return passInRange(searchMode, 1, 2, 0);
}

int TSUtils::wikiTravelImageSize() {
  return 0;
}

int TSUtils::vxWikiSearchParam(long articleSearchType) {
  return passInRange(articleSearchType, 1, 2, 0);
}

int TSUtils::gpsAccuracyLevel(int level) {
  return level;
}

int TSUtils::vxUnitForTSDriveHullUnit(long unit) {
  return passInRange(unit, 0, 2, 0);
}

bool TSUtils::shouldShowIncidentsForTrafficMode(long trafficMode) {
  // Only modes 1 and 3 show incidents.
  return trafficMode == 1 || trafficMode == 3;
}

int TSUtils::tracksFileTypeForGPSDataFileType(long fileType) {
  return fileType == 1 ? 1 : 0;
}

std::string TSUtils::tagForGPXComponent(long component) {
  switch (component) {
    case 1:
      return "trk";
    case 2:
      return "wpt";
    default:
      return "rte";
  }
}

// Not an exact inverse of tagForGPXComponent: components 0, 1 and 2 round-trip, but any other
// component gives "rte" and comes back as 0, and any unknown tag gives 1.
long TSUtils::GPXComponentForTag(const std::string& tag) {
  if (tag == "rte") {
    return 0;
  }
  if (tag == "wpt") {
    return 2;
  }
  return 1;
}

int TSUtils::vxTransportModeForTSTransportMode(long transportMode) {
  // 1 stays 1, 2 becomes 0, and anything else 2.
  switch (transportMode) {
    case 1:
      return 1;
    case 2:
      return 0;
    default:
      return 2;
  }
}

int TSUtils::vxCrossingTypeFromTSCrossingType(long crossingType) {
  return passInRange(crossingType, 0, 2, 0);
}

long TSUtils::tsCrossingTypeFromVXCrossingType(int crossingType) {
  return crossingType;
}

int TSUtils::tsIncidentTypeFrom(int incidentBit) {
  // Only the single bits 2 to 64 map, to 1 to 6; bit 1, zero and combined bits such as 6 give 0.
  switch (incidentBit) {
    case 2:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    case 16:
      return 4;
    case 32:
      return 5;
    case 64:
      return 6;
    default:
      return 0;
  }
}

std::string TSUtils::tripAdvisorSearchCategory(long poiType) {
  switch (poiType) {
    case 0:
      return "hotels";
    case 1:
      return "restaurants";
    case 2:
      return "attractions";
    default:
      return "all";
  }
}

std::string TSUtils::tripAdvisorSortOrder(bool byPopularity) {
  return byPopularity ? "popularity" : "distance";
}

long TSUtils::transportModeForRouteMode(long routeMode) {
  // 3 gives 0, 4 to 6 give 1, and every other mode, out-of-range ones included, gives 2.
  if (routeMode == 3) {
    return 0;
  }
  return inRange(routeMode, 4, 6) ? 1 : 2;
}

int TSUtils::routingServerErrorCode(int serverCode) {
  // The listed codes and 680 to 684 pass through; any other, such as 685, becomes 601.
  const bool kept = isOneOf(serverCode, {601, 610, 611, 621, 631, 690, 901, 909, 910}) ||
                    inRange(serverCode, 680, 684);
  return kept ? serverCode : 601;
}

int TSUtils::routingErrorCode(int serverCode, int routeStatus) {
  // Statuses 1 to 4 map to the codes 680, 681, 684 and 682, in that order.
  switch (routeStatus) {
    case 1:
      return 680;
    case 2:
      return 681;
    case 3:
      return 684;
    case 4:
      return 682;
    default:
      break;
  }
  // 5 to 16 give 0 to 11 and 19 to 34 give 12 to 27, so the two ranges form one unbroken run;
  // status 20 gives 13.
  if (inRange(routeStatus, 5, 16)) {
    return routeStatus - 5;
  }
  if (inRange(routeStatus, 19, 34)) {
    return routeStatus - 7;
  }
  // Statuses 0, 17, 18 and any other fall back to the filtered server code.
  return routingServerErrorCode(serverCode);
}

platform::Point TSUtils::centerOfAnnotationWithType(long annotationType) {
  // Anchors for each icon type's image; a type listed nowhere, such as 74, gives (0, 0), so
  // customPOIFromTSAnnotation then places the anchor by the annotation's offset alone.
  if (isOneOf(annotationType, {32, 33, 38, 39, 102})) {
    return {32, 48};
  }
  if (annotationType == 47) {
    return {8, 48};
  }
  if (isOneOf(annotationType, {64, 67, 77, 78, 79, 87, 95, 98, 99}) ||
      inRange(annotationType, 69, 73)) {
    return {16, 24};
  }
  if (annotationType == 103) {
    return {32, 54};
  }
  if (isOneOf(annotationType, {200, 201}) || inRange(annotationType, 203, 205)) {
    return {16, 32};
  }
  return {0, 0};
}
