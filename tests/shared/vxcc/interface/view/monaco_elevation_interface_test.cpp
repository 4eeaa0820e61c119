// Monaco's compiled heights through the flat interface of a started engine over a copy of
// the Monaco data.

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/tools/mapc/MonacoManifest.h"

namespace {

using monaco_manifest::SpotHeight;

// The fixture starts the engine on the Monaco copy with a style file that holds only an empty JSON
// object; the manifest's spot heights supply the expected values.
class MonacoElevationInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    Json::Value manifest;
    ASSERT_TRUE(monaco_manifest::read(manifest));
    spots = monaco_manifest::spotHeights(manifest);
    ASSERT_FALSE(spots.empty());

    VXInitParameters& parameters = monaco.parameters;
    parameters.styleId = 1;
    parameters.styleFolderPath = monaco.scratch().path();
    parameters.styleFilePath = monaco.scratch() / "style.json";
    // The file has to exist before VX_Initialize, which receives its path in the parameters.
    writeWholeFile(monaco.scratch() / "style.json", "{}");
    ASSERT_TRUE(VX_Initialize(parameters));
    access = MapAccess::getInstance();
    ASSERT_NE(access, nullptr);
    // The engine's map must be this copy's version, or the heights would not belong to the
    // manifest.
    ASSERT_EQ(access->currentVersion(), MonacoMapCopy::kVersion);
  }
  void TearDown() override { VX_Finalize(); }

  MonacoMapCopy monaco;
  std::vector<SpotHeight> spots;
  MapAccess* access = nullptr;
};

TEST_F(MonacoElevationInterfaceTest, TheFlatInterfaceAnswersMontGrosHeightAtItsSample) {
  const auto montGros = std::find_if(
      spots.begin(), spots.end(), [](const SpotHeight& spot) { return spot.name == "Mont Gros"; });
  ASSERT_NE(montGros, spots.end());
  // Half a unit inside the sample, so that the interface's truncation lands on it.
  const vec2<double> gps = mercatorToGPS(montGros->sample.x + 0.5, montGros->sample.y + 0.5);
  const VXCoordinate position{gps.y, gps.x};
  // Both outputs start at -7 so the checks can tell a written output from an untouched one: the
  // elevation becomes 688 and the key keeps -7.
  int elevation = -7;
  int key = -7;
  // A return of 0 comes with the elevation filled in here.
  EXPECT_EQ(VX_GetElevationAtPosition(position, 0, &elevation, &key), 0);
  EXPECT_EQ(elevation, 688);
  EXPECT_EQ(key, -7);
  elevation = -7;
  // A null key pointer is accepted, and the elevation is still written.
  EXPECT_EQ(VX_GetElevationAtPosition(position, 0, &elevation, nullptr), 0);
  EXPECT_EQ(elevation, 688);
}

}  // namespace
