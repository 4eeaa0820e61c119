/*
 * Implements the two setters that keep paired fields of a route request in step, and its log line.
 */
#include "TSMapsFramework/TSMaps/Common/route/TSRouteSettings.h"

#include "TSMapsFramework/TSMaps/Common/log/TSArrayDescription.h"
#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"

// After this call the two counts are equal. For example, setNumberOfRoutes(3) makes both 3, which
// asks for alternatives. A later setMaximumReturnedRoutes can still change the second count alone.
void TSRouteSettings::setNumberOfRoutes(uint32_t count) {
  numberOfRoutes_ = count;
  maximumReturnedRoutes_ = count;
}

// The list is copied before it is moved. Swapping these two lines would copy a moved-from value.
// Both lists end up sharing the same alternative objects.
void TSRouteSettings::setAlternativeRoutesModes(std::optional<Alternatives> alternatives) {
  alternativeRoutesModes_ = alternatives;
  alternativeRouteCalculations_ = std::move(alternatives);
}

// Via points, traffic settings and the ferry and bicycle restrictions are not part of the text.
std::string TSRouteSettings::description() const {
  return tsFormat(
      "Start:(%f,%f) ; Destination:(%f,%f) ; Route mode:%ld ; Connection mode: %ld ; "
      "Corridor:%d ; CorridorWidth:%d Avoid toll roads:%d Avoid highways:%d Request Advices:%d "
      "Request CountryCodes:%d Request ExtendedInfo: %d AlternativeRoutesModes:%s",
      startCoordinate_.latitude, startCoordinate_.longitude, destinationCoordinate_.latitude,
      destinationCoordinate_.longitude, static_cast<long>(routeMode_),
      static_cast<long>(routeConnectionMode_), downloadRouteCorridor_, routeCorridorWidth_,
      routeRestrictions_.avoidTollRoads, routeRestrictions_.avoidHighways, requestAdvices_,
      requestCountryCodes_, requestExtendedRoutePointsInfo_,
      tsArrayDescription(alternativeRouteCalculations_).c_str());
}
