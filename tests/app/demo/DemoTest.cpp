#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/demo/Demo.h"
#include "app/demo/GLLayerDemo.h"
#include "platform/image/PNGReader.h"
#include "tests/app/RunYonderpicks.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

using YonderpicksDemo = YonderpicksRunTest;

TEST_F(YonderpicksDemo, WritesAFrameOfTheClearColourAndSaysWhereItWent) {
  const auto output = folder_ / "out";
  const auto finished = runYonderpicks({"--demo", "--out", output.string()}, folder_);
  ASSERT_EQ(finished.status, 0) << finished.out << finished.err;

  const auto framePath = output / "frame.png";
  EXPECT_NE(finished.out.find("Output folder: " + output.string()), std::string::npos)
      << finished.out;
  EXPECT_NE(finished.out.find(framePath.string()), std::string::npos) << finished.out;
  EXPECT_NE(finished.out.find("version 1.0"), std::string::npos) << finished.out;
  EXPECT_NE(finished.out.find("GL renderer: "), std::string::npos) << finished.out;

  auto frame = platform::readPNGFile(framePath);
  ASSERT_TRUE(frame.ok()) << frame.error();
  ASSERT_EQ(frame.value().width, kDemoFrameSide);
  ASSERT_EQ(frame.value().height, kDemoFrameSide);
  // Every pixel must equal the clear colour exactly, and the first mismatch stops the test with
  // its coordinates.
  for (int y = 0; y < kDemoFrameSide; ++y) {
    for (int x = 0; x < kDemoFrameSide; ++x) {
      ASSERT_EQ(frame.value().pixel(x, y), kDemoClearColour) << x << "," << y;
    }
  }

  // The GL layer's picture: drawn over its background, the star's hole left clear.
  const auto layerPath = output / "gl-layer.png";
  EXPECT_NE(finished.out.find("GL layer: 512x512"), std::string::npos) << finished.out;
  EXPECT_NE(finished.out.find(layerPath.string()), std::string::npos) << finished.out;
  auto layer = platform::readPNGFile(layerPath);
  ASSERT_TRUE(layer.ok()) << layer.error();
  ASSERT_EQ(layer.value().width, kGLLayerDemoSide);
  ASSERT_EQ(layer.value().height, kGLLayerDemoSide);
  // A pixel near the far corner serves as the background. The point at (385, 420) must match it,
  // while the point at (385, 380) must differ from it.
  const auto background = layer.value().pixel(500, 500);
  EXPECT_EQ(layer.value().pixel(385, 420), background);
  EXPECT_NE(layer.value().pixel(385, 380), background);
  int drawn = 0;
  // Sampling every fourth pixel each way gives, for a 512-pixel side, 128 × 128 = 16384 samples,
  // so more than 2000 differing samples means roughly an eighth of the picture is drawn.
  for (int y = 0; y < kGLLayerDemoSide; y += 4) {
    for (int x = 0; x < kGLLayerDemoSide; x += 4) {
      drawn += layer.value().pixel(x, y) != background ? 1 : 0;
    }
  }
  EXPECT_GT(drawn, 2000);

  // Without YPK_HOME the application's folders go beside the output.
  for (const char* folder : {"Documents", "Library/Caches", "tmp"}) {
    EXPECT_TRUE(std::filesystem::is_directory(output / "home" / folder)) << folder;
  }
  EXPECT_NE(finished.out.find((output / "home" / "Library").string()), std::string::npos);
}

TEST_F(YonderpicksDemo, KeepsTheApplicationFoldersUnderYPK_HOME) {
  const auto home = folder_ / "chosen-home";
  // The third argument gives the home folder, so the folders must appear there and no home folder
  // may appear beside the output.
  const auto finished =
      runYonderpicks({"--demo", "--out", (folder_ / "out").string()}, folder_, home.string());
  ASSERT_EQ(finished.status, 0) << finished.out << finished.err;
  EXPECT_TRUE(std::filesystem::is_directory(home / "Documents"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out" / "home"));
}

TEST_F(YonderpicksDemo, FailsWhenTheOutputFolderCannotBeMade) {
  const auto blocker = folder_ / "a-file";
  // The temporary stream writes and closes the file before the run, so out would have to be made
  // under a regular file, which cannot succeed.
  std::ofstream(blocker) << "not a folder";
  const auto finished = runYonderpicks({"--demo", "--out", (blocker / "out").string()}, folder_);
  EXPECT_EQ(finished.status, 1);
  EXPECT_NE(finished.err.find("output folder"), std::string::npos) << finished.err;
}

TEST_F(YonderpicksDemo, StartsTheMapKitAgainstTheMapDataHost) {
  const char* dataDir = std::getenv("YPK_DATA_DIR");
  const std::filesystem::path tree =
      std::filesystem::path(dataDir != nullptr ? dataDir : "") / "mapservice";
  // The served tree comes from YPK_DATA_DIR. When it is unset, the path is a relative mapservice
  // folder, and the assertion names the step that fills it.
  ASSERT_TRUE(std::filesystem::is_directory(tree / "v1")) << "run monaco_maps first";
  standin::MapDataService service(tree);
  const auto port = std::to_string(service.start());
  const auto output = folder_ / "out";
  const auto finished = runYonderpicks(
      {"--demo", "--out", output.string(), "--map-host", "127.0.0.1:" + port}, folder_);
  // The service is stopped once the run has ended, because the checks below read only the captured
  // output and the written files.
  service.stop();
  EXPECT_EQ(finished.status, 0) << finished.out << finished.err;
  EXPECT_NE(finished.out.find("Map kit 2.5.1: map data version 20150413 from http://127.0.0.1:" +
                              port + "/vxemaps/versioned/full/, metadata ready\n"),
            std::string::npos)
      << finished.out << finished.err;

  // The Monaco package lands in the demo's own library, unpacked and not installed.
  const auto served = tree / "v1" / "20150413" / "package";
  // The expected byte count is the sum of the three package files as served, so the printed total
  // matches only if each file arrived whole.
  const auto bytes = std::filesystem::file_size(served / "monaco.tsm") +
                     std::filesystem::file_size(served / "textures" / "monaco.txg") +
                     std::filesystem::file_size(served / "nb_files" / "monaco.zip");
  EXPECT_NE(finished.out.find("Map package monaco: 3 files, " + std::to_string(bytes) +
                              " bytes downloaded into Library/monaco, name-browser files "
                              "unpacked (monaco.vxi, monaco.vxi.dat)\n"),
            std::string::npos)
      << finished.out << finished.err;
  // The name-browser zip must be unpacked into its two files, and the zip itself must not be kept
  // in the library.
  const auto library = output / "home" / "Library" / "monaco";
  for (const char* file : {"monaco.tsm", "monaco.txg", "monaco.vxi", "monaco.vxi.dat"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(library / file)) << file;
  }
  EXPECT_FALSE(std::filesystem::exists(library / "monaco.zip"));
}

}  // namespace
