// mapc traffic: the traffic service's tree, the segment dictionary and the custom file of
// the Monaco map version, with the manifest that describes them.

#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "shared/vxcc/traffic/CustomTraffic.h"
#include "shared/vxcc/traffic/IncidentTileAnswer.h"
#include "shared/vxcc/traffic/SegmentDictionary.h"
#include "shared/vxcc/traffic/TrafficTileAnswer.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"
#include "tests/tools/mapc/MonacoManifest.h"

namespace {

namespace fs = std::filesystem;

// The map version whose compiled data is copied and processed. It names folders in the maps tree,
// the service tree and the traffic answers.
constexpr const char* kVersion = "20150413";

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A view over the string's bytes, valid only while that string lives unchanged, so it is passed
// straight into the parsers.
std::span<const uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Every file under `folder` by its relative path.
std::map<std::string, std::string> treeOf(const fs::path& folder) {
  // Holds every file's bytes, so two trees compare equal only when they have the same relative
  // paths and identical contents.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).string()] = readBytes(entry.path());
    }
  }
  return files;
}

// A scratch copy of the compiled version and the outputs of one run of mapc traffic.
class TrafficRun {
 public:
  // Copies the compiled version into this run's own scratch tree, because mapc traffic writes
  // trafficdictionary into that version's folder. Each run thus starts from the same data.
  explicit TrafficRun(const fs::path& scratch) : root_(scratch) {
    fs::create_directories(root_ / "maps" / "v1");
    fs::copy(monaco_manifest::dataFolder() / "maps" / "v1" / kVersion,
             root_ / "maps" / "v1" / kVersion, fs::copy_options::recursive);
    const std::string command = std::string(MAPC_PATH) + " traffic --maps " +
                                (root_ / "maps").string() + " --version " + kVersion +
                                " --input " + MONACO_EXTRACT + " --output " +
                                (root_ / "traffic").string() + " --service-tree " +
                                (root_ / "mapservice").string();
    // Keeps std::system's raw status, which equals 0 only for a normal exit with code 0; that is
    // all the tests check.
    status_ = std::system(command.c_str());
  }

  int status() const { return status_; }
  fs::path traffic() const { return root_ / "traffic"; }
  fs::path dictionary() const { return root_ / "maps" / "v1" / kVersion / "trafficdictionary"; }
  fs::path serviceDictionary() const {
    return root_ / "mapservice" / "v1" / kVersion / "trafficdictionary";
  }

 private:
  fs::path root_;
  int status_ = -1;
};

class MapcTrafficTest : public ::testing::Test {
 protected:
  // Runs mapc traffic once for the whole suite and parses its manifest. Every test reads this
  // first run, and only the byte-comparison test makes a second one.
  static void SetUpTestSuite() {
    // An empty data folder means that YPK_DATA_DIR is not set, and the suite stops here before
    // running mapc.
    ASSERT_FALSE(monaco_manifest::dataFolder().empty()) << "YPK_DATA_DIR is not set";
    scratch_ = fs::temp_directory_path() / ("mapc-traffic-" + std::to_string(::getpid()));
    fs::remove_all(scratch_);
    first_ = new TrafficRun(scratch_ / "first");
    ASSERT_EQ(first_->status(), 0);
    std::ifstream in(first_->traffic() / "traffic-manifest.json");
    // Passing nullptr for the errors discards the parse message, so only success is checked.
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &manifest_, nullptr));
  }

  static void TearDownTestSuite() {
    delete first_;
    fs::remove_all(scratch_);
  }

  static inline fs::path scratch_;
  // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite.
  static inline TrafficRun* first_ = nullptr;
  static inline Json::Value manifest_;
};

TEST_F(MapcTrafficTest, WritesTheSameBytesOnTwoRuns) {
  // A second run in its own scratch folder must write the same traffic tree and the same
  // dictionary. The dictionary copy in the service tree must also match the one in the maps tree.
  const TrafficRun second(scratch_ / "second");
  ASSERT_EQ(second.status(), 0);
  const auto tree = treeOf(first_->traffic());
  EXPECT_EQ(tree, treeOf(second.traffic()));
  EXPECT_EQ(treeOf(first_->dictionary()), treeOf(second.dictionary()));
  EXPECT_EQ(treeOf(first_->dictionary()), treeOf(first_->serviceDictionary()));
  EXPECT_TRUE(tree.contains("traffic-manifest.json"));
  EXPECT_TRUE(tree.contains(std::string("service/modtraffic-") + kVersion + ".txt"));
}

TEST_F(MapcTrafficTest, FlowAnswersHoldTheManifestsRecordsWithEveryBucketAndSplits) {
  const Json::Value& situations = manifest_["situations"];
  // getMemberNames returns sorted names, so this demands exactly the two situations a and b.
  ASSERT_EQ(situations.getMemberNames(), (std::vector<std::string>{"a", "b"}));
  EXPECT_NE(situations["a"]["timestamp"], situations["b"]["timestamp"]);
  std::set<int> buckets;
  std::set<std::size_t> splitCounts;
  std::map<std::string, int> closedRecords;
  for (const std::string& name : situations.getMemberNames()) {
    const Json::Value& situation = situations[name];
    ASSERT_FALSE(situation["tiles"].empty());
    for (const Json::Value& tile : situation["tiles"]) {
      // Each tile's flow answer sits under service at
      // <situation>/VxTraffic/<version>/<tile>/<level>.
      const std::string path = name + "/VxTraffic/" + kVersion + "/" + tile["tile"].asString() +
                               "/" + tile["level"].asString();
      SCOPED_TRACE(path);
      std::vector<TrafficSegmentRecord> records;
      int32_t timestamp = 0;
      int32_t header = 0;
      const std::string answer = readBytes(first_->traffic() / "service" / path);
      ASSERT_EQ(parseFlowTileResponse(bytesOf(answer), records, timestamp, header),
                kTrafficTileDone);
      EXPECT_EQ(timestamp, situation["timestamp"].asInt());
      const Json::Value& listed = tile["segments"];
      // Records must come back in the manifest's order, one for each listed entry, which is laid
      // out as [segment index, direction, speed, splits, buckets].
      ASSERT_EQ(records.size(), listed.size());
      for (Json::ArrayIndex i = 0; i < listed.size(); ++i) {
        const TrafficSegmentRecord& record = records[i];
        const Json::Value& entry = listed[i];
        EXPECT_EQ(record.tileId, tile["tile"].asInt());
        EXPECT_EQ(record.segmentIndex, entry[0].asInt());
        EXPECT_EQ(record.direction, entry[1].asInt());
        ASSERT_EQ(record.splits.size(), entry[3].size());
        for (Json::ArrayIndex s = 0; s < entry[3].size(); ++s) {
          // Splits are listed as integers in 256ths, so 64 in the manifest must read back exactly
          // as 0.25.
          EXPECT_EQ(record.splits[s], entry[3][s].asInt() / 256.0f);
        }
        ASSERT_EQ(record.buckets.size(), entry[4].size());
        bool closed = false;
        for (Json::ArrayIndex b = 0; b < entry[4].size(); ++b) {
          EXPECT_EQ(record.buckets[b], entry[4][b].asInt());
          buckets.insert(record.buckets[b]);
          // A record with any bucket equal to 0 counts as closed.
          closed = closed || record.buckets[b] == 0;
        }
        // For a closed record, the manifest lists speed 1 in place of the record's own speed.
        EXPECT_EQ(closed ? 1 : record.speed, entry[2].asInt());
        closedRecords[name] += closed ? 1 : 0;
        splitCounts.insert(record.splits.size());
      }
    }
  }
  // Across both situations, the answers must use exactly these bucket values and from zero to
  // three splits, so each kind is exercised at least once.
  EXPECT_EQ(buckets, (std::set<int>{0, 1, 2, 3, 4, 255}));
  EXPECT_EQ(splitCounts, (std::set<std::size_t>{0, 1, 2, 3}));
  // The primary stretch closes both ways in "b" only.
  EXPECT_EQ(closedRecords["a"], 0);
  // Each segment of the closed stretch closes in both directions, giving two records per segment.
  EXPECT_EQ(closedRecords["b"], 2 * static_cast<int>(manifest_["closedStretch"]["segments"].size()));
}

TEST_F(MapcTrafficTest, IncidentAnswersCarryTheManifestsIncidents) {
  std::map<int, Json::Value> listed;
  for (const Json::Value& incident : manifest_["incidents"]) {
    // Indexes the manifest's incidents by id; if an id repeated, the last entry would be kept.
    listed[incident["id"].asInt()] = incident;
  }
  // Three road works (the extract's construction ways), the closure and the accident.
  EXPECT_EQ(listed.size(), 5u);
  for (const int id : {1001, 1002, 1003, 2001, 3001}) {
    EXPECT_TRUE(listed.contains(id)) << id;
  }
  // Incident 2001 is the closure: it is closed, has open code 0 and lists two segments for each
  // closed-stretch segment.
  EXPECT_TRUE(listed[2001]["closed"].asBool());
  EXPECT_EQ(listed[2001]["openCode"].asInt(), 0);
  EXPECT_EQ(listed[2001]["segments"].size(),
            2 * manifest_["closedStretch"]["segments"].size());

  std::size_t carried = 0;
  // Only situation b's incident answers are read, and each file there is named after its tile.
  for (const fs::directory_entry& entry : fs::directory_iterator(
           first_->traffic() / "service" / "b" / "VxIncidents" / kVersion)) {
    std::vector<Incident> incidents;
    int32_t timestamp = 0;
    int32_t header = 0;
    ASSERT_EQ(parseIncidentTileResponse(bytesOf(readBytes(entry.path())), incidents, timestamp,
                                        header),
              kTrafficTileDone);
    for (const Incident& incident : incidents) {
      ++carried;
      ASSERT_TRUE(listed.contains(incident.id)) << incident.id;
      const Json::Value& expected = listed[incident.id];
      // The file that carries an incident must be the tile that the manifest names for it.
      EXPECT_EQ(entry.path().filename().string(), expected["tile"].asString());
      EXPECT_EQ(incident.type, expected["type"].asInt());
      EXPECT_EQ(incident.openCode, expected["openCode"].asInt());
      EXPECT_EQ(incident.x, expected["x"].asInt());
      EXPECT_EQ(incident.y, expected["y"].asInt());
      EXPECT_FLOAT_EQ(incident.longitude, expected["longitude"].asFloat());
      EXPECT_FLOAT_EQ(incident.latitude, expected["latitude"].asFloat());
      EXPECT_FLOAT_EQ(incident.delayMins, expected["delayMins"].asFloat());
      EXPECT_EQ(incident.roadName, expected["roadName"].asString());
      ASSERT_EQ(incident.segments.size(), expected["segments"].size());
      for (Json::ArrayIndex s = 0; s < incident.segments.size(); ++s) {
        EXPECT_EQ(incident.segments[s].tileId, expected["segments"][s][0].asInt());
        EXPECT_EQ(incident.segments[s].segmentIndex, expected["segments"][s][1].asInt());
        EXPECT_EQ(incident.segments[s].direction, expected["segments"][s][2].asInt());
      }
    }
  }
  // The number of incidents carried across all the tile files must equal the number listed.
  EXPECT_EQ(carried, listed.size());
}

TEST_F(MapcTrafficTest, DictionaryFilesHoldOneCodePerElementOnItsSegments) {
  std::size_t codes = 0;
  for (const Json::Value& file : manifest_["dictionary"]) {
    SCOPED_TRACE(file["file"].asString());
    const std::string bytes = readBytes(first_->dictionary() / file["file"].asString());
    SegmentDictionary dictionary;
    // Each dictionary file goes into a fresh SegmentDictionary, and addCodes must report as many
    // codes as the manifest lists for that file.
    EXPECT_EQ(dictionary.addCodes(bytesOf(bytes).data(), bytes.size()), file["codes"].size());
    for (const Json::Value& listed : file["codes"]) {
      ++codes;
      // A code packs tile and element as tile * 4096 + element; for example, tile 3 and element 5
      // give 12293.
      EXPECT_EQ(listed["code"].asInt(), file["tile"].asInt() * 4096 + listed["element"].asInt());
      const DictionaryCode* code = dictionary.findCode(listed["code"].asInt());
      ASSERT_NE(code, nullptr);
      ASSERT_EQ(code->chain.size(), listed["chain"].size());
      ASSERT_FALSE(code->chain.empty());
      // In each listed chain link, [1] is the segment index and [3] the length, and every link
      // must stay in the file's tile.
      for (Json::ArrayIndex i = 0; i < code->chain.size(); ++i) {
        EXPECT_EQ(code->chain[i].tileId, file["tile"].asInt());
        EXPECT_EQ(code->chain[i].segmentIndex, listed["chain"][i][1].asInt());
        EXPECT_EQ(code->chain[i].length, listed["chain"][i][3].asInt());
      }
    }
  }
  // The codes summed across all files must equal the element counts summed over the compiled
  // manifest's road tiles: one code per road element.
  Json::Value compiled;
  ASSERT_TRUE(monaco_manifest::read(compiled));
  std::size_t elements = 0;
  for (const Json::Value& tile : compiled["tiles"]) {
    if (tile["kind"].asString() == "road") {
      elements += tile["elements"].asUInt();
    }
  }
  EXPECT_EQ(codes, elements);
}

TEST_F(MapcTrafficTest, CustomFileGivesItsFlowLinesAndTwoIncidents) {
  const Json::Value& custom = manifest_["custom"];
  const std::string text = readBytes(first_->traffic() / "service" / custom["file"].asString());
  // The locator puts every coordinate in tile 1, so all of the file's incidents are expected under
  // key 1.
  const CustomTrafficContent content =
      parseCustomTraffic(text, [](double, double, int32_t& tileId) {
        tileId = 1;
        return true;
      });
  std::vector<uint32_t> flowTiles;
  for (const Json::Value& flow : custom["flows"]) {
    // Collects each flow's tile in order of first appearance; changedTiles must match both that
    // list and its order.
    if (std::find(flowTiles.begin(), flowTiles.end(), flow["tile"].asUInt()) == flowTiles.end()) {
      flowTiles.push_back(flow["tile"].asUInt());
    }
    // Flow is keyed by tile and then by segment * 2 + direction; for example, segment 7 in
    // direction 1 has key 15.
    const SegmentTraffic& read = content.flow.at(flow["tile"].asInt())
                                     .at(flow["segment"].asInt() * 2 + flow["direction"].asInt());
    EXPECT_EQ(read.speed, flow["speed"].asInt());
    // Each custom flow line gives exactly one bucket.
    EXPECT_EQ(read.buckets, (std::vector<uint8_t>{static_cast<uint8_t>(flow["bucket"].asInt())}));
  }
  EXPECT_EQ(content.changedTiles, flowTiles);
  ASSERT_EQ(custom["incidents"].size(), 2u);
  // The first incident is a closure over two segments, and the second carries a 6-minute delay.
  ASSERT_EQ(content.incidents.at(1).size(), 2u);
  EXPECT_TRUE(content.incidents.at(1)[0].closed);
  EXPECT_EQ(content.incidents.at(1)[0].segments.size(), 2u);
  EXPECT_FLOAT_EQ(content.incidents.at(1)[1].delayMins, 6.0f);
}

}  // namespace
