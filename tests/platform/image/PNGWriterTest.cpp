/*
 * Checks writePNG by writing RGBA images into a per-test temporary folder and reading them back
 * with readPNGFile. The tests cover exact pixel round trips, refusal of malformed images without
 * leaving a file, an error that names an unwritable path, and full replacement of an existing file
 * without stray files beside it.
 */
#include "platform/image/PNGWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/image/PNGReader.h"

namespace platform {
namespace {

class PNGWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep folders from colliding. Removing the folder first clears
    // leftovers from an earlier run, so entry counts see only this test's files.
    folder_ = std::filesystem::temp_directory_path() /
              ("png-writer-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
};

// Every channel differs per pixel, alpha included, so swapped rows or channels show.
RGBAImage gradient(int width, int height) {
  // Values wrap modulo 256: at (36, 22), the last pixel of a 37 × 23 image, the bytes are 252,
  // 242, 24 (from 792) and 197.
  RGBAImage image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.pixels.push_back(static_cast<std::uint8_t>(x * 7));
      image.pixels.push_back(static_cast<std::uint8_t>(y * 11));
      image.pixels.push_back(static_cast<std::uint8_t>(x * y));
      image.pixels.push_back(static_cast<std::uint8_t>(255 - x - y));
    }
  }
  return image;
}

TEST_F(PNGWriter, WritesRGBAThatLibpngReadsBackUnchanged) {
  // A 1 × 1 and a 1 × 300 image cover the smallest frame and many one-pixel rows.
  for (const auto& image : {gradient(37, 23), gradient(1, 1), gradient(1, 300)}) {
    const auto path = folder_ / "frame.png";
    auto written = writePNG(path, image);
    ASSERT_TRUE(written.ok()) << written.error();
    auto read = readPNGFile(path);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value().width, image.width);
    EXPECT_EQ(read.value().height, image.height);
    EXPECT_EQ(read.value().pixels, image.pixels);
  }
}

TEST_F(PNGWriter, RefusesMalformedImagesAndLeavesNoFile) {
  RGBAImage shortPixels = gradient(4, 4);
  shortPixels.pixels.pop_back();
  // One byte short of 4 × 4 × 4, zero width, negative sizes, and a 4 × 4 image with no pixels.
  const RGBAImage malformed[] = {shortPixels, RGBAImage{0, 4, {}}, RGBAImage{-2, -2, {}},
                                 RGBAImage{4, 4, {}}};
  for (const auto& image : malformed) {
    const auto path = folder_ / "bad.png";
    auto written = writePNG(path, image);
    EXPECT_FALSE(written.ok());
    EXPECT_FALSE(written.error().empty());
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST_F(PNGWriter, ReportsAnUnwritablePath) {
  // The parent folder does not exist, and the error must name it.
  auto written = writePNG(folder_ / "missing" / "frame.png", gradient(2, 2));
  EXPECT_FALSE(written.ok());
  EXPECT_NE(written.error().find("missing"), std::string::npos) << written.error();
}

TEST_F(PNGWriter, ReplacesAnEarlierFrameWhole) {
  const auto path = folder_ / "frame.png";
  { std::ofstream(path) << std::string(100000, 'x'); }
  ASSERT_TRUE(writePNG(path, gradient(3, 3)).ok());
  auto read = readPNGFile(path);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value().pixels, gradient(3, 3).pixels);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace platform
