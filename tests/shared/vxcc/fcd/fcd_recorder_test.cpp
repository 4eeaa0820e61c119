// The recorder against the upload stand-in: live chunks, the on-disk cache with its
// compaction and passes, its bound, trip ids, and what happens without an address or a
// usable cache folder.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/codecs/Md5.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/fcd/FcdPacket.h"
#include "shared/vxcc/fcd/FcdRecorder.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tools/fcd_service/FcdUploadService.h"

namespace {

// Seconds on the recorder's clock; now_ holds the same instant in microseconds, and cached file
// names in these tests are seconds written in decimal, counting up from here.
constexpr int64_t kStartSecond = 1800000000;
constexpr auto kWait = std::chrono::seconds(30);

// Outcomes the recorder reports through kFcdRecorderSlot, in order; a function-local static so the
// plain function onUpload can reach it, cleared in SetUp.
std::vector<bool>& uploadResults() {
  static std::vector<bool> results;
  return results;
}

void onUpload(bool sent) {
  uploadResults().push_back(sent);
}

// Latitude grows by 0.001 per point and time is the index: positions(3, 43.71f) gives 43.710,
// 43.711 and 43.712 at times 0, 1 and 2.
std::vector<VxFcd::Location> positions(int count, float firstLatitude) {
  std::vector<VxFcd::Location> made(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    made[i].latitude = firstLatitude + 0.001f * static_cast<float>(i);
    made[i].longitude = 7.42f;
    made[i].horizontalAccuracy = 5;
    made[i].time = static_cast<float>(i);
  }
  return made;
}

std::vector<double> latitudesOf(const standin::FcdReceivedPacket& packet) {
  std::vector<double> latitudes;
  for (const auto& position : packet.positions) {
    latitudes.push_back(position.latitude);
  }
  return latitudes;
}

// A packet file of exactly `bytes` bytes whose positions text starts with `label`.
void writePacketFile(const std::string& path, const std::string& label, std::size_t bytes) {
  FcdPacket packet;
  packet.positions = label + "|";
  // fileBytes() measures the file the packet would write; once the label and bar are in, the
  // filler is what remains minus one byte for the closing line break, so bytes must exceed the
  // size so far plus one or the unsigned subtraction wraps.
  packet.positions += std::string(bytes - packet.fileBytes() - 1, 'x') + "\n";
  ASSERT_EQ(packet.fileBytes(), bytes);
  ASSERT_TRUE(packet.writeToFile(path));
}

// A packet file holding one position line at `latitude`.
void writePositionsFile(const std::string& path, double latitude) {
  FcdPacket packet;
  packet.positions = std::to_string(latitude) + "|7.420000|0|0.000|5|0.00|0|0.00\n";
  ASSERT_TRUE(packet.writeToFile(path));
}

// File names only, meta included; a set so that the checks ignore directory order.
std::set<std::string> filesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class FcdRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    uploadResults().clear();
    // Registered anew in each test and cleared in TearDown, so no recorder calls into onUpload
    // once its test is over.
    VXCallbackRegistry::instance().set(kFcdRecorderSlot, &onUpload);
    service_.start();
    std::filesystem::create_directory(cache());
    trip_.tripId = "2027-01-15T08:00:00+0100#0123456789abcdef0123456789abcdef";
    // The trip's start time in microseconds, the same instant as now_.
    trip_.startTime = kStartSecond * 1000000;
  }
  void TearDown() override {
    VXCallbackRegistry::instance().set(kFcdRecorderSlot,
                                       static_cast<VXFcdRecorderCallback>(nullptr));
    service_.stop();
  }

  std::string cache() const { return scratch_ / "cache"; }
  std::string at(const std::string& name) const { return cache() + "/" + name; }

  VXFcdInitParams parameters() const {
    VXFcdInitParams parameters;
    parameters.language = "en";
    parameters.cachePath = cache();
    parameters.serverUrl = service_.serverUrl();
    parameters.deviceId = "device-1";
    parameters.app.name = "Guide";
    parameters.app.version = "1.0";
    parameters.device.osName = "iOS";
    return parameters;
  }

  std::unique_ptr<FcdRecorder> recorder(const VXFcdInitParams& given, bool online) {
    auto made = std::make_unique<FcdRecorder>(
        given, FcdSeams{[this] { return now_.load(); }, [](int low, int) { return low; }});
    made->setOnline(online);
    // The cache is set up before the recorder is handed out, so each test gets one that has
    // already read its folder.
    made->initCache();
    return made;
  }
  std::unique_ptr<FcdRecorder> recorder(bool online) { return recorder(parameters(), online); }

  void sendChunk(FcdRecorder& recorder, const std::vector<VxFcd::Location>& chunk) {
    FcdCollectedData data;
    // Only the positions slot is set; data holds a pointer, so chunk must outlive the call.
    data.positions = &chunk;
    recorder.sendCollectedData(trip_, data);
  }

  ScratchFolder scratch_;
  standin::FcdUploadService service_;
  std::atomic<int64_t> now_{kStartSecond * 1000000};
  FcdTrip trip_;
};

TEST_F(FcdRecorderTest, FailedChunksWaitBehindEachOtherAndGoOutMergedAsOneCachedChunk) {
  auto recording = recorder(true);
  // A pass over the still empty cache before any chunk.
  recording->sendCachedData(trip_.tripId);

  sendChunk(*recording, positions(2, 43.70f));
  // Only the next answer is 500: the second chunk fails and is cached, and the two after it go to
  // the cache behind it without a post.
  service_.answerNext(500);
  sendChunk(*recording, positions(3, 43.71f));
  sendChunk(*recording, positions(2, 43.72f));
  sendChunk(*recording, positions(1, 43.73f));
  EXPECT_EQ(uploadResults(), (std::vector<bool>{true, false})) << "cached chunks go behind";

  // Cached files are named by second and count up, although now_ never moves in this test.
  const std::string first = std::to_string(kStartSecond);
  const std::string second = std::to_string(kStartSecond + 1);
  const std::string third = std::to_string(kStartSecond + 2);
  EXPECT_EQ(filesIn(cache()), (std::set<std::string>{"meta", first, second, third}));
  // Each cached file has a trip[@/0]name line; the trip's [@/1] line holds 1 here.
  EXPECT_EQ(readWholeFile(at("meta")), trip_.tripId + "[@/0]" + first + "\n" + trip_.tripId +
                                           "[@/0]" + second + "\n" + trip_.tripId + "[@/0]" +
                                           third + "\n" + trip_.tripId + "[@/1]1\n");

  // An online pass posts the three cached files merged into one upload, chunk id 1001; the other
  // tests pair [@/1]4 with 1004 and a trip without that line with 1000.
  recording->sendCachedData(trip_.tripId);
  sendChunk(*recording, positions(2, 43.74f));
  ASSERT_TRUE(service_.waitForPackets(4, kWait));
  const auto received = service_.packets();
  ASSERT_EQ(received.size(), 4u);
  std::vector<int> chunkIds;
  for (const auto& packet : received) {
    chunkIds.push_back(packet.chunkId);
  }
  // The live posts 0 and 1, the merged cached upload 1001, then the next live chunk 2.
  EXPECT_EQ(chunkIds, (std::vector<int>{0, 1, 1001, 2}));
  // 3 + 2 + 1 positions: the chunks at 43.71, 43.72 and 43.73, in the order they were cached.
  EXPECT_EQ(latitudesOf(received[2]).size(), 6u) << "the three cached chunks in one upload";
  EXPECT_NEAR(latitudesOf(received[2]).front(), 43.71, 1e-5);
  EXPECT_NEAR(latitudesOf(received[2]).back(), 43.73, 1e-5);
  EXPECT_EQ(filesIn(cache()), (std::set<std::string>{"meta"}));
  // All cached files are gone and only the trip's counter line is left, now 3.
  EXPECT_EQ(readWholeFile(at("meta")), trip_.tripId + "[@/1]3\n");
  EXPECT_EQ(uploadResults(), (std::vector<bool>{true, false, true, true}));
}

TEST_F(FcdRecorderTest, CompactsNeighboursWhileTheirSizesSumToAt32KiB) {
  struct Case {
    std::vector<std::size_t> sizes;
    std::vector<std::vector<int>> groups;
  };
  // Neighbours merge while their sum stays at or under 32768 bytes: 10000 + 15000 = 25000 joins,
  // but adding 9000 would make 34000; 30000 + 2768 is exactly 32768 and joins; a 40000-byte file
  // stays alone and the files after it start a new group.
  const std::vector<Case> cases{
      {{10000, 15000, 9000}, {{0, 1}, {2}}},
      {{40000}, {{0}}},
      {{40000, 1000, 1000}, {{0}, {1, 2}}},
      {{30000, 2768, 1000}, {{0, 1}, {2}}},
      {{2000, 2000, 2000, 40000, 3000}, {{0, 1, 2}, {3}, {4}}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(cache());
    std::filesystem::create_directory(cache());
    std::string meta;
    for (std::size_t file = 0; file < c.sizes.size(); ++file) {
      const std::string name = std::to_string(100 + file);
      writePacketFile(at(name), "file" + std::to_string(file), c.sizes[file]);
      meta += "T[@/0]" + name + "\n";
    }
    writeWholeFile(at("meta"), meta);
    // Offline, a pass only compacts, so nothing is posted in any case.
    auto offline = recorder(false);
    offline->sendCachedData("T");

    // The index lists the trip's files in order, one per merged group.
    const std::vector<std::string>& files = offline->index().tripFiles.at("T");
    ASSERT_EQ(files.size(), c.groups.size()) << c.sizes.size();
    for (std::size_t group = 0; group < c.groups.size(); ++group) {
      const auto packet = FcdPacket::readFromFile("T", 0, parameters(), at(files[group]));
      ASSERT_NE(packet, nullptr);
      std::string labels;
      // Each merged positions line still starts with its source file's label, which tells which
      // files went into the group.
      for (const std::string& line : splitLinesOf(packet->positions)) {
        labels += line.substr(0, line.find('|')) + " ";
      }
      std::string expected;
      for (const int member : c.groups[group]) {
        expected += "file" + std::to_string(member) + " ";
      }
      EXPECT_EQ(labels, expected);
    }
    // One file per group plus meta.
    EXPECT_EQ(filesIn(cache()).size(), c.groups.size() + 1) << "merged files are removed";
  }
  EXPECT_TRUE(service_.packets().empty());
}

TEST_F(FcdRecorderTest, APassRemovesWhatCannotBeSentAndGoesOn) {
  // Trip A: barometer samples alone, which the service never accepts. B: emptied after the
  // index was read. C: above the cache file bound. D: a good file, an emptied one and
  // another good one, which compaction merges.
  FcdPacket barometerOnly;
  barometerOnly.accelerations = "Barometer data\n1.00|0.500\n";
  ASSERT_TRUE(barometerOnly.writeToFile(at("10")));
  writePositionsFile(at("20"), 43.70);
  writeWholeFile(at("30"), std::string(FcdPacket::kMaxFileBytes + 1, 'x'));
  writePositionsFile(at("40"), 43.71);
  writePositionsFile(at("41"), 43.72);
  writePositionsFile(at("42"), 43.73);
  writeWholeFile(at("meta"), "A[@/0]10\nB[@/0]20\nC[@/0]30\nD[@/0]40\nD[@/0]41\nD[@/0]42\n");

  // The two files emptied next are still listed in the index this recorder holds.
  auto recording = recorder(true);
  writeWholeFile(at("20"), "");
  writeWholeFile(at("41"), "");
  // current is none of A to D, so every cached trip counts as finished.
  recording->sendCachedData("current");

  ASSERT_TRUE(service_.waitForPackets(1, kWait));
  const auto received = service_.packets();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].tripId, "D");
  // D has no [@/1] line, so its cached upload goes out as 1000.
  EXPECT_EQ(received[0].chunkId, 1000);
  // Files 40 and 42 merged; the emptied 41 added nothing.
  ASSERT_EQ(received[0].positions.size(), 2u);
  EXPECT_NEAR(received[0].positions[0].latitude, 43.71, 1e-5);
  EXPECT_NEAR(received[0].positions[1].latitude, 43.73, 1e-5);
  EXPECT_EQ(uploadResults(), (std::vector<bool>{true}));
  EXPECT_EQ(filesIn(cache()), (std::set<std::string>{"meta"}));
  // Every entry is gone, including those whose files were removed without a post.
  EXPECT_EQ(readWholeFile(at("meta")), "");
}

TEST_F(FcdRecorderTest, AfterACompletePassOnlyTheCurrentTripKeepsItsCounter) {
  writePositionsFile(at("100"), 43.70);
  // B has a counter but no files and is not the current trip; C is the current trip.
  writeWholeFile(at("meta"), "A[@/0]100\nA[@/1]4\nB[@/1]2\nC[@/1]1\n");
  auto recording = recorder(false);
  recording->sendCachedData("C");
  // B's line is dropped even offline, while A's file and counter stay for a later online pass.
  EXPECT_EQ(readWholeFile(at("meta")), "A[@/0]100\nA[@/1]4\nC[@/1]1\n")
      << "offline, the pass only compacts";

  recording->setOnline(true);
  recording->sendCachedData("C");
  ASSERT_TRUE(service_.waitForPackets(1, kWait));
  EXPECT_EQ(service_.packets()[0].tripId, "A");
  // A's counter 4 gives chunk id 1004.
  EXPECT_EQ(service_.packets()[0].chunkId, 1004);
  // Once A's file has gone out, A's lines are removed as well, and only the current trip's counter
  // stays.
  EXPECT_EQ(readWholeFile(at("meta")), "C[@/1]1\n");
}

TEST_F(FcdRecorderTest, TheBoundRemovesTheOldestFilesOfFinishedTripsFirst) {
  constexpr std::size_t kMiB = 1024 * 1024;
  struct File {
    std::string trip;
    std::string name;
    std::size_t bytes;
  };
  struct Case {
    const char* what;
    std::vector<File> files;
    std::set<std::string> kept;
  };
  const std::string current = trip_.tripId;
  const std::string added = std::to_string(kStartSecond);
  // The first case holds 4.5 MiB before the new chunk: B's 99 goes first, then A's 100, while the
  // current trip's 98 stays although its name is the lowest.
  std::vector<Case> cases{
      {"bytes, finished trips first, oldest name first",
       {{"B", "99", kMiB / 2},
        {"A", "100", 3 * kMiB / 2},
        {"A", "101", 3 * kMiB / 2},
        {current, "98", kMiB}},
       {"101", "98", added}},
      {"bytes, the current trip's own oldest when nothing else is left",
       {{current, "50", 2 * kMiB}, {current, "51", 2 * kMiB}},
       {"51", added}},
      {"files", {}, {}},
  };
  // The last case fills the cache with kMaxCacheFiles ten-byte files; one more removes file 1, the
  // oldest, so the number of files is bounded apart from their bytes.
  for (std::size_t file = 1; file <= FcdRecorder::kMaxCacheFiles; ++file) {
    cases.back().files.push_back({"A", std::to_string(file), 10});
    if (file > 1) {
      cases.back().kept.insert(std::to_string(file));
    }
  }
  cases.back().kept.insert(added);

  for (const Case& c : cases) {
    std::filesystem::remove_all(cache());
    std::filesystem::create_directory(cache());
    std::string meta;
    for (const File& file : c.files) {
      writeWholeFile(at(file.name), std::string(file.bytes, 'p'));
      meta += file.trip + "[@/0]" + file.name + "\n";
    }
    writeWholeFile(at("meta"), meta);
    auto offline = recorder(false);
    // Offline, the chunk is cached under the name added, and the bound must hold once it is.
    sendChunk(*offline, positions(2, 43.7f));

    std::set<std::string> kept = filesIn(cache());
    kept.erase("meta");
    EXPECT_EQ(kept, c.kept) << c.what;
    std::set<std::string> indexed;
    // The index is read back from disk, so meta must list exactly the files left in the folder.
    for (const auto& entry : FcdCacheIndex::read(cache() + "/").tripFiles) {
      indexed.insert(entry.second.begin(), entry.second.end());
    }
    EXPECT_EQ(indexed, c.kept) << c.what;
  }
}

TEST_F(FcdRecorderTest, NamesOutsideTheRuleReachNothingOutsideTheFolder) {
  writeWholeFile(scratch_ / "meta", "beside the cache");
  writeWholeFile(scratch_ / "outside", "outside");
  std::filesystem::create_directory(at("12"));
  writePositionsFile(at("12/34"), 43.70);
  std::filesystem::create_directory(at("55"));
  writePositionsFile(at("55/1"), 43.70);
  std::filesystem::create_symlink(scratch_ / "outside", at("56"));
  // All digits but 21 of them; the expectations treat it like the other refused names.
  const std::string digits21(21, '4');
  writePositionsFile(at(digits21), 43.70);
  writePositionsFile(at("0"), 43.75);
  // Parent steps, an absolute path, a nested path, an empty name, the long digit run, a folder, a
  // symbolic link, and 0, the only plain file with an accepted name.
  writeWholeFile(at("meta"), "T[@/0]../meta\nT[@/0]/etc/passwd\nT[@/0]12/34\nT[@/0]\nT[@/0]" +
                                 digits21 + "\nT[@/0]55\nT[@/0]56\nT[@/0]0\n");

  auto recording = recorder(true);
  recording->sendCachedData("T");
  ASSERT_TRUE(service_.waitForPackets(1, kWait));
  ASSERT_EQ(service_.packets().size(), 1u) << "only the file named 0 is a cached packet";
  EXPECT_NEAR(service_.packets()[0].positions.at(0).latitude, 43.75, 1e-5);
  // Neither the meta file beside the cache nor the link's target is changed, and none of the
  // refused entries is removed.
  EXPECT_EQ(readWholeFile(scratch_ / "meta"), "beside the cache");
  EXPECT_EQ(readWholeFile(scratch_ / "outside"), "outside");
  EXPECT_TRUE(std::filesystem::exists(at("12/34")));
  EXPECT_TRUE(std::filesystem::exists(at("55/1")));
  EXPECT_TRUE(std::filesystem::is_symlink(at("56")));
  EXPECT_TRUE(std::filesystem::exists(at(digits21)));
  EXPECT_TRUE(std::filesystem::exists("/etc/passwd"));
}

TEST_F(FcdRecorderTest, WithoutAServerHostNothingIsPostedOrCached) {
  ScratchFolder logs;
  EngineLog& log = EngineLog::instance();
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Fcd), true);
  ASSERT_TRUE(log.setLogFolder(logs.path(), 0));

  VXFcdInitParams unaddressed = parameters();
  // A scheme and a path but an empty host.
  unaddressed.serverUrl = "http:///tor";
  auto recording = recorder(unaddressed, true);
  for (int chunk = 0; chunk < 3; ++chunk) {
    // Three chunks of one trip, then one of another trip.
    sendChunk(*recording, positions(2, 43.7f));
  }
  trip_.tripId = "another trip";
  sendChunk(*recording, positions(2, 43.7f));
  log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Fcd), false);

  EXPECT_TRUE(service_.packets().empty());
  EXPECT_TRUE(uploadResults().empty());
  const std::set<std::string> files = filesIn(cache());
  // meta may or may not be created, but no chunk file is.
  EXPECT_TRUE(files.empty() || files == std::set<std::string>{"meta"});
  std::istringstream lines(readWholeFile(logs / "Fcd.appLog"));
  int noAddress = 0;
  for (std::string line; std::getline(lines, line);) {
    noAddress += line.ends_with("No FCD server address") ? 1 : 0;
  }
  // Four chunks over two trips give two lines.
  EXPECT_EQ(noAddress, 2) << "once per trip";

  struct Case {
    const char* url;
    bool host;
  };
  for (const Case& c : std::vector<Case>{{"http://127.0.0.1:8080/tor", true},
                                         {"http://fcd.example/tor", true},
                                         {"http:///tor", false},
                                         {"http://", false},
                                         {"", false},
                                         {"/tor", false}}) {
    // A host is needed between // and the path; a bare path or an empty string has none.
    EXPECT_EQ(fcdUrlHasHost(c.url), c.host) << c.url;
  }
}

TEST_F(FcdRecorderTest, ACacheFolderThatCannotBeUsedCachesNothing) {
  writeWholeFile(scratch_ / "plain file", "not a folder");
  // An empty path, a missing folder and a plain file each leave the recorder with no cache folder.
  for (const std::string& path : {std::string(), scratch_ / "missing", scratch_ / "plain file"}) {
    VXFcdInitParams given = parameters();
    given.cachePath = path;
    auto offline = recorder(given, false);
    EXPECT_EQ(offline->cacheFolder(), "") << path;
    sendChunk(*offline, positions(2, 43.7f));
    offline->sendCachedData(trip_.tripId);
    // Nothing is created in the scratch folder either: the missing folder stays missing.
    EXPECT_EQ(filesIn(scratch_.path()), (std::set<std::string>{"cache", "plain file"})) << path;
    EXPECT_TRUE(filesIn(cache()).empty()) << path;
  }
  auto usable = recorder(false);
  // A usable path gets a trailing slash, both in cacheFolder and in the stored parameters.
  EXPECT_EQ(usable->cacheFolder(), cache() + "/");
  EXPECT_EQ(usable->parameters().cachePath, cache() + "/");
}

TEST_F(FcdRecorderTest, TripIdsAreTheLocalSecondAndTheHashOfTheDeviceIdAndIt) {
  // 999999 microseconds past the start second still falls in that second, so the timestamp must
  // show it.
  now_ = kStartSecond * 1000000 + 999999;
  auto recording = recorder(false);
  std::string timestamp;
  std::string hash;
  recording->makeTripId(timestamp, hash);

  const std::time_t second = kStartSecond;
  std::tm local{};
  ASSERT_NE(localtime_r(&second, &local), nullptr);
  char expected[128];
  // %FT%T%z writes the local date, a T, the local time and the offset from UTC as +hhmm or -hhmm.
  ASSERT_GT(std::strftime(expected, sizeof expected, "%FT%T%z", &local), 0u);
  EXPECT_EQ(timestamp, expected);
  // The hash is the MD5 hex of the device id followed by the timestamp, 32 characters.
  EXPECT_EQ(hash, md5Hex("device-1" + timestamp));
  EXPECT_EQ(hash.size(), 32u);
}

}  // namespace
