// The application's shapes on the map view over Monaco's harbour: what reaches the engine,
// what the frame shows, what a tap reports, what waits while the view is off screen and what
// comes back after another view had the screen; and shapes the engine cannot draw.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "shared/vxcc/overlays/shapes/DrawableObjectsLayer.h"
#include "tests/TSMapsFramework/TSMaps/View/MapViewFixture.h"

namespace {

// The water of the harbour basin, and a square around it well inside the basin.
constexpr platform::Location kBasin{43.7352, 7.4237};
// Half the square's side, in degrees; squareAround multiplies both by its scale.
constexpr double kHalfLatitude = 0.0003;
constexpr double kHalfLongitude = 0.0004;
// Half alpha, which is the only alpha expectHalfOver blends correctly.
constexpr platform::Color kHalfBlue{0, 0, 1, 0.5};
constexpr platform::Color kBlack{0, 0, 0, 1};
constexpr platform::Color kGreen{0, 1, 0, 1};

// Corners in order: south-west, south-east, north-east, north-west. With scale 2 the half sides
// become 0.0006 and 0.0008 degrees; with scale 0.8 the corners stay inside a scale 1 square.
std::vector<platform::Location> squareAround(platform::Location centre, double scale = 1.0) {
  const double dLat = kHalfLatitude * scale;
  const double dLon = kHalfLongitude * scale;
  return {{centre.latitude - dLat, centre.longitude - dLon},
          {centre.latitude - dLat, centre.longitude + dLon},
          {centre.latitude + dLat, centre.longitude + dLon},
          {centre.latitude + dLat, centre.longitude - dLon}};
}

std::shared_ptr<TSPolygon> bluePolygon(int identifier, platform::Location centre) {
  auto polygon = TSPolygon::polygon();
  polygon->setIdentifier(identifier);
  polygon->setCoordinates(squareAround(centre));
  polygon->setFillColor(kHalfBlue);
  polygon->setStrokeColor(kBlack);
  polygon->setBorderWidth(5);
  return polygon;
}

// Records each overlay tap in order; the two vectors grow together, so index i of both belongs to
// the same tap.
struct OverlayTaps : TSMapViewDelegate {
  void mapViewDidSelectOverlayWithIdAtLocation(TSMapView* /*mapView*/, int overlayId,
                                               const platform::Location& location) override {
    identifiers.push_back(overlayId);
    locations.push_back(location);
  }
  std::vector<int> identifiers;
  std::vector<platform::Location> locations;
};

class ShapesTest : public MapViewFixture {
 protected:
  static TSCoordinateRegion basinRegion() { return {kBasin, 16.0f}; }

  // The renderer's drawable layer, reached through the global engine state, counts what the engine
  // itself holds, apart from the view's records.
  DrawableObjectsLayer& layer() { return VXEngineState::instance().renderer->drawableObjects(); }

  // The screenshot's pixel under a coordinate.
  std::array<uint8_t, 4> pixelAt(const platform::Bitmap& shot, platform::Location coordinate) {
    // The view gives points and the screenshot has pixels, so the point is scaled by kScreenScale
    // and rounded to the nearest pixel.
    const platform::Point point = mapView->pointForCoordinate(coordinate);
    return shot.pixel(static_cast<int>(std::lround(point.x * kScreenScale)),
                      static_cast<int>(std::lround(point.y * kScreenScale)));
  }

  static void expectColour(const std::array<uint8_t, 4>& pixel, double red, double green,
                           double blue, double tolerance) {
    EXPECT_NEAR(pixel[0], red, tolerance);
    EXPECT_NEAR(pixel[1], green, tolerance);
    EXPECT_NEAR(pixel[2], blue, tolerance);
  }

  // The colour of `colour` at half alpha over the pixel below.
  static void expectHalfOver(const std::array<uint8_t, 4>& drawn,
                             const std::array<uint8_t, 4>& under, const platform::Color& colour) {
    // Each expected channel is 0.5 * 255 * colour + 0.5 * under. For example, half blue over a sea
    // pixel whose blue is 200 gives 127.5 + 100 = 227.5, within 3.
    expectColour(drawn, 0.5 * 255 * colour.red + 0.5 * under[0],
                 0.5 * 255 * colour.green + 0.5 * under[1],
                 0.5 * 255 * colour.blue + 0.5 * under[2], 3);
  }

  int linesOf(const std::string& lines, const std::string& name) {
    // The leading tab keeps "VX_AddObjectPolygon" from matching inside "VX_AddObjectMaskPolygon".
    // Callers end a name with "\n" when a longer name could share its start.
    return static_cast<int>(countOf(lines, "\t" + name));
  }
};

// One view on screen goes through add, draw, tap, masks, missing colours and removal, each step
// checking the engine calls, the layer and the view's records.
TEST_F(ShapesTest, ShapesOnTheVisibleViewReachTheEngineTheFrameAndTaps) {
  ASSERT_NO_FATAL_FAILURE(showMapAt(basinRegion()));
  const platform::Bitmap plain = screenshot();
  // The water is one colour across the square: whatever is drawn there is the shape.
  const auto sea = pixelAt(plain, kBasin);
  // Corners at 0.8 of the square lie inside the polygon drawn later, so every pixel checked there
  // must match the sea.
  for (const platform::Location& corner : squareAround(kBasin, 0.8)) {
    expectColour(pixelAt(plain, corner), sea[0], sea[1], sea[2], 2);
  }

  newApiLines();
  EXPECT_TRUE(mapView->addPolygon(bluePolygon(1, kBasin)));
  std::string lines = newApiLines();
  // One engine call for the polygon, carrying its four corners.
  EXPECT_EQ(countOf(lines, "\tVX_AddObjectPolygon points.size=4\n"), 1u);

  // A circle and a line over the water beside it, each one line and YES.
  const platform::Location circleCentre{kBasin.latitude - 0.0009, kBasin.longitude};
  auto circle = TSCircle::circle();
  circle->setIdentifier(2);
  circle->setCenterCoordinate(circleCentre);
  circle->setRadius(25);
  circle->setFillColor(platform::Color{1, 0, 0, 0.5});
  EXPECT_TRUE(mapView->addCircle(circle));
  const platform::Location lineMiddle{kBasin.latitude + 0.0007, kBasin.longitude};
  auto polyline = TSPolyline::polyline();
  polyline->setIdentifier(3);
  polyline->setCoordinates({{lineMiddle.latitude, lineMiddle.longitude - 0.0004},
                            {lineMiddle.latitude, lineMiddle.longitude + 0.0004}});
  polyline->setFillColor(kGreen);
  polyline->setLineWidth(10);
  EXPECT_TRUE(mapView->addPolyline(polyline));
  lines = newApiLines();
  EXPECT_EQ(linesOf(lines, "VX_AddObjectCircle\n"), 1);
  EXPECT_EQ(linesOf(lines, "VX_AddObjectPolyline points.size=2\n"), 1);
  // Three objects: the polygon, the circle and the polyline.
  EXPECT_EQ(layer().size(), 3u);

  ASSERT_TRUE(settle());
  const platform::Bitmap drawn = screenshot();
  expectHalfOver(pixelAt(drawn, kBasin), sea, kHalfBlue);
  // The circle's colour is passed at full alpha because expectHalfOver applies the half itself.
  expectHalfOver(pixelAt(drawn, circleCentre), pixelAt(plain, circleCentre), {1, 0, 0, 1});
  // The line is opaque green, so its pixel must be pure green.
  expectColour(pixelAt(drawn, lineMiddle), 0, 255, 0, 3);

  // A tap inside the polygon reports it, with the tapped coordinate.
  OverlayTaps taps;
  mapView->setDelegate(&taps);
  platform::TouchSynthesizer fingers(*window);
  // 0.0001 degrees from the centre, well inside the half sides of 0.0003 and 0.0004.
  const platform::Location tapped{kBasin.latitude + 0.0001, kBasin.longitude + 0.0001};
  fingers.tap(mapView->pointForCoordinate(tapped));
  fingers.advance(1.0);
  // The tap is handled on later loop turns, so the test pumps the loop until the delegate has
  // recorded it.
  ASSERT_TRUE(pumpUntil([&taps] { return !taps.identifiers.empty(); }));
  EXPECT_EQ(taps.identifiers, std::vector<int>{1});
  EXPECT_NEAR(taps.locations[0].latitude, tapped.latitude, 1e-5);
  EXPECT_NEAR(taps.locations[0].longitude, tapped.longitude, 1e-5);
  // taps is a local, so the delegate is cleared before it goes out of scope.
  mapView->setDelegate(nullptr);

  // Masks take their own calls.
  auto maskPolygon = bluePolygon(4, kBasin);
  maskPolygon->setIsMask(true);
  auto maskCircle = TSCircle::circle();
  maskCircle->setIdentifier(5);
  maskCircle->setCenterCoordinate(kBasin);
  maskCircle->setRadius(40);
  maskCircle->setIsMask(true);
  EXPECT_TRUE(mapView->addPolygon(maskPolygon));
  EXPECT_TRUE(mapView->addCircle(maskCircle));
  lines = newApiLines();
  EXPECT_EQ(linesOf(lines, "VX_AddObjectMaskPolygon points.size=4\n"), 1);
  EXPECT_EQ(linesOf(lines, "VX_AddObjectMaskCircle\n"), 1);
  // No mask may also be sent as a plain polygon.
  EXPECT_EQ(linesOf(lines, "VX_AddObjectPolygon"), 0);

  // A colour left out reaches the engine as four zeros.
  auto unfilled = bluePolygon(6, kBasin);
  unfilled->setFillColor(std::nullopt);
  EXPECT_TRUE(mapView->addPolygon(unfilled));
  bool found = false;
  for (const auto& object : layer().objects()) {
    if (object->id == 6) {
      found = true;
      // The four components must add up to zero, so each must be zero.
      EXPECT_EQ(
          object->fillColour.r + object->fillColour.g + object->fillColour.b + object->fillColour.a,
          0.0f);
      // The stroke colour set by bluePolygon still reaches the engine, with alpha 1.
      EXPECT_EQ(object->outlineColour.a, 1.0f);
    }
  }
  EXPECT_TRUE(found);
  // With both left out the engine keeps nothing, yet answers YES and the record stays.
  unfilled->setIdentifier(7);
  unfilled->setStrokeColor(std::nullopt);
  // With neither colour, the add still returns true and the view keeps its record, though nothing
  // is drawn.
  EXPECT_TRUE(mapView->addPolygon(unfilled));
  EXPECT_EQ(mapView->vectorMapView()->currentOverlays().count(7), 1u);

  // Clearing what the engine does not hold: NO, and the record goes.
  newApiLines();
  // Identifier 7 is not in the engine and 99 was never added, so both return false. Each still
  // sends one VX_RemoveObject call, and the record for 7 is dropped.
  EXPECT_FALSE(mapView->clearOverlayWithID(7));
  EXPECT_FALSE(mapView->clearOverlayWithID(99));
  EXPECT_EQ(mapView->vectorMapView()->currentOverlays().count(7), 0u);
  EXPECT_TRUE(mapView->clearOverlayWithID(2));
  lines = newApiLines();
  EXPECT_EQ(linesOf(lines, "VX_RemoveObject 7\n"), 1);
  EXPECT_EQ(linesOf(lines, "VX_RemoveObject 99\n"), 1);

  // One VX_RemoveAllObjects call empties both the engine layer and the view's records.
  mapView->clearAllOverlays();
  EXPECT_EQ(linesOf(newApiLines(), "VX_RemoveAllObjects\n"), 1);
  EXPECT_EQ(layer().size(), 0u);
  EXPECT_TRUE(mapView->vectorMapView()->currentOverlays().empty());
  ASSERT_TRUE(settle());
  expectColour(pixelAt(screenshot(), kBasin), sea[0], sea[1], sea[2], 2);
}

// A view not yet on screen keeps its shapes as records and hands them to the engine only once it
// is shown. When it leaves the window, the engine loses them and they are re-added on return.
TEST_F(ShapesTest, OffScreenShapesWaitAndEveryShapeComesBackAfterAStopAndStart) {
  ASSERT_NO_FATAL_FAILURE(startKit());
  ASSERT_NO_FATAL_FAILURE(makeWindowAndMapView());
  newApiLines();
  // Off screen the add returns false and no engine call is made, yet the record is kept for later.
  EXPECT_FALSE(mapView->addPolygon(bluePolygon(1, kBasin)));
  EXPECT_EQ(newApiLines().find("VX_AddObject"), std::string::npos);
  EXPECT_EQ(mapView->vectorMapView()->currentOverlays().count(1), 1u);
  EXPECT_FALSE(mapView->clearOverlayWithID(5));

  window->addSubview(mapView);
  // Adding the view to the window and setting its region sends the waiting polygon to the engine.
  mapView->setVisibleRegion(basinRegion());
  std::string lines = newApiLines();
  EXPECT_EQ(linesOf(lines, "VX_AddObjectPolygon points.size=4\n"), 1);
  ASSERT_TRUE(settle());
  EXPECT_EQ(layer().size(), 1u);

  auto line = TSPolyline::polyline();
  line->setIdentifier(-3);
  // Scale 2 gives the polyline four points, matching the "points.size=4" line expected after the
  // return.
  line->setCoordinates(squareAround(kBasin, 2.0));
  ASSERT_TRUE(mapView->addPolyline(line));
  newApiLines();
  // Off screen the engine holds none of them, the records all; back, each is added again in
  // identifier order.
  mapView->removeFromSuperview();
  lines = newApiLines();
  EXPECT_EQ(linesOf(lines, "VX_RemoveObject -3\n"), 1);
  EXPECT_EQ(linesOf(lines, "VX_RemoveObject 1\n"), 1);
  EXPECT_EQ(layer().size(), 0u);
  EXPECT_EQ(mapView->vectorMapView()->currentOverlays().size(), 2u);
  window->addSubview(mapView);
  lines = newApiLines();
  const std::size_t polylineAt = lines.find("\tVX_AddObjectPolyline points.size=4\n");
  const std::size_t polygonAt = lines.find("\tVX_AddObjectPolygon points.size=4\n");
  ASSERT_NE(polylineAt, std::string::npos);
  ASSERT_NE(polygonAt, std::string::npos);
  // Shapes come back in identifier order, so the polyline (-3) is sent before the polygon (1).
  EXPECT_LT(polylineAt, polygonAt);
  EXPECT_EQ(layer().size(), 2u);
}

// Shapes no map can show: nothing breaks, the engine answers, and the records keep one shape
// per identifier.
TEST_F(ShapesTest, ShapesTheEngineCannotDrawAreAnsweredWithoutHarm) {
  ASSERT_NO_FATAL_FAILURE(showMapAt(basinRegion()));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<platform::Location> points;
  };
  // A 1000 by 1000 grid in steps of 1e-9 degrees: i % 1000 moves latitude and i / 1000 moves
  // longitude, so i = 1001 lands one step north and one step east of the basin.
  std::vector<platform::Location> million(1000000);
  for (std::size_t i = 0; i < million.size(); ++i) {
    million[i] = {kBasin.latitude + 1e-9 * static_cast<double>(i % 1000),
                  kBasin.longitude + 1e-9 * static_cast<double>(i / 1000)};
  }
  const Case polygons[] = {{"no points", {}},
                           {"one point", {kBasin}},
                           {"a million points", million},
                           {"NaN points", {{nan, nan}, {nan, 7.42}, {43.73, nan}}}};
  // Every case reuses identifiers 10 and 11, and every add must still return true.
  for (const Case& shape : polygons) {
    SCOPED_TRACE(shape.name);
    auto polygon = bluePolygon(10, kBasin);
    polygon->setCoordinates(shape.points);
    EXPECT_TRUE(mapView->addPolygon(polygon));
    auto line = TSPolyline::polyline();
    line->setIdentifier(11);
    line->setCoordinates(shape.points);
    EXPECT_TRUE(mapView->addPolyline(line));
  }
  // Each of six radius and point count pairs is added under identifier 12, first plain and then as
  // a mask; each add must return true.
  for (const float radius : {std::numeric_limits<float>::quiet_NaN(), -5.0f, 0.0f}) {
    for (const int points : {-5, 20000}) {
      auto circle = TSCircle::circle();
      circle->setIdentifier(12);
      circle->setCenterCoordinate(kBasin);
      circle->setRadius(radius);
      circle->setNumberOfPoints(points);
      EXPECT_TRUE(mapView->addCircle(circle));
      circle->setIsMask(true);
      EXPECT_TRUE(mapView->addCircle(circle));
    }
  }
  // The default identifier, twice: the second replaces the first on both sides.
  auto first = bluePolygon(-1, kBasin);
  auto second = bluePolygon(-1, {kBasin.latitude + 0.0002, kBasin.longitude});
  second->setFillColor(kGreen);
  EXPECT_TRUE(mapView->addPolygon(first));
  EXPECT_TRUE(mapView->addPolygon(second));
  // The view's record for -1 is the second polygon itself.
  EXPECT_EQ(mapView->vectorMapView()->currentOverlays().at(-1), second);
  int withDefault = 0;
  for (const auto& object : layer().objects()) {
    if (object->id == -1) {
      ++withDefault;
      // Only the green second polygon has green 1 (the blue first has 0), so the single engine
      // object for -1 is the replacement.
      EXPECT_EQ(object->fillColour.g, 1.0f);
    }
  }
  EXPECT_EQ(withDefault, 1);
  // The map still settles after every unusual shape.
  EXPECT_TRUE(settle());
}

}  // namespace
