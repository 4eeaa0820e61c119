// Annotations on the map view over the real kit: pictures of toolkit views and style icons
// as the engine's custom places, the picture cache, custom places, the record kept off
// screen and across a stop and start of rendering, and hostile input. Each test runs in a
// process of its own (the kit starts once per process).

#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/places/TSAnnotation.h"
#include "TSMapsFramework/TSMaps/Common/places/TSMapCustomPOI.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "platform/image/PNGReader.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "tests/TSMapsFramework/TSMaps/View/MapViewFixture.h"

namespace {

// Named places of the data around the harbour.
constexpr platform::Location kHermitage{43.738430, 7.425939};
constexpr platform::Location kLaPoste{43.738558, 7.425566};
constexpr platform::Location kTheatre{43.737575, 7.426169};

// A square of one colour that counts how often it is drawn.
class SquareView : public platform::View {
 public:
  SquareView(double side, std::array<double, 3> colour)
      : platform::View(platform::Rect{{0, 0}, {side, side}}), colour_(colour) {}
  void draw(cairo_t* cr, const platform::Rect& bounds) override {
    ++renderings;
    cairo_set_source_rgb(cr, colour_[0], colour_[1], colour_[2]);
    cairo_rectangle(cr, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
    cairo_fill(cr);
  }
  int renderings = 0;

 private:
  std::array<double, 3> colour_;
};

constexpr std::array<double, 3> kRed{1, 0, 0};
constexpr std::array<double, 3> kBlue{0, 0, 1};

std::shared_ptr<TSAnnotation> pin(int identifier, platform::Location location,
                                  std::shared_ptr<platform::View> view,
                                  const std::string& reuseIdentifier) {
  auto annotation = TSAnnotation::annotation();
  annotation->setIdentifier(identifier);
  annotation->setLocation(location);
  if (view != nullptr) {
    annotation->setAnnotationView(
        std::make_shared<TSAnnotationView>(std::move(view), reuseIdentifier));
  }
  return annotation;
}

bool near(const std::array<std::uint8_t, 4>& pixel, int r, int g, int b, int tolerance) {
  return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
         std::abs(pixel[2] - b) <= tolerance;
}

bool isRed(const std::array<std::uint8_t, 4>& pixel) {
  return near(pixel, 255, 0, 0, 2);
}

class AnnotationsTest : public MapViewFixture {
 protected:
  TSVectorMapView& vectorView() { return *mapView->vectorMapView(); }

  // The pixel of the window's picture at a point of the map view.
  std::array<std::uint8_t, 4> pixelAt(const platform::Bitmap& shot, platform::Point point) {
    return shot.pixel(static_cast<int>(point.x * kScreenScale),
                      static_cast<int>(point.y * kScreenScale));
  }

  // The engine's place drawn at the location's screen point.
  bool placeAt(platform::Location location, VXCustomPOIInfo& place, double radius = 4.0) {
    const platform::Point point = mapView->pointForCoordinate(location);
    return VX_GetCustomPOI(point.x, point.y, radius, &place) == 1;
  }

  // The middle of the red run through `from` along one axis, in points.
  static double redMiddle(const platform::Bitmap& shot, platform::Point from, bool horizontal) {
    const int fx = static_cast<int>(from.x * kScreenScale);
    const int fy = static_cast<int>(from.y * kScreenScale);
    auto red = [&](int offset) {
      const int x = horizontal ? fx + offset : fx;
      const int y = horizontal ? fy : fy + offset;
      return x >= 0 && y >= 0 && x < shot.width() && y < shot.height() && isRed(shot.pixel(x, y));
    };
    int low = 0;
    int high = 0;
    while (red(low - 1)) {
      --low;
    }
    while (red(high + 1)) {
      ++high;
    }
    return (horizontal ? from.x : from.y) + (low + high) / 2.0 / kScreenScale;
  }

  // The picture of the running style's custom icon `code` at its display density: its cell
  // of the built atlas file.
  static platform::RGBAImage styleIcon(uint16_t code) {
    const StyleCollection& style = *VXEngineState::instance().currentStyle.load();
    const int32_t density = style.displayDensity();
    IconStyle icon;
    {
      const std::shared_ptr<const StyleContent> content = style.snapshot();
      std::lock_guard lock(style.styleMutex());
      const auto found = content->customTextures.find(code);
      if (found == content->customTextures.end() || found->second == nullptr ||
          found->second->fileNameFor(density) == nullptr) {
        return {};
      }
      icon = *found->second;
    }
    const auto atlas = platform::readPNGFile(std::filesystem::path(YPK_BUILT_STYLES) / "DayStyle" /
                                             *icon.fileNameFor(density));
    const int width = icon.widthFor(density);
    const int height = icon.heightFor(density);
    const int left = icon.locationColumn * width;
    const int top = icon.locationRow * height;
    if (!atlas.ok() || width <= 0 || height <= 0 || left + width > atlas.value().width ||
        top + height > atlas.value().height) {
      return {};
    }
    platform::RGBAImage picture{width, height, {}};
    for (int y = top; y < top + height; ++y) {
      for (int x = left; x < left + width; ++x) {
        const auto pixel = atlas.value().pixel(x, y);
        picture.pixels.insert(picture.pixels.end(), pixel.begin(), pixel.end());
      }
    }
    return picture;
  }

  // The picture's opaque pixels inside areas of one colour (so that where the edges fall
  // between frame pixels does not matter), and how many of them the frame shows within 10
  // per channel with the picture's top-left corner at `topLeft` (frame pixels).
  struct IconMatch {
    int compared = 0;
    int matching = 0;
  };
  static IconMatch matchIcon(const platform::Bitmap& frame, const platform::RGBAImage& picture,
                             platform::Point topLeft) {
    IconMatch match;
    for (int y = 1; y + 1 < picture.height; ++y) {
      for (int x = 1; x + 1 < picture.width; ++x) {
        const auto colour = picture.pixel(x, y);
        bool plain = colour[3] == 255;
        for (int dy = -1; dy <= 1 && plain; ++dy) {
          for (int dx = -1; dx <= 1 && plain; ++dx) {
            plain = picture.pixel(x + dx, y + dy) == colour;
          }
        }
        const int fx = static_cast<int>(std::lround(topLeft.x)) + x;
        const int fy = static_cast<int>(std::lround(topLeft.y)) + y;
        if (!plain || fx < 0 || fy < 0 || fx >= frame.width() || fy >= frame.height()) {
          continue;
        }
        ++match.compared;
        match.matching += near(frame.pixel(fx, fy), colour[0], colour[1], colour[2], 10) ? 1 : 0;
      }
    }
    return match;
  }

  std::shared_ptr<TSAnimationSettings> noAnimation = TSAnimationSettings::animationSettings();
};

TEST_F(AnnotationsTest, APictureStandsRedOnItsPlaceAndItsOffsetMovesItRightAndUp) {
  showMapAt(monacoHarbour());
  const platform::Bitmap before = screenshot();
  const auto view = std::make_shared<SquareView>(40, kRed);
  ASSERT_TRUE(mapView->addAnnotation(pin(7, kHermitage, view, "pin"), *noAnimation));

  VXCustomPOIInfo place;
  ASSERT_TRUE(placeAt(kHermitage, place));
  EXPECT_EQ(place.id, 7);
  EXPECT_EQ(place.anchorX, 64);
  EXPECT_EQ(place.anchorY, 64);
  // The texture's size is kept in points of the screen scale 2: 128 x 128 pixels.
  EXPECT_EQ(place.textureWidth, 64u);
  EXPECT_EQ(place.textureHeight, 64u);
  // Pictures never join a cluster: crowded pins overlap.
  EXPECT_EQ(place.clusterClass, 4);

  const auto bitmap = vectorView().dequeueBitmapWithIdentifier("pin");
  ASSERT_NE(bitmap, nullptr);
  ASSERT_EQ(bitmap->size(), 128u * 128u * 4u);
  auto byteAt = [&](int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * 128 + x) * 4;
    return std::array<int, 4>{(*bitmap)[at], (*bitmap)[at + 1], (*bitmap)[at + 2],
                              (*bitmap)[at + 3]};
  };
  EXPECT_EQ(byteAt(64, 64), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(byteAt(10, 10), (std::array<int, 4>{0, 0, 0, 0}));

  ASSERT_TRUE(settle());
  const platform::Bitmap shown = screenshot();
  const platform::Point point = mapView->pointForCoordinate(kHermitage);
  EXPECT_TRUE(isRed(pixelAt(shown, point)));
  const platform::Point beside{point.x + 25, point.y};
  const auto mapColour = pixelAt(before, beside);
  EXPECT_TRUE(near(pixelAt(shown, beside), mapColour[0], mapColour[1], mapColour[2], 2));

  auto moved = pin(7, kHermitage, view, "pin");
  moved->setOffset({10, 20});
  ASSERT_TRUE(mapView->addAnnotation(moved, *noAnimation));
  ASSERT_TRUE(settle());
  const platform::Bitmap offsetShot = screenshot();
  const platform::Point centre{point.x + 10, point.y - 20};
  ASSERT_TRUE(isRed(pixelAt(offsetShot, centre)));
  EXPECT_NEAR(redMiddle(offsetShot, centre, true), centre.x, 1.0);
  EXPECT_NEAR(redMiddle(offsetShot, centre, false), centre.y, 1.0);
}

TEST_F(AnnotationsTest, PinsOfOneLookRenderOnceIconsAndCustomPlacesTakeTheStyle) {
  // The style's icons are drawn from its built pictures.
  useBuiltStyleImages();
  showMapAt(monacoHarbour());
  const auto first = std::make_shared<SquareView>(40, kRed);
  const auto second = std::make_shared<SquareView>(40, kRed);
  ASSERT_TRUE(mapView->addAnnotation(pin(1, kHermitage, first, "pin"), *noAnimation));
  ASSERT_TRUE(mapView->addAnnotation(pin(2, kLaPoste, second, "pin"), *noAnimation));
  EXPECT_EQ(first->renderings + second->renderings, 1);

  // The same reuse identifier on a larger view: drawn again at side 256, replacing the entry.
  const auto larger = std::make_shared<SquareView>(70, kRed);
  ASSERT_TRUE(mapView->addAnnotation(pin(3, kTheatre, larger, "pin"), *noAnimation));
  EXPECT_EQ(larger->renderings, 1);
  ASSERT_NE(vectorView().dequeueBitmapWithIdentifier("pin"), nullptr);
  EXPECT_EQ(vectorView().dequeueBitmapWithIdentifier("pin")->size(), 256u * 256u * 4u);
  EXPECT_EQ(vectorView().identifierToBitmap().size(), 1u);

  // Without a view: the style's icon of its type (33), never clustered.
  const platform::Location iconPlace{43.7392, 7.4232};
  const platform::Bitmap bare = screenshot();
  newApiLines();
  EXPECT_TRUE(mapView->addAnnotation(pin(4, iconPlace, nullptr, ""), *noAnimation));
  EXPECT_NE(newApiLines().find("\tVX_AddCustomIconExt\n"), std::string::npos);
  VXCustomPOIInfo place;
  ASSERT_TRUE(placeAt(iconPlace, place, 40.0));
  EXPECT_EQ(place.id, 4);
  EXPECT_EQ(place.iconCode, 33);
  EXPECT_EQ(place.clusterClass, 4);
  // Settled, the frame shows the icon's picture standing on the point by its anchor.
  ASSERT_TRUE(settle());
  const platform::Bitmap shown = screenshot();
  const platform::RGBAImage icon = styleIcon(33);
  ASSERT_TRUE(icon.isWellFormed());
  const platform::Point point = mapView->pointForCoordinate(iconPlace);
  const platform::Point topLeft{point.x * kScreenScale - place.anchorX,
                                point.y * kScreenScale - place.anchorY};
  const IconMatch drawn = matchIcon(shown, icon, topLeft);
  EXPECT_GT(drawn.compared, 100);
  EXPECT_GE(drawn.matching, drawn.compared * 9 / 10);
  EXPECT_LT(matchIcon(bare, icon, topLeft).matching, drawn.compared / 2);

  // A custom place: a search result's pin of its kind.
  auto custom = TSMapCustomPOI::mapCustomPOI();
  custom->setIdentifier(20);
  custom->setCoordinate(kTheatre);
  custom->setCategoryID(1053);
  custom->setType(2);
  double x = 0.0;
  double y = 0.0;
  VX_GPSToMercator(kTheatre.longitude, kTheatre.latitude, &x, &y);
  char expected[160];
  std::snprintf(expected, sizeof expected, "\tVX_AddSearchResultPOI %d %d %g %g %d\n",
                TSUtils::vxSearchResult(2), 1053, x, y, 20);
  newApiLines();
  mapView->addCustomPOI(custom);
  EXPECT_NE(newApiLines().find(expected), std::string::npos) << expected;
  // Custom places share the record but are no annotations.
  EXPECT_EQ(mapView->annotationForIdentifier(20), nullptr);
  EXPECT_EQ(mapView->annotations().size(), 4u);
}

TEST_F(AnnotationsTest, ReplacingRemovingAndOffScreenChangesKeepTheRecordRight) {
  showMapAt(monacoHarbour());
  const auto view = std::make_shared<SquareView>(40, kRed);
  ASSERT_TRUE(mapView->addAnnotation(pin(1, kHermitage, view, "pin"), *noAnimation));
  const auto cached = vectorView().dequeueBitmapWithIdentifier("pin");

  // The same identifier again: the old place goes first, the cached picture stays.
  newApiLines();
  ASSERT_TRUE(mapView->addAnnotation(pin(1, kLaPoste, view, "pin"), *noAnimation));
  const std::string lines = newApiLines();
  const auto deleted = lines.find("\tVX_DeleteCustomPOI\n");
  ASSERT_NE(deleted, std::string::npos);
  EXPECT_LT(deleted, lines.find("\tVX_AddGPSUserPOIFromArray\n"));
  EXPECT_EQ(vectorView().dequeueBitmapWithIdentifier("pin"), cached);
  EXPECT_EQ(view->renderings, 1);

  // An unknown identifier is still deleted on the engine.
  mapView->removeAnnotationWithID(999);
  EXPECT_NE(newApiLines().find("\tVX_DeleteCustomPOI\n"), std::string::npos);
  EXPECT_EQ(mapView->annotations().size(), 1u);

  // Off screen (another map view took the engine), only the record changes.
  auto other = TSMapView::create(kWindowFrame);
  ASSERT_NE(other, nullptr);
  window->addSubview(other);
  ASSERT_FALSE(vectorView().mapVisible());
  newApiLines();
  EXPECT_FALSE(mapView->addAnnotation(pin(2, kTheatre, view, "pin"), *noAnimation));
  auto updated = pin(1, kTheatre, nullptr, "");
  EXPECT_TRUE(mapView->updateAnnotation(updated));
  mapView->removeAnnotationWithID(2);
  EXPECT_EQ(mapView->annotationForIdentifier(1), updated);
  EXPECT_EQ(mapView->annotationForIdentifier(2), nullptr);
  const std::string offScreen = newApiLines();
  EXPECT_EQ(offScreen.find("CustomPOI"), std::string::npos);
  EXPECT_EQ(offScreen.find("VX_AddGPSUserPOIFromArray"), std::string::npos);
  other->removeFromSuperview();
}

TEST_F(AnnotationsTest, AStopTakesEveryPlaceOffAndAStartPutsTheUpdatedOnesBack) {
  showMapAt(monacoHarbour());
  const auto view = std::make_shared<SquareView>(40, kRed);
  ASSERT_TRUE(mapView->addAnnotation(pin(1, kHermitage, view, "pin"), *noAnimation));
  ASSERT_TRUE(mapView->addAnnotation(pin(2, kLaPoste, nullptr, ""), *noAnimation));
  auto custom = TSMapCustomPOI::mapCustomPOI();
  custom->setIdentifier(3);
  custom->setCoordinate(kTheatre);
  custom->setCategoryID(1053);
  mapView->addCustomPOI(custom);

  // Updated on screen: a blue picture at another place.
  const auto blue = std::make_shared<SquareView>(40, kBlue);
  auto updated = pin(1, kTheatre, blue, "blue");
  EXPECT_TRUE(mapView->updateAnnotation(updated));
  EXPECT_EQ(mapView->annotationForIdentifier(1), updated);

  newApiLines();
  mapView->removeFromSuperview();
  const std::string stopped = newApiLines();
  EXPECT_EQ(countOf(stopped, "\tVX_DeleteCustomPOI\n"), 3u);
  EXPECT_EQ(countOf(stopped, "VX_Add"), 0u);
  EXPECT_EQ(vectorView().currentAnnotations().size(), 3u);

  window->addSubview(mapView);
  const std::string started = newApiLines();
  EXPECT_EQ(countOf(started, "\tVX_AddGPSUserPOIFromArray\n"), 1u);
  EXPECT_EQ(countOf(started, "\tVX_AddCustomIconExt\n"), 1u);
  EXPECT_EQ(countOf(started, "\tVX_AddSearchResultPOI "), 1u);
  ASSERT_TRUE(settle());
  // The updated annotation came back, not the one it replaced; its picture from the cache.
  VXCustomPOIInfo place;
  ASSERT_TRUE(placeAt(kTheatre, place));
  EXPECT_EQ(place.id, 1);
  EXPECT_EQ(place.animationType, 0);
  EXPECT_FALSE(placeAt(kHermitage, place) && place.id == 1);
  EXPECT_EQ(blue->renderings, 1);
  const auto shown = pixelAt(screenshot(), mapView->pointForCoordinate(kTheatre));
  EXPECT_TRUE(near(shown, 0, 0, 255, 2));
}

TEST_F(AnnotationsTest, HostileAnnotationsAreRefusedOrPassedOnWithoutHarm) {
  showMapAt(monacoHarbour());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto tiny = std::make_shared<SquareView>(1, kRed);
  struct Case {
    const char* name;
    int identifier;
    platform::Location location;
    platform::Point offset;
    int minZoom;
    bool added;
  };
  const Case cases[] = {
      {"least identifier", INT_MIN, kHermitage, {}, 4, true},
      {"identifier 0", 0, kLaPoste, {}, 4, true},
      {"largest identifier", INT_MAX, kTheatre, {}, 4, true},
      {"offset NaN", 10, kHermitage, {nan, nan}, 4, true},
      {"offset 1e30", 11, kHermitage, {1e30, 1e30}, 4, true},
      {"offset -1e30", 12, kHermitage, {-1e30, -1e30}, 4, true},
      {"location NaN", 13, {nan, nan}, {}, 4, false},
      {"location 91, 181", 14, {91, 181}, {}, 4, true},
      {"minimum zoom -5", 15, kHermitage, {}, -5, true},
      {"minimum zoom 99", 16, kHermitage, {}, 99, true},
  };
  for (const Case& test : cases) {
    auto annotation = pin(test.identifier, test.location, tiny, "tiny");
    annotation->setOffset(test.offset);
    annotation->setMinZoomLevel(test.minZoom);
    EXPECT_EQ(mapView->addAnnotation(annotation, *noAnimation), test.added) << test.name;
    EXPECT_EQ(mapView->annotationForIdentifier(test.identifier), annotation) << test.name;
  }
  // Repeated: the last one holds.
  auto again = pin(INT_MAX, kHermitage, tiny, "tiny");
  EXPECT_TRUE(mapView->addAnnotation(again, *noAnimation));
  EXPECT_EQ(mapView->annotationForIdentifier(INT_MAX), again);
  EXPECT_EQ(tiny->renderings, 1);

  // Views of no size take the smallest square; a NaN frame leaves the bounds at 0.
  const auto empty = std::make_shared<SquareView>(0, kRed);
  const auto undefined = std::make_shared<SquareView>(0, kRed);
  undefined->setFrame({{nan, nan}, {nan, nan}});
  EXPECT_TRUE(mapView->addAnnotation(pin(30, kHermitage, empty, "empty"), *noAnimation));
  EXPECT_TRUE(mapView->addAnnotation(pin(31, kLaPoste, undefined, "undefined"), *noAnimation));
  EXPECT_EQ(vectorView().dequeueBitmapWithIdentifier("empty")->size(), 2u * 2u * 4u);
  EXPECT_EQ(vectorView().dequeueBitmapWithIdentifier("undefined")->size(), 2u * 2u * 4u);

  // Too large for the engine's textures: refused with one line, nothing drawn or sent.
  const auto huge = std::make_shared<SquareView>(5000, kRed);
  newApiLines();
  EXPECT_FALSE(mapView->addAnnotation(pin(32, kHermitage, huge, "huge"), *noAnimation));
  EXPECT_EQ(huge->renderings, 0);
  EXPECT_EQ(newApiLines().find("VX_AddGPSUserPOIFromArray"), std::string::npos);
  EXPECT_EQ(vectorView().dequeueBitmapWithIdentifier("huge"), nullptr);
  EXPECT_EQ(countOf(kitLog(), "annotation view refused: side 16384 above 4096"), 1u);
  EXPECT_FALSE(mapView->updateAnnotation(pin(32, kHermitage, huge, "huge")));
  EXPECT_EQ(huge->renderings, 0);

  // No reuse identifier: drawn every time, never cached.
  const auto loose = std::make_shared<SquareView>(10, kRed);
  EXPECT_TRUE(mapView->addAnnotation(pin(40, kHermitage, loose, ""), *noAnimation));
  EXPECT_TRUE(mapView->addAnnotation(pin(41, kLaPoste, loose, ""), *noAnimation));
  EXPECT_EQ(loose->renderings, 2);
  EXPECT_EQ(vectorView().dequeueBitmapWithIdentifier(""), nullptr);

  // Ten thousand pins of one look: one rendering.
  const auto many = std::make_shared<SquareView>(1, kBlue);
  for (int i = 0; i < 10000; ++i) {
    mapView->addAnnotation(pin(1000 + i, kTheatre, many, "many"), *noAnimation);
  }
  EXPECT_EQ(many->renderings, 1);
  EXPECT_TRUE(settle());
}

}  // namespace
