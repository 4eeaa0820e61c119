// Spots as the guide service may send them, on the map: many, odd texts, odd positions.

#include <cmath>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "platform/ui/toolkit/Label.h"
#include "tests/app/map/MapScreenFixture.h"

namespace {

using platform::PlistDictionary;

// 2000 spots in 50 columns give 40 rows on the grid below.
constexpr int kCrowd = 2000;

// subtitle repeats the title; latitude and longitude take any plist value, so bad positions can be
// sent.
PlistDictionary spotRecord(const std::string& id, const std::string& title,
                           platform::PlistValue latitude, platform::PlistValue longitude) {
  return PlistDictionary{{"id", id},          {"title", title},       {"subtitle", title},
                         {"activity", "[0]"}, {"latitude", latitude}, {"longitude", longitude}};
}

class MapBadSpotsTest : public MapScreenFixture {};

TEST_F(MapBadSpotsTest, ThousandsOfPinsOddTextsAndOddPositions) {
  platform::PlistArray records;
  for (int index = 0; index < kCrowd; ++index) {
    // Spots sit 0.0004 degrees apart: index / 50 picks the row, index % 50 the column.
    records.push_back(spotRecord("crowd" + std::to_string(index), "Crowd " + std::to_string(index),
                                 43.7283 + 0.0004 * (index / 50), 7.4144 + 0.0004 * (index % 50)));
  }
  // An overlong title, invalid UTF-8 bytes, markup, a line break and an empty title.
  const std::vector<std::string> texts = {
      std::string(10000, 'W'),
      "Caf\xC3 \xFF\xFE au lait",
      "<b>Bold</b> &amp; <script>alert(1)</script>",
      "First line\nSecond line",
      "",
  };
  for (std::size_t index = 0; index < texts.size(); ++index) {
    records.push_back(spotRecord("text" + std::to_string(index), texts[index], 43.7383, 7.4244));
  }
  // Two spots at one position must each still get a pin.
  records.push_back(spotRecord("twin1", "Twin one", 43.7390, 7.4250));
  records.push_back(spotRecord("twin2", "Twin two", 43.7390, 7.4250));
  // A non-numeric text, a huge finite value and one past the pole all end up with latitude 0 on
  // the map.
  const std::pair<const char*, platform::PlistValue> badLatitudes[] = {
      {"latitude text", "abc"}, {"latitude far", 1e300}, {"latitude past the pole", 91.0}};
  for (const auto& [title, latitude] : badLatitudes) {
    records.push_back(spotRecord(title, title, latitude, 7.4244));
  }
  PlistDictionary missing{{"id", "nowhere"}, {"title", "No position"}, {"activity", "[0]"}};
  records.push_back(missing);
  const int total = static_cast<int>(records.size());
  // Import and city switch must both return false before the map tab is opened.
  ASSERT_FALSE(store().importDataFromArray(records, "monaco"));
  ASSERT_FALSE(store().switchToCity("monaco"));
  pump();

  ASSERT_NO_FATAL_FAILURE(tapTab(kMapTab));
  auto screen = map();
  const auto mapView = screen->mapView();
  // A pin for each spot, twins included, drawn from one rendered picture.
  ASSERT_EQ(static_cast<int>(screen->mappedSpots().size()), total);
  EXPECT_EQ(static_cast<int>(mapView->annotations().size()), total);
  // All pins share one bitmap, so 2000 pins cost one rendered picture.
  EXPECT_EQ(mapView->vectorMapView()->identifierToBitmap().size(), 1u);
  std::vector<int> twins;
  for (const auto& [identifier, pin] : screen->mappedSpots()) {
    const platform::Location at = pin->marker()->location();
    EXPECT_TRUE(std::isfinite(at.latitude) && std::isfinite(at.longitude)) << pin->key();
    if (pin->key().rfind("twin", 0) == 0) {
      twins.push_back(identifier);
      // Positions are held as floats, so the expected values are float-rounded before comparing.
      EXPECT_EQ(at,
                (platform::Location{static_cast<double>(43.7390f), static_cast<double>(7.4250f)}));
    }
    if (pin->key().rfind("latitude", 0) == 0) {
      EXPECT_EQ(at, (platform::Location{0, static_cast<double>(7.4244f)})) << pin->key();
    }
    if (pin->key() == "nowhere") {
      EXPECT_EQ(at, (platform::Location{0, 0}));
    }
  }
  EXPECT_EQ(twins.size(), 2u);

  // Each odd text fills the callout on one line, cut where it is too long.
  auto& title = *screen->annotationTitleLabel();
  screen->tapOnMarker(pinTitled("Crowd 1")->marker());
  // The height of one line of a plain title, used as the limit for the odd texts.
  const double oneLine = title.sizeThatFits(title.bounds().size).height;
  for (const auto& text : texts) {
    const auto pin = pinTitled(text);
    ASSERT_NE(pin, nullptr);
    screen->tapOnMarker(pin->marker());
    ASSERT_EQ(mapView->customCalloutView(), screen->annotationView());
    EXPECT_EQ(title.text(), text);
    EXPECT_EQ(title.numberOfLines(), 1);
    EXPECT_EQ(title.lineBreakMode(), platform::LineBreakMode::TruncateTail);
    // The empty title is skipped, since its fitted size need not match one line of text.
    if (!text.empty()) {
      EXPECT_EQ(title.sizeThatFits(title.bounds().size).height, oneLine) << text.substr(0, 20);
      EXPECT_LE(title.sizeThatFits(title.bounds().size).width, title.bounds().size.width);
    }
    screenshot();
  }
}

}  // namespace
