// Colour tables replaced while two threads write crossing pictures from them and the GL
// thread draws frames, under ThreadSanitizer: every picture has one table's colours.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/PNGReader.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/navigation/VXAdviceInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

namespace {

using Pixel = std::array<uint8_t, 4>;

// Pictures of 64 × 64 pixels: the picture's own sizes at a quarter of scale 1.
constexpr const char* kStyle = R"({"navigation": {"advisor": {"advice": {
  "advicewidth": 64, "adviceheight": 64, "streetwidth": 8, "coursewidth": 9.6,
  "streetheight": 26.65, "coursedestheight": 20.48, "circleradius": 12.12,
  "uturncircleradius": 16.8, "arrowheightdown": 3, "arrowheightup": 8.32, "arrowwidth": 22.6,
  "arrowsidewidth": 8.32, "streetdestheight": 20.48, "coursebaseforstraightahead": 26.65,
  "coursedestforstraightahead": 26.65, "uturnbaseheight": 33.3, "uturndestheight": 6.66}}}})";

// Each of the two writers renders this many pictures, and the final check demands that every one
// of them succeeded, so 30 pictures are compared in all.
constexpr int kPicturesPerWriter = 15;
// The setter alternates tables this many times, starting with the second table; with an even count
// its last call installs the first table again.
constexpr int kTableSwitches = 40;

// Splits the packed colour into four bytes, lowest byte first, so table colours can be compared
// directly with the pixels read back from the written PNG files.
Pixel pixelOf(const GLColor& c) {
  const uint32_t v = GLColor::toPacked(c);
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// One table per colour base: its four colours differ from every colour of the other table.
std::vector<VXAdvisorColor> table(float base) {
  // Each table is four greys a step of 0.05 apart: base 0.1 gives 0.1 to 0.25 and base 0.6 gives
  // 0.6 to 0.75, so no colour of one table falls inside the other table's range.
  const auto grey = [base](float step) {
    return GLColor{base + step, base + step, base + step, 1.0f};
  };
  // The single entry carries the country "DE" and the 5 that each writer passes to
  // renderCrossingToPng.
  return {VXAdvisorColor{grey(0.0f), grey(0.05f), grey(0.1f), grey(0.15f), "DE", 5}};
}

// Only the front entry is read, since table() builds exactly one; the set holds four pixels when
// the four colours pack differently.
std::set<Pixel> coloursOf(const std::vector<VXAdvisorColor>& t) {
  const VXAdvisorColor& e = t.front();
  return {pixelOf(e.allowedStreetColor), pixelOf(e.forbiddenStreetColor),
          pixelOf(e.routeStreetColor), pixelOf(e.backgroundColor)};
}

class AdviceTsanTest : public ScratchEngineTest {
 protected:
  void SetUp() override {
    ScratchEngineTest::SetUp();
    parameters.screenScale = 1.0f;
    parameters.shadersPath = bundleShaderFolder();
    // Written during SetUp so the style file is in the scratch folder before the test calls
    // start().
    writeWholeFile(scratch / "style.json", kStyle);
  }
};

TEST_F(AdviceTsanTest, EveryPictureHasOneTablesColours) {
  std::unique_ptr<platform::GLThread> gl = startGLThread();
  ASSERT_NE(gl, nullptr);
  start();
  VXEngineState::instance().viewState->viewportWidth = 64;
  VXEngineState::instance().viewState->viewportHeight = 64;
  ASSERT_EQ(gl->run([] { return VX_InitializeGL(0, 0, 0); }).value(), 0);
  const std::vector<VXAdvisorColor> first = table(0.1f);
  const std::vector<VXAdvisorColor> second = table(0.6f);
  // The first table is installed before any thread starts, so a writer that renders before the
  // setter's first switch still has colours.
  ASSERT_TRUE(VX_SetVisualAdvisorColors(first));

  // Cleared only after the writers and the setter have joined, so frames are drawn for the whole
  // time that tables change and pictures are written.
  std::atomic<bool> writing{true};
  std::thread frames([&] {
    // Frames switch between 2D and 3D and between zoom 2 and 17, and each VX_Render is handed to
    // the GL thread through gl->run.
    for (int frame = 0; writing.load(); ++frame) {
      VX_SetView3D(frame % 2);
      VX_SetZoom(frame % 3 == 0 ? 2.0f : 17.0f, 0, 0);
      gl->run([] { VX_Render(1); });
    }
  });
  std::thread setter([&] {
    for (int i = 0; i < kTableSwitches; ++i) {
      VX_SetVisualAdvisorColors(i % 2 == 0 ? second : first);
    }
  });
  // One list per writer, each filled only by its own thread, so the lists need no lock.
  std::vector<std::string> written[2];
  std::vector<std::thread> writers;
  for (int w = 0; w < 2; ++w) {
    writers.emplace_back([&, w] {
      VXCrossingDescriptor crossing;
      crossing.routeAngle = 90.0f;
      crossing.allowedRoutesAngles = {0.0f};
      crossing.forbiddenRoutesAngles = {180.0f};
      const std::string country = "DE";
      MapRenderer* renderer = VXEngineState::instance().renderer;
      for (int i = 0; i < kPicturesPerWriter; ++i) {
        // Names such as "w1-4.png" differ per writer and index, so the two writers never write the
        // same file.
        const std::string path =
            scratch / ("w" + std::to_string(w) + "-" + std::to_string(i) + ".png");
        if (renderer->visualAdvice().renderCrossingToPng(crossing, path, nullptr, nullptr, 0,
                                                         &country, 5)) {
          written[w].push_back(path);
        }
      }
    });
  }
  for (std::thread& writer : writers) {
    writer.join();
  }
  setter.join();
  writing.store(false);
  frames.join();

  const std::set<Pixel> firstColours = coloursOf(first);
  const std::set<Pixel> secondColours = coloursOf(second);
  for (const std::vector<std::string>& files : written) {
    ASSERT_EQ(files.size(), static_cast<std::size_t>(kPicturesPerWriter));
    for (const std::string& file : files) {
      const auto image = platform::readPNGFile(file);
      ASSERT_TRUE(image.ok()) << file;
      std::set<Pixel> seen;
      for (int y = 0; y < image.value().height; ++y) {
        for (int x = 0; x < image.value().width; ++x) {
          seen.insert(image.value().pixel(x, y));
        }
      }
      // Exactly four distinct colours means the picture shows every colour of a table and nothing
      // between them.
      EXPECT_EQ(seen.size(), 4u) << file;
      // std::includes needs sorted ranges, which std::set gives through Pixel's lexicographic
      // ordering; the picture passes when all of its colours come from one table.
      const bool one =
          std::includes(firstColours.begin(), firstColours.end(), seen.begin(), seen.end()) ||
          std::includes(secondColours.begin(), secondColours.end(), seen.begin(), seen.end());
      EXPECT_TRUE(one) << file;
    }
  }
}

}  // namespace
