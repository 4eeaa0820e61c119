/*
 * Finds a tap point for a titled pin. It first requires the shared map controller's view to be in
 * this window and partly visible. Then it walks the controller's mapped spots that have this title
 * and a marker, and turns each marker's location into a window point. The first centre inside the
 * visible rectangle wins. Otherwise the message tells apart "no such pin" from "pin off screen".
 */
#include "app/driver/MapPinLocator.h"

#include "TSMapsFramework/TSMaps/Common/places/TSAnnotation.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "app/map/MapVectorController.h"
#include "platform/ui/toolkit/GeometryFunctions.h"
#include "platform/ui/toolkit/ViewSearch.h"

std::variant<platform::Point, std::string> mapPinTapPoint(platform::Window& window,
                                                          const std::string& title) {
  const auto screen = MapVectorController::sharedMapController();
  const auto mapView = screen != nullptr ? screen->mapView() : nullptr;
  const auto shown = mapView != nullptr && mapView->window() == &window
                         ? platform::visibleRectInWindow(*mapView)
                         : std::nullopt;
  if (!shown) {
    return std::string("no map screen on screen");
  }
  bool titled = false;
  for (const auto& [identifier, mapped] : screen->mappedSpots()) {
    if (mapped->title() != title || mapped->marker() == nullptr) {
      continue;
    }
    titled = true;
    const TSAnnotation& marker = *mapped->marker();
    const platform::Point spot = mapView->pointForCoordinate(marker.location());
    const platform::Point centre = mapView->convertPointToView(
        {spot.x + marker.offset().x, spot.y - marker.offset().y}, nullptr);
    if (platform::rectContainsPoint(*shown, centre)) {
      return centre;
    }
  }
  if (!titled) {
    return "no pin of a spot titled \"" + title + "\" on the map";
  }
  return "the pin of \"" + title + "\" is off the visible map";
}
