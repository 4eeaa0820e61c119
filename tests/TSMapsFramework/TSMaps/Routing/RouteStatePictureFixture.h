#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "TSMapsFramework/TSMaps/Common/route/TSCrossingDescriptor.h"
#include "TSMapsFramework/TSMaps/Common/route/TSVisualAdviceConfiguration.h"
#include "platform/appfolders/AppFolders.h"
#include "platform/ui/toolkit/Image.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"

// An engine over an empty scratch data folder whose style asks for crossing pictures of
// 128 × 128 pixels, with the application's folders under a scratch home made once per
// process (the documents folder is read once).
class RouteStatePictureFixture : public ScratchEngineTest {
 protected:
  using Pixel = std::array<uint8_t, 4>;

  void SetUp() override {
    ScratchEngineTest::SetUp();
    ASSERT_TRUE(std::filesystem::is_directory(documents()));
    parameters.screenScale = 1.0f;
    writeWholeFile(scratch / "style.json", R"({"navigation": {"advisor": {"advice": {
      "advicewidth": 128, "adviceheight": 128, "streetwidth": 16, "coursewidth": 19.2,
      "streetheight": 53.3, "coursedestheight": 40.96, "circleradius": 24.24,
      "uturncircleradius": 33.6, "arrowheightdown": 6, "arrowheightup": 16.64,
      "arrowwidth": 45.2, "arrowsidewidth": 16.64, "streetdestheight": 40.96,
      "coursebaseforstraightahead": 53.3, "coursedestforstraightahead": 53.3,
      "uturnbaseheight": 66.6, "uturndestheight": 13.32}}}})");
  }

  static const std::filesystem::path& documents() {
    static const ScratchFolder home;
    static const std::filesystem::path folder = [] {
      ::setenv("YPK_HOME", home.path().c_str(), 1);
      return platform::AppFolders::standard().documents();
    }();
    return folder;
  }

  // A junction left, with a street allowed to the right and one forbidden straight on; as
  // a roundabout when asked.
  static std::shared_ptr<TSCrossingDescriptor> crossing(bool roundabout) {
    auto crossing = std::make_shared<TSCrossingDescriptor>();
    crossing->setCrossingType(roundabout ? 1 : 0);
    crossing->setRouteAngle(-90.0f);
    crossing->setAllowedRoutesAngles({90.0f});
    crossing->setForbiddenRoutesAngles({0.0f});
    return crossing;
  }

  // Four opaque colours, each pure in every channel so that no rounding blurs them.
  static TSVisualAdviceConfiguration colours(const platform::Color& allowed,
                                             const platform::Color& forbidden,
                                             const platform::Color& route,
                                             const platform::Color& background) {
    TSVisualAdviceConfiguration configuration;
    configuration.setAllowedStreetColor(allowed);
    configuration.setForbiddenStreetColor(forbidden);
    configuration.setRouteStreetColor(route);
    configuration.setBackgroundColor(background);
    return configuration;
  }

  static Pixel pixelOf(const platform::Color& colour) {
    return {static_cast<uint8_t>(colour.red * 255), static_cast<uint8_t>(colour.green * 255),
            static_cast<uint8_t>(colour.blue * 255), static_cast<uint8_t>(colour.alpha * 255)};
  }

  static std::set<Pixel> pixelsOf(const platform::Image& image) {
    std::set<Pixel> pixels;
    for (int y = 0; y < image.pixelHeight(); ++y) {
      for (int x = 0; x < image.pixelWidth(); ++x) {
        pixels.insert(image.pixel(x, y));
      }
    }
    return pixels;
  }

  // The picture shows the background in its corner and the colours of the route and the
  // allowed streets somewhere; of the forbidden streets too unless it is a roundabout, of
  // which the engine draws no forbidden street.
  static void expectColours(const platform::Image& image,
                            const TSVisualAdviceConfiguration& configuration,
                            bool withForbiddenStreets) {
    EXPECT_EQ(image.pixel(0, 0), pixelOf(configuration.backgroundColor()));
    const std::set<Pixel> pixels = pixelsOf(image);
    EXPECT_TRUE(pixels.contains(pixelOf(configuration.allowedStreetColor())));
    EXPECT_TRUE(pixels.contains(pixelOf(configuration.routeStreetColor())));
    EXPECT_EQ(pixels.contains(pixelOf(configuration.forbiddenStreetColor())), withForbiddenStreets);
  }
};
