/*
 * Runs the probe scene in a real desktop window on a private Xvfb server and checks, probe point
 * by probe point, that it shows what the headless toolkit renders after the same tap and swipe.
 * The server reports its display through its standard output, the probe program connects through
 * DISPLAY, and xdotool finds its window by title, then clicks and drags in window-relative pixels
 * at scale 2. The headless renders are made first. Each desktop step is then checked by dumping
 * the window with xwd, reading the dump with readXwdFile and comparing it with matches, again and
 * again until it agrees or about ten seconds pass.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/runloop/MainLoop.h"
#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "platform/ui/toolkit/Window.h"
#include "tests/platform/ui/toolkit/ToolkitTestSupport.h"
#include "tests/platform/ui/window/ProbeScene.h"
#include "tests/platform/ui/window/XwdReader.h"
#include "tests/tools/standin/program_process.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using standin::testing::findProgram;
using standin::testing::ProgramProcess;
using standin::testing::runSucceeding;

// A named point to compare; the name labels the failure message.
struct Probe {
  const char* name;
  Point at;  // window points
};

// Compares the dump with the headless picture at the probes, within 2 per channel.
::testing::AssertionResult matches(const RGBAImage& shown, const Bitmap& expected, std::initializer_list<Probe> probes) {
  // Probes are checked in the order given, and the first one off by more than 2 in red, green or
  // blue ends the check; alpha is never compared.
  for (const auto& probe : probes) {
    // Points become pixels at scale 2, so the navigation bar probe at {160, 40} reads pixel 320,80
    // in both images.
    const int x = static_cast<int>(probe.at.x * 2);
    const int y = static_cast<int>(probe.at.y * 2);
    const auto want = expected.pixel(x, y);
    const auto got = shown.pixel(x, y);
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int(want[c]) - int(got[c])) > 2) {
        return ::testing::AssertionFailure() << probe.name << " at " << x << "," << y << ": window (" << int(got[0])
                                             << ", " << int(got[1]) << ", " << int(got[2]) << "), headless ("
                                             << int(want[0]) << ", " << int(want[1]) << ", " << int(want[2]) << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class XvfbWindowTest : public testing::ToolkitTest {};

TEST_F(XvfbWindowTest, TheDesktopWindowShowsWhatTheHeadlessRenderShowsAfterTheSameSteps) {
  // A tool missing from the path fails the test at once instead of skipping it.
  for (const char* program : {"Xvfb", "xdotool", "xwd"}) {
    ASSERT_FALSE(findProgram(program).empty()) << program << " is missing: scripts/deps installs it";
  }
  // -displayfd 1 makes Xvfb write its display number to its standard output, where readLine picks
  // it up; the 1280x1200 screen leaves room for the 640x1136 window.
  ProgramProcess xvfb(findProgram("Xvfb"),
                      {"-displayfd", "1", "-screen", "0", "1280x1200x24", "-nolisten", "tcp", "-nolisten", "unix"});
  // Only the abstract socket: nothing is left in /tmp/.X11-unix.
  std::string display = xvfb.readLine();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  // A line "7\n" becomes ":7" and is set as DISPLAY before the probe starts, so the probe inherits
  // it; SDL_VIDEODRIVER is cleared so an inherited value cannot choose another video driver.
  display = ":" + display.substr(0, display.find('\n'));
  ::setenv("DISPLAY", display.c_str(), 1);
  ::unsetenv("SDL_VIDEODRIVER");

  const fs::path probeProgram = fs::path(YPK_WINDOW_PROBE);
  ProgramProcess probe(probeProgram, {"--scale", "2"});
  // 640x1136 is the scene's 320x568 points at scale 2, the size that settled and px assume.
  EXPECT_EQ(probe.readLine(), "window shown 640x1136\n");
  // --sync makes xdotool wait until a window with the probe's title exists; only the first id is
  // kept.
  std::string window = runSucceeding("xdotool", {"search", "--sync", "--name", "Yonder Picks"});
  window = window.substr(0, window.find('\n'));
  ASSERT_FALSE(window.empty());

  // The same steps headless.
  auto headless = testing::makeProbeWindow();
  // The headless window takes the desktop's steps in the same order, and each bitmap is the
  // reference for one desktop state: the list, the page after the tap and the page after the
  // swipe.
  TouchSynthesizer fingers(*headless);
  const Bitmap listShown = renderWindow(*headless, 2);
  fingers.tap(testing::kProbeRowCenter);
  pump();
  const Bitmap pageShown = renderWindow(*headless, 2);
  fingers.pan(testing::kProbeSwipeFrom, testing::kProbeSwipeTo);
  pump();
  const Bitmap turnedShown = renderWindow(*headless, 2);

  // The process id keeps concurrent runs from sharing one dump file.
  const fs::path dump = fs::temp_directory_path() / ("ypk-window-" + std::to_string(::getpid()) + ".xwd");
  auto capture = [&] {
    runSucceeding("xwd", {"-name", "Yonder Picks", "-silent", "-out", dump.string()});
    auto read = testing::readXwdFile(dump);
    // A failed read is reported here and yields an empty image, which settled then refuses at once
    // as a 0x0 dump.
    EXPECT_TRUE(read.ok()) << read.error();
    return read.ok() ? read.value() : RGBAImage{};
  };
  // The window draws in its own time: look again until it shows the step or time is up.
  auto settled = [&](const Bitmap& expected, std::initializer_list<Probe> probes) {
    ::testing::AssertionResult result = ::testing::AssertionFailure() << "no dump";
    // Up to 50 dumps 200 ms apart, about ten seconds plus the time xwd itself takes.
    for (int attempt = 0; attempt < 50; ++attempt) {
      const RGBAImage shown = capture();
      // A wrong size will not change with waiting, so it fails without another attempt.
      if (shown.width != 640 || shown.height != 1136) {
        return ::testing::AssertionFailure() << "the dump is " << shown.width << "x" << shown.height;
      }
      result = matches(shown, expected, probes);
      if (result) {
        return result;
      }
      std::this_thread::sleep_for(200ms);
    }
    return result;
  };
  // The installed row is probed at point 5,89 and the catalog row at 5,140, 51 points apart and
  // just inside the left edge.
  const std::initializer_list<Probe> listProbes = {
      {"navigation bar", {160, 40}}, {"installed row", {5, 64 + 25}}, {"catalog row", {5, 64 + 51 + 25}}};
  EXPECT_TRUE(settled(listShown, listProbes));

  // Converts points to whole pixels by truncation, so 12.7 points becomes "25".
  auto px = [](double points) { return std::to_string(static_cast<int>(points * 2)); };
  runSucceeding("xdotool", {"mousemove", "--window", window, px(testing::kProbeRowCenter.x),
                            px(testing::kProbeRowCenter.y), "click", "1"});
  // The dots are read 18.5 points above the bottom edge at 568, which is pixel row 1099.
  const std::initializer_list<Probe> pageProbes = {
      {"navigation bar", {160, 40}}, {"page", {160, 300}}, {"first dot", {144, 568 - 18.5}}, {"second dot", {160, 568 - 18.5}}};
  EXPECT_TRUE(settled(pageShown, pageProbes));

  // The whole drag is one xdotool command chain: press at the swipe start, ten moves 30 ms apart
  // along x at the start's height, then release, so the probe sees a gesture lasting about 0.3 s.
  std::vector<std::string> drag{"mousemove", "--window", window, px(testing::kProbeSwipeFrom.x),
                                px(testing::kProbeSwipeFrom.y), "mousedown", "1"};
  for (int step = 1; step <= 10; ++step) {
    // Step 10 lands exactly on the swipe's end x, and step 5 is halfway there.
    const double x = testing::kProbeSwipeFrom.x + (testing::kProbeSwipeTo.x - testing::kProbeSwipeFrom.x) * step / 10;
    for (const std::string& word : {std::string("sleep"), std::string("0.03"), std::string("mousemove"),
                                    std::string("--window"), window, px(x), px(testing::kProbeSwipeFrom.y)}) {
      drag.push_back(word);
    }
  }
  drag.push_back("mouseup");
  drag.push_back("1");
  runSucceeding("xdotool", drag);
  // The turned page is read at the page's probe points but against its own headless render.
  EXPECT_TRUE(settled(turnedShown, pageProbes));

  // The probe is stopped before the server it draws on.
  fs::remove(dump);
  probe.stopWith(SIGTERM);
  xvfb.stopWith(SIGTERM);
}

}  // namespace
}  // namespace platform
