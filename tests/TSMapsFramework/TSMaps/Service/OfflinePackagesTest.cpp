// Installing, listing, validating and deleting offline packages over a local copy of the
// compiled Monaco version, and the addresses of the catalog and of package files checked
// against the map data stand-in. Each test runs in a process of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "platform/http/HttpClient.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"
#include "tests/TSMapsFramework/TSMaps/Service/KitServiceFixture.h"

namespace {

namespace fs = std::filesystem;

// Gives each offline-package test settings with connectivity mode 1. Through startWithList it also
// gives a started kit with a chosen version list, and packages holds the manager the tests call.
class OfflinePackagesTest : public KitServiceFixture {
 protected:
  void SetUp() override {
    KitServiceFixture::SetUp();
    // This runs in SetUp, before any test body calls start(), so the mode is already set when the
    // kit starts.
    settings->setConnectivityMode(1);
  }

  // Starts the kit offline over the local Monaco version, with this version list.
  void startWithList(const std::string& list) {
    // The local Monaco version and the version list are both on disk before start() runs, so the
    // kit finds them as it starts.
    addLocalMonacoVersion();
    KitBundleFixture::writeFile(cachesPath() / "v1" / kVersionList, list);
    start();
    packages = TSMapsService::sharedInstance().packagesManager();
    // A failed ASSERT inside a helper returns from the helper only; the calling test body keeps
    // running after it.
    ASSERT_NE(packages, nullptr);
  }

  static std::string listLine(const std::string& version) {
    return version + " 23000 http://127.0.0.1/ router " + version + " names " + version +
           " http://127.0.0.1/ http://127.0.0.1/";
  }

  // A fresh copy of the Monaco package download folder, without the files named.
  fs::path downloadFolder(const std::string& name,
                          const std::vector<std::string>& without = {}) const {
    // Each call needs a name not used before in the same test. The recursive copy has no overwrite
    // option, so copying into a folder that already holds these files throws.
    const fs::path folder = bundle.root() / "downloads" / name;
    // fs::copy creates the target folder itself but not its parents, so downloads/ must exist
    // first.
    fs::create_directories(folder.parent_path());
    fs::copy(dataDir() / "packages" / "monaco", folder, fs::copy_options::recursive);
    for (const std::string& file : without) {
      // Removing a file that is not there returns false rather than throwing, so naming an absent
      // file leaves the copy unchanged.
      fs::remove(folder / file);
    }
    return folder;
  }

  // The folder under the local version where an installed package's files are read back.
  fs::path installedFolder() const { return localVersionFolder() / "package"; }

  // Sends a request for url through the shared client, then waits with pumpUntil for the
  // completion to set body. The result is the body on status 200, "failed" on a transport error or
  // any other status, and "" if pumpUntil gives up before the completion runs.
  static std::string fetch(const std::string& url) {
    std::optional<std::string> body;
    platform::HttpRequest request;
    request.url = url;
    platform::HttpClient::shared().send(
        request, [&](const platform::HttpResponse& response, std::string bytes,
                     const std::optional<platform::HttpError>& error) {
          body = error || response.status != 200 ? std::string("failed") : std::move(bytes);
        });
    EXPECT_TRUE(pumpUntil([&] { return body.has_value(); }));
    return body.value_or("");
  }

  // Set by startWithList, or directly by a test that starts the kit itself.
  std::shared_ptr<TSOfflinePackagesManager> packages;
};

TEST_F(OfflinePackagesTest, InstallListValidateAndDelete) {
  startWithList(listLine(kVersion) + "\n");
  const fs::path download = downloadFolder("monaco");
  const fs::path map = download / "monaco.tsm";
  // A whole map file from the download folder validates. Below, the same bytes without the last
  // one do not, and neither does an empty path.
  EXPECT_TRUE(packages->validateMapFileAtPath(map.string()));
  const std::string bytes = readFile(map);
  KitBundleFixture::writeFile(bundle.root() / "cut" / "monaco.tsm",
                              bytes.substr(0, bytes.size() - 1));
  EXPECT_FALSE(packages->validateMapFileAtPath((bundle.root() / "cut" / "monaco.tsm").string()));
  EXPECT_FALSE(packages->validateMapFileAtPath(""));

  // A complete download installs with result 0.
  EXPECT_EQ(packages->addOfflineMapPackageNamed("monaco", download.string()), 0);
  auto installed = packages->installedOfflineMapPackages();
  // The version comes from the version list. The size equals the byte count of monaco.tsm alone,
  // not of the whole folder.
  ASSERT_EQ(installed.size(), 1u);
  EXPECT_EQ(installed[0]->name(), "monaco");
  EXPECT_EQ(installed[0]->version(), "20150413");
  EXPECT_EQ(installed[0]->size(), static_cast<int64_t>(bytes.size()));
  // The same listing, with the same size, reaches the kit log.
  EXPECT_NE(kitLog().find("] Requested packages list. Returned: :(\n    TSMapPackage : monaco, "
                          "version: 20150413, size:" +
                          std::to_string(bytes.size())),
            std::string::npos);
  // With one version in the list nothing is newer, so the installed package is not outdated.
  EXPECT_EQ(packages->outdatedOfflineMapPackages().size(), 0u);

  // A download missing a required file leaves the working package whole.
  const std::string installedMap = readFile(installedFolder() / "monaco.tsm");
  // These snapshots are compared with the installed files after the failing installs below.
  const std::string installedIndex = readFile(installedFolder() / "monaco.vxi");
  // The results act as bits. A missing .vxi gives 4, a missing .txg alone gives 1, and .tsm, .vxi
  // and .txg missing together give 1 | 2 | 4 = 7.
  EXPECT_EQ(packages->addOfflineMapPackageNamed("monaco",
                                                downloadFolder("noindex", {"monaco.vxi"}).string()),
            4);
  EXPECT_EQ(
      packages->addOfflineMapPackageNamed(
          "monaco", downloadFolder("nothing", {"monaco.tsm", "monaco.vxi", "monaco.txg"}).string()),
      1 | 2 | 4);
  // Neither failing install replaced the installed map or index.
  EXPECT_EQ(readFile(installedFolder() / "monaco.tsm"), installedMap);
  EXPECT_EQ(readFile(installedFolder() / "monaco.vxi"), installedIndex);
  EXPECT_EQ(packages->installedOfflineMapPackages().size(), 1u);

  // Without its texture package alone the package still installs.
  EXPECT_EQ(packages->addOfflineMapPackageNamed(
                "monaco", downloadFolder("notexture", {"monaco.txg"}).string()),
            1);
  // An empty folder and a folder that does not exist both give 15, which is the three bits above
  // plus 8.
  fs::create_directories(bundle.root() / "empty");
  EXPECT_EQ(packages->addOfflineMapPackageNamed("monaco", (bundle.root() / "empty").string()), 15);
  EXPECT_EQ(packages->addOfflineMapPackageNamed("monaco", (bundle.root() / "missing").string()),
            15);

  // The first delete reports true. A second delete of the same name finds nothing and reports
  // false.
  EXPECT_TRUE(packages->deleteOfflineMapPackageNamed("monaco"));
  EXPECT_TRUE(packages->installedOfflineMapPackages().empty());
  EXPECT_FALSE(packages->deleteOfflineMapPackageNamed("monaco"));
}

// Each name here is empty, "." or "..", contains a slash, or contains a NUL byte. Install must
// refuse every one with 15 and delete with false, while a file outside the package stays unchanged
// and the one valid package stays installed.
TEST_F(OfflinePackagesTest, NamesThatAreNotOnePathComponentTouchNothing) {
  startWithList(listLine(kVersion) + "\n");
  const fs::path download = downloadFolder("monaco");
  ASSERT_EQ(packages->addOfflineMapPackageNamed("monaco", download.string()), 0);
  // This file's contents are read again after the loop.
  const fs::path outside = bundle.root() / "x.tsm";
  KitBundleFixture::writeFile(outside, "outside");
  // std::string("mona\0co", 7) keeps the NUL and the "co" after it. Built from the literal alone,
  // the string would stop at the NUL and be "mona".
  for (const std::string& name :
       {std::string(""), std::string("."), std::string(".."), std::string("../x"),
        std::string("a/b"), std::string("mona\0co", 7)}) {
    // Streaming name adds the refused name to any failure message.
    EXPECT_EQ(packages->addOfflineMapPackageNamed(name, download.string()), 15) << name;
    EXPECT_FALSE(packages->deleteOfflineMapPackageNamed(name)) << name;
  }
  EXPECT_EQ(readFile(outside), "outside");
  EXPECT_EQ(packages->installedOfflineMapPackages().size(), 1u);
}

TEST_F(OfflinePackagesTest, NamesKeepTheirBytes) {
  startWithList(listLine(kVersion) + "\n");
  // \xff never occurs in valid UTF-8, so this name must survive as raw bytes, not as text.
  const std::string name = "m\xff\xc3x";
  const fs::path download = bundle.root() / "downloads" / "odd";
  fs::create_directories(download);
  // Download files are named after the package, so each copy takes the odd name plus its suffix.
  for (const char* suffix : {".tsm", ".txg", ".vxi", ".vxi.dat"}) {
    fs::copy_file(dataDir() / "packages" / "monaco" / (std::string("monaco") + suffix),
                  download / (name + suffix));
  }
  EXPECT_EQ(packages->addOfflineMapPackageNamed(name, download.string()), 0);
  const auto installed = packages->installedOfflineMapPackages();
  ASSERT_EQ(installed.size(), 1u);
  // std::string equality compares byte for byte, so any change to the name fails here.
  EXPECT_EQ(installed[0]->name(), name);
}

TEST_F(OfflinePackagesTest, PackagesOlderThanANewerPublishedVersionAreOutdated) {
  // The list names 20160101 ahead of the local version. A package installed over the local version
  // then counts as outdated, because a newer version is listed.
  startWithList(listLine("20160101") + "\n" + listLine(kVersion) + "\n");
  ASSERT_EQ(packages->addOfflineMapPackageNamed("monaco", downloadFolder("monaco").string()), 0);
  const auto outdated = packages->outdatedOfflineMapPackages();
  ASSERT_EQ(outdated.size(), 1u);
  EXPECT_EQ(outdated[0]->name(), "monaco");
}

TEST_F(OfflinePackagesTest, AddressesOfTheCatalogAndOfPackageFiles) {
  startWithList(listLine(kVersion) + "\n");
  const std::string host = hosts.packageHost;
  // Every package address ends with this query string, with the vendor id as uid.
  const std::string z =
      std::string("?osName=iOS&osVer=8.0&appName=com.yonderpicks.app&appVer=1.0&uid=") + kVendor;
  const std::string base = "http://" + host + "/vxemaps/versioned/full/v1/20150413/package/";
  // The code holds a space and two non-ASCII bytes. The map, texture and zip addresses
  // percent-encode them with uppercase hex: space becomes %20 and byte 0xC3 becomes %C3. The
  // unarchived .vxi and .vxi.dat addresses keep the code raw.
  auto info = packages->downloadInfoForPackageWithCode("a b-\xc3\xbc");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->mapURL(), base + "a%20b-%C3%BC.tsm" + z);
  EXPECT_EQ(info->textureURL(), base + "textures/a%20b-%C3%BC.txg" + z);
  EXPECT_EQ(info->namebrowserFilesURL(), base + "nb_files/a%20b-%C3%BC.zip" + z);
  EXPECT_EQ(info->unarchivedNamebrowserFileURLs(),
            (std::vector<std::string>{base + "nb_files/a b-\xc3\xbc.vxi" + z,
                                      base + "nb_files/a b-\xc3\xbc.vxi.dat" + z}));
  // nullopt takes the current map version. An explicit version is used as given, even one that is
  // not in the list.
  EXPECT_EQ(packages->mapsJSONURLForVersion(std::nullopt),
            std::string(VX_GetMapBaseURL()) + "20150413/Maps.json" + z);
  EXPECT_EQ(packages->mapsXMLURLForVersion("20140101"),
            std::string(VX_GetMapBaseURL()) + "20140101/Maps.xml" + z);
  EXPECT_EQ(packages->mapsBaseURL(), std::string(VX_GetMapBaseURL()));
  // The download base path is the base address with the current version appended and no trailing
  // slash.
  EXPECT_EQ(packages->mapsDownloadBasePath(), std::string(VX_GetMapBaseURL()) + "20150413");
  EXPECT_EQ(packages->currentMapVersion(), "20150413");
  EXPECT_EQ(packages->downloadInfoForPackageWithCode(std::nullopt), nullptr);

  struct Case {
    const char* code;
    const char* escaped;
  };
  // "%" becomes "%25", a space "%20" and non-ASCII bytes %XX. "#", "?" and "=" are left as they
  // are, and an empty code gives just base + ".tsm".
  for (const Case& c : {Case{"", ""}, Case{"a b", "a%20b"}, Case{"100%", "100%25"},
                        Case{"a#b", "a#b"}, Case{"\xc3\xbc", "%C3%BC"}, Case{"a?b=c", "a?b=c"}}) {
    info = packages->downloadInfoForPackageWithCode(std::string(c.code));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mapURL(), base + c.escaped + ".tsm" + z) << c.code;
    // The first unarchived address holds the code unescaped, whatever it contains.
    EXPECT_EQ(info->unarchivedNamebrowserFileURLs().at(0), base + "nb_files/" + c.code + ".vxi" + z)
        << c.code;
  }

  // The stand-in serves the package files at those addresses.
  info = packages->downloadInfoForPackageWithCode("monaco");
  // The map address serves the same bytes as the packaged monaco.tsm.
  EXPECT_EQ(fetch(*info->mapURL()), readFile(dataDir() / "packages" / "monaco" / "monaco.tsm"));
  // The literal's length is given as 18, so its embedded zero bytes stay in the string rather than
  // ending it at the first one.
  EXPECT_EQ(fetch(info->unarchivedNamebrowserFileURLs().at(0)),
            std::string("\0\0\0\0\0\0\0\0\0\0\x12\0\0\0\0\0\0\0", 18));
}

// With no local version and no version list there is no current version. Every address is then
// empty and nothing is outdated.
TEST_F(OfflinePackagesTest, WithoutALocalVersionThereAreNoAddresses) {
  start();
  packages = TSMapsService::sharedInstance().packagesManager();
  EXPECT_EQ(packages->currentMapVersion(), std::nullopt);
  EXPECT_EQ(packages->downloadInfoForPackageWithCode("monaco"), nullptr);
  EXPECT_EQ(packages->mapsJSONURLForVersion(std::nullopt), std::nullopt);
  EXPECT_EQ(packages->mapsXMLURLForVersion("20150413"), std::nullopt);
  EXPECT_TRUE(packages->outdatedOfflineMapPackages().empty());
}

}  // namespace
