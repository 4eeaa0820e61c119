// Crossing pictures written by the engine through the flat interface and the renderer's
// picture writer: sizes from the map style at the display density, the application's colour
// table, and the files. Each test starts the one engine of its process; ctest runs each in
// its own.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/image/PNGReader.h"
#include "shared/vxcc/advice/pictures/VisualAdviceGeometry.h"
#include "shared/vxcc/advice/pictures/VisualAdviceStyle.h"
#include "shared/vxcc/interface/navigation/VXAdviceInterface.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"

namespace {

using Pixel = std::array<uint8_t, 4>;

// Advice images of 256 × 256 whose sizes are the picture's own at scale 1, so that density 2
// gives the 512 × 512 picture of scale 2.
constexpr const char* kStyle = R"({"navigation": {"advisor": {"advice": {
  "advicewidth": 256, "adviceheight": 256, "streetwidth": 32, "coursewidth": 38.4,
  "streetheight": 106.6, "coursedestheight": 81.92, "circleradius": 48.48,
  "uturncircleradius": 67.3, "arrowheightdown": 11.97, "arrowheightup": 33.28,
  "arrowwidth": 90.5, "arrowsidewidth": 33.28, "streetdestheight": 81.92,
  "coursebaseforstraightahead": 106.6, "coursedestforstraightahead": 106.6,
  "uturnbaseheight": 133.25, "uturndestheight": 26.64, "autoEnlargeBaseForCrossing": true,
  "allowedcolor": "00FF00", "forbiddencolor": "FF0000", "routecolor": "0000FF",
  "backgroundcolor": "FFFFFF"}}}})";

constexpr Pixel kWhite{255, 255, 255, 255};
constexpr Pixel kGreen{0, 255, 0, 255};
constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};

GLColor opaque(float r, float g, float b) {
  return GLColor{r, g, b, 1.0f};
}

Pixel pixelOf(const GLColor& c) {
  const uint32_t v = GLColor::toPacked(c);
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// Straight on, with one allowed street to the right and a forbidden one to the left.
VXCrossingDescriptor straightCrossing() {
  VXCrossingDescriptor crossing;
  crossing.routeAngle = 90.0f;
  crossing.allowedRoutesAngles = {0.0f};
  crossing.forbiddenRoutesAngles = {180.0f};
  return crossing;
}

VXAdvisorColor entry(const char* country, int32_t type, const GLColor& background) {
  return VXAdvisorColor{
      opaque(0, 0.5f, 0), opaque(0.5f, 0, 0), opaque(0, 0, 0.5f), background, country, type};
}

class AdviceInterfaceTest : public ScratchEngineTest {
 protected:
  void SetUp() override {
    ScratchEngineTest::SetUp();
    parameters.screenScale = 2.0f;
    writeWholeFile(scratch / "style.json", kStyle);
  }

  static VisualAdviceRenderer& advice() {
    return VXEngineState::instance().renderer->visualAdvice();
  }

  platform::RGBAImage read(const std::string& path) {
    auto image = platform::readPNGFile(path);
    EXPECT_TRUE(image.ok()) << path;
    return image.ok() ? std::move(image).value() : platform::RGBAImage{};
  }

  // The top-left pixel of a picture written for a country and street type.
  Pixel cornerFor(const char* country, int32_t type) {
    const std::string path = scratch / "table.png";
    const std::string code = country;
    EXPECT_TRUE(
        advice().renderCrossingToPng(straightCrossing(), path, nullptr, nullptr, 0, &code, type));
    const platform::RGBAImage image = read(path);
    return image.isWellFormed() ? image.pixel(0, 0) : Pixel{};
  }
};

TEST_F(AdviceInterfaceTest, NothingBeforeTheEngineStarts) {
  const std::string path = scratch / "early.png";
  EXPECT_FALSE(
      VX_RenderCrossingAdviceInPngFile(straightCrossing(), path.c_str(), VisualAdviceColors{}));
  EXPECT_FALSE(VX_SetVisualAdvisorColors({}));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(AdviceInterfaceTest, StraightCrossingIsWrittenAtTheDensity) {
  start();
  const std::string path = scratch / "new/folder/crossing.png";
  const VisualAdviceColors colours{opaque(0, 1, 0), opaque(1, 0, 0), opaque(0, 0, 1),
                                   opaque(1, 1, 1)};
  ASSERT_TRUE(VX_RenderCrossingAdviceInPngFile(straightCrossing(), path.c_str(), colours));
  EXPECT_FALSE(std::filesystem::exists(path + ".tstmp"));
  const platform::RGBAImage image = read(path);
  ASSERT_EQ(image.width, 512);
  ASSERT_EQ(image.height, 512);

  // The same sizes as the renderer takes them, for the junction's shifted place.
  VisualAdviceStyle style;
  style.setColors(VXEngineState::instance().currentStyle.load()->snapshot()->navigation);
  style.applyScale(2.0f);
  ASSERT_EQ(style.width, 256u);
  const VisualAdviceGeometry geometry(straightCrossing(), style);
  ASSERT_LT(geometry.verticalOffset(), 0.0f);
  // Rows are top-down: geometry y becomes row 255 - y.
  const int junctionRow = 255 - static_cast<int>(std::floor(geometry.verticalOffset()));
  for (const int x : {0, 511}) {
    for (const int y : {0, 511}) {
      EXPECT_EQ(image.pixel(x, y), kWhite) << x << "," << y;
    }
  }
  EXPECT_EQ(image.pixel(256 + 70, junctionRow), kGreen);
  EXPECT_EQ(image.pixel(256 - 70, junctionRow), kRed);
  // The arrow head: the route's end plus a third of the tip, in the upper half.
  const int arrowRow = junctionRow - static_cast<int>(2 * (106.6f + 11.0f));
  EXPECT_LT(arrowRow, 256);
  EXPECT_EQ(image.pixel(256, arrowRow), kBlue);

  // A roundabout's island keeps the background at the junction.
  VXCrossingDescriptor roundabout = straightCrossing();
  roundabout.crossingType = VXCrossingDescriptor::kRoundabout;
  const std::string ringPath = scratch / "ring.png";
  ASSERT_TRUE(VX_RenderCrossingAdviceInPngFile(roundabout, ringPath.c_str(), colours));
  EXPECT_EQ(read(ringPath).pixel(256, 255), kWhite);
}

TEST_F(AdviceInterfaceTest, ColoursComeFromTheTableTheCallerOrTheStyle) {
  start();
  const GLColor third = opaque(0.2f, 0.2f, 0.2f);
  const GLColor fifth = opaque(0.6f, 0.6f, 0.6f);
  const std::vector<VXAdvisorColor> first = {entry("DE", 3, third), entry("DE", 5, opaque(0, 0, 0)),
                                             entry("DE", 5, fifth),
                                             entry("", 4, opaque(0.4f, 0.4f, 0.4f))};
  ASSERT_TRUE(VX_SetVisualAdvisorColors(first));
  EXPECT_EQ(cornerFor("DE", 5), pixelOf(fifth));
  EXPECT_EQ(cornerFor("DE", 3), pixelOf(third));
  EXPECT_EQ(cornerFor("DE", 4), kWhite);
  EXPECT_EQ(cornerFor("FR", 5), kWhite);
  EXPECT_EQ(cornerFor("", 4), kWhite);

  // Colours of the caller win over the table.
  const std::string path = scratch / "given.png";
  const std::string de = "DE";
  const VisualAdviceColors given{opaque(0, 0, 0), opaque(0, 0, 0), opaque(0, 0, 0),
                                 opaque(0.8f, 0.8f, 0.8f)};
  ASSERT_TRUE(advice().renderCrossingToPng(straightCrossing(), path, nullptr, &given, 0, &de, 5));
  EXPECT_EQ(read(path).pixel(0, 0), pixelOf(given.background));
  // A style of the caller skips the map style and the density; given colours still win.
  VisualAdviceStyle own;
  own.setDefaults(1.0f);
  ASSERT_TRUE(advice().renderCrossingToPng(straightCrossing(), path, &own, nullptr, 0, &de, 5));
  platform::RGBAImage image = read(path);
  EXPECT_EQ(image.width, 256);
  EXPECT_EQ(image.pixel(0, 0), pixelOf(own.backgroundColor));
  ASSERT_TRUE(advice().renderCrossingToPng(straightCrossing(), path, &own, &given, 0, nullptr, 0));
  EXPECT_EQ(read(path).pixel(0, 0), pixelOf(given.background));

  // A long list: the last entry of each pair wins, the others stay.
  std::vector<VXAdvisorColor> many;
  for (int32_t type = 0; type < 10000; ++type) {
    many.push_back(entry("IT", type, type == 9999 ? fifth : third));
  }
  ASSERT_TRUE(VX_SetVisualAdvisorColors(many));
  EXPECT_EQ(cornerFor("IT", 9999), pixelOf(fifth));
  EXPECT_EQ(cornerFor("IT", 17), pixelOf(third));
  EXPECT_EQ(cornerFor("DE", 5), kWhite);

  // An empty list empties the table and the matcher's pictures.
  MapMatcher* matcher = VXEngineState::instance().matcher;
  ASSERT_NE(matcher, nullptr);
  ASSERT_TRUE(VX_SetVisualAdvisorColors(first));
  EXPECT_EQ(cornerFor("DE", 5), pixelOf(fifth));
  {
    std::lock_guard guard(matcher->matcherLock());
    matcher->adviceFiles.currentFiles[straightCrossing()] = "current.png";
    matcher->adviceFiles.nextFiles[straightCrossing()] = "next.png";
  }
  EXPECT_TRUE(VX_SetVisualAdvisorColors({}));
  EXPECT_EQ(cornerFor("DE", 5), kWhite);
  std::lock_guard guard(matcher->matcherLock());
  EXPECT_TRUE(matcher->adviceFiles.currentFiles.empty());
  EXPECT_TRUE(matcher->adviceFiles.nextFiles.empty());
}

TEST_F(AdviceInterfaceTest, PathsThatCannotHoldAPictureAnswerFalse) {
  start();
  writeWholeFile(scratch / "file.txt", "x");
  std::filesystem::create_directories(scratch / "folder");
  const VisualAdviceColors colours;
  for (const std::string& path :
       {std::string(), scratch / "folder", scratch / "folder/", scratch / "file.txt/x.png"}) {
    EXPECT_FALSE(VX_RenderCrossingAdviceInPngFile(straightCrossing(), path.c_str(), colours))
        << path;
    EXPECT_FALSE(std::filesystem::exists(path + ".tstmp")) << path;
  }
  EXPECT_FALSE(VX_RenderCrossingAdviceInPngFile(straightCrossing(), nullptr, colours));
  // A style whose images are too large for a picture writes nothing.
  VisualAdviceStyle huge;
  huge.width = 5000;
  const std::string path = scratch / "huge.png";
  EXPECT_FALSE(
      advice().renderCrossingToPng(straightCrossing(), path, &huge, nullptr, 0, nullptr, 0));
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
