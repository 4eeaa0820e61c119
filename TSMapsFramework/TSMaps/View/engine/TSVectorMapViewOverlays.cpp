// The application's shapes over the map: polygons, lines and circles, handed to the
// engine's object layer while this view is on screen and always kept here, so that they
// can be sent again when the view returns to the screen.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "shared/vxcc/interface/overlays/VXObjectInterface.h"

namespace {

using EngineColour = std::array<float, 4>;

// Red, green, blue and alpha from 0 to 1 through the kit's packed form (red in the lowest
// byte), so that the engine sees the same bytes as every other colour the kit sends; a
// colour left out is fully transparent.
EngineColour engineColour(const std::optional<platform::Color>& color) {
  if (!color.has_value()) {
    return {0.0f, 0.0f, 0.0f, 0.0f};
  }
  const uint32_t rgba = TSUtils::RGBAFromColor(*color);
  EngineColour colour{};
  for (std::size_t i = 0; i < colour.size(); ++i) {
    colour[i] = static_cast<float>((rgba >> (8 * i)) & 0xffu) / 255.0f;
  }
  return colour;
}

VXCoordinate enginePoint(const platform::Location& location) {
  return VXCoordinate{location.latitude, location.longitude};
}

std::vector<VXCoordinate> enginePoints(const std::vector<platform::Location>& coordinates) {
  std::vector<VXCoordinate> points;
  points.reserve(coordinates.size());
  for (const platform::Location& location : coordinates) {
    points.push_back(enginePoint(location));
  }
  return points;
}

// The last argument of the add calls, as the object layer expects it from the kit.
constexpr int kAreaLineStyle = 0;
constexpr int kPolylineLineStyle = 1;

}  // namespace

bool TSVectorMapView::addPolygon(const std::shared_ptr<TSPolygon>& polygon) {
  if (polygon == nullptr) {
    return false;
  }
  bool added = false;
  if (mapVisible()) {
    const std::vector<VXCoordinate> points = enginePoints(polygon->coordinates());
    const EngineColour fill = engineColour(polygon->fillColor());
    const EngineColour stroke = engineColour(polygon->strokeColor());
    if (polygon->isMask()) {
      added = VX_AddObjectMaskPolygon(polygon->identifier(), points, fill.data(), stroke.data(),
                                      polygon->borderWidth(), polygon->maskedObjectScale(),
                                      polygon->borderDotsSize(), polygon->borderDotsSpacingSize(),
                                      kAreaLineStyle);
    } else {
      added = VX_AddObjectPolygon(polygon->identifier(), points, fill.data(), stroke.data(),
                                  polygon->borderWidth(), polygon->borderDotsSize(),
                                  polygon->borderDotsSpacingSize(), kAreaLineStyle);
    }
    requestRender();
  }
  currentOverlays_[polygon->identifier()] = polygon;
  return added;
}

bool TSVectorMapView::addPolyline(const std::shared_ptr<TSPolyline>& polyline) {
  if (polyline == nullptr) {
    return false;
  }
  bool added = false;
  if (mapVisible()) {
    const std::vector<VXCoordinate> points = enginePoints(polyline->coordinates());
    const EngineColour line = engineColour(polyline->fillColor());
    const EngineColour background = engineColour(polyline->strokeColor());
    added = VX_AddObjectPolyline(polyline->identifier(), points, line.data(), polyline->lineWidth(),
                                 background.data(), polyline->backgroundLineWidth(),
                                 polyline->borderDotsSize(), polyline->borderDotsSpacingSize(),
                                 kPolylineLineStyle);
    requestRender();
  }
  currentOverlays_[polyline->identifier()] = polyline;
  return added;
}

bool TSVectorMapView::addCircle(const std::shared_ptr<TSCircle>& circle) {
  if (circle == nullptr) {
    return false;
  }
  bool added = false;
  if (mapVisible()) {
    const VXCoordinate centre = enginePoint(circle->centerCoordinate());
    const EngineColour fill = engineColour(circle->fillColor());
    const EngineColour stroke = engineColour(circle->strokeColor());
    if (circle->isMask()) {
      added = VX_AddObjectMaskCircle(
          circle->identifier(), centre, circle->radius(), circle->numberOfPoints(), fill.data(),
          stroke.data(), circle->borderWidth(), circle->maskedObjectScale(),
          circle->borderDotsSize(), circle->borderDotsSpacingSize(), kAreaLineStyle);
    } else {
      added = VX_AddObjectCircle(circle->identifier(), centre, circle->radius(),
                                 circle->numberOfPoints(), fill.data(), stroke.data(),
                                 circle->borderWidth(), circle->borderDotsSize(),
                                 circle->borderDotsSpacingSize(), kAreaLineStyle);
    }
    requestRender();
  }
  currentOverlays_[circle->identifier()] = circle;
  return added;
}

bool TSVectorMapView::clearOverlayWithID(int identifier) {
  bool removed = false;
  if (mapVisible()) {
    removed = VX_RemoveObject(identifier);
    requestRender();
  }
  currentOverlays_.erase(identifier);
  return removed;
}

void TSVectorMapView::clearAllOverlays() {
  if (mapVisible()) {
    VX_RemoveAllObjects();
    requestRender();
  }
  currentOverlays_.clear();
}

void TSVectorMapView::cacheStateTakeOverlaysOffEngine() {
  if (!mapVisible()) {
    return;
  }
  for (const auto& entry : currentOverlays_) {
    VX_RemoveObject(entry.first);
  }
}

void TSVectorMapView::cacheStateRevertOverlays() {
  // The adds store each shape again under its own identifier: walk a copy.
  const std::map<int, std::shared_ptr<TSOverlay>> overlays = currentOverlays_;
  for (const auto& entry : overlays) {
    const std::shared_ptr<TSOverlay>& overlay = entry.second;
    if (auto polygon = std::dynamic_pointer_cast<TSPolygon>(overlay)) {
      addPolygon(polygon);
    } else if (auto circle = std::dynamic_pointer_cast<TSCircle>(overlay)) {
      addCircle(circle);
    } else if (auto polyline = std::dynamic_pointer_cast<TSPolyline>(overlay)) {
      addPolyline(polyline);
    }
  }
}
