#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/demo/Demo.h"
#include "app/demo/GLLayerDemo.h"
#include "tests/app/RunYonderpicks.h"
#include "platform/image/PNGReader.h"
#include "platform/json/JsonValue.h"
#include "tests/tools/standin/program_process.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

class YonderpicksDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("yonderpicks-demo-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing first clears anything a crashed earlier run with the same pid and test name left
    // behind, so each test starts from an empty folder.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
};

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
  // Every pixel of the square frame must equal the clear colour. ASSERT stops at the first
  // mismatch, so a wrong frame reports one position instead of every pixel.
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
  // The corner sample at (500, 500) serves as the background. The two fixed points are compared
  // against it, one required to match and one required to differ.
  const auto background = layer.value().pixel(500, 500);
  EXPECT_EQ(layer.value().pixel(385, 420), background);
  EXPECT_NE(layer.value().pixel(385, 380), background);
  // Sampling every fourth pixel both ways gives 128 by 128 = 16384 samples for the 512 side the
  // output reports. More than 2000 of them must differ from the background, so a nearly blank
  // layer fails.
  int drawn = 0;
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
  const auto finished =
      runYonderpicks({"--demo", "--out", (folder_ / "out").string()}, folder_, home.string());
  ASSERT_EQ(finished.status, 0) << finished.out << finished.err;
  EXPECT_TRUE(std::filesystem::is_directory(home / "Documents"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out" / "home"));
}

// Argument problems end with status 2: no display without a script, and an unknown argument. A
// bare --window ends with 1, and --help with 0.
TEST_F(YonderpicksDemo, NeedsADisplayWithoutAScriptAndRefusesUnknownArguments) {
  const auto plain = runYonderpicks({}, folder_);
  EXPECT_EQ(plain.status, 2);
  EXPECT_NE(plain.err.find("no display: use --script FILE --screenshots DIR"), std::string::npos);
  const auto demanded = runYonderpicks({"--window"}, folder_);
  EXPECT_EQ(demanded.status, 1);

  const auto usage = runYonderpicks({"--help"}, folder_);
  EXPECT_EQ(usage.status, 0);
  EXPECT_NE(usage.out.find("yonderpicks --demo --out DIR"), std::string::npos);

  const auto refused = runYonderpicks({"--frames"}, folder_);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("unknown argument"), std::string::npos) << refused.err;
}

// A regular file standing where a folder is needed makes creating blocker/out fail. That must give
// exit 1 and an error naming the output folder.
TEST_F(YonderpicksDemo, FailsWhenTheOutputFolderCannotBeMade) {
  const auto blocker = folder_ / "a-file";
  std::ofstream(blocker) << "not a folder";
  const auto finished = runYonderpicks({"--demo", "--out", (blocker / "out").string()}, folder_);
  EXPECT_EQ(finished.status, 1);
  EXPECT_NE(finished.err.find("output folder"), std::string::npos) << finished.err;
}

TEST_F(YonderpicksDemo, StartsTheMapKitAgainstTheMapDataHost) {
  const char* dataDir = std::getenv("YPK_DATA_DIR");
  const std::filesystem::path tree =
      std::filesystem::path(dataDir != nullptr ? dataDir : "") / "mapservice";
  // With YPK_DATA_DIR unset the path falls back to a relative "mapservice", and this assert fails
  // with the hint instead of running the demo.
  ASSERT_TRUE(std::filesystem::is_directory(tree / "v1")) << "run monaco_maps first";
  standin::MapDataService service(tree);
  const auto port = std::to_string(service.start());
  const auto output = folder_ / "out";
  const auto finished = runYonderpicks(
      {"--demo", "--out", output.string(), "--map-host", "127.0.0.1:" + port}, folder_);
  // Stopped once the run has returned, since the checks below read only the captured output and
  // the files on disk.
  service.stop();
  EXPECT_EQ(finished.status, 0) << finished.out << finished.err;
  EXPECT_NE(finished.out.find("Map kit 2.5.1: map data version 20150413 from http://127.0.0.1:" +
                              port + "/vxemaps/versioned/full/, metadata ready\n"),
            std::string::npos)
      << finished.out << finished.err;

  // The Monaco package lands in the demo's own library, unpacked and not installed.
  const auto served = tree / "v1" / "20150413" / "package";
  // The expected count is the sum of the three served file sizes, so the printed total must match
  // what the service holds byte for byte.
  const auto bytes = std::filesystem::file_size(served / "monaco.tsm") +
                     std::filesystem::file_size(served / "textures" / "monaco.txg") +
                     std::filesystem::file_size(served / "nb_files" / "monaco.zip");
  EXPECT_NE(finished.out.find("Map package monaco: 3 files, " + std::to_string(bytes) +
                              " bytes downloaded into Library/monaco, name-browser files "
                              "unpacked (monaco.vxi, monaco.vxi.dat)\n"),
            std::string::npos)
      << finished.out << finished.err;
  const auto library = output / "home" / "Library" / "monaco";
  for (const char* file : {"monaco.tsm", "monaco.txg", "monaco.vxi", "monaco.vxi.dat"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(library / file)) << file;
  }
  // The name-browser zip is unpacked and not kept in the library.
  EXPECT_FALSE(std::filesystem::exists(library / "monaco.zip"));
}

// What scripts/demo runs: both stand-in programs, then the headless install of Monaco
// with their printed addresses, twice.
TEST_F(YonderpicksDemo, TheGuideRoadInstallsMonacoAndASecondRunFindsItUpToDate) {
  const char* data = std::getenv("YPK_DATA_DIR");
  // Skipped rather than failed when the guide data is absent, unlike the map test above, which
  // asserts.
  if (data == nullptr || !std::filesystem::exists(std::filesystem::path(data) / "guide")) {
    GTEST_SKIP() << "run monaco_guide first";
  }
  standin::testing::ProgramProcess maps(
      YPK_MAPDATA_SERVICE_EXECUTABLE, {"--root", std::string(data) + "/mapservice"});
  standin::testing::ProgramProcess guide(YPK_GUIDE_SERVICE_EXECUTABLE,
                                         {"--data", std::string(data) + "/guide"});
  // Keeps what follows the first space and drops the line's last character. A 12-character line
  // with its first space at index 4 gives the 6 characters at indices 5 to 10.
  const auto value = [](const std::string& line) { return line.substr(line.find(' ') + 1, line.size() - line.find(' ') - 2); };
  const std::string port = value(maps.readLine());
  const std::string guideRoot = value(guide.readLine());
  const std::string upload = value(guide.readLine());
  const std::string media = value(guide.readLine());
  const auto summaryPath = folder_ / "summary.json";
  const std::vector<std::string> arguments = {
      "--headless", "install", "monaco", "--guide", guideRoot, "--upload", upload, "--media",
      media, "--map-host", "127.0.0.1:" + port, "--summary", summaryPath.string()};
  const auto home = (folder_ / "home").string();

  const auto first = runYonderpicks(arguments, folder_, home);
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("] 100%  Installing info\n"), std::string::npos) << first.out;
  // Progress is written as whole lines ending in 100% for the last step, with no carriage return
  // anywhere in the output.
  EXPECT_EQ(first.out.find('\r'), std::string::npos);
  const auto json = platform::parseJson(readFile(summaryPath));
  ASSERT_TRUE(json && json->get<platform::PlistDictionary>());
  const auto& summary = *json->get<platform::PlistDictionary>();
  // Gives -1 when the value is not an integer, so the comparisons fail instead of dereferencing an
  // empty result.
  const auto number = [](const platform::PlistDictionary& d, const char* key) {
    return d.at(key).get<std::int64_t>() ? *d.at(key).get<std::int64_t>() : -1;
  };
  EXPECT_EQ(*summary.at("outcome").get<std::string>(), "complete");
  const auto& images = *summary.at("images").get<platform::PlistDictionary>();
  EXPECT_GT(number(summary, "spots"), 70);
  EXPECT_EQ(number(images, "present"), number(images, "expected"));
  const auto& map = *summary.at("map").get<platform::PlistDictionary>();
  EXPECT_EQ(*map.at("code").get<std::string>(), "monaco");
  EXPECT_EQ(*map.at("version").get<std::string>(), "20150413");
  for (const auto& file : *map.at("files").get<platform::PlistArray>()) {
    EXPECT_GT(number(*file.get<platform::PlistDictionary>(), "catalogSize"), 0);
  }
  EXPECT_GT(number(summary, "htmlPages"), 0);

  // A second install into the same home finds nothing to do but still prints the spots.
  const auto second = runYonderpicks(arguments, folder_, home);
  EXPECT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_NE(second.out.find("Outcome: up to date"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("Spot: "), std::string::npos) << second.out;

  const auto unknown = runYonderpicks({"--headless", "install", "atlantis", "--guide", guideRoot},
                                      folder_, home);
  EXPECT_EQ(unknown.status, 1) << unknown.err;
  EXPECT_EQ(maps.stopWith(SIGTERM), 0);
  EXPECT_EQ(guide.stopWith(SIGTERM), 0);
}

}  // namespace
