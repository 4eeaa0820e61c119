// The download manager's class operations: space needed and free, size and speed texts,
// expected sizes, progress over grouped downloads, the map file check, and the pending
// items file. Each test runs in a process of its own with a fresh home.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "maptools/download/TSTDownloadManager.h"
#include "platform/appfolders/AppFolders.h"
#include "platform/files/FreeDiskSpace.h"
#include "platform/json/JsonValue.h"
#include "platform/runloop/MainLoop.h"
#include "tests/maptools/download/RecordingKit.h"

namespace {

namespace fs = std::filesystem;
using Item = std::shared_ptr<TSTDownloadObjectHelper>;

// Reads the whole file as bytes, with nothing altered.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the parent folders first and truncates, so a case's bytes fully replace the previous
// case's.
void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A map item with these sizes (none when negative) and all three links.
Item mapItem(const std::string& code, std::int64_t map, std::int64_t nb, std::int64_t texture) {
  auto item = std::make_shared<TSTDownloadObjectHelper>();
  auto details = std::make_shared<TSTMapRegionDetailsHelper>();
  details->setCode(code);
  // A negative size means the item states none, which gives std::nullopt.
  details->setSizeMap(map < 0 ? std::nullopt : std::optional<std::int64_t>(map));
  details->setSizeNB(nb < 0 ? std::nullopt : std::optional<std::int64_t>(nb));
  details->setSizeTexture(texture < 0 ? std::nullopt : std::optional<std::int64_t>(texture));
  details->setDownloadURLMap("package/" + code + ".tsm");
  details->setDownloadURLNB("package/nb_files/" + code + ".zip");
  details->setDownloadURLTexture("package/textures/" + code + ".txg");
  item->setDetails(details);
  item->initDownloadState();
  return item;
}

class DownloadClassOperationsTest : public ::testing::Test {
 protected:
  // Points YPK_HOME at a new temporary folder for each test, named from two random numbers, and
  // binds the main loop to this thread.
  void SetUp() override {
    std::random_device random;
    home = fs::temp_directory_path() /
           ("ypk-download-" + std::to_string(random()) + std::to_string(random()));
    ::setenv("YPK_HOME", home.c_str(), 1);
    platform::MainLoop::bindToCurrentThread();
  }
  // Undoes the free space hook and the kit, then removes the folder, ignoring errors so a missing
  // folder does not fail the test.
  void TearDown() override {
    platform::setFreeDiskSpaceForTesting(nullptr);
    TSTPackageKit::attach(nullptr);
    std::error_code ignored;
    fs::remove_all(home, ignored);
  }

  // A missing file reads as no items and an item without a code as "?", so the checks compare
  // plain lists of codes.
  static std::vector<std::string> storedCodes() {
    std::vector<std::string> codes;
    for (const Item& item : TSTDownloadManager::storedDownloadObjects().value_or(
             std::vector<Item>{})) {
      codes.push_back(item->getCode().value_or("?"));
    }
    return codes;
  }

  // A changed inode shows the file was replaced rather than left in place; a failed stat leaves 0.
  static ino_t inode(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_ino;
  }

  fs::path home;
};

TEST_F(DownloadClassOperationsTest, SpaceNeededTruncatesEachSumAndMustStayBelowTheFreeSpace) {
  EXPECT_EQ(TSTDownloadManager::totalSizeForItems({mapItem("a", 1000, 100, 10)}), 1275);
  EXPECT_EQ(TSTDownloadManager::totalSizeForItems({mapItem("a", 1000, 1, 1)}), 1004);
  // Adding items without sizes and with sizes of 1 to the first case raises 1004 by 5.
  EXPECT_EQ(TSTDownloadManager::totalSizeForItems(
                {mapItem("a", 1000, 1, 1), mapItem("b", -1, -1, -1), mapItem("c", 1, 1, 1)}),
            1004 + 1 + 2 + 2);
  auto guide = mapItem("g", 10, 20, 30);
  guide->setDownloadType(TSTDownloadTypeTravelGuidePackage);
  auto voice = mapItem("v", 10, 20, 30);
  voice->setDownloadType(TSTDownloadTypeVoicePackage);
  EXPECT_EQ(TSTDownloadManager::totalSizeForItems({guide, voice}), 0)
      << "a guide counts its total, which is 0 for its kind; a voice nothing";
  // Sizes near INT64_MAX must give INT64_MAX instead of wrapping to a negative total.
  EXPECT_EQ(TSTDownloadManager::totalSizeForItems({mapItem("h", INT64_MAX, INT64_MAX, 1)}),
            INT64_MAX);

  const auto items = std::vector<Item>{mapItem("a", 1000, 100, 10)};
  // The free space must exceed the needed 1275 bytes: exactly 1275 is refused and 1276 accepted.
  platform::setFreeDiskSpaceForTesting([](const fs::path&) { return 1275u; });
  EXPECT_FALSE(TSTDownloadManager::deviceHasEnoughSpaceForItems(items));
  platform::setFreeDiskSpaceForTesting([](const fs::path&) { return 1276u; });
  EXPECT_TRUE(TSTDownloadManager::deviceHasEnoughSpaceForItems(items));
}

TEST_F(DownloadClassOperationsTest, SizeTexts) {
  // Texts switch unit at 100 of the smaller one: 102399 bytes still round to 100.0 KB, and 102400
  // becomes 0.1 MB. Zero bytes and anything from 100 GiB up give an empty text.
  const std::vector<std::pair<std::int64_t, const char*>> cases = {
      {0, ""},
      {512, "0.5 KB"},
      {102399, "100.0 KB"},
      {102400, "0.1 MB"},
      {1000LL << 20, "1.0 GB"},
      {(100LL << 30) - 1, "100.0 GB"},
      {100LL << 30, ""},
      {INT64_MAX, ""},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(TSTDownloadManager::stringForSize(bytes), text) << bytes;
  }
}

TEST_F(DownloadClassOperationsTest, SpeedAndTimeTextsOverTheLatest20Samples) {
  TSTDownloadSpeedMeter meter;
  // Before start every text is "-".
  EXPECT_EQ(meter.stringForSpeed(5), "-");
  EXPECT_EQ(meter.stringFormSeconds(5), "-");
  EXPECT_EQ(meter.addSample(1024, 1024).speed, "-");
  meter.cancel();
  meter.start([] {});
  EXPECT_TRUE(meter.isValid());
  // Speeds are shown in KB/s below 800 and in MB/s from there on.
  EXPECT_EQ(meter.stringForSpeed(799.9), "799.9 KB/s");
  EXPECT_EQ(meter.stringForSpeed(800), "0.8 MB/s");
  EXPECT_EQ(meter.stringFormSeconds(0), "00:00:00");
  EXPECT_EQ(meter.stringFormSeconds(3725), "01:02:05");
  EXPECT_EQ(meter.stringFormSeconds(86400), "24:00:00");
  // Anything past 24 hours shows as infinity.
  EXPECT_EQ(meter.stringFormSeconds(86401), "\u221e");
  EXPECT_EQ(meter.stringFormSeconds((1LL << 32) + 5), "00:00:05") << "the low 32 bits";

  // A zero sample makes the average 0, so the remaining time is infinite.
  EXPECT_EQ(meter.addSample(0, 4096).remainingTime, "\u221e") << "an average of 0";
  meter.cancel();
  meter.start([] {});
  // Samples of 1 to 21 KB per half second: the first drops out, the average is over 2 to 21
  // (11.5 KB per half second, 23 KB/s).
  TSTDownloadSpeedMeter::Texts texts;
  // Each sample carries 1023 bytes beyond whole kilobytes, which must not raise the average. The
  // remaining 46 KB at 23 KB/s gives 2 seconds.
  for (std::int64_t kilobytes = 1; kilobytes <= 21; ++kilobytes) {
    texts = meter.addSample(kilobytes * 1024 + 1023, 46 * 1024);
  }
  EXPECT_EQ(texts.speed, "23.0 KB/s");
  EXPECT_EQ(texts.remainingTime, "00:00:02");
  EXPECT_DOUBLE_EQ(TSTDownloadSpeedMeter::latestAverageSpeed(), 23.0);
  meter.cancel();
  EXPECT_EQ(meter.stringForSpeed(23), "-");
}

TEST_F(DownloadClassOperationsTest, ExpectedSizesProgressDataAndTheMapFileCheck) {
  const Item item = mapItem("m", 300, 200, 40);
  // Types 0, 1 and 2 give the texture, name-browser and map sizes; 3 and 4 give their sum, 300 +
  // 200 + 40 = 540; 5 gives 0.
  EXPECT_EQ(TSTDownloadManager::expectedDownloadSizeForDownloadHelper(*item, 0), 40);
  EXPECT_EQ(TSTDownloadManager::expectedDownloadSizeForDownloadHelper(*item, 1), 200);
  EXPECT_EQ(TSTDownloadManager::expectedDownloadSizeForDownloadHelper(*item, 2), 300);
  EXPECT_EQ(TSTDownloadManager::expectedDownloadSizeForDownloadHelper(*item, 3), 540);
  EXPECT_EQ(TSTDownloadManager::expectedDownloadSizeForDownloadHelper(*item, 4), 540);
  EXPECT_EQ(TSTDownloadManager::expectedDownloadSizeForDownloadHelper(*item, 5), 0);

  // A grouped download with no parts gives 0 percent and the bare " / " text.
  const auto empty = TSTDownloadManager::downloadProgressDataForGroupedDownloadOperations(
      {TSTGroupedDownloadOperation::downloadGroupedOperation()});
  EXPECT_EQ(empty.overallPercentage, 0.0f);
  EXPECT_EQ(empty.overallProgressString, " / ");

  auto kit = std::make_shared<RecordingKit>();
  // A refusing kit shows that the check reaches the kit with the map path library/m/m.tsm and
  // returns its answer.
  kit->validates = false;
  TSTPackageKit::attach(kit);
  EXPECT_FALSE(TSTDownloadManager::mapPackageHasCorrectSize(*item));
  EXPECT_EQ(kit->validated,
            std::vector<std::string>{(platform::AppFolders::standard().library() / "m/m.tsm")});
  auto guide = mapItem("g", 1, 1, 1);
  guide->setDownloadType(TSTDownloadTypeTravelGuidePackage);
  // A guide passes without asking the kit, and the code ".." fails before reaching it.
  EXPECT_TRUE(TSTDownloadManager::mapPackageHasCorrectSize(*guide));
  EXPECT_TRUE(TSTDownloadManager::mapPackageHasCorrectSize(*mapItem("..", 1, 1, 1)) == false);
  EXPECT_EQ(kit->validated.size(), 1u) << "neither the guide nor \"..\" reaches the kit";
  // A missing file counts as 0 bytes.
  EXPECT_EQ(TSTDownloadManager::fileSizeForPath(home / "none"), 0u);
}

TEST_F(DownloadClassOperationsTest, PendingItemsKeepOneEntryPerCodeInStoredOrder) {
  const fs::path file = TSTDownloadManager::resumeFilePath();
  EXPECT_EQ(file, platform::AppFolders::standard().library() / "TSDownloadResumeFiles");
  EXPECT_EQ(TSTDownloadManager::storedDownloadObjects(), std::nullopt);
  // Removing from a file that does not exist leaves it not existing.
  TSTDownloadManager::removeDownloadObjects({mapItem("a", 1, 1, 1)});
  EXPECT_FALSE(fs::exists(file)) << "a removal does not make the file";

  TSTDownloadManager::storeDownloadObjects({mapItem("a", 1, 1, 1)});
  // Storing a code already stored keeps the first entry and its sizes (map size 1, not 2), and the
  // new code goes after it.
  TSTDownloadManager::storeDownloadObjects({mapItem("a", 2, 2, 2), mapItem("b", 1, 1, 1)});
  EXPECT_EQ(storedCodes(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(TSTDownloadManager::storedDownloadObjects()->front()->details()->sizeMap(), 1);
  const ino_t before = inode(file);
  // Removing a code that is not stored still rewrites the file, which the new inode shows.
  TSTDownloadManager::removeDownloadObjects({mapItem("c", 1, 1, 1)});
  EXPECT_EQ(storedCodes(), (std::vector<std::string>{"a", "b"}));
  EXPECT_NE(inode(file), before) << "rewritten";
  // Entries are removed by code alone; the sizes of the passed item do not matter.
  TSTDownloadManager::removeDownloadObjects({mapItem("a", 9, 9, 9)});
  EXPECT_EQ(storedCodes(), std::vector<std::string>{"b"});
  TSTDownloadManager::removeDownloadObjects({mapItem("b", 9, 9, 9)});
  // The emptied file stays and reads as an empty list, not as std::nullopt.
  EXPECT_EQ(TSTDownloadManager::storedDownloadObjects(), std::vector<Item>{});
  EXPECT_TRUE(fs::exists(file));

  // The file is JSON with format and version fields beside the items.
  const auto document = platform::parseJson(readFile(file));
  ASSERT_TRUE(document);
  const auto& fields = *document->get<platform::PlistDictionary>();
  EXPECT_EQ(fields.at("format"), platform::PlistValue("TSDownloadResumeFiles"));
  EXPECT_EQ(fields.at("version"), platform::PlistValue(1));
  // Restarting needs at least one stored item.
  EXPECT_TRUE(TSTDownloadManager::canRestartDownload() == false);
  TSTDownloadManager::storeDownloadObjects({mapItem("a", 1, 1, 1)});
  EXPECT_TRUE(TSTDownloadManager::canRestartDownload());
}

// Files that are not a pending items file of this version read as an empty list, which
// the next store replaces; an entry whose code could leave the library folder is skipped.
TEST_F(DownloadClassOperationsTest, UnreadablePendingFilesReadAsEmptyLists) {
  const fs::path file = TSTDownloadManager::resumeFilePath();
  const std::string item = mapItem("a", 1, 1, 1)->objectToJson();
  // Builds a pending items document from the given version text and items JSON, so each case can
  // change one part.
  const auto document = [&](const std::string& version, const std::string& items) {
    return R"({"format": "TSDownloadResumeFiles", "version": )" + version + R"(, "items": )" +
           items + "}";
  };
  // Each item is kept as its own JSON text, inside the array.
  platform::PlistArray one{platform::PlistValue(item)};
  const std::string good =
      document("1", *platform::serializeJson(platform::PlistValue(one)));
  std::string oversized = good;
  // Spaces inserted before the closing brace keep the JSON valid but push the file past 17 MiB.
  oversized.insert(oversized.size() - 1, std::string(17 << 20, ' '));
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"garbage", "\x89PNG\r\n\x1a\n garbage"},
      {"cut", good.substr(0, good.size() / 2)},
      {"zero bytes", ""},
      {"17 MiB", oversized},
      {"version 2", document("2", "[]")},
      {"other format", R"({"format": "other", "version": 1, "items": []})"},
      {"items not an array", document("1", "{}")},
      {"element not a text", document("1", "[1]")},
      {"element not JSON", document("1", R"(["{not json"])")},
      {"an array", "[]"},
  };
  // Each bad file reads as empty, and the next store replaces it with just b.
  for (const auto& [label, bytes] : cases) {
    writeFile(file, bytes);
    EXPECT_EQ(TSTDownloadManager::storedDownloadObjects(), std::vector<Item>{}) << label;
    TSTDownloadManager::storeDownloadObjects({mapItem("b", 1, 1, 1)});
    EXPECT_EQ(storedCodes(), std::vector<std::string>{"b"}) << label;
  }

  writeFile(file, good);
  EXPECT_EQ(storedCodes(), std::vector<std::string>{"a"});
  // An entry coded ".." comes first; it is skipped and the valid entry a remains.
  platform::PlistArray hostile{platform::PlistValue(mapItem("..", 1, 1, 1)->objectToJson()),
                               platform::PlistValue(item)};
  writeFile(file, document("1", *platform::serializeJson(platform::PlistValue(hostile))));
  EXPECT_EQ(storedCodes(), std::vector<std::string>{"a"});
}

}  // namespace
