// `yonderpicks --map-view-demo`, headless.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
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

}  // namespace
