// `yonderpicks --map-view-demo`, headless and in a desktop window on an X display started by
// the test (Xvfb), driven by xdotool and read back with xwd. A missing program fails the
// window test; scripts/deps installs them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/image/PNGReader.h"
#include "tests/app/RunYonderpicks.h"
#include "tests/platform/ui/window/XwdReader.h"
#include "tests/tools/standin/program_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using standin::testing::findProgram;
using standin::testing::ProgramProcess;
using standin::testing::runSucceeding;

constexpr const char* kPictures[] = {"mapview-monaco.png", "mapview-panned.png",
                                     "mapview-pinched.png", "mapview-rotated.png"};

// The share of pixels whose colour channels all lie within ±2 of the other picture's.
double shareWithinTwo(const platform::RGBAImage& a, const platform::RGBAImage& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) {
    return 0.0;
  }
  std::size_t close = 0;
  for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
    bool near = true;
    for (std::size_t c = 0; c < 3; ++c) {
      near = near && std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) <= 2;
    }
    close += near ? 1 : 0;
  }
  return static_cast<double>(close) / static_cast<double>(a.pixels.size() / 4);
}

// The styles' water colours.
constexpr std::uint32_t kDayWater = 0xA3CCE9;
constexpr std::uint32_t kNightWater = 0x16344D;
constexpr int kScale = 2;
// The demo's callout points this many points above its place.
constexpr double kCalloutLift = 25;

bool near(const std::array<std::uint8_t, 4>& pixel, std::uint32_t rgb, int tolerance = 2) {
  return std::abs(pixel[0] - static_cast<int>(rgb >> 16 & 0xFF)) <= tolerance &&
         std::abs(pixel[1] - static_cast<int>(rgb >> 8 & 0xFF)) <= tolerance &&
         std::abs(pixel[2] - static_cast<int>(rgb & 0xFF)) <= tolerance;
}

std::array<std::uint8_t, 4> pixelAt(const platform::RGBAImage& image, double x, double y) {
  if (x < 0 || y < 0 || x * kScale >= image.width || y * kScale >= image.height) {
    return {};
  }
  const std::size_t at =
      (static_cast<std::size_t>(y * kScale) * image.width + static_cast<std::size_t>(x * kScale)) *
      4;
  return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

struct PinPoint {
  double x = 0;
  double y = 0;
};

// The screen points the demo printed for its pins, "  <what> at X,Y: name", in order.
std::vector<PinPoint> pinsPrinted(const std::string& out, const std::string& what) {
  std::vector<PinPoint> pins;
  std::istringstream lines(out);
  const std::string start = "  " + what + " at ";
  for (std::string line; std::getline(lines, line);) {
    PinPoint pin;
    if (line.rfind(start, 0) == 0 &&
        std::sscanf(line.c_str() + start.size(), "%lf,%lf", &pin.x, &pin.y) == 2) {
      pins.push_back(pin);
    }
  }
  return pins;
}

// Probes of a picture: places picked from what the picture shows, each read at one pixel.
struct Probe {
  std::string name;
  int x = 0;
  int y = 0;
};

// The toolkit's status strip (20 points at scale 2) and a margin kept clear of the edges.
constexpr int kTopRows = 40;
constexpr int kEdge = 16;

int channel(const platform::RGBAImage& image, int x, int y, int c) {
  return image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4 + c];
}

bool sameColour(const platform::RGBAImage& a, int ax, int ay, const platform::RGBAImage& b, int bx,
                int by, int tolerance = 2) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(channel(a, ax, ay, c) - channel(b, bx, by, c)) > tolerance) {
      return false;
    }
  }
  return true;
}

// Every pixel of the square of `radius` about (x, y) has its colour.
bool uniformAround(const platform::RGBAImage& image, int x, int y, int radius) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      if (!sameColour(image, x + dx, y + dy, image, x, y)) {
        return false;
      }
    }
  }
  return true;
}

// The sea of the harbour view: the pixel deepest inside one colour.
std::optional<Probe> widestArea(const platform::RGBAImage& image) {
  std::optional<Probe> best;
  for (int radius = 8; radius < 200; radius += 8) {
    bool found = false;
    for (int y = kTopRows + radius; y < image.height - radius && !found; y += 8) {
      for (int x = radius; x < image.width - radius && !found; x += 8) {
        if (uniformAround(image, x, y, radius)) {
          best = Probe{"the sea", x, y};
          found = true;
        }
      }
    }
    if (!found) {
      break;
    }
  }
  return best;
}

// A road's midpoint: the middle of a run of 4 to 9 pixels of a road's white core across a scan
// line, clearly apart from the colours two pixels beyond either end, with such a run within 2
// pixels of it on the lines 2 and 4 pixels before and after, so that it is a road and not a
// letter's halo. Searched from (fromX, fromY) on, along rows (the road crosses them) or along
// columns.
std::optional<Probe> roadMidpoint(const platform::RGBAImage& image, const std::string& name,
                                  int fromX, int fromY, bool alongRows) {
  const int alongEnd = (alongRows ? image.width : image.height) - kEdge;
  const int lineEnd = (alongRows ? image.height : image.width) - kEdge;
  const auto colourAt = [&](int along, int line, int c) {
    return alongRows ? channel(image, along, line, c) : channel(image, line, along, c);
  };
  const auto white = [&](int along, int line) {
    return colourAt(along, line, 0) >= 240 && colourAt(along, line, 1) >= 240 &&
           colourAt(along, line, 2) >= 240;
  };
  const auto apart = [&](int along, int otherAlong, int line) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(colourAt(along, line, c) - colourAt(otherAlong, line, c)) > 30) {
        return true;
      }
    }
    return false;
  };
  // The midpoints of the road cores on a line from `along` on.
  const auto cores = [&](int line, int along) {
    std::vector<int> found;
    along = std::max(along, 2);
    while (along < alongEnd - 2) {
      if (!white(along, line)) {
        ++along;
        continue;
      }
      const int first = along;
      while (along < alongEnd - 2 && white(along, line)) {
        ++along;
      }
      const int width = along - first;
      const int middle = first + width / 2;
      if (width >= 4 && width <= 9 && apart(first - 2, middle, line) &&
          apart(along + 1, middle, line)) {
        found.push_back(middle);
      }
    }
    return found;
  };
  for (int line = alongRows ? fromY : fromX; line < lineEnd - 4; line += 7) {
    for (const int middle : cores(line, alongRows ? fromX : fromY)) {
      bool road = true;
      for (const int offset : {-4, -2, 2, 4}) {
        const std::vector<int> near = cores(line + offset, middle - 12);
        road = road && std::any_of(near.begin(), near.end(),
                                   [middle](int other) { return std::abs(other - middle) <= 2; });
      }
      if (road) {
        return alongRows ? Probe{name, middle, line} : Probe{name, line, middle};
      }
    }
  }
  return std::nullopt;
}

class MapViewDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("yonderpicks-map-view-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  Finished runHeadless() {
    return runYonderpicks({"--map-view-demo", "--out", (folder_ / "headless").string()}, folder_);
  }

  static platform::RGBAImage picture(const fs::path& path) {
    auto read = platform::readPNGFile(path);
    EXPECT_TRUE(read.ok()) << path;
    return read.ok() ? read.value() : platform::RGBAImage{};
  }

  fs::path folder_;
};

// One headless run, whose steps build on each other: the four pictures of the gestures; then
// the first pin tapped, its callout open above it, the other pins, the scale bar and the
// attribution line; then the same map in the night style.
TEST_F(MapViewDemoTest, TheHeadlessDemoWritesItsPicturesTapsAPinAndTurnsToNight) {
  const Finished finished = runHeadless();
  ASSERT_EQ(finished.status, 0) << finished.err;
  for (const char* name : kPictures) {
    const platform::RGBAImage image = picture(folder_ / "headless" / name);
    EXPECT_EQ(image.width, 640) << name;
    EXPECT_EQ(image.height, 960) << name;
    EXPECT_NE(finished.out.find(name), std::string::npos) << name;
  }
  EXPECT_NE(finished.out.find("frames per second"), std::string::npos);
  // The gestures moved the map: no two pictures are alike.
  EXPECT_LT(shareWithinTwo(picture(folder_ / "headless" / kPictures[0]),
                           picture(folder_ / "headless" / kPictures[1])),
            0.9);

  const platform::RGBAImage callout = picture(folder_ / "headless" / "mapview-callout.png");
  const platform::RGBAImage night = picture(folder_ / "headless" / "mapview-night.png");
  ASSERT_EQ(callout.width, 640);
  ASSERT_EQ(callout.height, 960);
  ASSERT_EQ(night.width, 640);
  ASSERT_EQ(night.height, 960);
  EXPECT_NE(finished.out.find("mapview-callout.png"), std::string::npos);
  EXPECT_NE(finished.out.find("mapview-night.png"), std::string::npos);

  const std::vector<PinPoint> tapped = pinsPrinted(finished.out, "tapped pin");
  const std::vector<PinPoint> others = pinsPrinted(finished.out, "pin");
  ASSERT_EQ(tapped.size(), 1u) << finished.out;
  ASSERT_EQ(others.size(), 2u) << finished.out;

  // The bubble's white along its bottom, either side of the arrow, clear of its texts.
  const double bubbleBottom = tapped[0].y - kCalloutLift - 5;
  for (const double dx : {-40.0, 50.0}) {
    const auto pixel = pixelAt(callout, tapped[0].x + dx, bubbleBottom);
    EXPECT_TRUE(near(pixel, 0xFFFFFF, 5))
        << dx << ": " << int{pixel[0]} << "," << int{pixel[1]} << "," << int{pixel[2]};
  }
  EXPECT_TRUE(near(pixelAt(callout, tapped[0].x, tapped[0].y), 0xFF0000));
  for (const PinPoint& pin : others) {
    const auto pixel = pixelAt(callout, pin.x, pin.y);
    EXPECT_TRUE(near(pixel, 0xFF0000)) << pin.x << "," << pin.y << ": " << int{pixel[0]} << ","
                                       << int{pixel[1]} << "," << int{pixel[2]};
  }

  // The scale bar's black near its left end, at the top left of the map, which lies below the
  // status strip.
  const auto bar = pixelAt(callout, 20, 20 + 43.5);
  EXPECT_LE(bar[0] + bar[1] + bar[2], 3 * 10)
      << int{bar[0]} << "," << int{bar[1]} << "," << int{bar[2]};

  // The attribution line's dark text in the bottom-right corner.
  int dark = 0;
  for (double y = 440; y < 475; y += 0.5) {
    for (double x = 200; x < 315; x += 0.5) {
      const auto pixel = pixelAt(callout, x, y);
      dark += pixel[0] + pixel[1] + pixel[2] <= 3 * 90 ? 1 : 0;
    }
  }
  EXPECT_GE(dark, 40);

  // The sea: the first 9 x 9 pixel square of the day water, below the scale bar; at night
  // the same pixel shows the night water.
  std::optional<std::pair<int, int>> sea;
  for (int y = 120; y + 9 < callout.height && !sea; y += 9) {
    for (int x = 0; x + 9 < callout.width && !sea; x += 9) {
      bool all = true;
      for (int dy = 0; dy < 9 && all; ++dy) {
        for (int dx = 0; dx < 9 && all; ++dx) {
          all = near(pixelAt(callout, (x + dx) / 2.0, (y + dy) / 2.0), kDayWater);
        }
      }
      if (all) {
        sea = std::make_pair(x + 4, y + 4);
      }
    }
  }
  ASSERT_TRUE(sea.has_value()) << "no day water in the callout picture";
  const auto water = pixelAt(night, sea->first / 2.0, sea->second / 2.0);
  EXPECT_TRUE(near(water, kNightWater))
      << int{water[0]} << "," << int{water[1]} << "," << int{water[2]};
}

TEST_F(MapViewDemoTest, ADragInTheWindowShowsWhatTheHeadlessPanShows) {
  for (const char* program : {"Xvfb", "xdotool", "xwd"}) {
    ASSERT_FALSE(findProgram(program).empty())
        << program << " is missing: scripts/deps installs it";
  }
  ProgramProcess xvfb(findProgram("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x1200x24",
                                            "-nolisten", "tcp", "-nolisten", "unix"});
  std::string display = xvfb.readLine();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  display = ":" + display.substr(0, display.find('\n'));
  ::setenv("DISPLAY", display.c_str(), 1);
  ::unsetenv("SDL_VIDEODRIVER");
  ::setenv("YPK_HOME", (folder_ / "home-window").c_str(), 1);

  ProgramProcess demo(YPK_DEMO_EXECUTABLE,
                      {"--map-view-demo", "--window", "--out", (folder_ / "windowed").string()});
  std::string line;
  do {
    line = demo.readLine();
  } while (!line.empty() && line != "window shown 640x960\n");
  ASSERT_EQ(line, "window shown 640x960\n");
  // The windowed run takes the headless steps before it shows the window: its own pan picture
  // is the headless one.
  const platform::RGBAImage panned = picture(folder_ / "windowed" / "mapview-panned.png");
  std::string window =
      runSucceeding("xdotool", {"search", "--sync", "--name", "Yonder Picks map view"});
  window = window.substr(0, window.find('\n'));
  ASSERT_FALSE(window.empty());

  // Four probes of the headless picture: the sea, the midpoint of a road crossing a row (a
  // sideways glide moves it off), one crossing a column (an upward glide moves it off), and a
  // road in the picture's other half.
  std::vector<Probe> probes;
  for (const auto& probe :
       {widestArea(panned), roadMidpoint(panned, "a road across a row", kEdge, kTopRows + 40, true),
        roadMidpoint(panned, "a road across a column", kEdge + 40, kTopRows, false),
        roadMidpoint(panned, "a road in the lower half", kEdge, panned.height / 2, true)}) {
    ASSERT_TRUE(probe.has_value()) << "the headless picture has no place to probe";
    probes.push_back(*probe);
  }

  // From (400, 600) to (280, 520) pixels in ten moves, held before the release: held a second,
  // so that the hold outlasts the frames a slow machine draws meanwhile and the map view sees
  // the finger at rest before it lifts.
  std::vector<std::string> drag{"mousemove", "--window", window, "400", "600", "mousedown", "1"};
  for (int step = 1; step <= 10; ++step) {
    for (const std::string& word :
         {std::string("sleep"), std::string("0.03"), std::string("mousemove"),
          std::string("--window"), window, std::to_string(400 - 12 * step),
          std::to_string(600 - 8 * step)}) {
      drag.push_back(word);
    }
  }
  for (const char* word : {"sleep", "1", "mouseup", "1"}) {
    drag.push_back(word);
  }
  runSucceeding("xdotool", drag);

  // The window may take a while to draw what the drag brought in on a slow machine: wait for
  // the probes to read the headless picture's colours, then check that the map stays there (a
  // glide passes through the place where the drag ended).
  const fs::path dump = folder_ / "window.xwd";
  const auto dumpWindow = [&] {
    runSucceeding("xwd", {"-name", "Yonder Picks map view", "-silent", "-out", dump.string()});
    auto read = platform::testing::readXwdFile(dump);
    EXPECT_TRUE(read.ok());
    return read.ok() ? read.value() : platform::RGBAImage{};
  };
  const auto probesMatch = [&](const platform::RGBAImage& shown) {
    return std::all_of(probes.begin(), probes.end(), [&](const Probe& probe) {
      return sameColour(shown, probe.x, probe.y, panned, probe.x, probe.y);
    });
  };
  platform::RGBAImage shown;
  for (int attempt = 0; attempt < 120 && !(shown.width == 640 && probesMatch(shown)); ++attempt) {
    std::this_thread::sleep_for(500ms);
    shown = dumpWindow();
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 960);
  }
  std::this_thread::sleep_for(2s);
  shown = dumpWindow();
  ASSERT_EQ(shown.width, 640);
  for (const Probe& probe : probes) {
    EXPECT_TRUE(sameColour(shown, probe.x, probe.y, panned, probe.x, probe.y))
        << probe.name << " at (" << probe.x << ", " << probe.y << "): window "
        << channel(shown, probe.x, probe.y, 0) << " " << channel(shown, probe.x, probe.y, 1) << " "
        << channel(shown, probe.x, probe.y, 2) << ", headless "
        << channel(panned, probe.x, probe.y, 0) << " " << channel(panned, probe.x, probe.y, 1)
        << " " << channel(panned, probe.x, probe.y, 2);
  }

  demo.stopWith(SIGTERM);
  xvfb.stopWith(SIGTERM);
  ::unsetenv("DISPLAY");
}

}  // namespace
