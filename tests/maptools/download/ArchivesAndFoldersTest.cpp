// Name-browser archives served in place of Monaco's (hostile, broken, clashing, inflating
// past their limit, empty, large and paused) and the item folders: removals that never
// take a new download's files, codes that cannot leave the library folder, and a package
// without files. Each test runs in a process of its own.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <thread>

#include "platform/appfolders/AppFolders.h"
#include "tests/maptools/download/DownloadFixture.h"
#include "tests/platform/zip/RawZip.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::RawEntry;
using platform::testing::writeRawZip;

class ArchivesAndFoldersTest : public DownloadFixture {
 protected:
  TSTDownloadManager& manager() { return TSTDownloadManager::sharedInstance(); }

  // Serves these entries, written by minizip's own writer, as Monaco's archive.
  void serveArchive(const std::vector<RawEntry>& entries) {
    const fs::path file = bundle.root() / "archive.zip";
    fs::remove(file);
    ASSERT_TRUE(writeRawZip(file, entries));
    service->putFile("v1/20150413/package/nb_files/monaco.zip", readFile(file));
  }

  // Whether anything stands in the application's folders that an archive could have put
  // there: a name of the hostile entries anywhere, or an unknown entry at the top or in
  // the library folder.
  static bool somethingOutsideTheItemFolder() {
    const fs::path root = platform::AppFolders::standard().root();
    for (const auto& entry : platform::deepEnumerate(root)) {
      const std::string name = entry.filename().string();
      if (name == "evil" || name == "x" || name == "a\\..\\b" || name == "b") {
        return true;
      }
    }
    const std::vector<std::string> top{"Documents", "Library", "tmp"};
    const std::vector<std::string> inLibrary{"Caches", "TSDownloadResumeFiles", "monaco"};
    for (const auto& entry : fs::directory_iterator(root)) {
      if (std::find(top.begin(), top.end(), entry.path().filename()) == top.end()) {
        return true;
      }
    }
    for (const auto& entry : fs::directory_iterator(library())) {
      if (std::find(inLibrary.begin(), inLibrary.end(), entry.path().filename()) ==
          inLibrary.end()) {
        return true;
      }
    }
    return false;
  }
};

// Each hostile or broken archive fails the unzip: the item fails without a save call, its
// unzipped flag stays unset, its folder goes, and nothing appears anywhere else.
TEST_F(ArchivesAndFoldersTest, HostileArchivesFailTheItemAndWriteNothingOutsideItsFolder) {
  const std::string index(100, 'i');
  struct Case {
    const char* label;
    std::vector<RawEntry> entries;
    bool cut = false;
  };
  const std::vector<Case> cases = {
      {"parent", {{"monaco.vxi", index}, {"../evil", "x"}}},
      {"absolute", {{"/x/evil", "x"}}},
      {"backslashes", {{"a\\..\\b", "x"}}},
      {"symbolic link", {{"monaco.vxi", "../../Documents", S_IFLNK | 0777}}},
      {"the map file", {{"monaco.tsm", "not a map"}}},
      {"wrong CRC", {{"monaco.vxi", index}, {"monaco.vxi.dat", "data", 0, 0xdeadu}}},
      {"cut", {{"monaco.vxi", std::string(40000, 'c')}, {"monaco.vxi.dat", "d"}}, true},
      {"a file and a file below it", {{"monaco.vxi", index}, {"monaco.vxi/b", "x"}}},
      {"a folder over the map file", {{"monaco.tsm/x", "x"}}},
      {"inflating past four times the package", {{"monaco.vxi", std::string(40 << 20, 'z')}}},
  };
  std::size_t ends = 0;
  for (const Case& c : cases) {
    serveArchive(c.entries);
    if (c.cut) {
      const std::string whole = servedFile("nb_files/monaco.zip");
      service->putFile("v1/20150413/package/nb_files/monaco.zip", whole.substr(0, whole.size() / 2));
    }
    const Item monaco = item();
    request(monaco);
    ASSERT_TRUE(pumpUntil([&] { return delegate.count("didDownload") == ends + 1; })) << c.label;
    ++ends;
    EXPECT_FALSE(delegate.events().back().success) << c.label;
    EXPECT_FALSE(monaco->details()->downloadState()->bNBUnzipped()) << c.label;
    EXPECT_TRUE(monaco->details()->downloadState()->bNBDownloaded()) << c.label;
    drainFolderRemovals();
    EXPECT_FALSE(fs::exists(library() / "monaco")) << c.label;
    EXPECT_FALSE(somethingOutsideTheItemFolder()) << c.label;
  }
  EXPECT_EQ(delegate.count("save"), 0u);
}

TEST_F(ArchivesAndFoldersTest, AValidEmptyArchiveIsUnpacked) {
  serveArchive({});
  const Item monaco = item();
  request(monaco);
  ASSERT_TRUE(waitForEnd());
  EXPECT_TRUE(delegate.endedWith(true));
  EXPECT_TRUE(monaco->details()->downloadState()->bNBUnzipped());
  EXPECT_FALSE(fs::exists(library() / "monaco" / "monaco.zip"));
}

// A pause during a long extraction stops it and keeps the archive without a report; the
// resume unpacks everything again and the item completes.
TEST_F(ArchivesAndFoldersTest, APauseDuringTheUnzipKeepsTheArchiveAndTheResumeUnpacksAgain) {
  const std::string big(64 << 20, 'v');
  serveArchive({{"monaco.vxi", big}, {"monaco.vxi.dat", "dat"}});
  // A catalog whose package size lets the name-browser files inflate that far.
  const auto package = catalog->packageForCode("monaco");
  package->setSize(package->tsmsize() + (16 << 20));
  const Item monaco = item();
  request(monaco);
  ASSERT_TRUE(pumpUntil([&] { return manager().isUnzipping(); }));
  ASSERT_TRUE(manager().pauseDownload());
  platform::MainLoop::runFor(500ms);
  EXPECT_FALSE(delegate.ended());
  EXPECT_TRUE(fs::exists(library() / "monaco" / "monaco.zip"));
  EXPECT_FALSE(fs::exists(platform::ZipStaging::besideFolder(library() / "monaco").staging));
  EXPECT_FALSE(fs::exists(library() / "monaco" / "monaco.vxi"));
  EXPECT_FALSE(monaco->details()->downloadState()->bNBUnzipped());
  EXPECT_TRUE(manager().isDownloadPaused());

  // Held apart from this frame: a save that comes after a failed wait writes nothing here.
  const auto vxi = std::make_shared<std::string>();
  delegate.onSave = [vxi](const Item&) { *vxi = readFile(library() / "monaco" / "monaco.vxi"); };
  EXPECT_TRUE(manager().resumeDownload());
  // Extracting 64 MiB again under the sanitizers on a busy machine takes its time.
  ASSERT_TRUE(platform::MainLoop::runUntil([&] { return delegate.ended(); }, 180s));
  EXPECT_TRUE(delegate.endedWith(true));
  EXPECT_TRUE(*vxi == big);
  EXPECT_EQ(readFile(library() / "monaco" / "monaco.vxi.dat"), "dat");
  EXPECT_FALSE(fs::exists(library() / "monaco" / "monaco.zip"));
  EXPECT_EQ(gets("monaco.zip").size(), 1u) << "the archive is not fetched again";
}

// A cancelled item's folder is moved aside at once; its removal, held up here, never
// touches the folder of the new download of the same item.
TEST_F(ArchivesAndFoldersTest, APendingRemovalNeverTakesANewDownloadsFiles) {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  TSTDownloadManager::folderRemovalQueue()->async([&] {
    std::unique_lock lock(mutex);
    opened.wait(lock, [&] { return open; });
  });
  service->script(kMapPath, standin::MapDataScript().stallAfter(100000, 2s), 1);
  const Item first = item();
  request(first);
  ASSERT_TRUE(pumpUntil([&] { return fs::exists(library() / "monaco" / "monaco.txg"); }));
  ASSERT_TRUE(manager().cancelDownloadForDownloadHelper(first));
  EXPECT_FALSE(fs::exists(library() / "monaco"));
  request(item());
  bool filesAtSave = false;
  std::atomic<bool> drained{false};
  delegate.onSave = [&](const Item&) {
    filesAtSave = fs::exists(library() / "monaco" / "monaco.tsm") &&
                  fs::exists(library() / "monaco" / "monaco.txg") &&
                  fs::exists(library() / "monaco" / "monaco.vxi");
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    opened.notify_all();
    // The old folder's removal runs now, while the new download's files stand.
    TSTDownloadManager::folderRemovalQueue()->async([&] { drained.store(true); });
    while (!drained.load()) {
      std::this_thread::yield();
    }
  };
  ASSERT_TRUE(waitForEnd());
  EXPECT_TRUE(delegate.endedWith(true));
  EXPECT_TRUE(filesAtSave);
  EXPECT_TRUE(fs::exists(library() / "monaco" / "monaco.tsm"));
  for (const auto& entry : fs::directory_iterator(library())) {
    EXPECT_EQ(entry.path().filename().string().find(".removing."), std::string::npos);
  }
}

TEST_F(ArchivesAndFoldersTest, CodesThatCannotNameAFolderTouchNothingOutsideTheLibrary) {
  const fs::path root = platform::AppFolders::standard().root();
  KitBundleFixture::writeFile(root / "keep.txt", "kept");
  KitBundleFixture::writeFile(library() / "monaco" / "old.txt", "old");
  auto stranger = std::make_shared<TSTDownloadObjectHelper>();
  auto details = std::make_shared<TSTMapRegionDetailsHelper>();
  details->setCode("..");
  stranger->setDetails(details);
  TSTDownloadManager::cleanupDownloadHelper(*stranger);
  TSTDownloadManager::storeDownloadObjects({stranger, item()});
  TSTDownloadManager::clearStoredDownloadObjects();
  drainFolderRemovals();
  EXPECT_EQ(readFile(root / "keep.txt"), "kept");
  EXPECT_TRUE(fs::is_directory(library()));
  EXPECT_TRUE(fs::is_directory(root / "Documents"));
  EXPECT_FALSE(fs::exists(library() / "monaco")) << "the stored monaco item's folder goes";
  EXPECT_FALSE(fs::exists(TSTDownloadManager::resumeFilePath()));
  EXPECT_FALSE(fs::exists(incomplete()));
}

TEST_F(ArchivesAndFoldersTest, APackageWithoutFilesEndsAtOnceWithFailure) {
  const Item country = item("MC");
  ASSERT_NE(country, nullptr);
  request(country);
  ASSERT_TRUE(waitForEnd());
  EXPECT_TRUE(delegate.endedWith(false));
  EXPECT_EQ(delegate.count("save"), 0u);
  EXPECT_TRUE(requestsEndingWith(".txg").empty());
  drainFolderRemovals();
  EXPECT_FALSE(fs::exists(library() / "MC"));
  EXPECT_TRUE(manager().downloadOperations().empty());
}

}  // namespace
