// `yonderpicks --map-view-demo`, headless and in a desktop window on an X display started by
// the test (Xvfb), driven by xdotool and read back with xwd. A missing program fails the
// window test; scripts/deps installs them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/PNGReader.h"
#include "tests/app/RunYonderpicks.h"
#include "tests/platform/ui/window/XwdReader.h"
#include "tests/tools/standin/program_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using standin::testing::ProgramProcess;

constexpr const char* kPictures[] = {"mapview-monaco.png", "mapview-panned.png",
                                     "mapview-pinched.png", "mapview-rotated.png"};

std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const fs::path candidate = fs::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

std::string run(const std::string& program, std::vector<std::string> arguments) {
  ProgramProcess process(findProgram(program), std::move(arguments));
  std::string output;
  for (std::string line = process.readLine(); !line.empty(); line = process.readLine()) {
    output += line;
  }
  EXPECT_EQ(process.exitStatus(), 0) << program;
  return output;
}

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

TEST_F(MapViewDemoTest, TheHeadlessDemoWritesItsFourPictures) {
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
}

TEST_F(MapViewDemoTest, ADragInTheWindowShowsWhatTheHeadlessPanShows) {
  for (const char* program : {"Xvfb", "xdotool", "xwd"}) {
    ASSERT_FALSE(findProgram(program).empty())
        << program << " is missing: scripts/deps installs it";
  }
  const Finished headless = runHeadless();
  ASSERT_EQ(headless.status, 0) << headless.err;
  const platform::RGBAImage panned = picture(folder_ / "headless" / "mapview-panned.png");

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
  std::string window = run("xdotool", {"search", "--sync", "--name", "Yonder Picks map view"});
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
  run("xdotool", drag);

  // The window may take a while to draw what the drag brought in on a slow machine: wait for
  // the probes to read the headless picture's colours, then check that the map stays there (a
  // glide passes through the place where the drag ended).
  const fs::path dump = folder_ / "window.xwd";
  const auto dumpWindow = [&] {
    run("xwd", {"-name", "Yonder Picks map view", "-silent", "-out", dump.string()});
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
