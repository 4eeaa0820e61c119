#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/image/PNGReader.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(Uiart, DrawsEveryPictureAtBothScalesTheSameEveryTime) {
  const fs::path root = fs::temp_directory_path() / ("ypk-uiart-" + std::to_string(::getpid()));
  fs::remove_all(root);
  for (const char* run : {"first", "second"}) {
    const std::string command = std::string(YPK_UIART) + " " + (root / run).string();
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
    EXPECT_EQ(large.value().width, 2 * small.value().width) << name;
    EXPECT_EQ(contents(root / "first" / (std::string(name) + "@2x.png")),
              contents(root / "second" / (std::string(name) + "@2x.png")))
        << name;
  }
  // The download bar's tracks are the list's colours.
  const auto left = platform::readPNGFile(root / "first" / "downloadsliderleft@2x.png");
  const auto right = platform::readPNGFile(root / "first" / "downloadsliderright@2x.png");
  EXPECT_EQ(left.value().pixel(40, 12), (std::array<std::uint8_t, 4>{170, 200, 51, 255}));
  EXPECT_EQ(right.value().pixel(40, 12), (std::array<std::uint8_t, 4>{203, 204, 205, 255}));
  fs::remove_all(root);
}

}  // namespace
