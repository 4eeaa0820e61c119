#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shared/vxcc/style/gl/ScreenshotPixels.h"

namespace {

// One channel per pixel is enough to follow the arithmetic: the others copy it.
std::vector<uint8_t> rgbaOf(const std::vector<uint8_t>& values) {
  std::vector<uint8_t> pixels;
  for (const uint8_t v : values) {
    pixels.insert(pixels.end(), {v, v, v, v});
  }
  return pixels;
}

std::vector<uint8_t> firstChannel(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> values;
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    values.push_back(pixels[i]);
  }
  return values;
}

TEST(ScreenshotPixels, RowsAreFlippedTopDown) {
  // Bottom-up rows 0, 1, 2 of two pixels each.
  const auto source = rgbaOf({1, 2, 10, 20, 100, 200});
  EXPECT_EQ(firstChannel(prepareScreenshotPixels(source.data(), 2, 3, false)),
            (std::vector<uint8_t>{100, 200, 10, 20, 1, 2}));
}

TEST(ScreenshotPixels, SmoothingTakesTruncatingMeansThatShrinkAtTheEdges) {
  const auto source = rgbaOf({0, 10, 20,   //
                              30, 40, 50,  //
                              60, 70, 81});
  // Corner (0, 0): (0 + 10 + 30 + 40) / 4 = 20; edge (1, 0): 150 / 6 = 25; centre: 361 / 9 = 40;
  // corner (2, 2): (40 + 50 + 70 + 81) / 4 = 60 (60.25 truncated). Then flipped.
  EXPECT_EQ(firstChannel(prepareScreenshotPixels(source.data(), 3, 3, true)),
            (std::vector<uint8_t>{50, 55, 60,  //
                                  35, 40, 45,  //
                                  20, 25, 30}));
}

TEST(ScreenshotPixels, ThinImagesSmoothWithinWhatTheyHave) {
  const auto row = rgbaOf({0, 9, 30, 255});
  // A single row averages only within itself.
  EXPECT_EQ(firstChannel(prepareScreenshotPixels(row.data(), 4, 1, true)),
            (std::vector<uint8_t>{4, 13, 98, 142}));
  // A single column flips and averages within itself.
  EXPECT_EQ(firstChannel(prepareScreenshotPixels(row.data(), 1, 4, true)),
            (std::vector<uint8_t>{142, 98, 13, 4}));
  const auto one = rgbaOf({77});
  EXPECT_EQ(firstChannel(prepareScreenshotPixels(one.data(), 1, 1, true)),
            (std::vector<uint8_t>{77}));
}

TEST(ScreenshotPixels, EmptySizesReadNothing) {
  // A null source would crash any read.
  EXPECT_TRUE(prepareScreenshotPixels(nullptr, 0, 5, true).empty());
  EXPECT_TRUE(prepareScreenshotPixels(nullptr, 5, 0, false).empty());
  EXPECT_TRUE(prepareScreenshotPixels(nullptr, -1, 5, false).empty());
}

}  // namespace
