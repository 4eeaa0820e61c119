// `yonderpicks --map-view-demo`, headless.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/image/PNGReader.h"
#include "tests/app/RunYonderpicks.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPictures[] = {"mapview-monaco.png", "mapview-panned.png",
                                     "mapview-pinched.png", "mapview-rotated.png"};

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

// The styles' water colours.
constexpr std::uint32_t kDayWater = 0xA3CCE9;
constexpr std::uint32_t kNightWater = 0x16344D;
constexpr int kScale = 2;
// The demo's callout points this many points above its place.
constexpr double kCalloutLift = 25;

bool near(const std::array<std::uint8_t, 4>& pixel, std::uint32_t rgb, int tolerance = 2) {
  return std::abs(pixel[0] - static_cast<int>(rgb >> 16 & 0xFF)) <= tolerance &&
         std::abs(pixel[1] - static_cast<int>(rgb >> 8 & 0xFF)) <= tolerance &&
         std::abs(pixel[2] - static_cast<int>(rgb & 0xFF)) <= tolerance;
}

std::array<std::uint8_t, 4> pixelAt(const platform::RGBAImage& image, double x, double y) {
  if (x < 0 || y < 0 || x * kScale >= image.width || y * kScale >= image.height) {
    return {};
  }
  const std::size_t at =
      (static_cast<std::size_t>(y * kScale) * image.width + static_cast<std::size_t>(x * kScale)) *
      4;
  return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

struct PinPoint {
  double x = 0;
  double y = 0;
};

// The screen points the demo printed for its pins, "  <what> at X,Y: name", in order.
std::vector<PinPoint> pinsPrinted(const std::string& out, const std::string& what) {
  std::vector<PinPoint> pins;
  std::istringstream lines(out);
  const std::string start = "  " + what + " at ";
  for (std::string line; std::getline(lines, line);) {
    PinPoint pin;
    if (line.rfind(start, 0) == 0 &&
        std::sscanf(line.c_str() + start.size(), "%lf,%lf", &pin.x, &pin.y) == 2) {
      pins.push_back(pin);
    }
  }
  return pins;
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

// After the four pictures: the first pin tapped, its callout open above it, the other pins,
// the scale bar and the attribution line; then the same map in the night style.
TEST_F(MapViewDemoTest, TheHeadlessDemoTapsAPinOpensItsCalloutAndTurnsToNight) {
  const Finished finished = runHeadless();
  ASSERT_EQ(finished.status, 0) << finished.err;
  const platform::RGBAImage callout = picture(folder_ / "headless" / "mapview-callout.png");
  const platform::RGBAImage night = picture(folder_ / "headless" / "mapview-night.png");
  ASSERT_EQ(callout.width, 640);
  ASSERT_EQ(callout.height, 960);
  ASSERT_EQ(night.width, 640);
  ASSERT_EQ(night.height, 960);
  EXPECT_NE(finished.out.find("mapview-callout.png"), std::string::npos);
  EXPECT_NE(finished.out.find("mapview-night.png"), std::string::npos);

  const std::vector<PinPoint> tapped = pinsPrinted(finished.out, "tapped pin");
  const std::vector<PinPoint> others = pinsPrinted(finished.out, "pin");
  ASSERT_EQ(tapped.size(), 1u) << finished.out;
  ASSERT_EQ(others.size(), 2u) << finished.out;

  // The bubble's white along its bottom, either side of the arrow, clear of its texts.
  const double bubbleBottom = tapped[0].y - kCalloutLift - 5;
  for (const double dx : {-40.0, 50.0}) {
    const auto pixel = pixelAt(callout, tapped[0].x + dx, bubbleBottom);
    EXPECT_TRUE(near(pixel, 0xFFFFFF, 5))
        << dx << ": " << int{pixel[0]} << "," << int{pixel[1]} << "," << int{pixel[2]};
  }
  EXPECT_TRUE(near(pixelAt(callout, tapped[0].x, tapped[0].y), 0xFF0000));
  for (const PinPoint& pin : others) {
    const auto pixel = pixelAt(callout, pin.x, pin.y);
    EXPECT_TRUE(near(pixel, 0xFF0000)) << pin.x << "," << pin.y << ": " << int{pixel[0]} << ","
                                       << int{pixel[1]} << "," << int{pixel[2]};
  }

  // The scale bar's black near its left end, at the top left.
  const auto bar = pixelAt(callout, 20, 43.5);
  EXPECT_LE(bar[0] + bar[1] + bar[2], 3 * 10)
      << int{bar[0]} << "," << int{bar[1]} << "," << int{bar[2]};

  // The attribution line's dark text in the bottom-right corner.
  int dark = 0;
  for (double y = 440; y < 475; y += 0.5) {
    for (double x = 200; x < 315; x += 0.5) {
      const auto pixel = pixelAt(callout, x, y);
      dark += pixel[0] + pixel[1] + pixel[2] <= 3 * 90 ? 1 : 0;
    }
  }
  EXPECT_GE(dark, 40);

  // The sea: the first 9 x 9 pixel square of the day water, below the scale bar; at night
  // the same pixel shows the night water.
  std::optional<std::pair<int, int>> sea;
  for (int y = 120; y + 9 < callout.height && !sea; y += 9) {
    for (int x = 0; x + 9 < callout.width && !sea; x += 9) {
      bool all = true;
      for (int dy = 0; dy < 9 && all; ++dy) {
        for (int dx = 0; dx < 9 && all; ++dx) {
          all = near(pixelAt(callout, (x + dx) / 2.0, (y + dy) / 2.0), kDayWater);
        }
      }
      if (all) {
        sea = std::make_pair(x + 4, y + 4);
      }
    }
  }
  ASSERT_TRUE(sea.has_value()) << "no day water in the callout picture";
  const auto water = pixelAt(night, sea->first / 2.0, sea->second / 2.0);
  EXPECT_TRUE(near(water, kNightWater))
      << int{water[0]} << "," << int{water[1]} << "," << int{water[2]};
}

}  // namespace
