/*
 * Runs the app with --window on an Xvfb display and compares what the window shows with
 * screenshots taken by the same steps run headless. The first test replays a script in the window
 * and compares its screenshots pixel by pixel. It then drives a second window with xdotool (a
 * click and a drag), dumps the window with xwd, and checks a few probe points against the headless
 * pictures. The second test installs Monaco headless against a local map data service and takes a
 * headless map screenshot. It picks sea, land and pin probe points from that screenshot and checks
 * the window shows them, and still shows them after a pause.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "platform/image/PNGReader.h"
#include "platform/ui/Geometry.h"
#include "tests/app/RunYonderpicks.h"
#include "tests/platform/ui/window/XwdReader.h"
#include "tests/tools/standin/program_process.h"
#include "tools/guideservice/GuideService.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using standin::testing::findProgram;
using standin::testing::ProgramProcess;
using standin::testing::runSucceeding;

struct Probe {
  const char* name;
  // Window points. The windows run at --scale 2, so each point is two pixels on each axis.
  double x, y;  // window points
};

::testing::AssertionResult near(const platform::RGBAImage& shown,
                                const platform::RGBAImage& expected,
                                std::initializer_list<Probe> probes) {
  for (const auto& probe : probes) {
    // A probe at points (5, 89) reads the pixel at (10, 178). Each of red, green and blue may
    // differ by at most 2, alpha is ignored, and the first probe outside that range fails with
    // both colours.
    const int x = static_cast<int>(probe.x * 2);
    const int y = static_cast<int>(probe.y * 2);
    const auto want = expected.pixel(x, y);
    const auto got = shown.pixel(x, y);
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int(want[c]) - int(got[c])) > 2) {
        return ::testing::AssertionFailure()
               << probe.name << ": window (" << int(got[0]) << ", " << int(got[1]) << ", "
               << int(got[2]) << "), headless (" << int(want[0]) << ", " << int(want[1]) << ", "
               << int(want[2]) << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The largest difference of any channel of any pixel.
int largestDifference(const platform::RGBAImage& a, const platform::RGBAImage& b) {
  if (a.width != b.width || a.height != b.height) {
    // Images of different sizes give 256, which is above any channel difference of at most 255, so
    // any threshold test fails.
    return 256;
  }
  int largest = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    // In the RGBA layout every fourth byte (index 3, 7, 11, …) is alpha, and alpha is left out of
    // the comparison.
    if (i % 4 != 3) {
      largest = std::max(largest, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    }
  }
  return largest;
}

// The points (on even pixels, in points) of the map between the bars whose 5 x 5 pixels
// all read alike and pass `wanted`, row by row.
std::vector<platform::Point> flatPoints(
    const platform::RGBAImage& picture,
    const std::function<bool(std::array<std::uint8_t, 4>)>& wanted) {
  std::vector<platform::Point> found;
  // Pixel rows 140 to 998, which are points 70 to 499, are scanned on even pixels only. x stops 4
  // pixels short of each edge so the 5 x 5 block at x - 2 to x + 2 stays inside the picture. For
  // example x = 4 checks columns 2 to 6.
  for (int y = 2 * 70; y < 2 * 500; y += 2) {
    for (int x = 4; x < picture.width - 4; x += 2) {
      const auto colour = picture.pixel(x, y);
      bool flat = wanted(colour);
      for (int dy = -2; flat && dy <= 2; ++dy) {
        for (int dx = -2; flat && dx <= 2; ++dx) {
          flat = picture.pixel(x + dx, y + dy) == colour;
        }
      }
      if (flat) {
        // Pixels are halved back to points, so pixel (10, 140) becomes point (5, 70). The points
        // come out in row-major order, top row first.
        found.push_back({x / 2.0, y / 2.0});
      }
    }
  }
  return found;
}

// The sum of the absolute red, green and blue differences. Alpha is ignored.
int distance(std::array<std::uint8_t, 4> colour, std::array<int, 3> other) {
  return std::abs(colour[0] - other[0]) + std::abs(colour[1] - other[1]) +
         std::abs(colour[2] - other[2]);
}

// The script's three screenshots (list.png, intro.png and preview.png) are the pictures the window
// is later compared with.
constexpr const char* kCatalogRoad =
    "settle\n"
    "screenshot list.png\n"
    "tap-row 1 1\n"
    "settle\n"
    "screenshot intro.png\n"
    "swipe left\n"
    "settle 30\n"
    "screenshot preview.png\n";

// `yonderpicks --window` on a real X display against the stand-in guide service, compared
// with the same steps run headless.
class GuideWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps the folders of concurrent runs apart. The folder is emptied first in
    // case an earlier run left it behind.
    folder_ = fs::temp_directory_path() / ("yonderpicks-window-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    service_ =
        std::make_unique<standin::GuideService>(fs::path(std::getenv("YPK_DATA_DIR")) / "guide");
    std::ofstream(folder_ / "road.script") << kCatalogRoad;
  }
  void TearDown() override {
    service_.reset();
    fs::remove_all(folder_);
  }

  std::vector<std::string> services() const {
    return {"--guide", service_->guideRoot(), "--upload", service_->uploadBase(),
            "--media", service_->mediaBase()};
  }

  platform::RGBAImage picture(const fs::path& path) {
    auto read = platform::readPNGFile(path);
    EXPECT_TRUE(read.ok()) << path;
    return read.ok() ? read.value() : platform::RGBAImage{};
  }

  // An X display of the test's own (Xvfb), made the display of the runs that follow.
  std::unique_ptr<ProgramProcess> startDisplay() {
    // -displayfd 1 makes Xvfb write its display number as a line on standard output, which
    // readLine returns. The screen of 1280x1200 leaves room for the 640x1136 window.
    auto xvfb = std::make_unique<ProgramProcess>(
        findProgram("Xvfb"),
        std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1280x1200x24", "-nolisten",
                                 "tcp", "-nolisten", "unix"});
    std::string display = xvfb->readLine();
    if (display.empty()) {
      ADD_FAILURE() << "Xvfb did not start";
      return nullptr;
    }
    // Only the number before the newline is kept, with ":" put before it. Setting DISPLAY and
    // unsetting SDL_VIDEODRIVER make the programs started later use this display.
    display = ":" + display.substr(0, display.find('\n'));
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("SDL_VIDEODRIVER");
    return xvfb;
  }

  // Dumps the window "Yonder Picks" until the probes read as in `expected` (20 s at most).
  ::testing::AssertionResult windowShows(const platform::RGBAImage& expected,
                                         std::initializer_list<Probe> probes) {
    const fs::path dump = folder_ / "window.xwd";
    ::testing::AssertionResult result = ::testing::AssertionFailure() << "no dump";
    // At most 100 dumps 200 ms apart, about 20 s in all. A dump that cannot be read, or that is
    // not 640x1136, fails at once. Otherwise the last probe mismatch is returned.
    for (int attempt = 0; attempt < 100; ++attempt) {
      runSucceeding("xwd", {"-name", "Yonder Picks", "-silent", "-out", dump.string()});
      auto read = platform::testing::readXwdFile(dump);
      if (!read.ok() || read.value().width != 640 || read.value().height != 1136) {
        return ::testing::AssertionFailure() << "no 640x1136 dump";
      }
      result = near(read.value(), expected, probes);
      if (result) {
        return result;
      }
      std::this_thread::sleep_for(200ms);
    }
    return result;
  }

  fs::path folder_;
  std::unique_ptr<standin::GuideService> service_;
};

TEST_F(GuideWindowTest, TheWindowShowsWhatTheHeadlessRunShows) {
  for (const char* program : {"Xvfb", "xdotool", "xwd"}) {
    ASSERT_FALSE(findProgram(program).empty())
        << program << " is missing: scripts/deps installs it";
  }
  // The same steps headless first: runYonderpicks hides any display.
  auto arguments = services();
  for (const std::string& word : {std::string("--script"), (folder_ / "road.script").string(),
                                  std::string("--screenshots"), (folder_ / "headless").string()}) {
    arguments.push_back(word);
  }
  // The headless run gets its own home, and the window runs later use other homes, so no run
  // starts from another's saved state.
  const auto headless = runYonderpicks(arguments, folder_, (folder_ / "home-headless").string());
  ASSERT_EQ(headless.status, 0) << headless.err;

  const auto xvfb = startDisplay();
  ASSERT_NE(xvfb, nullptr);

  // The script through the window gives the same pictures.
  {
    ::setenv("YPK_HOME", (folder_ / "home-script").c_str(), 1);
    std::vector<std::string> windowed = services();
    for (const std::string& word :
         {std::string("--window"), std::string("--scale"), std::string("2"),
          std::string("--script"), (folder_ / "road.script").string(), std::string("--screenshots"),
          (folder_ / "windowed").string()}) {
      windowed.push_back(word);
    }
    ProgramProcess scripted(YPK_DEMO_EXECUTABLE, windowed);
    // Every line of output is read until an empty read marks the end, and only then is the exit
    // status taken.
    while (!scripted.readLine().empty()) {
    }
    ASSERT_EQ(scripted.exitStatus(), 0);
    for (const char* name : {"list.png", "intro.png", "preview.png"}) {
      EXPECT_LE(largestDifference(picture(folder_ / "windowed" / name),
                                  picture(folder_ / "headless" / name)),
                2)
          << name;
    }
  }

  ::setenv("YPK_HOME", (folder_ / "home-window").c_str(), 1);
  std::vector<std::string> windowArguments = services();
  // No --script here: this window is driven from outside with xdotool.
  windowArguments.insert(windowArguments.begin(), {"--window", "--scale", "2"});
  ProgramProcess guide(YPK_DEMO_EXECUTABLE, windowArguments);
  // The app prints this line once its window is shown, so the xdotool search below only has to
  // wait for the window to be mapped.
  EXPECT_EQ(guide.readLine(), "window shown 640x1136\n");
  // --sync waits until a window of that name exists. Only the first id printed is kept.
  std::string window = runSucceeding("xdotool", {"search", "--sync", "--name", "Yonder Picks"});
  window = window.substr(0, window.find('\n'));
  ASSERT_FALSE(window.empty());

  const auto settled = [this](const platform::RGBAImage& expected,
                              std::initializer_list<Probe> probes) {
    return windowShows(expected, probes);
  };
  EXPECT_TRUE(
      settled(picture(folder_ / "headless" / "list.png"), {{"navigation bar", 300, 30},
                                                           {"first catalog row", 5, 64 + 25},
                                                           {"Monaco's row", 5, 64 + 51 + 25}}));

  // The click goes to pixel x 320 and pixel y (64 + 51 + 25) × 2 = 280, the same point as the
  // probe "Monaco's row" above.
  runSucceeding("xdotool", {"mousemove", "--window", window, "320",
                            std::to_string((64 + 51 + 25) * 2), "click", "1"});
  const std::initializer_list<Probe> pageProbes = {
      {"navigation bar", 300, 30}, {"first dot", 104, 568 - 18.5}, {"second dot", 120, 568 - 18.5}};
  EXPECT_TRUE(settled(picture(folder_ / "headless" / "intro.png"), pageProbes));

  // The drag is a horizontal swipe at pixel y 632, from x 632 to x 8 in ten moves 30 ms apart.
  // Each x is 632 - 624 × step / 10 in integer division, so step 1 gives 570 and step 10 gives 8.
  std::vector<std::string> drag{"mousemove", "--window", window, "632", "632", "mousedown", "1"};
  for (int step = 1; step <= 10; ++step) {
    const int x = 632 - (632 - 8) * step / 10;
    for (const std::string& word :
         {std::string("sleep"), std::string("0.03"), std::string("mousemove"),
          std::string("--window"), window, std::to_string(x), std::string("632")}) {
      drag.push_back(word);
    }
  }
  drag.push_back("mouseup");
  drag.push_back("1");
  runSucceeding("xdotool", drag);
  EXPECT_TRUE(
      settled(picture(folder_ / "headless" / "preview.png"), {{"navigation bar", 300, 30},
                                                              {"first dot", 104, 568 - 18.5},
                                                              {"second dot", 120, 568 - 18.5},
                                                              {"preview", 160, 300}}));

  // The window and the display are stopped explicitly, and DISPLAY is cleared so later tests in
  // this process do not inherit it.
  guide.stopWith(SIGTERM);
  xvfb->stopWith(SIGTERM);
  ::unsetenv("DISPLAY");
}

// The demo's window: Monaco installed headless, then `--window --script open-map.script
// --stay` shows the map as the same script run headless in the same home does.
TEST_F(GuideWindowTest, TheDemoWindowStaysOnTheMapTheHeadlessRunShows) {
  for (const char* program : {"Xvfb", "xwd"}) {
    ASSERT_FALSE(findProgram(program).empty())
        << program << " is missing: scripts/deps installs it";
  }
  const fs::path tree = fs::path(std::getenv("YPK_DATA_DIR")) / "mapservice";
  // The map data tree must have been built beforehand, as for the map catalog tests.
  ASSERT_TRUE(fs::is_directory(tree / "v1")) << "run monaco_maps first";
  standin::MapDataService maps(tree);
  auto arguments = services();
  arguments.push_back("--map-host");
  arguments.push_back("127.0.0.1:" + std::to_string(maps.start()));
  const std::string home = (folder_ / "home-map").string();
  auto install = arguments;
  // Monaco is installed into home-map, the home that the headless screenshot run and the window
  // run both use.
  install.insert(install.begin(), {"--headless", "install", "monaco"});
  const auto installed = runYonderpicks(install, folder_, home);
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;

  const fs::path script = fs::path(std::getenv("YPK_SOURCE_DIR")) / "app/demo/open-map.script";
  // A screenshot step is added to the end of a copy of the demo script, so the headless run leaves
  // map.png.
  std::ofstream(folder_ / "open-map-shot.script") << readFile(script) << "screenshot map.png\n";
  auto headless = arguments;
  for (const std::string& word :
       {std::string("--script"), (folder_ / "open-map-shot.script").string(),
        std::string("--screenshots"), (folder_ / "map-headless").string()}) {
    headless.push_back(word);
  }
  const auto shown = runYonderpicks(headless, folder_, home);
  ASSERT_EQ(shown.status, 0) << shown.err << readFile(folder_ / "map-headless" / "transcript.txt");
  const auto expected = picture(folder_ / "map-headless" / "map.png");
  constexpr std::array<int, 3> kWater{0xA3, 0xCC, 0xE9};
  constexpr std::array<int, 3> kPin{200, 30, 40};
  // Sea is within 9 of the water colour, and a pin is within 9 of the pin colour. Land is more
  // than 30 from both. Each point must be the centre of a uniform 5 x 5 block.
  const auto sea = flatPoints(expected, [&](auto c) { return distance(c, kWater) <= 9; });
  const auto land = flatPoints(
      expected, [&](auto c) { return distance(c, kWater) > 30 && distance(c, kPin) > 30; });
  const auto pins = flatPoints(expected, [&](auto c) { return distance(c, kPin) <= 9; });
  // The probes need at least one point of each kind. pins.front() and pins.back() are the first
  // and last pin points found in row-major order.
  ASSERT_FALSE(sea.empty() || land.empty() || pins.empty()) << "no sea, land or pin on the map";
  // Two pins: the first and the last pin picture met row by row.
  const std::initializer_list<Probe> probes = {{"sea", sea.front().x, sea.front().y},
                                               {"land", land.front().x, land.front().y},
                                               {"first pin", pins.front().x, pins.front().y},
                                               {"last pin", pins.back().x, pins.back().y}};

  const auto xvfb = startDisplay();
  ASSERT_NE(xvfb, nullptr);
  ::setenv("YPK_HOME", home.c_str(), 1);
  auto windowed = arguments;
  for (const std::string& word :
       {std::string("--window"), std::string("--scale"), std::string("2"), std::string("--script"),
        script.string(), std::string("--screenshots"), (folder_ / "map-window").string(),
        std::string("--stay")}) {
    windowed.push_back(word);
  }
  ProgramProcess guide(YPK_DEMO_EXECUTABLE, windowed);
  EXPECT_EQ(guide.readLine(), "window shown 640x1136\n");
  // The second output line must start with "script done: ". rfind at position 0 only matches at
  // the start of the line.
  EXPECT_EQ(guide.readLine().rfind("script done: ", 0), 0u);
  EXPECT_TRUE(windowShows(expected, probes));
  // Still open: the window stays until it is closed.
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(windowShows(expected, probes));
  // The app must exit with status 0 when it is stopped with SIGTERM.
  EXPECT_EQ(guide.stopWith(SIGTERM), 0);
  xvfb->stopWith(SIGTERM);
  ::unsetenv("DISPLAY");
  ::unsetenv("YPK_HOME");
}

}  // namespace
