/*
 * Checks writePNGFile by reading its files back with platform::readPNGFile inside a ScratchFolder.
 * The writer takes a path, a width, a height and tightly packed RGBA rows. The tests expect no
 * file named after the target path with .tstmp appended to be left behind, whether the write
 * succeeded or not.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/image/PNGReader.h"
#include "shared/vxcc/style/gl/PNGFileWriter.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

TEST(PNGFileWriter, EveryByteValueReadsBackUnchanged) {
  ScratchFolder scratch;
  constexpr int kWidth = 257;
  constexpr int kHeight = 3;
  std::vector<uint8_t> rows(kWidth * kHeight * 4);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // 7 is odd, so i * 7 runs through all 256 byte values within each run of 256 bytes, and adding
    // i / 256 shifts the pattern from one run to the next.
    rows[i] = static_cast<uint8_t>(i * 7 + i / 256);
  }
  const std::string path = scratch / "bytes.png";
  ASSERT_TRUE(writePNGFile(path, kWidth, kHeight, rows.data()));
  EXPECT_FALSE(std::filesystem::exists(path + ".tstmp"));
  const auto image = platform::readPNGFile(path);
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(image.value().width, kWidth);
  EXPECT_EQ(image.value().height, kHeight);
  EXPECT_EQ(image.value().pixels, rows);
}

TEST(PNGFileWriter, RefusalsAndFailuresLeaveNoFileBehind) {
  ScratchFolder scratch;
  const std::vector<uint8_t> pixel(4, 200);
  // A regular file, which one of the cases below tries to use as a folder.
  std::ofstream(scratch / "file.txt") << "text";
  std::filesystem::create_directory(scratch / "folder");
  const struct {
    std::string path;
    const uint8_t* rows;
    int width;
    int height;
  } cases[] = {
      {scratch / "null.png", nullptr, 1, 1},
      {scratch / "wide.png", pixel.data(), 0, 1},
      {scratch / "high.png", pixel.data(), 1, 0},
      {scratch / "file.txt/out.png", pixel.data(), 1, 1},
      {scratch / "folder", pixel.data(), 1, 1},
      {"", pixel.data(), 1, 1},
  };
  // The refused cases are null rows, zero width, zero height, a parent that is a file, a target
  // that is a directory and an empty path.
  for (const auto& c : cases) {
    EXPECT_FALSE(writePNGFile(c.path, c.width, c.height, c.rows)) << c.path;
    EXPECT_FALSE(std::filesystem::exists(c.path + ".tstmp")) << c.path;
  }
  EXPECT_FALSE(std::filesystem::exists(scratch / "null.png"));
  EXPECT_TRUE(std::filesystem::is_directory(scratch / "folder"));
  // Nothing but what the test made.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
    ++entries;
  }
  // Only file.txt and folder remain, so no case left a target or temporary file behind.
  EXPECT_EQ(entries, 2);
}

TEST(PNGFileWriter, ACompleteWriteReplacesTheOldPicture) {
  ScratchFolder scratch;
  const std::string path = scratch / "map.png";
  const std::vector<uint8_t> red{255, 0, 0, 255};
  const std::vector<uint8_t> blue{0, 0, 255, 255};
  ASSERT_TRUE(writePNGFile(path, 1, 1, red.data()));
  // A second write to the same path must replace the first picture.
  ASSERT_TRUE(writePNGFile(path, 1, 1, blue.data()));
  EXPECT_EQ(platform::readPNGFile(path).value().pixels, blue);
}

}  // namespace
