#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "platform/image/PNGReader.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "tests/app/RunYonderpicks.h"
#include "tests/tools/standin/program_process.h"
#include "tools/guideservice/GuideService.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

// The executable running scripts headless against the stand-in guide service.
class YonderpicksScript : public ::testing::Test {
 protected:
  // The folder name carries the process id and test name; removing it first drops leftovers from
  // an earlier run.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("yonderpicks-script-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    service_ = std::make_unique<standin::GuideService>(
        std::filesystem::path(std::getenv("YPK_DATA_DIR")) / "guide");
  }
  void TearDown() override {
    service_.reset();
    std::filesystem::remove_all(folder_);
  }

  // Each call overwrites test.script but keeps the same home, so a later run in one test sees what
  // an earlier one installed; `more` goes after the common arguments.
  Finished runScript(const std::string& script, std::vector<std::string> more = {}) {
    std::ofstream(folder_ / "test.script") << script;
    // At 320x568 points and scale 2, every screenshot the tests check is 640x1136 pixels.
    std::vector<std::string> arguments{"--script",      (folder_ / "test.script").string(),
                                       "--screenshots", (folder_ / "shots").string(),
                                       "--screen",      "320x568@2",
                                       "--guide",       service_->guideRoot(),
                                       "--upload",      service_->uploadBase(),
                                       "--media",       service_->mediaBase()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return runYonderpicks(arguments, folder_, (folder_ / "home").string());
  }

  std::filesystem::path folder_;
  std::unique_ptr<standin::GuideService> service_;
};

TEST_F(YonderpicksScript, TheCatalogRoadWritesItsPicturesAndTranscript) {
  const auto finished = runScript(
      "settle\n"
      "screenshot cities.png\n"
      "tap-row 1 1\n"
      "settle\n"
      "screenshot catalog-intro.png\n"
      "swipe left\n"
      "settle 30\n"
      "screenshot catalog-preview1.png\n"
      "tap \"Install\"\n"
      "settle\n"
      "screenshot catalog-install.png\n"
      "open-url \"yonderpicks://listofcities\"\n");
  ASSERT_EQ(finished.status, 0) << finished.err;
  std::istringstream transcript(readFile(folder_ / "shots" / "transcript.txt"));
  std::string line;
  std::size_t lines = 0;
  // Twelve script lines give twelve transcript lines, each of which must start with "ok ".
  while (std::getline(transcript, line)) {
    EXPECT_EQ(line.rfind("ok ", 0), 0u) << line;
    ++lines;
  }
  EXPECT_EQ(lines, 12u);
  for (const char* name :
       {"cities.png", "catalog-intro.png", "catalog-preview1.png", "catalog-install.png"}) {
    const auto picture = platform::readPNGFile(folder_ / "shots" / name);
    ASSERT_TRUE(picture.ok()) << name;
    EXPECT_EQ(picture.value().width, 640) << name;
    EXPECT_EQ(picture.value().height, 1136) << name;
  }
  // The first preview picture is fetched exactly once across the whole road.
  EXPECT_EQ(service_->media().hits("/previews/monacoscreenshot1.jpg", "GET"), 1u);
}

TEST_F(YonderpicksScript, TheMainRoadInstallsMonacoAndOpensItsGuide) {
  const std::filesystem::path tree =
      std::filesystem::path(std::getenv("YPK_DATA_DIR")) / "mapservice";
  ASSERT_TRUE(std::filesystem::is_directory(tree / "v1")) << "run monaco_maps first";
  standin::MapDataService maps(tree);
  const auto port = std::to_string(maps.start());
  const auto finished = runScript(
      readFile(std::filesystem::path(std::getenv("YPK_SOURCE_DIR")) / "app/demo/main-road.script"),
      {"--map-host", "127.0.0.1:" + port});
  maps.stop();
  ASSERT_EQ(finished.status, 0) << finished.err;
  const std::string transcript = readFile(folder_ / "shots" / "transcript.txt");
  // A "failed" anywhere in the transcript fails the test, whichever line it is on.
  EXPECT_EQ(transcript.find("failed"), std::string::npos) << transcript;
  for (const char* name :
       {"cities.png", "catalog-intro.png", "catalog-preview1.png", "catalog-install.png",
        "download.png", "download-finished.png", "guide-opened.png"}) {
    const auto picture = platform::readPNGFile(folder_ / "shots" / name);
    ASSERT_TRUE(picture.ok()) << name;
    EXPECT_EQ(picture.value().width, 640) << name;
    EXPECT_EQ(picture.value().height, 1136) << name;
  }
  // The opened guide shows the tabs (nothing presented over them) and is the current city.
  const auto opened = platform::readPNGFile(folder_ / "shots" / "guide-opened.png").value();
  // (10, 1130) lies six pixels above the bottom edge of the 1136-high picture; a red channel above
  // 200 there is taken as the tab bar.
  const auto bar = opened.pixel(10, 1130);
  EXPECT_GT(bar[0], 200) << "the tab bar at the bottom";
  std::string defaults;
  // All preference files are joined, then the first <string> after the key is read; 23 is the
  // length of "<string>monaco</string>".
  for (const auto& entry :
       std::filesystem::directory_iterator(folder_ / "home" / "Library" / "Preferences")) {
    defaults += readFile(entry.path());
  }
  const auto key = defaults.find("<key>currentCity</key>");
  ASSERT_NE(key, std::string::npos) << defaults;
  const auto value = defaults.find("<string>", key);
  EXPECT_EQ(defaults.substr(value, 23), "<string>monaco</string>") << defaults;
}

TEST_F(YonderpicksScript, TheSpotScreensFollowTheMainRoad) {
  const std::filesystem::path tree =
      std::filesystem::path(std::getenv("YPK_DATA_DIR")) / "mapservice";
  ASSERT_TRUE(std::filesystem::is_directory(tree / "v1")) << "run monaco_maps first";
  standin::MapDataService maps(tree);
  const std::string mapHost = "127.0.0.1:" + std::to_string(maps.start());
  const std::filesystem::path demo =
      std::filesystem::path(std::getenv("YPK_SOURCE_DIR")) / "app/demo";
  // The spot screens run second in the same home, on the guide the main road installed.
  auto road = runScript(readFile(demo / "main-road.script"), {"--map-host", mapHost});
  ASSERT_EQ(road.status, 0) << road.err;
  const auto finished = runScript(readFile(demo / "spot-screens.script"),
                                  {"--map-host", mapHost, "--web-site", "guide.example.org"});
  maps.stop();
  ASSERT_EQ(finished.status, 0) << finished.err << readFile(folder_ / "shots" / "transcript.txt");
  for (const char* name :
       {"spots", "spots-categories", "article", "article-favourite", "article-external-link",
        "article-share", "profile", "nearby", "nearby-miles", "favourites", "favourites-editing",
        "more", "about-us", "login", "more-logged-in"}) {
    const auto picture = platform::readPNGFile(folder_ / "shots" / (std::string(name) + ".png"));
    ASSERT_TRUE(picture.ok()) << name;
    EXPECT_EQ(picture.value().width, 640) << name;
    EXPECT_EQ(picture.value().height, 1136) << name;
  }
  // The first row of the spots away from its labels: the rows' green.
  const auto spots = platform::readPNGFile(folder_ / "shots" / "spots.png").value();
  // Pixel (500, 136) is 250 by 68 points, inside the first row and clear of its text.
  const auto row = spots.pixel(500, 136);
  EXPECT_EQ((std::array<int, 3>{row[0], row[1], row[2]}), (std::array<int, 3>{170, 200, 51}));
  // The navigation bar beside its title, away from its buttons: activity "0"'s colour.
  const auto bar = spots.pixel(560, 84);
  EXPECT_EQ((std::array<int, 3>{bar[0], bar[1], bar[2]}), (std::array<int, 3>{0x4A, 0x4A, 0x4A}));
  // Marking the favourite changes the "Favorite" item, the last of four across the tab bar
  // at the bottom, and nothing else.
  const auto article = platform::readPNGFile(folder_ / "shots" / "article.png").value();
  const auto favourite = platform::readPNGFile(folder_ / "shots" / "article-favourite.png").value();
  std::size_t changed = 0;
  // left and top start past every pixel so that any difference lowers them; with no difference the
  // EXPECT_GT on `changed` fails.
  int left = article.width;
  int top = article.height;
  for (int y = 0; y < article.height; ++y) {
    for (int x = 0; x < article.width; ++x) {
      if (article.pixel(x, y) != favourite.pixel(x, y)) {
        ++changed;
        left = std::min(left, x);
        top = std::min(top, y);
      }
    }
  }
  EXPECT_GT(changed, 0u);
  // Every changed pixel must lie in the right quarter, the fourth of four items, and within the
  // bottom 98 pixels, that is 49 points.
  EXPECT_GE(left, article.width * 3 / 4);
  EXPECT_GE(top, article.height - 98);
  // Once the service accepted the login the menu shows again, changed only in its last row
  // (row 6 below the 64-point bars, 51 points high), which now reads "You're logged in".
  const auto more = platform::readPNGFile(folder_ / "shots" / "more.png").value();
  const auto loggedIn = platform::readPNGFile(folder_ / "shots" / "more-logged-in.png").value();
  // firstRow starts past the last row and lastRow at -1, so with no difference the check that
  // lastRow is at least firstRow fails.
  int firstRow = more.height;
  int lastRow = -1;
  for (int y = 0; y < more.height; ++y) {
    for (int x = 0; x < more.width; ++x) {
      if (more.pixel(x, y) != loggedIn.pixel(x, y)) {
        firstRow = std::min(firstRow, y);
        lastRow = std::max(lastRow, y);
      }
    }
  }
  // Changes must fall in pixel rows 740 up to 841: (64 + 6 * 51) * 2 = 740 and (64 + 7 * 51) * 2 =
  // 842.
  EXPECT_GE(firstRow, (64 + 6 * 51) * 2);
  EXPECT_GE(lastRow, firstRow) << "the last row's text changed";
  EXPECT_LT(lastRow, (64 + 7 * 51) * 2);
  // The profile page reaches the bottom: no article tab bar there.
  const auto profile = platform::readPNGFile(folder_ / "shots" / "profile.png").value();
  // A channel sum above 600 means a near-white pixel, which the tab bar is not.
  const auto bottom = profile.pixel(630, 1100);
  EXPECT_GT(bottom[0] + bottom[1] + bottom[2], 3 * 200) << "web view content, not a tab bar";
  // The password and the sharing credentials appear in no record of the run.
  const std::string records = readFile(folder_ / "shots" / "transcript.txt") +
                              readFile(folder_ / "shots" / "outbox.jsonl") +
                              readFile(folder_ / "home" / "Documents" / "ypk.log");
  for (const char* secret : {"p&ss=+ word", "Lm0YzKk0YtFrDg0JrJw5Ox",
                             "Hw3NtYq8LmRx2KvZp6DcJf0BsGa9TeUo4WiMy7Xk1", "Wq4Zm9Lc"}) {
    EXPECT_EQ(records.find(secret), std::string::npos) << secret;
  }
  // The shared message did reach the outbox, so its absence of credentials is not simply an empty
  // file.
  EXPECT_NE(readFile(folder_ / "shots" / "outbox.jsonl").find("Cool local spot: Stars n Bars"),
            std::string::npos);
}

TEST_F(YonderpicksScript, ABadLineRunsNothing) {
  // A bad third line stops the script before anything runs: exit 2, no guide request and no
  // picture from the valid second line.
  const auto finished = runScript("settle\nscreenshot a.png\njump 3\n");
  EXPECT_EQ(finished.status, 2);
  EXPECT_NE(finished.err.find("line 3"), std::string::npos) << finished.err;
  EXPECT_TRUE(service_->guide().requests().empty());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "shots" / "a.png"));
}

TEST_F(YonderpicksScript, AWaitThatTimesOutFailsWithAPicture) {
  const auto finished = runScript("settle\nwait NEVER_POSTED 0.5\nscreenshot late.png\n");
  EXPECT_EQ(finished.status, 1);
  EXPECT_NE(finished.err.find("line 2"), std::string::npos) << finished.err;
  EXPECT_TRUE(std::filesystem::exists(folder_ / "shots" / "failure.png"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "shots" / "late.png"));
  EXPECT_NE(readFile(folder_ / "shots" / "transcript.txt").find("failed 2 wait NEVER_POSTED"),
            std::string::npos);
}

// The centre, in points of a picture at scale 2, of the pixels within 3 of `colour`; none
// when there are none.
std::optional<std::array<double, 2>> centreOfColour(const platform::RGBAImage& picture,
                                                    std::array<int, 3> colour) {
  // Column and row sums of the matching pixels are averaged and halved into points; matches at
  // columns 100 and 102 give 101 pixels, that is 50.5 points.
  double x = 0;
  double y = 0;
  std::size_t count = 0;
  for (int row = 0; row < picture.height; ++row) {
    for (int column = 0; column < picture.width; ++column) {
      const auto p = picture.pixel(column, row);
      if (std::abs(p[0] - colour[0]) <= 3 && std::abs(p[1] - colour[1]) <= 3 &&
          std::abs(p[2] - colour[2]) <= 3) {
        x += column;
        y += row;
        ++count;
      }
    }
  }
  if (count == 0) {
    return std::nullopt;
  }
  return std::array<double, 2>{x / count / 2, y / count / 2};
}

::testing::AssertionResult reads(const platform::RGBAImage& picture, double x, double y,
                                 std::array<int, 3> colour) {
  // Points are doubled and truncated to pixels; any channel off by more than 3 fails with the read
  // colour.
  const auto p = picture.pixel(static_cast<int>(x * 2), static_cast<int>(y * 2));
  for (int c = 0; c < 3; ++c) {
    if (std::abs(p[c] - colour[c]) > 3) {
      return ::testing::AssertionFailure() << "(" << x << ", " << y << ") reads (" << int(p[0])
                                           << ", " << int(p[1]) << ", " << int(p[2]) << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// What scripts/demo runs headless: the two stand-in programs, then the main road, the spot
// screens and the map screen in one fresh home.
TEST(YonderpicksDemoRoad, EndsOnTheMapScreenWithItsFourPictures) {
  const std::filesystem::path data = std::getenv("YPK_DATA_DIR");
  ASSERT_TRUE(std::filesystem::is_directory(data / "mapservice" / "v1")) << "run monaco_maps first";
  // This folder is named by process id only, cleared first and removed at the end.
  const auto folder = std::filesystem::temp_directory_path() /
                      ("yonderpicks-demo-road-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  standin::testing::ProgramProcess maps(YPK_MAPDATA_SERVICE_EXECUTABLE,
                                        {"--root", (data / "mapservice").string()});
  standin::testing::ProgramProcess guide(YPK_GUIDE_SERVICE_EXECUTABLE,
                                         {"--data", (data / "guide").string()});
  // Each stand-in prints "<word> VALUE" lines once it listens.
  const auto value = [](const std::string& line) {
    const auto blank = line.find(' ');
    return line.substr(blank + 1, line.size() - blank - 2);
  };
  const std::string port = value(maps.readLine());
  const std::string guideRoot = value(guide.readLine());
  const std::string upload = value(guide.readLine());
  const std::string media = value(guide.readLine());
  const auto shots = folder / "shots";
  const std::filesystem::path demo =
      std::filesystem::path(std::getenv("YPK_SOURCE_DIR")) / "app/demo";
  // All three scripts share one home and one shots folder, each timed and its seconds printed.
  for (const char* script : {"main-road.script", "spot-screens.script", "map-screen.script"}) {
    const auto started = std::chrono::steady_clock::now();
    const auto finished = runYonderpicks(
        {"--script", (demo / script).string(), "--screenshots", shots.string(), "--screen",
         "320x568@2", "--guide", guideRoot, "--upload", upload, "--media", media, "--map-host",
         "127.0.0.1:" + port, "--web-site", "guide.example.org"},
        folder, (folder / "home").string());
    ASSERT_EQ(finished.status, 0) << script << finished.err << readFile(shots / "transcript.txt");
    std::cout << script << ": "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()
              << " s\n";
  }
  EXPECT_EQ(maps.stopWith(SIGTERM), 0);
  EXPECT_EQ(guide.stopWith(SIGTERM), 0);

  std::map<std::string, platform::RGBAImage> pictures;
  for (const char* name :
       {"guide-map", "guide-map-callout", "guide-map-article", "guide-map-z16"}) {
    auto read = platform::readPNGFile(shots / (std::string(name) + ".png"));
    ASSERT_TRUE(read.ok()) << name;
    EXPECT_EQ(read.value().width, 640) << name;
    EXPECT_EQ(read.value().height, 1136) << name;
    pictures[name] = read.value();
  }
  // Screen points come from the spot selected on the map again from the article: its picture
  // 6 points left of the spot and 10 above. The view is not turned and a Mercator unit is
  // 2^(zoom - 17) points; the region shown then is the spot's latitude + 0.0005 at zoom 16,
  // before it the default region at zoom 13, both at the view's centre.
  const auto selected = centreOfColour(pictures["guide-map-z16"], {30, 90, 220});
  ASSERT_TRUE(selected.has_value()) << "no selected pin";
  const double selectedX = (*selected)[0] + 6;
  const double selectedY = (*selected)[1] + 10;
  const auto spot = gpsToMercator(7.4257905, 43.7329221);  // Stars n Bars
  const auto z16Centre = gpsToMercator(7.4257905, 43.7329221 + 0.0005);
  const auto defaultCentre = gpsToMercator(7.4244492, 43.7383455);
  const double centreX = selectedX - (spot.x - z16Centre.x) / 2;
  const double centreY = selectedY - (spot.y - z16Centre.y) / 2;
  // "Stars n Bars", marked by the spot screens, is a favourite: its ordinary callout's bottom
  // edge stands 16 points above it. Right of the labels the callout is plain white.
  const double spotX = centreX + (spot.x - defaultCentre.x) / 16;
  const double spotY = centreY + (spot.y - defaultCentre.y) / 16;
  EXPECT_TRUE(reads(pictures["guide-map-callout"], spotX + 114, spotY - 16 - 28, {255, 255, 255}));
  // Selected, its callout's bottom edge 30 points above the spot.
  EXPECT_TRUE(
      reads(pictures["guide-map-z16"], selectedX + 116, selectedY - 30 - 28, {170, 200, 51}));
  // The position marker's centre stands at the script's fix.
  const auto fix = gpsToMercator(7.4273, 43.7319);
  const auto marker =
      platform::readPNGFile(std::filesystem::path(YPK_DEMO_EXECUTABLE).parent_path() /
                            "Resources/TSMaps.bundle/MapResources/DayStyle/ccp@2x.png");
  ASSERT_TRUE(marker.ok());
  const auto centre = marker.value().pixel(marker.value().width / 2, marker.value().height / 2);
  EXPECT_TRUE(reads(pictures["guide-map-z16"], selectedX + (fix.x - spot.x) / 2,
                    selectedY + (fix.y - spot.y) / 2, {centre[0], centre[1], centre[2]}));
  // The folder is removed only once every step above has passed.
  std::filesystem::remove_all(folder);
}

}  // namespace
