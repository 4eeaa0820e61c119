// The attribution labels and the debug read-out over the map view: where the labels lie
// for each pair of positions, their colours by style, a tap opening the address, and the
// read-out of the region. Each test runs in a process of its own (the kit starts once per
// process).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/setup/TSAPIUtils.h"
#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSMapViewStyle.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSMapsCache.h"
#include "TSMapsFramework/TSMaps/View/controls/TSAttributionLabel.h"
#include "TSMapsFramework/TSMaps/View/controls/TSCalloutView.h"
#include "TSMapsFramework/TSMaps/View/controls/TSDebugView.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapViewCacheState.h"
#include "platform/application/Application.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "tests/TSMapsFramework/TSMaps/View/MapViewFixture.h"

namespace {

// Used below as a company offset; that row expects the same frames as a zero offset, so a NaN
// offset has no effect.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Width and height of the map view in points; every expected label frame below is computed from
// these two values and a 10-point margin.
constexpr double W = 320;
constexpr double H = 480;

// Records each report so tests can check what the map view sent and when. At each tap it also
// saves how many external addresses were open, which shows whether the delegate ran before the
// address opened.
class AttributionDelegate : public TSMapViewDelegate {
 public:
  // Keeps only the latest region; the debug-view test waits until this holds the zoom level it
  // set.
  void mapViewDidChangeToRegion(TSMapView*, const TSCoordinateRegion& region) override {
    lastRegion = region;
  }
  void mapViewDidTapAttribution(TSMapView* view) override {
    taps.push_back(view);
    // If the address opened before this call, the count would already be one higher than the
    // test's own count taken before the tap.
    openedBefore = platform::Application::shared().openedExternalAddresses().size();
  }
  std::optional<TSCoordinateRegion> lastRegion;
  std::vector<TSMapView*> taps;
  std::size_t openedBefore = 0;
};

// Size of one line in the 9-point system font, the font the labels' expected sizes match.
platform::Size measured(const char* text) {
  return platform::Font::system(9).sizeOfLine(text);
}

class AttributionTest : public MapViewFixture {
 protected:
  // The delegates are locals of the test body and are gone by now, so the map view is cleared of
  // its delegate before the fixture tears the window down.
  void TearDown() override {
    if (mapView != nullptr) {
      mapView->setDelegate(nullptr);
    }
    MapViewFixture::TearDown();
  }

  // The kit started and the map view on screen (not waiting for the map to settle).
  void showMapView() {
    // Unlike showMapAt, this returns without waiting for the map to settle; these tests only need
    // the views laid out.
    startKit();
    makeWindowAndMapView();
    window->addSubview(mapView);
  }

  // Frames are in the map view's coordinates, the space the expected rectangles use.
  platform::Rect company() const { return mapView->companyAttributionlabel()->frame(); }
  platform::Rect osm() const { return mapView->osmAttributionLabel()->frame(); }
};

// Both labels share one baseline 10 points above the bottom. The OSM label ends 10 points from the
// right edge, at x 310, and the company label sits directly to its left.
TEST_F(AttributionTest, ANewMapViewShowsOneLineInTheBottomRightCorner) {
  startKit();
  makeWindowAndMapView();
  const platform::Size c = measured("Powered by Orvanta | ");
  const platform::Size s = measured("OSM");
  EXPECT_EQ(mapView->companyAttributionlabel()->text(), "Powered by Orvanta | ");
  EXPECT_EQ(mapView->osmAttributionLabel()->text(), "OSM");
  EXPECT_EQ(company(), (platform::Rect{{W - c.width - s.width - 10, H - c.height - 10}, c}));
  EXPECT_EQ(osm(), (platform::Rect{{W - s.width - 10, H - c.height - 10}, s}));
  EXPECT_FALSE(mapView->companyAttributionlabel()->isHidden());
  EXPECT_EQ(mapView->companyAttributionlabel()->attributionURL(),
            "http://developer.example.com/?source=sdkIOS#tour");
  EXPECT_EQ(mapView->osmAttributionLabel()->attributionURL(),
            "https://www.openstreetmap.org/copyright");
  // The buttons keep the labels' first sizes.
  EXPECT_EQ(mapView->companyAttributionlabel()->button()->frame(),
            (platform::Rect{{0, 0}, {108, 12}}));
  EXPECT_EQ(mapView->osmAttributionLabel()->button()->frame(), (platform::Rect{{0, 0}, {74, 12}}));
  // The read-out and the bubble start hidden; the read-out in the bottom-right corner.
  EXPECT_TRUE(mapView->debugView()->isHidden());
  EXPECT_EQ(mapView->debugView()->frame(), (platform::Rect{{W - 135, H - 60}, {135, 60}}));
  EXPECT_TRUE(mapView->calloutView()->isHidden());
  // Bottom to top: the map, the labels, the callout, the read-out.
  const auto& views = mapView->subviews();
  // Index of a view among the map view's subviews; a view not found gives the count, which would
  // break the ordering checks below.
  const auto at = [&views](const platform::View* view) {
    return std::find_if(views.begin(), views.end(),
                        [view](const auto& v) { return v.get() == view; }) -
           views.begin();
  };
  EXPECT_EQ(at(mapView->vectorMapView().get()), 0);
  EXPECT_LT(at(mapView->companyAttributionlabel().get()), at(mapView->osmAttributionLabel().get()));
  EXPECT_LT(at(mapView->osmAttributionLabel().get()), at(mapView->calloutView().get()));
  EXPECT_LT(at(mapView->calloutView().get()), at(mapView->debugView().get()));
}

TEST_F(AttributionTest, PositionsAndTheCompanyOffsetPlaceTheLabels) {
  showMapView();
  TSMapSettings& settings = *mapView->settings();
  const platform::Size apart = measured("Powered by Orvanta");
  const platform::Size line = measured("Powered by Orvanta | ");
  const platform::Size s = measured("OSM");
  // Positions 1 to 3 are top left, centre and right, 4 to 6 are the same along the bottom, and 0
  // hides a label. When both labels take one position they form one line, and the company text
  // keeps its trailing separator. When they are apart, the company label is measured without it.
  // The company offset moves the whole shared line, but only the company label when apart: in row
  // 6/4 the company label rises 20 points while OSM stays at the bottom.
  const struct {
    int companyPosition;
    int osmPosition;
    platform::Point offset;
    std::optional<platform::Rect> company;  // none: hidden
    std::optional<platform::Rect> osm;
  } rows[] = {
      {1,
       6,
       {0, 0},
       platform::Rect{{10, 10}, apart},
       platform::Rect{{W - s.width - 10, H - s.height - 10}, s}},
      {2,
       5,
       {0, 0},
       platform::Rect{{W / 2 - apart.width / 2, 10}, apart},
       platform::Rect{{W / 2 - s.width / 2, H - s.height - 10}, s}},
      {3,
       4,
       {0, 0},
       platform::Rect{{W - apart.width - 10, 10}, apart},
       platform::Rect{{10, H - s.height - 10}, s}},
      {6,
       6,
       {0, -20},
       platform::Rect{{W - line.width - s.width - 10, H - line.height - 30}, line},
       platform::Rect{{W - s.width - 10, H - line.height - 30}, s}},
      {6,
       4,
       {0, -20},
       platform::Rect{{W - apart.width - 10, H - apart.height - 30}, apart},
       platform::Rect{{10, H - s.height - 10}, s}},
      {2,
       2,
       {5, 0},
       platform::Rect{{5 + W / 2 - line.width / 2 - s.width / 2, 10}, line},
       platform::Rect{{5 + W / 2 - line.width / 2 - s.width / 2 + line.width, 10}, s}},
      {1,
       1,
       {kNaN, kNaN},
       platform::Rect{{10, 10}, line},
       platform::Rect{{10 + line.width, 10}, s}},
      {0, 0, {0, 0}, std::nullopt, std::nullopt},
      {0, 3, {0, 0}, std::nullopt, platform::Rect{{W - s.width - 10, 10}, s}},
  };
  // The frames are compared straight after the setters with no main-loop pump, so each setter must
  // lay the labels out at once.
  for (const auto& row : rows) {
    settings.setCompanyAttributionOffset(row.offset);
    settings.setCompanyAttributionPosition(row.companyPosition);
    settings.setOsmAttributionPosition(row.osmPosition);
    // Identifies the failing row as company position/OSM position.
    const std::string name =
        std::to_string(row.companyPosition) + "/" + std::to_string(row.osmPosition);
    EXPECT_EQ(mapView->companyAttributionlabel()->isHidden(), !row.company) << name;
    EXPECT_EQ(mapView->osmAttributionLabel()->isHidden(), !row.osm) << name;
    if (row.company) {
      EXPECT_EQ(company(), *row.company) << name;
    }
    if (row.osm) {
      EXPECT_EQ(osm(), *row.osm) << name;
    }
  }
  // Positions outside 0 to 6 leave the frames as they are, shown.
  settings.setCompanyAttributionOffset({0, 0});
  settings.setCompanyAttributionPosition(6);
  settings.setOsmAttributionPosition(6);
  const platform::Rect companyBefore = company();
  const platform::Rect osmBefore = osm();
  // Values both below and above the range, including a large one, must leave the last valid layout
  // in place.
  for (const int position : {-1, 7, 1000}) {
    settings.setCompanyAttributionPosition(position);
    settings.setOsmAttributionPosition(position);
    EXPECT_EQ(company(), companyBefore) << position;
    EXPECT_EQ(osm(), osmBefore) << position;
    EXPECT_FALSE(mapView->osmAttributionLabel()->isHidden());
  }
}

// The map view is never added to the window here, so the setters only reach the saved settings
// copy in the current cache.
TEST_F(AttributionTest, SettingsChangedOffScreenOnlyLandInTheSavedCopy) {
  startKit();
  makeWindowAndMapView();
  const platform::Rect companyBefore = company();
  mapView->settings()->setCompanyAttributionPosition(1);
  mapView->settings()->setShowDebugView(true);
  EXPECT_EQ(company(), companyBefore);
  EXPECT_TRUE(mapView->debugView()->isHidden());
  // The saved copy is read from the vector view's current cache, the copy that holds settings
  // changed while off screen.
  const auto& saved = *mapView->vectorMapView()->currentCache()->mapSettingsCache();
  EXPECT_EQ(saved.companyAttributionPosition(), 1);
  EXPECT_TRUE(saved.showDebugView());
}

// Only the night and outdoor styles differ; the other named styles and an empty file name all get
// the day colours.
TEST_F(AttributionTest, TheColoursFollowTheMainStyle) {
  const TSAttributionColors day{{0, 0, 0, 0.8}, {1, 1, 1, 1}};
  const struct {
    const char* file;
    TSAttributionColors colours;
  } rows[] = {
      {"daystyle.json", day},
      {"grayscalestyle.json", day},
      {"litestyle.json", day},
      {"", day},
      {"nightstyle.json", {{159 / 255.0, 159 / 255.0, 159 / 255.0, 0.8}, {0, 0, 0, 1}}},
      {"outdoorstyle.json", {{0, 0, 0, 0.8}, {237 / 255.0, 216 / 255.0, 191 / 255.0, 1}}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(attributionColorsForStyleFile(row.file), row.colours) << row.file;
  }
}

// Drawn alone over white at scale 2, the underline along the label's bottom edge: dark
// by day, grey at night (the pixel row holding the line's visible half; the rest is
// clipped).
TEST_F(AttributionTest, TheUnderlineIsDarkByDayAndGreyAtNight) {
  // The style is shared state; it is set back to the day style at the end so later code in the
  // process does not inherit night.
  const auto& style = TSAPIUtils::sharedInstance().mapsCache()->mapViewStyle();
  const struct {
    const char* file;
    int darkest;
    int lightest;
  } rows[] = {{"daystyle.json", 0, 80}, {"nightstyle.json", 120, 200}};
  for (const auto& row : rows) {
    style->setStyleFileName(row.file);
    auto white = std::make_shared<platform::View>(platform::Rect{{0, 0}, {60, 30}});
    white->setBackgroundColor(platform::Color{1, 1, 1, 1});
    const platform::Size size = measured("OSM");
    auto label =
        std::make_shared<TSAttributionLabel>(platform::Rect{{10, 8}, size}, kTSOsmAttributionURL);
    label->setText("OSM");
    label->setFont(platform::Font::system(9));
    white->addSubview(label);
    // Pixel row (8 + height) * 2 - 0.5 truncates to the last row inside the label. For a height of
    // 11 that is 37.5, so row 37, just above the bottom edge at 38.
    const platform::Bitmap picture = platform::renderView(*white, 2);
    const auto pixel = picture.pixel(static_cast<int>((10 + size.width / 2) * 2),
                                     static_cast<int>((8 + size.height) * 2 - 0.5));
    // Alpha is not checked; over an opaque white background only the colour channels matter.
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_GE(pixel[channel], row.darkest) << row.file;
      EXPECT_LE(pixel[channel], row.lightest) << row.file;
    }
  }
  style->setStyleFileName("daystyle.json");
}

// The company label's tap must reach the delegate before its address opens. The OSM label must
// open its address even when the delegate does not handle the report.
TEST_F(AttributionTest, ATapOnTheCompanyLabelTellsTheDelegateThenOpensTheAddress) {
  showMapView();
  AttributionDelegate recorder;
  mapView->setDelegate(&recorder);
  const std::size_t before = platform::Application::shared().openedExternalAddresses().size();
  platform::TouchSynthesizer touches(*window);
  const platform::Rect label = company();
  // The tap lands 20 points in from the label's left edge at half its height, so it hits the
  // label.
  touches.tap({label.origin.x + 20, label.origin.y + label.size.height / 2});
  // The synthesized touch is only delivered while the main loop runs.
  platform::MainLoop::runFor(std::chrono::milliseconds(50));
  ASSERT_EQ(recorder.taps.size(), 1u);
  EXPECT_EQ(recorder.taps[0], mapView.get());
  // Equal counts mean the address had not been opened yet when the delegate was told.
  EXPECT_EQ(recorder.openedBefore, before);
  auto opened = platform::Application::shared().openedExternalAddresses();
  ASSERT_EQ(opened.size(), before + 1);
  EXPECT_EQ(opened.back(), "http://developer.example.com/?source=sdkIOS#tour");

  // A delegate that does not take the report: the address still opens.
  TSMapViewDelegate silent;
  // A plain base delegate, whose default handling of the tap report does not stop the address from
  // opening.
  mapView->setDelegate(&silent);
  const platform::Rect osmLabel = osm();
  touches.tap(
      {osmLabel.origin.x + osmLabel.size.width / 2, osmLabel.origin.y + osmLabel.size.height / 2});
  platform::MainLoop::runFor(std::chrono::milliseconds(50));
  opened = platform::Application::shared().openedExternalAddresses();
  ASSERT_EQ(opened.size(), before + 2);
  EXPECT_EQ(opened.back(), "https://www.openstreetmap.org/copyright");
}

TEST_F(AttributionTest, TheDebugViewReadsTheReportedRegion) {
  showMapView();
  AttributionDelegate recorder;
  mapView->setDelegate(&recorder);
  mapView->settings()->setShowDebugView(true);
  EXPECT_FALSE(mapView->debugView()->isHidden());
  EXPECT_EQ(mapView->debugView()->frame(), (platform::Rect{{W - 135, H - 60}, {135, 60}}));
  // Zoom 15.5 can be stored exactly as a float, so the read-out can be compared with literal text
  // below.
  mapView->setVisibleRegion({{43.7391, 7.4255}, 15.5f});
  // The region reaches the delegate asynchronously; the test pumps until a report carries the new
  // zoom within 1e-3.
  ASSERT_TRUE(pumpUntil([&] {
    return recorder.lastRegion && std::fabs(recorder.lastRegion->zoomLevel - 15.5f) < 1e-3f;
  }));
  const TSCoordinateRegion region = *recorder.lastRegion;
  const TSDebugView& debug = *mapView->debugView();
  // Each label prints the reported value with %f, that is six decimal places, so the labels follow
  // the delegate's region exactly.
  EXPECT_EQ(debug.latitudeLabel()->text(), tsFormat("Latitude:%f", region.center.latitude));
  EXPECT_EQ(debug.longitudeLabel()->text(), tsFormat("Longitude:%f", region.center.longitude));
  EXPECT_EQ(debug.zoomLevelLabel()->text(),
            tsFormat("Zoom level:%f", static_cast<double>(region.zoomLevel)));
  EXPECT_EQ(debug.zoomLevelLabel()->text(), "Zoom level:15.500000");
  // Turning the setting off must hide the read-out again while the view is on screen.
  mapView->settings()->setShowDebugView(false);
  EXPECT_TRUE(mapView->debugView()->isHidden());
}

}  // namespace
