// The zip reader on archives written entry by entry with minizip's own writer, so that a
// fault of one cannot hide behind the same fault of the other.

#include "platform/zip/ZipArchiveReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/FileOperations.h"
#include "tests/platform/files/ScratchFolder.h"
#include "tests/platform/zip/RawZip.h"

namespace platform {
namespace {

using testing::RawEntry;
using testing::writeRawZip;

namespace fs = std::filesystem;

// A missing file reads as an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ZipArchiveReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(target);
    fs::create_directories(scratch / "outside");
  }

  // The names beside the target, itself included.
  std::vector<std::string> besideTarget() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // What the scratch folder should hold after a refused extraction: no staging or trash folder and
  // no escaped entry.
  const std::vector<std::string> kBesideTarget{"monaco", "monaco.zip", "outside"};

  // Everything below the target, relative to it.
  std::vector<fs::path> inTarget() const {
    // Sorted so that whole listings compare equal whatever order the enumeration yields.
    auto entries = deepEnumerate(target);
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  ScratchFolder scratch;
  // scratch is declared before target and archive, so it is constructed first and both paths can
  // be built from it.
  const fs::path target = scratch / "monaco";
  const fs::path archive = scratch / "monaco.zip";
};

// Records each error message and each cancelled path so that tests can count them.
class RecordingDelegate : public ZipArchiveReaderDelegate {
 public:
  void errorMessage(const std::string& message) override { errors.push_back(message); }
  void didCancelFileAtPath(const fs::path& path) override { cancelled.push_back(path); }
  std::vector<std::string> errors;
  std::vector<fs::path> cancelled;
};

TEST_F(ZipArchiveReaderTest, ExtractsEveryEntryWithRisingPercentagesEndingAt100) {
  // The folder entry "sub/" is expected back as "sub" with isFolder set, and declaredBytes is the
  // size the archive declares.
  ASSERT_TRUE(writeRawZip(archive, {{"monaco.vxi", std::string(300000, 'i')},
                                    {"sub/", ""},
                                    {"sub/monaco.vxi.dat", std::string(100000, 'd')}}));
  // An archive with no entries, opened at the end of this test.
  writeRawZip(scratch / "unused.zip", {});
  // An existing file that the extraction must replace.
  std::ofstream(target / "monaco.vxi") << "old";
  // What a kill left staged before any entry moved is dropped, not moved in.
  fs::create_directories(ZipStaging::besideFolder(target).staging);
  std::ofstream(ZipStaging::besideFolder(target).staging / "stale") << "stale";
  ZipArchiveReader reader(ZipLimits::unlimited());
  std::vector<int> percentages;
  reader.setProgressHandler([&](int percent) { percentages.push_back(percent); });
  ASSERT_TRUE(reader.open(archive));
  ASSERT_EQ(reader.entries().size(), 3u);
  EXPECT_EQ(reader.entries()[1].name, "sub");
  EXPECT_TRUE(reader.entries()[1].isFolder);
  EXPECT_EQ(reader.entries()[2].declaredBytes, 100000u);
  EXPECT_TRUE(reader.extractAllTo(target));
  reader.close();
  EXPECT_EQ(readFile(target / "monaco.vxi"), std::string(300000, 'i'));
  EXPECT_EQ(readFile(target / "sub/monaco.vxi.dat"), std::string(100000, 'd'));
  EXPECT_FALSE(fs::exists(target / "stale"));
  EXPECT_FALSE(fs::exists(ZipStaging::besideFolder(target).staging));
  EXPECT_FALSE(fs::exists(ZipStaging::besideFolder(target).trash));
  ASSERT_FALSE(percentages.empty());
  // Sorted with no equal neighbours means the percentages strictly rise.
  EXPECT_TRUE(std::is_sorted(percentages.begin(), percentages.end()));
  EXPECT_EQ(std::adjacent_find(percentages.begin(), percentages.end()), percentages.end());
  EXPECT_EQ(percentages.back(), 100);

  // An empty archive holds nothing to refuse.
  ZipArchiveReader empty(ZipLimits::unlimited());
  ASSERT_TRUE(empty.open(scratch / "unused.zip")) << empty.lastError();
  EXPECT_TRUE(empty.extractAllTo(target));
}

// Hostile and broken archives are refused as a whole: nothing in the target changes,
// nothing new appears beside it, and no staging folder is left behind. Entries that clash
// with each other are refused before anything is written.
TEST_F(ZipArchiveReaderTest, RefusesHostileAndBrokenArchivesWithoutWritingAnything) {
  std::ofstream(target / "keep.txt") << "kept";
  struct Case {
    const char* label;
    std::vector<RawEntry> entries;
  };
  // Each case is refused for a different reason: paths leaving the target, link and device modes
  // in the external attributes, a stored CRC that does not match its data, and names that clash
  // with each other or with the target.
  const std::vector<Case> cases = {
      {"parent", {{"../evil", "x"}}},
      {"absolute", {{"/x/evil", "x"}}},
      {"backslashes", {{"a\\..\\b", "x"}}},
      {"symbolic link", {{"link", "../outside", S_IFLNK | 0777}}},
      {"device", {{"dev", "", S_IFCHR | 0600}}},
      {"wrong CRC", {{"good", "good data"}, {"bad", "some data", 0, 0x1234u}}},
      {"a file and a file below it", {{"a", "x"}, {"a/b", "y"}}},
      {"a file below a file", {{"a/b", "y"}, {"a", "x"}}},
      {"a file over a folder entry", {{"keep.txt/", ""}, {"keep.txt", "x"}}},
      {"one name twice", {{"a", "x"}, {"a", "y"}}},
  };
  for (const Case& c : cases) {
    // Each case starts from a new archive file.
    fs::remove(archive);
    ASSERT_TRUE(writeRawZip(archive, c.entries)) << c.label;
    RecordingDelegate delegate;
    ZipArchiveReader reader(ZipLimits::unlimited());
    reader.setDelegate(&delegate);
    // A refusal at open and a refusal at extraction both count, but either way exactly one error
    // must reach the delegate.
    const bool arrived = reader.open(archive) && reader.extractAllTo(target);
    EXPECT_FALSE(arrived) << c.label;
    EXPECT_EQ(delegate.errors.size(), 1u) << c.label;
    EXPECT_EQ(inTarget(), std::vector<fs::path>{"keep.txt"}) << c.label;
    EXPECT_EQ(readFile(target / "keep.txt"), "kept") << c.label;
    // No staging folder, trash folder or escaped file may remain beside the target.
    EXPECT_EQ(besideTarget(), kBesideTarget) << c.label;
    EXPECT_TRUE(deepEnumerate(scratch / "outside").empty()) << c.label;
  }

  // Halving the file cuts off the end of the archive, where a zip keeps its central directory.
  ASSERT_TRUE(writeRawZip(archive, {{"a", std::string(50000, 'a')}, {"b", "b"}}));
  const std::string whole = readFile(archive);
  std::ofstream(archive, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
  ZipArchiveReader cut(ZipLimits::unlimited());
  EXPECT_FALSE(cut.open(archive) && cut.extractAllTo(target));
  EXPECT_EQ(inTarget(), std::vector<fs::path>{"keep.txt"});
}

// Limits hold against the sizes an archive declares (and again as bytes inflate).
TEST_F(ZipArchiveReaderTest, LimitsRefuseDeclaredAndInflatedBytes) {
  // Two entries of 4000 bytes each, 8000 bytes together.
  ASSERT_TRUE(writeRawZip(archive, {{"a", std::string(4000, 'a')}, {"b", std::string(4000, 'b')}}));
  const auto extracts = [&](ZipLimits limits) {
    ZipArchiveReader reader(limits);
    return reader.open(archive) && reader.extractAllTo(target);
  };
  // Limits equal to the archive's sizes and entry count pass, and each refused set lowers a single
  // field below the accepted set, so each field is shown to be enforced on its own.
  EXPECT_TRUE(extracts(ZipLimits{1u << 20, 4000, 8000, 2}));
  EXPECT_FALSE(extracts(ZipLimits{1u << 20, 3999, 8000, 2}));
  EXPECT_FALSE(extracts(ZipLimits{1u << 20, 4000, 7999, 2}));
  EXPECT_FALSE(extracts(ZipLimits{100, 4000, 8000, 2}));
  EXPECT_FALSE(extracts(ZipLimits{1u << 20, 4000, 8000, 1}));
}

TEST_F(ZipArchiveReaderTest, CancelFromAnotherThreadStopsTheExtraction) {
  // A 64 MiB entry keeps the extraction running long enough for the cancel to arrive partway
  // through.
  ASSERT_TRUE(writeRawZip(archive, {{"big", std::string(64 << 20, 'x')}}));
  RecordingDelegate delegate;
  ZipArchiveReader reader(ZipLimits::unlimited());
  reader.setDelegate(&delegate);
  std::atomic<bool> started{false};
  // The first progress report releases the canceller, so the cancel lands after extraction has
  // begun.
  reader.setProgressHandler([&](int) { started.store(true); });
  ASSERT_TRUE(reader.open(archive));
  std::thread canceller([&] {
    while (!started.load()) {
      std::this_thread::yield();
    }
    reader.cancel();
  });
  EXPECT_FALSE(reader.extractAllTo(target));
  canceller.join();
  EXPECT_TRUE(reader.isCancelled());
  // The cancellation is reported exactly once, for the archive's path.
  EXPECT_EQ(delegate.cancelled, std::vector<fs::path>{archive});
  EXPECT_TRUE(inTarget().empty());
}

// Flips and cuts of the archive mapc writes for Monaco, extracted into a scratch folder:
// no crash, and nothing anywhere but in that folder.
TEST_F(ZipArchiveReaderTest, SurvivesMutationsOfTheMonacoArchive) {
  // YPK_DATA_DIR must point at the test data.
  const char* data = std::getenv("YPK_DATA_DIR");
  ASSERT_NE(data, nullptr);
  const std::string original =
      readFile(fs::path(data) / "mapservice/v1/20150413/package/nb_files/monaco.zip");
  ASSERT_FALSE(original.empty());
  // A fixed seed makes every run try the same mutations.
  std::mt19937 random(20150413);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // At most 2000 rounds, stopped early once 20 seconds have passed.
  for (int round = 0; round < 2000 && std::chrono::steady_clock::now() < deadline; ++round) {
    std::string mutated = original;
    // Every fourth round truncates the archive to a random length, possibly empty; the other
    // rounds flip one to six random bits.
    if (round % 4 == 0) {
      mutated.resize(random() % mutated.size());
    } else {
      for (int flips = 1 + static_cast<int>(random() % 6); flips > 0; --flips) {
        mutated[random() % mutated.size()] ^= static_cast<char>(1u << (random() % 8));
      }
    }
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << mutated;
    // Unlike the other tests, these limits are finite, which bounds what a mutated archive can be
    // accepted for.
    ZipArchiveReader reader(ZipLimits{1u << 20, 1u << 20, 1u << 20, 1000});
    // A refused open is an acceptable outcome; only what lands on disk is checked.
    if (reader.open(archive)) {
      reader.extractAllTo(target);
    }
    for (const auto& entry : deepEnumerate(scratch.path())) {
      // The first component of each path names the top-level entry in the scratch folder that the
      // path lies under.
      const std::string top = entry.begin()->string();
      ASSERT_TRUE(top == "monaco" || top == "monaco.zip" || top == "outside") << entry;
    }
    // Nothing may appear in outside, the folder that entries escaping the target could reach.
    ASSERT_TRUE(deepEnumerate(scratch / "outside").empty());
    ASSERT_EQ(besideTarget(), kBesideTarget);
  }
}

}  // namespace
}  // namespace platform
