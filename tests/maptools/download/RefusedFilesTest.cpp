// Files of Monaco's package that the catalog does not allow (a map body that never ends,
// a map file and a texture of another size, a name-browser archive that inflates past its
// limit) and the partial files that refused and abandoned downloads leave. Each test runs
// in a process of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/maptools/download/DownloadFixture.h"
#include "tests/platform/zip/RawZip.h"

namespace {

namespace fs = std::filesystem;
using standin::MapDataScript;

class RefusedFilesTest : public DownloadFixture {
 protected:
  std::string refusal() const {
    for (const auto& event : delegate.events()) {
      if (event.name == "refused") {
        return event.detail;
      }
    }
    return {};
  }

  fs::path partialOf(const Item& requested, std::uint32_t fileType) const {
    return platform::ResumableDownload::partialFilePathForAddress(
        *TSTDownloadObjectHelper::downloadHelper(*requested, fileType));
  }
};

// Each refused file fails the item at once with a reason naming the file: one request
// for it, no save, no retry, no partial file, and no folder left.
TEST_F(RefusedFilesTest, AFileTheCatalogDoesNotAllowFailsTheItemAtOnce) {
  const fs::path bomb = bundle.root() / "bomb.zip";
  // 32 MiB of zeros deflate to some 32 KB: within the archive's download bound, but
  // past four times the package's 436,964 bytes once inflated.
  ASSERT_TRUE(platform::testing::writeRawZip(bomb, {{"monaco.vxi", std::string(32 << 20, '\0')}}));
  struct Case {
    const char* label;
    const char* path;
    MapDataScript script;
    const char* file;
    std::string reason;
  };
  // The catalog states the sizes of the files it serves.
  const std::string mapSize = std::to_string(servedFile("monaco.tsm").size());
  const std::string strip = servedFile("strip0.tsm");
  const std::string textureSize = std::to_string(servedFile("textures/monaco.txg").size());
  ASSERT_LT(servedFile("textures/monaco.txg").size(), 5000u) << "the random texture must pass it";
  const std::vector<Case> cases = {
      {"endless map body", kMapPath, MapDataScript::endless(), "monaco.tsm",
       "passes its size of " + mapSize + " bytes"},
      {"map file of another package", kMapPath, MapDataScript::bytes(strip), "monaco.tsm",
       "has " + std::to_string(strip.size()) + " bytes, not its size of " + mapSize},
      {"texture of random bytes", kTexturePath, MapDataScript::garbage(5000), "monaco.txg",
       "passes its size of " + textureSize + " bytes"},
      {"zip bomb", kArchivePath, MapDataScript::bytes(readFile(bomb)), "monaco.zip",
       "more bytes than may be unpacked"},
  };
  for (const Case& c : cases) {
    delegate.clear();
    service->script(c.path, c.script, 1);
    const std::size_t requestsBefore = gets(c.file).size();
    const Item monaco = item();
    request(monaco);
    ASSERT_TRUE(waitForEnd()) << c.label;
    EXPECT_TRUE(delegate.endedWith(false)) << c.label;
    EXPECT_EQ(delegate.count("save"), 0u) << c.label;
    const std::string reason = refusal();
    EXPECT_NE(reason.find(std::string("monaco ") + c.file + ": "), std::string::npos)
        << c.label << ": " << reason;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.label << ": " << reason;
    EXPECT_LT(delegate.indexOf("refused"), delegate.indexOf("didDownload")) << c.label;
    EXPECT_EQ(gets(c.file).size(), requestsBefore + 1) << c.label << ": not retried";
    drainFolderRemovals();
    EXPECT_EQ(platform::countEntries(incomplete()), 0u) << c.label;
    EXPECT_FALSE(fs::exists(library() / "monaco")) << c.label;
    EXPECT_FALSE(fs::exists(platform::ZipStaging::besideFolder(library() / "monaco").staging))
        << c.label;
  }
}

// At start, the partial files of a download still pending stay for it to continue; those
// of downloads no longer pending, past their file's bound, or of no known address go.
TEST_F(RefusedFilesTest, OnlyPartialFilesOfPendingDownloadsWithinTheirBoundsSurviveTheStart) {
  const Item monaco = item();
  const Item strip = item("strip0");
  TSTDownloadManager::storeDownloadObjects({monaco});
  const auto write = [](const fs::path& path, std::size_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'p');
  };
  const fs::path wantedMap = partialOf(monaco, TSTFileTypeMap);
  const fs::path pastTexture = partialOf(monaco, TSTFileTypeTextures);
  const fs::path abandoned = partialOf(strip, TSTFileTypeMap);
  const fs::path stranger = incomplete() / "0123456789abcdef0123456789abcdef";
  write(wantedMap, 200000);
  write(fs::path(wantedMap.string() + ".validator"), 10);
  write(pastTexture, servedFile("textures/monaco.txg").size() + 1);
  write(abandoned, 1000);
  write(stranger, 10);

  TSTDownloadManager::removeUnwantedPartialFiles();
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(incomplete())) {
    left.push_back(entry.path());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<fs::path>{wantedMap, wantedMap.string() + ".validator"}));

  // The pending download continues the partial file it was left.
  request(monaco);
  ASSERT_TRUE(waitForEnd());
  EXPECT_TRUE(delegate.endedWith(true));
  ASSERT_FALSE(gets("monaco.tsm").empty());
  EXPECT_EQ(gets("monaco.tsm").front().header("Range"), "bytes=200000-");
}

}  // namespace
