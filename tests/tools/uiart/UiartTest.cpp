/*
 * Runs the uiart tool, whose path the build passes in YPK_UIART, as a child process into a
 * temporary folder named after the process id. It then reads back the PNG files the tool writes
 * and checks them. The first test runs the tool twice and checks that each @2x picture is twice as
 * wide as its plain one and that both runs give identical bytes; it also samples two slider
 * pixels. The second test checks the map pictures' pixel sizes at scales 1 and 2, and for the pins
 * the colour at the centre and a near-white ring pixel.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/image/PNGReader.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, so the comparison below fails on any difference in the
// encoded PNG, not only in its pixels.
std::string contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(Uiart, DrawsEveryPictureAtBothScalesTheSameEveryTime) {
  // The process id keeps parallel test processes out of each other's folders, and remove_all
  // clears anything a run with the same id left behind.
  const fs::path root = fs::temp_directory_path() / ("ypk-uiart-" + std::to_string(::getpid()));
  fs::remove_all(root);
  // Each run writes into its own subfolder so the two outputs can be compared file by file.
  for (const char* run : {"first", "second"}) {
    const std::string command = std::string(YPK_UIART) + " " + (root / run).string();
    // ASSERT stops the test at once when the tool exits with a nonzero status, since there would
    // be no files to read.
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  const char* names[] = {"backgroundpattern", "celldisclosure", "celldisclosuregrey", "downloadsliderleft",
                         "downloadsliderright", "downloadsliderframe", "categoriesbutton", "installbutton",
                         "tabspots", "tabmap", "tabnearby", "tabfavorites", "tabcities"};
  for (const char* name : names) {
    const auto small = platform::readPNGFile(root / "first" / (std::string(name) + ".png"));
    const auto large = platform::readPNGFile(root / "first" / (std::string(name) + "@2x.png"));
    ASSERT_TRUE(small.ok()) << small.error();
    ASSERT_TRUE(large.ok()) << large.error();
    // Only the width is compared here; the second test checks heights for the map pictures.
    EXPECT_EQ(large.value().width, 2 * small.value().width) << name;
    // Only the @2x files are compared between the two runs.
    EXPECT_EQ(contents(root / "first" / (std::string(name) + "@2x.png")),
              contents(root / "second" / (std::string(name) + "@2x.png")))
        << name;
  }
  // The download bar's tracks are the list's colours.
  const auto left = platform::readPNGFile(root / "first" / "downloadsliderleft@2x.png");
  const auto right = platform::readPNGFile(root / "first" / "downloadsliderright@2x.png");
  // value() is used unchecked because the loop above has already asserted that both of these files
  // read.
  EXPECT_EQ(left.value().pixel(40, 12), (std::array<std::uint8_t, 4>{170, 200, 51, 255}));
  EXPECT_EQ(right.value().pixel(40, 12), (std::array<std::uint8_t, 4>{203, 204, 205, 255}));
  // A failed ASSERT returns before this line, so the folder then stays behind until a later run
  // with the same process id clears it.
  fs::remove_all(root);
}

// The map's pictures at their sizes in points; the pins read their colour at the centre,
// where a test of the map probes them.
TEST(Uiart, DrawsTheMapPicturesAtTheirSizesWithThePinColoursAtTheCentre) {
  // A different prefix from the first test, so the two tests never share or delete each other's
  // folder.
  const fs::path root = fs::temp_directory_path() / ("ypk-uiart-map-" + std::to_string(::getpid()));
  fs::remove_all(root);
  ASSERT_EQ(std::system((std::string(YPK_UIART) + " " + root.string()).c_str()), 0);
  struct Picture {
    const char* name;
    int width;
    int height;
    // Set only for the pins; pictures with nullopt get the size checks only.
    std::optional<std::array<std::uint8_t, 4>> centre;
  } pictures[] = {
      {"mappin", 24, 36, std::array<std::uint8_t, 4>{200, 30, 40, 255}},
      {"mapfavorite", 28, 32, std::array<std::uint8_t, 4>{240, 180, 0, 255}},
      {"mapselected", 36, 40, std::array<std::uint8_t, 4>{30, 90, 220, 255}},
      {"mapfullmap", 44, 43, std::nullopt},
      {"mapfavoritesonlyoff", 43, 43, std::nullopt},
      {"mapfavoritesonlyon", 43, 43, std::nullopt},
      {"maplocateme", 22, 22, std::nullopt},
      {"mapcalloutclose", 24, 24, std::nullopt},
  };
  for (const auto& picture : pictures) {
    for (const int scale : {1, 2}) {
      const auto image = platform::readPNGFile(
          root / (std::string(picture.name) + (scale == 2 ? "@2x" : "") + ".png"));
      ASSERT_TRUE(image.ok()) << picture.name << ": " << image.error();
      EXPECT_EQ(image.value().width, picture.width * scale) << picture.name;
      EXPECT_EQ(image.value().height, picture.height * scale) << picture.name;
      if (picture.centre) {
        // Integer division picks the pixel: mappin at scale 2 is 48 by 72, so the pixel checked is
        // (24, 36).
        EXPECT_EQ(image.value().pixel(picture.width * scale / 2, picture.height * scale / 2),
                  *picture.centre)
            << picture.name << " at scale " << scale;
        // The ring: white on the pin's left edge at the height of its head's centre.
        const auto ring = image.value().pixel(scale - 1, (picture.width / 2) * scale);
        // A sum above 600 needs each channel to average more than 200, which is close to white.
        EXPECT_GT(ring[0] + ring[1] + ring[2], 600) << picture.name << " at scale " << scale;
      }
    }
  }
  fs::remove_all(root);
}

}  // namespace
