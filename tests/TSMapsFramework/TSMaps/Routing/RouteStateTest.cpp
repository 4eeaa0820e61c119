// The route state: the values a reset marks as unset and those it keeps, the colours handed
// to the engine, and the two junction pictures drawn by a scratch engine into the documents
// folder, including when nothing can be drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Routing/TSRouteState.h"
#include "TSMapsFramework/TSMaps/Routing/TSVisualAdviceImage.h"
#include "platform/image/PNGWriter.h"
#include "tests/TSMapsFramework/TSMaps/Routing/RouteStatePictureFixture.h"

namespace {

// Reset sets the floating-point values (speed, speed limit and distance percent) to the largest
// double.
constexpr double kLargest = std::numeric_limits<double>::max();

// Reads the whole file as raw bytes, so an older picture can be compared byte for byte after a
// draw that failed.
std::string contentOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh state has advice ID and speed at zero and no street name; the unset markers appear only
// after resetValues.
TEST(RouteStateTest, ResetMarksValuesUnsetAndKeepsWhatEveryReportBrings) {
  TSRouteState state;
  EXPECT_EQ(state.adviceID(), 0);
  EXPECT_EQ(state.currentSpeed(), 0);
  EXPECT_FALSE(state.currentStreetName());

  state.setAdviceID(4);
  state.setDistanceToDestination(1200);
  state.setTimeToDestination(95);
  state.setCurrentStreetName("Boulevard Albert 1er");
  state.setNextStreetName("Quai Antoine 1er");
  state.setSecondStreetName("Avenue de la Quarantaine");
  state.setCurrentStreetType(3);
  state.setNextStreetType(4);
  state.setSecondStreetType(5);
  state.setCountryCode("MC");
  state.setAudioFilesFiltered({"turn_left"});
  state.setAudioFilesUnfiltered({"in_200_m", "turn_left"});
  state.setCurrentVisualAdvicePath("/a.png");
  state.setCurrentVisualAdviceDistance(180);
  state.setSecondaryVisualAdvicePath("/b.png");
  state.setSecondaryVisualAdviceDistance(420);
  state.setIsLastAdvice(true);
  state.setCurrentVisualAdviceDistancePercent(0.5);
  state.setCurrentSpeed(13.9);
  state.setCurrentSpeedLimit(50);
  state.setIsInTown(true);
  state.setFirstCrossingDescriptor(std::make_shared<TSCrossingDescriptor>());
  state.setSecondCrossingDescriptor(std::make_shared<TSCrossingDescriptor>());
  state.setExitNumber("2");
  state.setCurrentAdviceInstruction("Turn left");
  state.setNextAdviceInstruction("Turn right");
  // Every value is set before the reset, so the table below separates the values reset marks as
  // unset from those that survive it: distances, times, flags and the next and second street
  // names.
  state.resetValues();

  struct Number {
    const char* property;
    double value;
    double expected;
  };
  // Integer values are reset to 2147483647, the largest int32_t, and doubles to kLargest; each
  // value is widened to double so that one table checks both kinds and names the failing property.
  for (const Number& row : std::vector<Number>{
           {"adviceID", static_cast<double>(state.adviceID()), 2147483647},
           {"currentStreetType", static_cast<double>(state.currentStreetType()), 2147483647},
           {"nextStreetType", static_cast<double>(state.nextStreetType()), 2147483647},
           {"secondStreetType", static_cast<double>(state.secondStreetType()), 2147483647},
           {"currentSpeed", state.currentSpeed(), kLargest},
           {"currentSpeedLimit", state.currentSpeedLimit(), kLargest},
           {"currentVisualAdviceDistancePercent", state.currentVisualAdviceDistancePercent(),
            kLargest},
           {"distanceToDestination", static_cast<double>(state.distanceToDestination()), 1200},
           {"timeToDestination", static_cast<double>(state.timeToDestination()), 95},
           {"currentVisualAdviceDistance", static_cast<double>(state.currentVisualAdviceDistance()),
            180},
           {"secondaryVisualAdviceDistance",
            static_cast<double>(state.secondaryVisualAdviceDistance()), 420},
           {"isLastAdvice", static_cast<double>(state.isLastAdvice()), 1},
           {"isInTown", static_cast<double>(state.isInTown()), 1}}) {
    EXPECT_EQ(row.value, row.expected) << row.property;
  }
  // The current street name becomes "-" rather than an empty optional, while the next and second
  // names keep their values.
  EXPECT_EQ(state.currentStreetName(), "-");
  EXPECT_EQ(state.nextStreetName(), "Quai Antoine 1er");
  EXPECT_EQ(state.secondStreetName(), "Avenue de la Quarantaine");
  // The country code, both picture paths, the exit number and both instructions go back to empty
  // optionals.
  for (const auto& absent :
       {state.countryCode(), state.currentVisualAdvicePath(), state.secondaryVisualAdvicePath(),
        state.exitNumber(), state.currentAdviceInstruction(), state.nextAdviceInstruction()}) {
    EXPECT_FALSE(absent.has_value());
  }
  EXPECT_TRUE(state.audioFilesFiltered().empty());
  EXPECT_TRUE(state.audioFilesUnfiltered().empty());
  // Both descriptors are cleared, which is why the picture tests set a descriptor again after
  // resetValues.
  EXPECT_EQ(state.firstCrossingDescriptor(), nullptr);
  EXPECT_EQ(state.secondCrossingDescriptor(), nullptr);
}

// Each double channel is clamped to [0, 1] and turned into a float on the 255 scale with
// truncation: 0.5 gives 127.5, which becomes 127 and then 127/255. Infinities clamp to the nearer
// end and NaN becomes 0.
TEST(RouteStateTest, ColoursAreClampedToTheUnitRangeAndNaNIsZero) {
  struct Case {
    double component;
    float expected;
  };
  for (const Case& c : std::vector<Case>{{0.0, 0.0f},
                                         {1.0, 1.0f},
                                         {0.5, 127.0f / 255.0f},
                                         {-0.5, 0.0f},
                                         {7.0, 1.0f},
                                         {1e300, 1.0f},
                                         {-std::numeric_limits<double>::infinity(), 0.0f},
                                         {std::numeric_limits<double>::infinity(), 1.0f},
                                         {std::nan(""), 0.0f}}) {
    // All four channels get the same component, so one expected float checks every channel of
    // every colour.
    const platform::Color colour{c.component, c.component, c.component, c.component};
    TSVisualAdviceConfiguration configuration;
    configuration.setAllowedStreetColor(colour);
    configuration.setForbiddenStreetColor(colour);
    configuration.setRouteStreetColor(colour);
    configuration.setBackgroundColor(colour);
    // The engine colours come back in four fields: allowed, forbidden, route, background.
    const VisualAdviceColors engine = tsVisualAdviceColors(configuration);
    for (const GLColor& channels :
         {engine.allowed, engine.forbidden, engine.route, engine.background}) {
      for (const float channel : {channels.r, channels.g, channels.b, channels.a}) {
        EXPECT_EQ(channel, c.expected) << c.component;
      }
    }
  }
  // The four colours keep their order.
  TSVisualAdviceConfiguration configuration;
  configuration.setAllowedStreetColor({1, 0, 0, 1});
  configuration.setForbiddenStreetColor({0, 1, 0, 1});
  configuration.setRouteStreetColor({0, 0, 1, 1});
  // The background alpha of 0 must come through unchanged; alpha is not forced to opaque.
  configuration.setBackgroundColor({1, 1, 1, 0});
  const VisualAdviceColors ordered = tsVisualAdviceColors(configuration);
  EXPECT_EQ(ordered.allowed, (GLColor{1, 0, 0, 1}));
  EXPECT_EQ(ordered.forbidden, (GLColor{0, 1, 0, 1}));
  EXPECT_EQ(ordered.route, (GLColor{0, 0, 1, 1}));
  EXPECT_EQ(ordered.background, (GLColor{1, 1, 1, 0}));
}

class RouteStatePictureTest : public RouteStatePictureFixture {};

TEST_F(RouteStatePictureTest, EachPictureIsDrawnInTheGivenColoursIntoItsFile) {
  // The engine has to be running before a picture can be drawn; the last test shows that before
  // start() the call returns null.
  start();
  const std::filesystem::path first = documents() / "firstVisualAdvisorImage.png";
  const std::filesystem::path second = documents() / "secondVisualAdvisorImage.png";
  const TSVisualAdviceConfiguration configuration =
      colours({0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1});
  TSRouteState state;
  state.resetValues();
  state.setFirstCrossingDescriptor(crossing(true));

  const auto image = state.firstVisualAdviceImageWithColor(configuration);
  ASSERT_NE(image, nullptr);
  // The first picture is 128 pixels wide.
  EXPECT_EQ(image->pixelWidth(), 128);
  // Both the returned picture and the PNG written to the documents folder must carry the
  // configuration's colours.
  expectColours(*image, configuration, false);
  const auto written = platform::Image::fromFile(first);
  ASSERT_NE(written, nullptr);
  expectColours(*written, configuration, false);
  // Drawing the first picture must not create the second picture's file.
  EXPECT_FALSE(std::filesystem::exists(second));

  // The second picture has a descriptor and a file of its own.
  EXPECT_EQ(state.secondVisualAdviceImageWithColor(configuration), nullptr);
  // With no second descriptor the second call returns null and writes no file.
  EXPECT_FALSE(std::filesystem::exists(second));
  const TSVisualAdviceConfiguration other =
      colours({1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1});
  // The second picture uses different colours, so a mix-up with the first file or the first
  // colours would show.
  state.setSecondCrossingDescriptor(crossing(false));
  const auto secondImage = state.secondVisualAdviceImageWithColor(other);
  ASSERT_NE(secondImage, nullptr);
  expectColours(*secondImage, other, true);
  expectColours(*platform::Image::fromFile(second), other, true);
  // The first file still holds the first colours, so drawing the second picture did not overwrite
  // it.
  expectColours(*platform::Image::fromFile(first), configuration, false);
}

TEST_F(RouteStatePictureTest, NothingDrawnGivesNoneAndLeavesAnOlderFileAlone) {
  // This test does not call start() until later, so the engine cannot draw during the first half.
  const std::filesystem::path first = documents() / "firstVisualAdvisorImage.png";
  const TSVisualAdviceConfiguration configuration =
      colours({0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1});
  TSRouteState state;
  state.resetValues();
  state.setFirstCrossingDescriptor(crossing(true));

  // An older picture of another junction is in place while the engine cannot draw.
  platform::RGBAImage older{2, 2, std::vector<uint8_t>(16, 255)};
  // A 2×2 all-white PNG (16 bytes, four channels of 255 per pixel) stands in as the older picture.
  ASSERT_TRUE(platform::writePNG(first, older).ok());
  const std::string olderBytes = contentOf(first);
  // This confirms the older file is a readable image, so its unchanged bytes later mean it was
  // left alone rather than never written.
  ASSERT_NE(platform::Image::fromFile(first), nullptr);
  // With the engine not started the call returns null and the older file keeps its exact bytes.
  EXPECT_EQ(state.firstVisualAdviceImageWithColor(configuration), nullptr);
  EXPECT_EQ(contentOf(first), olderBytes);

  // Without a descriptor nothing is drawn, even by a running engine.
  start();
  // The engine now runs, but clearing the descriptor alone is enough to make the call return null
  // and leave the file untouched.
  state.setFirstCrossingDescriptor(nullptr);
  EXPECT_EQ(state.firstVisualAdviceImageWithColor(configuration), nullptr);
  EXPECT_EQ(contentOf(first), olderBytes);
}

}  // namespace
