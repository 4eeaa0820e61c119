// Map styles switched from a map view on screen: the main style, a style file that is
// missing or that the engine refuses, and the alternative style's parse, load, use,
// unload and removal. Each test runs in a process of its own.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/setup/TSAPIUtils.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/View/controls/TSAttributionLabel.h"
#include "TSMapsFramework/TSMaps/View/controls/TSMapScaleView.h"
#include "TSMapsFramework/TSMaps/View/TSMapStyleNotifications.h"
#include "platform/application/Application.h"
#include "platform/notifications/NotificationCenter.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "tests/TSMapsFramework/TSMaps/View/MapViewFixture.h"

namespace {

using namespace std::chrono_literals;

class MapStylesTest : public MapViewFixture {
 protected:
  // Runs the base setup first, then makes the alternative style come from built images. It
  // registers two observers whose tokens stay in `changed` and `parsed`: one counts style changes,
  // and one records each parse notification.
  void SetUp() override {
    MapViewFixture::SetUp();
    // The alternative style is swapped in from its preloaded images.
    useBuiltStyleImages();
    changed = platform::NotificationCenter::defaultCenter().addObserver(
        kMapStyleChangedNotification, [this](const platform::Notification&) { ++changes; });
    parsed = platform::NotificationCenter::defaultCenter().addObserver(
        kTSMapStyleParsingFinishedNotification, [this](const platform::Notification& note) {
          // A parse notification that carries no style id is recorded as -1, so it still shows up
          // in `parsedIds` and fails any comparison against a real id such as 7.
          const int* id = note.value<int>(kTSMapStyleParsingFinishedStyleIDKey);
          parsedIds.push_back(id == nullptr ? -1 : *id);
          // Once a single notification arrives on a thread other than `mainThread`, this stays
          // false for the rest of the test.
          parsedOnMainThread = parsedOnMainThread && std::this_thread::get_id() == mainThread;
        });
  }

  // The id set here keys the engine's style table and the fast-style commands, e.g. id 7 gives
  // `styles.at(7)` and "VX_LoadFastStyle 7".
  std::shared_ptr<TSMapViewStyle> styleNamed(const std::string& name, int id) const {
    auto style = TSAPIUtils::mapViewStyleForName(name);
    style->setStyleID(id);
    return style;
  }

  // Builds the folder with a trailing slash, in the form the VX command lines print it, e.g. path
  // "/r" and folder "NightStyle" give "/r/NightStyle/".
  static std::string folderOf(const TSMapViewStyle& style) {
    return style.resourcesPath() + "/" + style.resourcesFolderName() + "/";
  }

  static uint32_t waterOf(const StyleCollection& style) {
    return style.snapshot()->world.waterColor;
  }
  // Reads the water colour of the style the engine is showing right now, not of any style object
  // the test holds.
  static uint32_t shownWater() { return waterOf(*VXEngineState::instance().currentStyle.load()); }

  // `rgb` is packed 0xRRGGBB, e.g. 0x102030 gives channels 16, 32 and 48. Each channel may differ
  // by at most 2, and alpha is ignored.
  static bool near(const std::array<std::uint8_t, 4>& pixel, uint32_t rgb) {
    return std::abs(pixel[0] - static_cast<int>(rgb >> 16 & 0xFF)) <= 2 &&
           std::abs(pixel[1] - static_cast<int>(rgb >> 8 & 0xFF)) <= 2 &&
           std::abs(pixel[2] - static_cast<int>(rgb & 0xFF)) <= 2;
  }

  // The settled map's sea: the centre of the first 9 x 9 pixel square that shows the water
  // colour throughout, below the status strip.
  bool findSea(uint32_t water) {
    // A map that never settles gives no screenshot worth searching, so no sea is found.
    if (!settle()) {
      return false;
    }
    const platform::Bitmap shown = screenshot();
    // Starts at row 60 to stay clear of the status strip. Steps of 9 tile the screen into squares
    // that do not overlap, and `+ 9 <` keeps each square inside the bitmap.
    for (int y = 60; y + 9 < shown.height(); y += 9) {
      for (int x = 0; x + 9 < shown.width(); x += 9) {
        bool all = true;
        for (int dy = 0; dy < 9 && all; ++dy) {
          for (int dx = 0; dx < 9 && all; ++dx) {
            all = near(shown.pixel(x + dx, y + dy), water);
          }
        }
        if (all) {
          // The square's centre (offset 4 of 0..8) is kept for `seaShows`, so `findSea` must
          // succeed before `seaShows` is used.
          seaX = x + 4;
          seaY = y + 4;
          return true;
        }
      }
    }
    return false;
  }

  // The settled frame's colour at the sea pixel is `rgb` within 2 per channel.
  ::testing::AssertionResult seaShows(uint32_t rgb) {
    if (!settle()) {
      return ::testing::AssertionFailure() << "the map did not settle";
    }
    // Takes a fresh screenshot and reads the pixel found earlier. Only the three colour channels
    // are compared.
    const auto pixel = screenshot().pixel(seaX, seaY);
    const int expected[3] = {static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
                             static_cast<int>(rgb & 0xFF)};
    for (int c = 0; c < 3; ++c) {
      if (std::abs(pixel[static_cast<std::size_t>(c)] - expected[c]) > 2) {
        return ::testing::AssertionFailure()
               << "sea pixel " << int{pixel[0]} << "," << int{pixel[1]} << "," << int{pixel[2]}
               << " where " << std::hex << rgb << " was expected";
      }
    }
    return ::testing::AssertionSuccess();
  }

  // The main style is still the day style, and no switch was announced.
  void expectDayStyleKept() const {
    // Assumes the map view starts in the day style, so any of these three mismatches means a
    // refused switch still changed something.
    EXPECT_EQ(TSMapView::mapStyle()->styleFileName(), "daystyle.json");
    EXPECT_EQ(TSMapView::mapStyle()->resourcesFolderName(), "DayStyle");
    EXPECT_EQ(changes, 0);
  }

  // Stay 0,0 until `findSea` succeeds.
  int seaX = 0;
  int seaY = 0;
  // Set when the fixture is constructed, which is the thread the tests run on.
  const std::thread::id mainThread = std::this_thread::get_id();
  int changes = 0;
  std::vector<int> parsedIds;
  bool parsedOnMainThread = true;
  platform::ObserverToken changed;
  platform::ObserverToken parsed;
};

TEST_F(MapStylesTest, NightStyleSwitchesTheEngineOnceAndChangesTheMainStyleInPlace) {
  showMapAt(monacoHarbour());
  const uint32_t dayWater = shownWater();
  ASSERT_TRUE(findSea(dayWater));
  const std::shared_ptr<TSMapViewStyle> mainStyle = TSMapView::mapStyle();
  // Kept so the test can check that the switch leaves the main style's quality untouched even
  // though `night` asks for quality 3.
  const int oldQuality = mainStyle->styleQuality();
  auto night = styleNamed("night", 0);
  night->setStyleQuality(3);
  std::vector<std::string> fileNames;
  const auto observer = mainStyle->addStyleFileNameObserver(
      [&fileNames](const std::string& name) { fileNames.push_back(name); });
  // A copy names the same style but is watched by nobody.
  TSMapViewStyle copy = *mainStyle;
  copy.setStyleFileName("other.json");
  EXPECT_TRUE(fileNames.empty());

  // Moved aside, the labels come back to their place with the switch.
  const platform::Rect companyFrame = mapView->companyAttributionlabel()->frame();
  const platform::Rect osmFrame = mapView->osmAttributionLabel()->frame();
  mapView->companyAttributionlabel()->setFrame({{0, 0}, {1, 1}});
  mapView->osmAttributionLabel()->setFrame({{0, 0}, {1, 1}});

  EXPECT_FALSE(mapView->mapScaleView()->nightStyle());

  // Drains the API lines so far, so the next call returns only what the switch issued.
  newApiLines();
  EXPECT_TRUE(TSMapView::setMapStyle(*night));
  EXPECT_TRUE(mapView->mapScaleView()->nightStyle());
  EXPECT_EQ(mapView->companyAttributionlabel()->frame(), companyFrame);
  EXPECT_EQ(mapView->osmAttributionLabel()->frame(), osmFrame);
  // The expected line is a tab, the style folder twice, the folder again with the file name, then
  // the detail level mapped from quality 3.
  const std::string expected =
      "\tVX_SwitchStyle " + folderOf(*night) + " " + folderOf(*night) + "nightstyle.json " +
      std::to_string(TSUtils::getVXStyleDetailLevelForTSMapViewQuality(3)) + "\n";
  // Exactly one switch command, not zero and not a repeat.
  EXPECT_EQ(countOf(newApiLines(), expected), 1u);
  EXPECT_EQ(changes, 1);
  // Same pointer: the main style object is changed in place, so its observer sees the new file
  // name.
  EXPECT_EQ(TSMapView::mapStyle(), mainStyle);
  EXPECT_EQ(mainStyle->styleFileName(), "nightstyle.json");
  EXPECT_EQ(mainStyle->resourcesFolderName(), "NightStyle");
  EXPECT_EQ(mainStyle->styleQuality(), oldQuality);
  EXPECT_EQ(fileNames, std::vector<std::string>{"nightstyle.json"});
  mainStyle->removeStyleFileNameObserver(observer);
  // The sea pixel was found with the day water. After the switch, that same pixel must show the
  // engine's new water colour.
  EXPECT_NE(shownWater(), dayWater);
  EXPECT_TRUE(seaShows(shownWater()));

  // The same style again, or one differing only in quality: nothing is switched.
  night->setStyleQuality(1);
  EXPECT_TRUE(TSMapView::setMapStyle(*night));
  EXPECT_TRUE(TSMapView::setMapStyle(*mainStyle));
  EXPECT_EQ(newApiLines().find("VX_SwitchStyle"), std::string::npos);
  EXPECT_EQ(changes, 1);
  // The skipped switches leave this restriction message in the kit log.
  EXPECT_NE(kitLog().find("Map style changing restriction."), std::string::npos);

  // In the background nothing is switched.
  platform::Application::shared().resignActive();
  platform::Application::shared().enterBackground();
  EXPECT_FALSE(TSMapView::setMapStyle(*styleNamed("day", 0)));
  // Refused in the background, so the alternative-style list stays empty (checked below).
  EXPECT_FALSE(TSMapView::parseAlternativeMapStyle(styleNamed("outdoor", 7), false));
  EXPECT_FALSE(TSMapView::loadAlternativeMapStyle(styleNamed("outdoor", 7)));
  EXPECT_FALSE(TSMapView::useAlternativeMapStyle(true));
  // Not a single line mentioning a style was issued while in the background.
  EXPECT_EQ(newApiLines().find("Style"), std::string::npos);
  EXPECT_EQ(mainStyle->styleFileName(), "nightstyle.json");
  EXPECT_TRUE(TSAPIUtils::sharedInstance().mapsCache()->alternativeMapStyles().empty());
  EXPECT_FALSE(TSAPIUtils::sharedInstance().mapsCache()->isAlternativeStyleInUse());
  platform::Application::shared().enterForeground();
  platform::Application::shared().becomeActive();
}

TEST_F(MapStylesTest, AMissingStyleFileAnswersNoAndLogsAnError) {
  showMapAt(monacoHarbour());
  auto missing = styleNamed("night", 0);
  // A folder that does not exist makes the style file missing.
  missing->setResourcesFolderName("NoSuchStyle");
  newApiLines();
  EXPECT_FALSE(TSMapView::setMapStyle(*missing));
  EXPECT_EQ(newApiLines().find("VX_SwitchStyle"), std::string::npos);
  expectDayStyleKept();
  EXPECT_NE(kitLog().find("Missing map style: The selected map style does not exist at the "
                          "given file path."),
            std::string::npos);
}

TEST_F(MapStylesTest, AStyleTheEngineRefusesChangesNothing) {
  // A copy of the night style whose file is past what the engine reads.
  const std::filesystem::path copy = bundle.mapResources() / "RefusedStyle";
  std::filesystem::copy(bundle.mapResources() / "NightStyle", copy,
                        std::filesystem::copy_options::recursive);
  // 5u << 20 is 5,242,880 bytes. `resize_file` pads the copied file with zero bytes up to that
  // size.
  std::filesystem::resize_file(copy / "nightstyle.json", 5u << 20);
  showMapAt(monacoHarbour());
  const uint32_t dayWater = shownWater();
  ASSERT_TRUE(findSea(dayWater));
  auto refused = styleNamed("night", 0);
  refused->setResourcesFolderName("RefusedStyle");

  newApiLines();
  EXPECT_FALSE(TSMapView::setMapStyle(*refused));
  // The switch command is still sent. It is the engine's refusal that makes `setMapStyle` answer
  // false and keeps the day style and its water on screen.
  EXPECT_NE(newApiLines().find("\tVX_SwitchStyle " + folderOf(*refused)), std::string::npos);
  expectDayStyleKept();
  EXPECT_TRUE(seaShows(dayWater));
}

TEST_F(MapStylesTest, AlternativeStyleIsParsedLoadedUsedUnloadedAndRemoved) {
  showMapAt(monacoHarbour());
  const uint32_t dayWater = shownWater();
  ASSERT_TRUE(findSea(dayWater));
  auto& cache = *TSAPIUtils::sharedInstance().mapsCache();
  const auto night = styleNamed("night", 7);

  // `true` parses asynchronously, so the test pumps the main loop until the notification arrives.
  EXPECT_TRUE(TSMapView::parseAlternativeMapStyle(night, true));
  ASSERT_TRUE(pumpUntil([&] { return !parsedIds.empty(); }));
  EXPECT_EQ(parsedIds, std::vector<int>{7});
  EXPECT_TRUE(parsedOnMainThread);
  // The parsed style sits in the engine's table under id 7, and its water colour is used later to
  // check the rendered sea.
  const uint32_t nightWater = waterOf(*VXEngineState::instance().styles.at(7));
  EXPECT_NE(nightWater, dayWater);
  // Synchronously, and a second time under a known id: no notification.
  EXPECT_TRUE(TSMapView::parseAlternativeMapStyle(styleNamed("outdoor", 8), false));
  EXPECT_TRUE(TSMapView::parseAlternativeMapStyle(night, true));
  // Gives any late notification 300 ms to arrive, so the unchanged `{7}` shows that neither of
  // these parses sent one.
  platform::MainLoop::runFor(300ms);
  EXPECT_EQ(parsedIds, std::vector<int>{7});
  // Three parses give three entries, and the third is the very `night` pointer.
  ASSERT_EQ(cache.alternativeMapStyles().size(), 3u);
  EXPECT_EQ(cache.alternativeMapStyles()[2], night);

  newApiLines();
  EXPECT_TRUE(TSMapView::loadAlternativeMapStyle(night));
  std::string lines = newApiLines();
  // The unload has to come first: the load is searched for only after the unload's position.
  const std::size_t unload = lines.find("\tVX_UnloadFastStyle\n");
  ASSERT_NE(unload, std::string::npos);
  EXPECT_NE(lines.find("\tVX_LoadFastStyle 7\n", unload), std::string::npos);
  EXPECT_TRUE(TSMapView::loadAlternativeMapStyle(night));
  // Loading a style that is already loaded issues no fast-style command.
  EXPECT_EQ(newApiLines().find("FastStyle"), std::string::npos);

  EXPECT_FALSE(TSMapView::useAlternativeMapStyle(true));
  // The fast switch names the night folder, the cache marks the alternative as in use, and the sea
  // shows the night water.
  EXPECT_NE(newApiLines().find("\tVX_FastSwitchStyle " + folderOf(*night) + "\n"),
            std::string::npos);
  EXPECT_TRUE(cache.isAlternativeStyleInUse());
  EXPECT_TRUE(seaShows(nightWater));

  // Unloading while in use shows the main style first.
  newApiLines();
  TSMapView::unloadAlternativeMapStyle();
  lines = newApiLines();
  // The switch back to the main style's folder must come before the unload that follows it.
  const std::size_t back =
      lines.find("\tVX_FastSwitchStyle " + folderOf(*TSMapView::mapStyle()) + "\n");
  ASSERT_NE(back, std::string::npos);
  EXPECT_NE(lines.find("\tVX_UnloadFastStyle\n", back), std::string::npos);
  EXPECT_FALSE(cache.isAlternativeStyleInUse());
  // After the unload, the cached alternative is back to the default view style.
  EXPECT_TRUE(cache.alternativeMapViewStyle()->isEqual(*TSMapViewStyle::mapViewStyle()));
  EXPECT_TRUE(seaShows(dayWater));

  TSMapView::removeStyle(*night);
  // Removal uses the style's id, 7, and the engine's table no longer holds it.
  EXPECT_NE(newApiLines().find("\tVX_RemoveStyle 7\n"), std::string::npos);
  EXPECT_EQ(VXEngineState::instance().styles.count(7), 0u);
}

}  // namespace
