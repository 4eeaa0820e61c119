// The zip reader on archives written entry by entry with minizip's own writer, so that a
// fault of one cannot hide behind the same fault of the other.

#include "platform/zip/ZipArchiveReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/FileOperations.h"
#include "tests/platform/files/ScratchFolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One entry of a hand-made archive. A unix mode, when given, goes into the external
// attributes as an archiver on unix writes it; a stored CRC overrides the real one.
struct RawEntry {
  std::string name;
  std::string data;
  unsigned mode = 0;
  std::optional<unsigned long> crc{};
};

bool writeRawZip(const fs::path& path, const std::vector<RawEntry>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) {
    return false;
  }
  bool ok = true;
  for (const RawEntry& entry : entries) {
    zip_fileinfo info{};
    info.external_fa = static_cast<uLong>(entry.mode) << 16;
    const bool raw = entry.crc.has_value();
    // Stored raw, the data goes in as given and the CRC can be any value.
    ok = ok &&
         zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                 raw ? 0 : Z_DEFLATED, raw ? 0 : Z_DEFAULT_COMPRESSION, raw ? 1 : 0,
                                 -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                 entry.mode != 0 ? (3 << 8) | 20 : 20, 0, 0) == ZIP_OK &&
         zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) ==
             ZIP_OK &&
         (raw ? zipCloseFileInZipRaw64(zip, entry.data.size(), *entry.crc)
              : zipCloseFileInZip(zip)) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

class ZipArchiveReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(target);
    fs::create_directories(scratch / "outside");
  }

  // Everything below the target, relative to it.
  std::vector<fs::path> inTarget() const {
    auto entries = deepEnumerate(target);
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  ScratchFolder scratch;
  const fs::path target = scratch / "monaco";
  const fs::path archive = scratch / "monaco.zip";
};

class RecordingDelegate : public ZipArchiveReaderDelegate {
 public:
  void errorMessage(const std::string& message) override { errors.push_back(message); }
  void didCancelFileAtPath(const fs::path& path) override { cancelled.push_back(path); }
  std::vector<std::string> errors;
  std::vector<fs::path> cancelled;
};

TEST_F(ZipArchiveReaderTest, ExtractsEveryEntryWithRisingPercentagesEndingAt100) {
  ASSERT_TRUE(writeRawZip(archive, {{"monaco.vxi", std::string(300000, 'i')},
                                    {"sub/", ""},
                                    {"sub/monaco.vxi.dat", std::string(100000, 'd')}}));
  writeRawZip(scratch / "unused.zip", {});
  std::ofstream(target / "monaco.vxi") << "old";
  ZipArchiveReader reader(ZipLimits::unlimited());
  std::vector<int> percentages;
  reader.setProgressHandler([&](int percent) { percentages.push_back(percent); });
  ASSERT_TRUE(reader.open(archive));
  ASSERT_EQ(reader.entries().size(), 3u);
  EXPECT_EQ(reader.entries()[1].name, "sub");
  EXPECT_TRUE(reader.entries()[1].isFolder);
  EXPECT_EQ(reader.entries()[2].declaredBytes, 100000u);
  EXPECT_TRUE(reader.extractAllTo(target, true));
  reader.close();
  EXPECT_EQ(readFile(target / "monaco.vxi"), std::string(300000, 'i'));
  EXPECT_EQ(readFile(target / "sub/monaco.vxi.dat"), std::string(100000, 'd'));
  EXPECT_FALSE(fs::exists(target / ".unpacking"));
  ASSERT_FALSE(percentages.empty());
  EXPECT_TRUE(std::is_sorted(percentages.begin(), percentages.end()));
  EXPECT_EQ(std::adjacent_find(percentages.begin(), percentages.end()), percentages.end());
  EXPECT_EQ(percentages.back(), 100);

  // Without overwriting, a file of the same name refuses the archive.
  ASSERT_TRUE(reader.open(archive));
  EXPECT_FALSE(reader.extractAllTo(target, false));

  // An empty archive holds nothing to refuse.
  ZipArchiveReader empty(ZipLimits::unlimited());
  ASSERT_TRUE(empty.open(scratch / "unused.zip")) << empty.lastError();
  EXPECT_TRUE(empty.extractAllTo(target, true));
}

// Hostile and broken archives are refused as a whole: nothing new appears in the target
// or beside it, and no staging folder is left behind.
TEST_F(ZipArchiveReaderTest, RefusesHostileAndBrokenArchivesWithoutWritingAnything) {
  std::ofstream(target / "keep.txt") << "kept";
  struct Case {
    const char* label;
    std::vector<RawEntry> entries;
  };
  const std::vector<Case> cases = {
      {"parent", {{"../evil", "x"}}},
      {"absolute", {{"/x/evil", "x"}}},
      {"backslashes", {{"a\\..\\b", "x"}}},
      {"symbolic link", {{"link", "../outside", S_IFLNK | 0777}}},
      {"device", {{"dev", "", S_IFCHR | 0600}}},
      {"wrong CRC", {{"good", "good data"}, {"bad", "some data", 0, 0x1234u}}},
  };
  for (const Case& c : cases) {
    fs::remove(archive);
    ASSERT_TRUE(writeRawZip(archive, c.entries)) << c.label;
    RecordingDelegate delegate;
    ZipArchiveReader reader(ZipLimits::unlimited());
    reader.setDelegate(&delegate);
    const bool arrived = reader.open(archive) && reader.extractAllTo(target, true);
    EXPECT_FALSE(arrived) << c.label;
    EXPECT_EQ(delegate.errors.size(), 1u) << c.label;
    EXPECT_EQ(inTarget(), std::vector<fs::path>{"keep.txt"}) << c.label;
    EXPECT_TRUE(deepEnumerate(scratch / "outside").empty()) << c.label;
  }

  ASSERT_TRUE(writeRawZip(archive, {{"a", std::string(50000, 'a')}, {"b", "b"}}));
  const std::string whole = readFile(archive);
  std::ofstream(archive, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
  ZipArchiveReader cut(ZipLimits::unlimited());
  EXPECT_FALSE(cut.open(archive) && cut.extractAllTo(target, true));
  EXPECT_EQ(inTarget(), std::vector<fs::path>{"keep.txt"});
}

// Limits hold against the sizes an archive declares (and again as bytes inflate).
TEST_F(ZipArchiveReaderTest, LimitsRefuseDeclaredAndInflatedBytes) {
  ASSERT_TRUE(writeRawZip(archive, {{"a", std::string(4000, 'a')}, {"b", std::string(4000, 'b')}}));
  const auto extracts = [&](ZipLimits limits) {
    ZipArchiveReader reader(limits);
    return reader.open(archive) && reader.extractAllTo(target, true);
  };
  EXPECT_TRUE(extracts(ZipLimits{1u << 20, 4000, 8000}));
  EXPECT_FALSE(extracts(ZipLimits{1u << 20, 3999, 8000}));
  EXPECT_FALSE(extracts(ZipLimits{1u << 20, 4000, 7999}));
  EXPECT_FALSE(extracts(ZipLimits{100, 4000, 8000}));
}

TEST_F(ZipArchiveReaderTest, CancelFromAnotherThreadStopsTheExtraction) {
  ASSERT_TRUE(writeRawZip(archive, {{"big", std::string(64 << 20, 'x')}}));
  RecordingDelegate delegate;
  ZipArchiveReader reader(ZipLimits::unlimited());
  reader.setDelegate(&delegate);
  std::atomic<bool> started{false};
  reader.setProgressHandler([&](int) { started.store(true); });
  ASSERT_TRUE(reader.open(archive));
  std::thread canceller([&] {
    while (!started.load()) {
      std::this_thread::yield();
    }
    reader.cancel();
  });
  EXPECT_FALSE(reader.extractAllTo(target, true));
  canceller.join();
  EXPECT_TRUE(reader.isCancelled());
  EXPECT_EQ(delegate.cancelled, std::vector<fs::path>{archive});
  EXPECT_TRUE(inTarget().empty());
}

}  // namespace
}  // namespace platform
