/*
 * Builds the shared picture bundle and the fixture state that toolkit tests start from. testBundle
 * writes the pictures once per process and points YPK_BUNDLE_DIR at them. ToolkitTest::SetUp makes
 * sure the bundle exists, binds the main loop, and resets the screen size, alerts and appearance.
 * TearDown drains the main queue before dismissing alerts again. pixelNear checks one bitmap pixel
 * against an RGB triple within a tolerance.
 */
#include "tests/platform/ui/toolkit/ToolkitTestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/image/PNGWriter.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Appearance.h"
#include "platform/ui/toolkit/Bitmap.h"

namespace platform::testing {

namespace {

void writePicture(const std::filesystem::path& path, const RGBAImage& image) {
  // A failed write becomes an exception, so the test that first asks for the bundle fails instead
  // of running with a file absent.
  if (auto written = writePNG(path, image); !written.ok()) {
    throw std::runtime_error(written.error());
  }
}

std::filesystem::path makeBundle() {
  // The process id keeps parallel test processes apart, and remove_all clears whatever an earlier
  // process with the same id left behind.
  const auto folder = std::filesystem::temp_directory_path() / ("ypk-toolkit-bundle-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "images");
  std::filesystem::create_directories(folder / "fonts");
  writePicture(folder / "images" / "solid.png", solidImage(4, 4, {170, 200, 51, 255}));
  writePicture(folder / "images" / "solid@2x.png", solidImage(8, 8, {170, 200, 51, 255}));
  // Bytes are RGBA per pixel, row by row: red then blue on the first row, blue then red on the
  // second.
  RGBAImage checker{2, 2, {255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255}};
  writePicture(folder / "images" / "checker.png", checker);
  RGBAImage track = solidImage(80, 20, {0, 0, 255, 255});
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 38; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * 80 + static_cast<std::size_t>(x)) * 4;
      // At 2x scale, columns 0 to 35 give 18 points of red and columns 36 and 37 give one point of
      // green; the alpha byte keeps the 255 from solidImage.
      track.pixels[at] = x < 36 ? 255 : 0;
      track.pixels[at + 1] = x < 36 ? 0 : 255;
      track.pixels[at + 2] = 0;
    }
  }
  writePicture(folder / "images" / "track@2x.png", track);
  ::setenv("YPK_BUNDLE_DIR", folder.c_str(), 1);
  return folder;
}

}  // namespace

const std::filesystem::path& testBundle() {
  // As a function-local static, the folder is made on the first call only, and later calls return
  // the same path.
  static const std::filesystem::path folder = makeBundle();
  return folder;
}

RGBAImage solidImage(int width, int height, std::array<std::uint8_t, 4> rgba) {
  RGBAImage image{width, height, {}};
  // Appends the four bytes once per pixel; a zero or negative size leaves the pixel vector empty.
  for (int i = 0; i < width * height; ++i) {
    image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
  }
  return image;
}

void ToolkitTest::SetUp() {
  // Called first so the bundle exists and YPK_BUNDLE_DIR is set before the rest of setup runs.
  testBundle();
  MainLoop::bindToCurrentThread();
  Screen::main().setBoundsSize({320, 568});
  AlertPresenter::shared().dismissAll();
  Appearance::shared().reset();
}

void ToolkitTest::TearDown() {
  // Runs queued work first, so that work has finished before alerts are dismissed.
  pump();
  AlertPresenter::shared().dismissAll();
}

void ToolkitTest::pump() {
  // Stops at the first turn where runOnce reports zero, or after 100 turns, so work that keeps
  // requeuing itself cannot hang a test.
  for (int turn = 0; turn < 100 && MainLoop::runOnce() > 0; ++turn) {
  }
}

::testing::AssertionResult pixelNear(const Bitmap& bitmap, int x, int y, std::array<int, 3> rgb, int tolerance) {
  const auto pixel = bitmap.pixel(x, y);
  // Only red, green and blue are compared; alpha is ignored. For example, (172, 199, 51) against
  // (170, 200, 51) passes with tolerance 2 and fails with 1.
  for (int channel = 0; channel < 3; ++channel) {
    if (std::abs(pixel[static_cast<std::size_t>(channel)] - rgb[static_cast<std::size_t>(channel)]) > tolerance) {
      return ::testing::AssertionFailure()
             << "pixel (" << x << ", " << y << ") is (" << int(pixel[0]) << ", " << int(pixel[1]) << ", "
             << int(pixel[2]) << "), expected (" << rgb[0] << ", " << rgb[1] << ", " << rgb[2] << ") within "
             << tolerance;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace platform::testing
