/*
 * Drives the package calls on small packages built by PackageFixture rather than by the compiler.
 * SetUp prepares a scratch data root holding kVersion's empty meta folder and a version.txt that
 * names it, plus an empty download folder. writeDownload fills that folder with a .tsm holding one
 * text bucket and one road tile, two index files and a .txg texture package. Each test starts the
 * engine itself where it needs it, so the first one can show what the calls do before start-up;
 * TearDown finalizes.
 */
#include "shared/vxcc/interface/data/VXPackageInterface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shared/vxcc/interface/data/VXMapVersionInterface.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/search/MapSearch.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/data/packages/PackageFixture.h"

// Every test here starts the one engine of its process; ctest runs each in its own.
namespace {

namespace fs = std::filesystem;

constexpr int kVersion = 20150413;
constexpr int kNewerVersion = 20160101;

class PackageInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = scratch / "data/v1/";
    parameters.dataPaths[0] = scratch / "data";
    parameters.preinstalledMapsPath = scratch / "bundle";
    parameters.styleId = 1;
    parameters.styleFolderPath = scratch.path();
    parameters.styleFilePath = scratch / "style.json";
    writeWholeFile(scratch / "style.json", "{}");
    fs::create_directories(root + std::to_string(kVersion) + "/meta");
    writeWholeFile(root + "version.txt",
                   std::to_string(kVersion) + " 100 http://routes.example/ router 1.0 names 2.0\n");
    download = scratch / "download";
    fs::create_directories(download);
  }
  void TearDown() override { VX_Finalize(); }

  void writeDownload(const std::string& name) {
    PackageContent content;
    // The package holds text bucket 5 and road tile 100, the tile written through storedTileBytes.
    content.texts = {{5, textBucketBody()}};
    content.roads = {{100, {mapc::storedTileBytes(roadBody(0), true)}}};
    writeWholeFile(download + "/" + name + ".tsm", packageBytes(content));
    writeWholeFile(download + "/" + name + ".vxi", "index");
    writeWholeFile(download + "/" + name + ".vxi.dat", "index data");
    writeWholeFile(download + "/" + name + ".txg",
                   txgBytes(0, 0, 100, 100, {{1, 1, 4, "texture"}}));
  }
  // Installed package files sit under <root><version>/package/.
  std::string packageFile(int version, const std::string& file) {
    return root + std::to_string(version) + "/package/" + file;
  }
  std::vector<std::string> searchPackages() {
    return VXEngineState::instance().mapSearch->installedPackages();
  }

  ScratchFolder scratch;
  std::string root;
  std::string download;
  VXInitParameters parameters;
};

TEST_F(PackageInterfaceTest, BeforeTheEngineStartsNothingIsTouched) {
  writeDownload("monaco");
  EXPECT_FALSE(VX_CheckPackage(download.c_str(), "monaco.tsm"));
  // Before VX_Initialize, AddPackage answers 15, the check and the delete fail, and the download
  // folder keeps its files.
  EXPECT_EQ(VX_AddPackage(download.c_str(), "monaco", kVersion), 15);
  EXPECT_FALSE(VX_DeletePackage("monaco"));
  // The list starts with a stale entry, to show that even a refused call empties it.
  std::vector<VXPackage> list{{"stale", 1, 1}};
  EXPECT_FALSE(VX_GetPackageList(list));
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(fs::exists(download + "/monaco.tsm"));
  EXPECT_TRUE(fs::exists(download + "/monaco.txg"));
}

TEST_F(PackageInterfaceTest, InstallListSearchAndDeleteAPackage) {
  writeDownload("monaco");
  ASSERT_TRUE(VX_Initialize(parameters));
  EXPECT_TRUE(VX_CheckPackage(download.c_str(), "monaco.tsm"));
  // One appended byte makes the check fail; so does a null folder.
  writeWholeFile(download + "/longer.tsm", readWholeFile(download + "/monaco.tsm") + "x");
  EXPECT_FALSE(VX_CheckPackage(download.c_str(), "longer.tsm"));
  EXPECT_FALSE(VX_CheckPackage(nullptr, "monaco.tsm"));
  const auto size = static_cast<uint64_t>(fs::file_size(download + "/monaco.tsm"));

  // The install also puts the texture package under root + "textures/v1/".
  EXPECT_EQ(VX_AddPackage(download.c_str(), "monaco", kVersion), 0);
  std::vector<VXPackage> list;
  ASSERT_TRUE(VX_GetPackageList(list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "monaco");
  EXPECT_EQ(list[0].version, static_cast<uint32_t>(kVersion));
  EXPECT_EQ(list[0].size, size);
  EXPECT_EQ(searchPackages(), std::vector<std::string>{"monaco"});
  EXPECT_TRUE(fs::exists(root + "textures/v1/monaco.txg"));

  // Deleting removes the three package files, keeps the texture package, and a second delete of
  // the same name fails.
  EXPECT_TRUE(VX_DeletePackage("monaco"));
  for (const char* file : {"monaco.tsm", "monaco.vxi", "monaco.vxi.dat"}) {
    EXPECT_FALSE(fs::exists(packageFile(kVersion, file))) << file;
  }
  EXPECT_TRUE(fs::exists(root + "textures/v1/monaco.txg"));
  ASSERT_TRUE(VX_GetPackageList(list));
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(searchPackages().empty());
  EXPECT_FALSE(VX_DeletePackage("monaco"));
}

TEST_F(PackageInterfaceTest, RefusedArgumentsMoveNothing) {
  writeDownload("monaco");
  ASSERT_TRUE(VX_Initialize(parameters));
  // Each refusal answers 15: a name with "../", a null name or folder, version 0, a negative
  // version and a seven-digit one; none of them moves a file or creates the folder "00000000".
  EXPECT_EQ(VX_AddPackage(download.c_str(), "../x", kVersion), 15);
  EXPECT_EQ(VX_AddPackage(download.c_str(), nullptr, kVersion), 15);
  EXPECT_EQ(VX_AddPackage(nullptr, "monaco", kVersion), 15);
  EXPECT_EQ(VX_AddPackage(download.c_str(), "monaco", 0), 15);
  EXPECT_EQ(VX_AddPackage(download.c_str(), "monaco", -20150413), 15);
  EXPECT_EQ(VX_AddPackage(download.c_str(), "monaco", 2015041), 15);
  EXPECT_FALSE(VX_DeletePackage(nullptr));
  EXPECT_FALSE(VX_DeletePackage(".."));
  EXPECT_TRUE(fs::exists(download + "/monaco.tsm"));
  EXPECT_TRUE(fs::exists(download + "/monaco.txg"));
  EXPECT_FALSE(fs::exists(root + "00000000"));

  fs::create_directories(scratch / "empty");
  // An empty folder answers 15 as well, while a folder missing only its .txg answers 1.
  EXPECT_EQ(VX_AddPackage((scratch / "empty").c_str(), "monaco", kVersion), 15);
  fs::remove(download + "/monaco.txg");
  EXPECT_EQ(VX_AddPackage(download.c_str(), "monaco", kVersion), 1);
}

// The version folder appears only through the install: the engine stops its readers, reloads
// the slots and takes the search up again.
TEST_F(PackageInterfaceTest, InstallIntoAVersionNotLoadedReloadsTheVersions) {
  writeDownload("monaco");
  ASSERT_TRUE(VX_Initialize(parameters));
  // kNewerVersion has no folder before this install; afterwards it is the local map version, the
  // list shows it, and the search is initialised again with the package.
  EXPECT_EQ(VX_AddPackage(download.c_str(), "monaco", kNewerVersion), 0);
  EXPECT_EQ(VX_GetLocalMapVersion(), kNewerVersion);
  std::vector<VXPackage> list;
  ASSERT_TRUE(VX_GetPackageList(list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].version, static_cast<uint32_t>(kNewerVersion));
  EXPECT_TRUE(VXEngineState::instance().mapSearch->initialised.load());
  EXPECT_EQ(searchPackages(), std::vector<std::string>{"monaco"});
}

TEST_F(PackageInterfaceTest, WhileFinalizingAddAnswersFifteenAndTouchesNothing) {
  writeDownload("monaco");
  ASSERT_TRUE(VX_Initialize(parameters));
  // After VX_Finalize, AddPackage answers 15 and the check fails, as before start-up, and nothing
  // lands in the version's package folder.
  VX_Finalize();
  EXPECT_EQ(VX_AddPackage(download.c_str(), "monaco", kVersion), 15);
  EXPECT_FALSE(VX_CheckPackage(download.c_str(), "monaco.tsm"));
  EXPECT_TRUE(fs::exists(download + "/monaco.tsm"));
  EXPECT_FALSE(fs::exists(packageFile(kVersion, "monaco.tsm")));
}

}  // namespace
