// One Monaco item through the download manager, against the map data stand-in serving
// mapc's tree and the map kit started over it: three files fetched in order, the map
// file checked by the kit, the archive unpacked, the save call on the grouped download's
// queue, then the end. Each test runs in a process of its own.

#include <gtest/gtest.h>

#include <minizip/unzip.h>

#include <map>

#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "shared/vxcc/interface/data/VXPackageInterface.h"
#include "tests/maptools/download/DownloadFixture.h"

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> zipEntries(const fs::path& file) {
  std::map<std::string, std::string> entries;
  unzFile zip = unzOpen(file.c_str());
  for (int status = unzGoToFirstFile(zip); zip != nullptr && status == UNZ_OK;
       status = unzGoToNextFile(zip)) {
    char name[256];
    unz_file_info info;
    unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    std::string bytes(info.uncompressed_size, '\0');
    unzOpenCurrentFile(zip);
    unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
    unzCloseCurrentFile(zip);
    entries[name] = bytes;
  }
  if (zip != nullptr) {
    unzClose(zip);
  }
  return entries;
}

// Forwards to the running kit and notes when the map file was checked.
class ObservedKit : public TSTPackageKit {
 public:
  explicit ObservedKit(const standin::MapDataService& service) : service_(service) {}
  std::shared_ptr<TSMapPackageDownloadInfo> downloadInfoForPackageWithCode(
      const std::optional<std::string>& code) override {
    return TSMapsService::sharedInstance().packagesManager()->downloadInfoForPackageWithCode(code);
  }
  bool validateMapFileAtPath(const std::string& path) override {
    validatedPath = path;
    for (const auto& recorded : service_.requests()) {
      requestsBeforeCheck += recorded.path.find("/package/") != std::string::npos ? 1 : 0;
    }
    return TSMapsService::sharedInstance().packagesManager()->validateMapFileAtPath(path);
  }
  std::string validatedPath;
  std::size_t requestsBeforeCheck = 0;

 private:
  const standin::MapDataService& service_;
};

class EndToEndTest : public DownloadFixture {};

TEST_F(EndToEndTest, TheMonacoItemIsFetchedCheckedUnpackedSavedAndReported) {
  const auto kit = std::make_shared<ObservedKit>(*service);
  TSTPackageKit::attach(kit);
  const Item monaco = item();
  ASSERT_NE(monaco, nullptr);
  const fs::path folder = library() / "monaco";

  struct AtSave {
    bool onMainThread = true;
    std::map<std::string, std::string> files;
    bool flags = false;
    int installed = -1;
    std::vector<std::string> packages;
  } atSave;
  bool storedAtFirstProgress = false;
  delegate.onSave = [&](const Item& saved) {
    atSave.onMainThread = platform::MainLoop::isMainThread();
    for (const auto& entry : fs::directory_iterator(folder)) {
      atSave.files[entry.path().filename().string()] = readFile(entry.path());
    }
    const auto state = saved->details()->downloadState();
    atSave.flags = state->bTsmDownloaded() && state->bNBDownloaded() &&
                   state->bTexturesDownloaded() && state->bNBUnzipped();
    atSave.installed = TSMapsService::sharedInstance().packagesManager()->addOfflineMapPackageNamed(
        "monaco", folder.string());
    std::vector<VXPackage> list;
    VX_GetPackageList(list);
    for (const VXPackage& package : list) {
      atSave.packages.push_back(package.name);
    }
  };

  request(monaco);
  ASSERT_TRUE(pumpUntil([&] {
    if (!storedAtFirstProgress && delegate.count("progress") > 0) {
      const auto stored = TSTDownloadManager::storedDownloadObjects();
      storedAtFirstProgress = stored && stored->size() == 1 && stored->front()->getCode() == "monaco";
    }
    return delegate.ended();
  }));
  EXPECT_TRUE(storedAtFirstProgress);
  EXPECT_TRUE(delegate.endedWith(true));

  // Three GETs in order, each with the kit's query, and the check between the map file
  // and the archive.
  std::vector<std::string> paths;
  for (const auto& recorded : requestsEndingWith("")) {
    if (recorded.path.find("/package/") == std::string::npos) {
      continue;
    }
    paths.push_back(recorded.path);
    EXPECT_EQ(recorded.method, "GET");
    EXPECT_EQ(recorded.query.rfind("osName=", 0), 0u) << recorded.query;
    EXPECT_NE(recorded.query.find("&uid=" + std::string(kVendor)), std::string::npos);
  }
  const std::string base = "/vxemaps/versioned/full/v1/20150413/package/";
  EXPECT_EQ(paths, (std::vector<std::string>{base + "textures/monaco.txg", base + "monaco.tsm",
                                             base + "nb_files/monaco.zip"}));
  EXPECT_EQ(kit->validatedPath, (folder / "monaco.tsm").string());
  EXPECT_EQ(kit->requestsBeforeCheck, 2u);

  // At the save call, on the grouped download's queue: the files, unpacked, no archive.
  EXPECT_FALSE(atSave.onMainThread);
  const auto archive = zipEntries(versionFolder() / "package/nb_files/monaco.zip");
  EXPECT_EQ(atSave.files, (std::map<std::string, std::string>{
                              {"monaco.txg", servedFile("textures/monaco.txg")},
                              {"monaco.tsm", servedFile("monaco.tsm")},
                              {"monaco.vxi", archive.at("monaco.vxi")},
                              {"monaco.vxi.dat", archive.at("monaco.vxi.dat")}}));
  EXPECT_TRUE(atSave.flags);
  EXPECT_EQ(atSave.installed, 0);
  EXPECT_EQ(atSave.packages, std::vector<std::string>{"monaco"});

  // On the main queue: the start, progress that never falls and ends at 100, the unzip
  // at 100, the end after the save call.
  float last = -1;
  float lastUnzip = -1;
  for (const auto& event : delegate.events()) {
    if (event.name != "save") {
      EXPECT_TRUE(event.onMainThread) << event.name;
    }
    if (event.name == "progress") {
      EXPECT_GE(event.percentage, last);
      last = event.percentage;
    } else if (event.name == "unzipProgress") {
      lastUnzip = event.percentage;
    }
  }
  EXPECT_EQ(last, 100.0f);
  EXPECT_EQ(lastUnzip, 100.0f);
  EXPECT_EQ(delegate.count("didStartDownload"), 1u);
  EXPECT_EQ(delegate.count("save"), 1u);
  EXPECT_LT(delegate.indexOf("didStartDownload"), delegate.indexOf("progress"));
  EXPECT_LT(delegate.indexOf("save"), delegate.indexOf("didDownload"));
  EXPECT_EQ(TSTDownloadManager::storedDownloadObjects(), std::vector<Item>{});
  EXPECT_EQ(platform::countEntries(incomplete()), 0u);
  EXPECT_FALSE(TSTDownloadManager::sharedInstance().speedMeter().isValid());
  EXPECT_TRUE(TSTDownloadManager::sharedInstance().downloadOperations().empty());
}

}  // namespace
