// styleart viewresources: the callout's pictures and the default pin, sized for the cap
// insets the map view stretches them with, and the same bytes on every run.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/image/PNGReader.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

int styleart(const std::string& arguments) {
  const std::string command = std::string(YPK_STYLEART) + " " + arguments + " 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* const kPictures[] = {
    "MapViewResources/popup_element_left.png",    "MapViewResources/popup_element_left@2x.png",
    "MapViewResources/popup_element_right.png",   "MapViewResources/popup_element_right@2x.png",
    "MapViewResources/popup_element_center.png",  "MapViewResources/popup_element_center@2x.png",
    "MapViewResources/icon_popup_quickroute.png", "MapViewResources/icon_popup_quickroute@2x.png",
    "MapViewResources/icon_arrow_black.png",      "MapViewResources/icon_arrow_black@2x.png",
    "MapResources/DayStyle/icon_bluepin.png",     "MapResources/DayStyle/icon_bluepin_retina.png",
};

platform::RGBAImage read(const std::string& path) {
  auto image = platform::readPNGFile(path);
  EXPECT_TRUE(image.ok()) << path;
  return image.ok() ? image.value() : platform::RGBAImage{};
}

std::array<int, 4> pixel(const platform::RGBAImage& image, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
  return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

bool greyRim(const std::array<int, 4>& p) {
  return p[0] == p[1] && p[1] == p[2] && p[0] > 100 && p[0] < 200 && p[3] == 255;
}

TEST(StyleartViewResources, SameBytesOnEveryRun) {
  ScratchFolder first, second;
  ASSERT_EQ(styleart("viewresources " + first.path()), 0);
  ASSERT_EQ(styleart("viewresources " + second.path()), 0);
  for (const char* name : kPictures) {
    const std::string bytes = readWholeFile(first / name);
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_EQ(bytes, readWholeFile(second / name)) << name;
  }
}

// Sizes in pixels at scale 1 and 2: the bubble halves hold two 10-point caps around one
// stretched column, the arrow piece a 31-point right cap and 24 + 41 rows of caps.
TEST(StyleartViewResources, SizesFitTheCapInsets) {
  ScratchFolder bundle;
  ASSERT_EQ(styleart("viewresources " + bundle.path()), 0);
  const struct {
    const char* name;
    int width;
    int height;
  } sizes[] = {{"popup_element_left", 21, 50},
               {"popup_element_right", 21, 50},
               {"popup_element_center", 32, 66},
               {"icon_popup_quickroute", 30, 30},
               {"icon_arrow_black", 13, 20}};
  for (const auto& size : sizes) {
    for (const int scale : {1, 2}) {
      const auto image =
          read(bundle / "MapViewResources/" + size.name + (scale == 1 ? ".png" : "@2x.png"));
      EXPECT_EQ(image.width, size.width * scale) << size.name << " x" << scale;
      EXPECT_EQ(image.height, size.height * scale) << size.name << " x" << scale;
    }
  }
  EXPECT_EQ(read(bundle / "MapResources/DayStyle/icon_bluepin.png").width, 64);
  const auto retina = read(bundle / "MapResources/DayStyle/icon_bluepin_retina.png");
  EXPECT_EQ(retina.width, 128);
  EXPECT_EQ(retina.height, 128);
}

// White inside a 1-point grey rim; the open sides have no rim; the arrow's tip centred on
// the right cap the piece is squeezed into.
TEST(StyleartViewResources, WhiteBubbleWithGreyRimAndCentredArrow) {
  ScratchFolder bundle;
  ASSERT_EQ(styleart("viewresources " + bundle.path()), 0);
  const auto left = read(bundle / "MapViewResources/popup_element_left@2x.png");
  ASSERT_EQ(left.width, 42);
  EXPECT_EQ(pixel(left, 21, 50), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_TRUE(greyRim(pixel(left, 21, 0)));
  EXPECT_TRUE(greyRim(pixel(left, 21, 99)));
  EXPECT_TRUE(greyRim(pixel(left, 0, 50)));
  EXPECT_EQ(pixel(left, 41, 50), (std::array<int, 4>{255, 255, 255, 255}));  // open side
  EXPECT_EQ(pixel(left, 0, 0)[3], 0);                                        // round corner
  const auto right = read(bundle / "MapViewResources/popup_element_right@2x.png");
  ASSERT_EQ(right.width, 42);
  EXPECT_TRUE(greyRim(pixel(right, 41, 50)));
  EXPECT_EQ(pixel(right, 0, 50), (std::array<int, 4>{255, 255, 255, 255}));

  const auto arrow = read(bundle / "MapViewResources/popup_element_center@2x.png");
  ASSERT_EQ(arrow.width, 64);
  EXPECT_EQ(pixel(arrow, 1, 48), (std::array<int, 4>{255, 255, 255, 255}));  // stretched column
  EXPECT_TRUE(greyRim(pixel(arrow, 10, 0)));
  EXPECT_TRUE(greyRim(pixel(arrow, 10, 101)));  // the bubble's bottom, below the stretched row
  // Below the bubble: transparent beside the arrow, white in it, symmetric about x 33.
  EXPECT_EQ(pixel(arrow, 4, 110)[3], 0);
  EXPECT_EQ(pixel(arrow, 33, 110), (std::array<int, 4>{255, 255, 255, 255}));
  for (int y = 104; y < 130; ++y) {
    for (int d = 0; d < 30; ++d) {
      const auto left = pixel(arrow, 32 - d, y);
      const auto right = pixel(arrow, 33 + d, y);
      for (int c = 0; c < 4; ++c) {
        ASSERT_NEAR(left[c], right[c], 4) << y << " " << d;  // anti-aliasing aside
      }
    }
  }
  EXPECT_GT(pixel(arrow, 32, 130)[3], 0);  // the tip reaches the last rows
}

TEST(StyleartViewResources, DefaultPinTipAtTheCentre) {
  ScratchFolder bundle;
  ASSERT_EQ(styleart("viewresources " + bundle.path()), 0);
  const auto pin = read(bundle / "MapResources/DayStyle/icon_bluepin_retina.png");
  ASSERT_EQ(pin.width, 128);
  EXPECT_GT(pixel(pin, 64, 60)[3], 200);  // just above the tip
  EXPECT_EQ(pixel(pin, 64, 72)[3], 0);    // below it nothing
  const auto body = pixel(pin, 50, 28);
  EXPECT_GT(body[2], body[0] + 100);  // blue
}

TEST(StyleartViewResources, UsageAndUnwritableFolders) {
  ScratchFolder scratch;
  EXPECT_EQ(styleart("viewresources"), 2);
  EXPECT_EQ(styleart("viewresources a b"), 2);
  const std::string file = scratch / "file";
  { std::ofstream(file) << "x"; }
  EXPECT_EQ(styleart("viewresources " + file), 1);
}

}  // namespace
