// Land and water around and far from the extract, as the frames show them in both kit
// styles: the world's land from the shoreline data on the globe and in the world textures,
// which stay drawn outside the extract's box at every zoom.
// Each test is a process of its own.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"

namespace {

struct KitStyle {
  const char* name;
  const char* file;
};

class WorldLandGLTest : public MonacoEngineGLTest, public ::testing::WithParamInterface<KitStyle> {
 protected:
  WorldLandGLTest() : MonacoEngineGLTest(MonacoEngineOptions{.labels = false}) {}

  std::string styleFile(const std::string& builtStyles) override {
    return builtStyles + GetParam().file;
  }

  platform::RGBAImage frame() {
    return gl->run([this] { return target.value().readPixels().value(); }).value();
  }
};

// The squared distance of a pixel to a colour of the style.
int distance(const std::array<uint8_t, 4>& pixel, uint32_t rgb) {
  int sum = 0;
  for (int channel = 0; channel < 3; ++channel) {
    const int difference =
        pixel[static_cast<std::size_t>(channel)] - static_cast<int>(rgb >> (16 - 8 * channel) & 0xFF);
    sum += difference * difference;
  }
  return sum;
}

TEST_P(WorldLandGLTest, NamedPlacesReadLandOrWaterAtEveryZoom) {
  const struct {
    const char* place;
    double longitude;
    double latitude;
    float zoom;
    bool land;
  } places[] = {
      {"the Sahara, on the globe", 10.0, 25.0, 3.0f, true},
      {"the middle of the Mediterranean, on the globe", 18.0, 35.0, 3.0f, false},
      {"Corsica", 9.1, 42.1, 6.0f, true},
      {"the sea west of Corsica", 8.0, 42.1, 6.0f, false},
      {"Italy east of Menton", 7.6, 43.85, 9.0f, true},
      {"the open sea 5 km south of Monaco", 7.42, 43.685, 9.0f, false},
      {"France west of the extract", 7.3, 43.75, 11.0f, true},
      {"the open sea south of the extract", 7.42, 43.69, 11.0f, false},
  };
  const auto content = VXEngineState::instance().currentStyle.load()->snapshot();
  const uint32_t land = content->world.landmassColor;
  const uint32_t water = content->world.waterColor;
  for (const auto& place : places) {
    VX_SetViewPosition(place.longitude, place.latitude, 0, 0);
    VX_SetZoom(place.zoom, 0, 0);
    renderUntilComplete();
    // The world textures load on their own thread: a few more frames take them in.
    for (int frame = 0; frame < 10; ++frame) {
      render();
    }
    const auto pixel = frame().pixel(kSide / 2, kSide / 2);
    const bool readsLand = distance(pixel, land) < distance(pixel, water);
    EXPECT_EQ(readsLand, place.land)
        << place.place << " at zoom " << place.zoom << " reads " << int(pixel[0]) << ","
        << int(pixel[1]) << "," << int(pixel[2]) << " in the " << GetParam().name << " style";
  }
}

INSTANTIATE_TEST_SUITE_P(KitStyles, WorldLandGLTest,
                         ::testing::Values(KitStyle{"day", "DayStyle/daystyle.json"},
                                           KitStyle{"night", "NightStyle/nightstyle.json"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
