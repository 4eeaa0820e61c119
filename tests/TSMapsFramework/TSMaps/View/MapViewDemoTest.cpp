// `yonderpicks --map-view-demo`, headless and in a desktop window on an X display started by
// the test (Xvfb), driven by xdotool and read back with xwd. A missing program fails the
// window test; scripts/deps installs them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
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

  // From (400, 600) to (280, 520) pixels in ten moves, held before the release.
  std::vector<std::string> drag{"mousemove", "--window", window, "400", "600", "mousedown", "1"};
  for (int step = 1; step <= 10; ++step) {
    for (const std::string& word :
         {std::string("sleep"), std::string("0.03"), std::string("mousemove"),
          std::string("--window"), window, std::to_string(400 - 12 * step),
          std::to_string(600 - 8 * step)}) {
      drag.push_back(word);
    }
  }
  for (const char* word : {"sleep", "0.3", "mouseup", "1"}) {
    drag.push_back(word);
  }
  run("xdotool", drag);

  const fs::path dump = folder_ / "window.xwd";
  double share = 0.0;
  for (int attempt = 0; attempt < 100 && share < 0.95; ++attempt) {
    std::this_thread::sleep_for(200ms);
    run("xwd", {"-name", "Yonder Picks map view", "-silent", "-out", dump.string()});
    auto read = platform::testing::readXwdFile(dump);
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read.value().width, 640);
    ASSERT_EQ(read.value().height, 960);
    share = shareWithinTwo(read.value(), panned);
  }
  EXPECT_GE(share, 0.95);

  demo.stopWith(SIGTERM);
  xvfb.stopWith(SIGTERM);
  ::unsetenv("DISPLAY");
}

}  // namespace
