// mapc compile on tiny hand-made OSM files.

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
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/data/access/TileIndexTree.h"
#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "shared/vxcc/data/formats/RoadAttributeTable.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/data/formats/ShapeTile.h"
#include "shared/vxcc/data/formats/StoredTileFile.h"

namespace {

namespace fs = std::filesystem;

// Two streets crossing at node 2, one of them oneway=-1 with a damaged name, maxspeed in
// mph and a layer that is no number, the other with a bollard; no left turn between them.
constexpr const char* kCrossing = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
 <node id="1" lat="43.7300" lon="7.4200"/>
 <node id="2" lat="43.7300" lon="7.4210"/>
 <node id="3" lat="43.7300" lon="7.4220"/>
 <node id="4" lat="43.7310" lon="7.4210"/>
 <node id="5" lat="43.7300" lon="7.4210"/>
 <node id="6" lat="43.7290" lon="7.4210"/>
 <node id="7" lat="43.7305" lon="7.4210"><tag k="barrier" v="bollard"/></node>
 <node id="8" lat="43.7301" lon="7.4215">
  <tag k="addr:housenumber" v="12b"/><tag k="addr:street" v="Rue A/B#1"/>
 </node>
 <node id="9" lat="43.7299" lon="7.4205">
  <tag k="addr:housenumber" v="2"/><tag k="addr:street" v="Rue A/B#1"/>
 </node>
 <node id="10" lat="43.7299" lon="7.4215">
  <tag k="addr:housenumber" v="10"/><tag k="addr:street" v="Rue A/B#1"/>
 </node>
 <way id="10">
  <nd ref="1"/><nd ref="2"/><nd ref="2"/><nd ref="3"/>
  <tag k="highway" v="residential"/>
  <tag k="name" v="Rue A/B#1"/>
  <tag k="oneway" v="-1"/>
  <tag k="maxspeed" v="20 mph"/>
  <tag k="layer" v="high"/>
 </way>
 <way id="11">
  <nd ref="4"/><nd ref="7"/><nd ref="2"/><nd ref="6"/>
  <tag k="highway" v="primary"/>
 </way>
 <way id="12">
  <nd ref="5"/><nd ref="6"/>
  <tag k="highway" v="raceway"/>
 </way>
 <way id="30">
  <nd ref="9"/><nd ref="10"/>
  <tag k="addr:interpolation" v="even"/>
 </way>
 <relation id="20">
  <member type="way" ref="10" role="from"/>
  <member type="node" ref="2" role="via"/>
  <member type="way" ref="11" role="to"/>
  <tag k="type" v="restriction"/>
  <tag k="restriction" v="no_left_turn"/>
 </relation>
 <relation id="21">
  <member type="way" ref="10" role="from"/>
  <member type="node" ref="99" role="via"/>
  <member type="way" ref="11" role="to"/>
  <tag k="type" v="restriction"/>
  <tag k="restriction" v="no_u_turn"/>
 </relation>
</osm>
)";

// Test fixture that runs the mapc binary on inputs it writes itself. Each test gets its own
// scratch folder, and everything the run produces goes into that folder, so the test can inspect
// it and remove it afterwards.
class CompileCommandTest : public ::testing::Test {
 protected:
  // The folder name includes the process id so that test processes running at the same time do not
  // share a folder. Removing the folder first clears anything left behind by an earlier process
  // with the same id.
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("mapc_compile_test_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  // Deletes the whole scratch folder, including every output tree and log the test created.
  void TearDown() override { fs::remove_all(folder_); }

  // The run's messages go to `messages` when it is given.
  int compile(const std::string& input, const std::string& output, const std::string& extra = {},
              std::string* messages = nullptr) {
    // One log file serves every call and is truncated by the shell redirection, so `messages` only
    // ever holds the latest run's stdout and stderr combined.
    const fs::path log = folder_ / "mapc.log";
    // The input and output paths are wrapped in single quotes so that a temp path with spaces
    // stays one argument. `extra` is appended unquoted because it carries several options, and
    // callers quote their own paths inside it.
    const std::string command = std::string(MAPC_PATH) + " compile --input '" + input +
                                "' --output '" + output + "' " + extra + " > '" + log.string() +
                                "' 2>&1";
    // On POSIX, std::system returns a wait status rather than the program's exit code, so it is
    // decoded below.
    const int status = std::system(command.c_str());
    if (messages != nullptr) {
      *messages = readAll(log);
    }
    // A run killed by a signal maps to -1. That value never equals the 0, 1 or 2 that the tests
    // expect, so a crash always fails the comparison.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Parses the manifest written into the output root. A parse failure is recorded as a non-fatal
  // test failure together with the parser's errors, and the test then goes on with `root` as it
  // was left.
  static Json::Value manifestOf(const fs::path& output) {
    std::ifstream in(output / "mapc-manifest.json");
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors;
    return root;
  }
  // The temporary ofstream is flushed and closed at the end of the full expression, so the file is
  // complete before its path is handed to mapc. Binary mode keeps the bytes exactly as given.
  fs::path writeInput(const std::string& name, const std::string& bytes) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // A missing or unreadable file gives an empty string, because both iterators then compare equal
  // at once.
  static std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Root of everything a test writes. It is set in SetUp and removed in TearDown.
  fs::path folder_;
};

// A damaged input must end the run with status 1 and leave no version folder or manifest. An
// invalid option must give status 2 instead.
TEST_F(CompileCommandTest, UnreadableOrTruncatedInputEndsWithStatusOneAndNoOutput) {
  // The sample extract is found through the YPK_SHARED_DIR environment variable, which must be set
  // for this test.
  const std::string monaco =
      readAll(fs::path(std::getenv("YPK_SHARED_DIR")) / "data" / "osm" / "monaco.osm.pbf");
  // Guards that the sample is real data, so that its first half is still a sizable file that
  // breaks partway through.
  ASSERT_GT(monaco.size(), 1000u);
  const fs::path truncated = writeInput("cut.osm.pbf", monaco.substr(0, monaco.size() / 2));
  EXPECT_EQ(compile(truncated.string(), (folder_ / "out").string()), 1);
  // 20150413 is the version folder mapc uses when no --version is given, as the later tests also
  // show.
  EXPECT_FALSE(fs::exists(folder_ / "out" / "v1" / "20150413"));
  EXPECT_FALSE(fs::exists(folder_ / "out" / "mapc-manifest.json"));
  EXPECT_EQ(compile((folder_ / "missing.osm.pbf").string(), (folder_ / "out").string()), 1);
  // The seven-digit version is refused with status 2 even though the input is also broken. The bad
  // option therefore decides the status ahead of the bad input.
  EXPECT_EQ(compile(truncated.string(), (folder_ / "out").string(), "--version 2015041"), 2);
}

// Two runs with identical arguments into folders a and b must produce identical bytes. Because the
// output paths differ, the equal manifests also show that the manifest does not embed the output
// folder.
TEST_F(CompileCommandTest, SmallExtractCompilesReproduciblyIntoRawTiles) {
  const fs::path input = writeInput("crossing.osm", kCrossing);
  ASSERT_EQ(compile(input.string(), (folder_ / "a").string(), "--raw --version 20200101"), 0);
  ASSERT_EQ(compile(input.string(), (folder_ / "b").string(), "--raw --version 20200101"), 0);
  const fs::path version = folder_ / "a" / "v1" / "20200101";
  // Only files that exist under a are compared. Each one is looked up at the same relative path
  // under b.
  for (const auto& entry : fs::recursive_directory_iterator(version)) {
    if (entry.is_regular_file()) {
      const fs::path twin = folder_ / "b" / fs::relative(entry.path(), folder_ / "a");
      EXPECT_EQ(readAll(entry.path()), readAll(twin)) << entry.path();
    }
  }
  EXPECT_EQ(readAll(folder_ / "a" / "mapc-manifest.json"),
            readAll(folder_ / "b" / "mapc-manifest.json"));

  // The attribute table is read as 8-byte records, so the record count is the file size divided by
  // 8.
  const std::string attributes = readAll(version / "meta" / "attributes");
  const RoadAttributeTable table{reinterpret_cast<const uint8_t*>(attributes.data()),
                                 attributes.size() / 8};
  ASSERT_EQ(table.count, 2u);  // raceway is not written
  int roadTiles = 0;
  size_t elements = 0;
  size_t segments = 0;
  std::vector<RoadPointRecord> restrictions;
  std::vector<RoadPointRecord> barriers;
  std::vector<TileEntryLink> houseNumbers;
  // Tile ids are read from 1 upwards until the first missing file. This assumes the ids are
  // contiguous.
  for (uint32_t id = 1; fs::exists(version / "cache" / (std::to_string(id) + ".rng")); ++id) {
    const fs::path path = version / "cache" / (std::to_string(id) + ".rng");
    EXPECT_EQ(readAll(path)[0], '\0');
    MemoryStream body(0);
    RoadTile tile;
    ASSERT_TRUE(readStoredTileFile(path.string(), body));
    // The id passed to decode is the one taken from the file name.
    ASSERT_TRUE(tile.decode(body, static_cast<int32_t>(id), 0x19F));
    ++roadTiles;
    elements += tile.elements.size();
    segments += tile.segments.size();
    // Records are gathered across all tiles. Table A holds the restrictions and node costs, and
    // table B holds the barriers.
    restrictions.insert(restrictions.end(), tile.pointRecordsA.begin(), tile.pointRecordsA.end());
    barriers.insert(barriers.end(), tile.pointRecordsB.begin(), tile.pointRecordsB.end());
    houseNumbers.insert(houseNumbers.end(), tile.linkRecords.begin(), tile.linkRecords.end());
    for (const RoadSegment& segment : tile.segments) {
      // Type 19 is the residential street, way 10, the one with oneway=-1, "20 mph" and the bad
      // layer value.
      if (table.type(segment.attributeIndex) == 19) {
        EXPECT_EQ(table.flags(segment.attributeIndex), 0x8501);  // one-way, mph, cars, pedestrians
        EXPECT_EQ(table.speedByte(segment.attributeIndex), 20);
        // The manifest text confirms one relation was dropped. The search relies on the manifest's
        // exact " : " spacing.
        EXPECT_EQ(segment.country, 74);  // no boundary: the default country
      }
    }
  }
  EXPECT_EQ(roadTiles, 2);  // levels 2 and 5
  EXPECT_EQ(elements, 2u);
  EXPECT_EQ(segments, 5u);  // both streets cut at the crossing, one also at its bollard
  // The one with a missing via node is skipped; the other lies in the tiles of both streets,
  // and the bollard on the primary road stops cars there.
  ASSERT_EQ(restrictions.size(), 3u);
  // Kind 0x0A is the no_* turn ban for cars, as the expected table in the next test also shows.
  // codes[0] is the via node, and codes[1] and codes[2] are the two segments of the turn.
  EXPECT_EQ(restrictions[0].bytes[0], 0x0A);
  // The turn goes from one street to the other, so its from and to codes differ. The via code
  // differs from both.
  EXPECT_NE(restrictions[0].codes[0], restrictions[0].codes[1]);
  EXPECT_NE(restrictions[0].codes[1], restrictions[0].codes[2]);
  // 12b on the right of the westbound street, a quarter along it.
  // 2 to 10 every second number on the left, at 75 and 25 percent.
  ASSERT_EQ(houseNumbers.size(), 4u);
  // The first link record holds 12b. Its numeric part 12 sits in the first word.
  EXPECT_EQ(houseNumbers[0].firstWord, 12u);
  EXPECT_EQ(houseNumbers[0].secondWord, 0x6262u);
  // The value packs two 7-bit percentage fields, here 25 and 25: 25 | 25 << 7 = 3225.
  EXPECT_EQ(houseNumbers[0].value, 25 | 25 << 7);
  // The last record is the interpolated range 2 to 10. It has bit 31 set beside the first number
  // 2, and its last number 10 is in the second word.
  EXPECT_EQ(houseNumbers[3].firstWord, 2u | 1u << 31);
  EXPECT_EQ(houseNumbers[3].secondWord, 10u);
  // The fields are 25 and 75 in the low 14 bits, plus the step 2 starting at bit 14. That gives 25
  // + 9600 + 32768 = 42393.
  EXPECT_EQ(houseNumbers[3].value, 25 | 75 << 7 | 2 << 14);
  ASSERT_EQ(barriers.size(), 1u);
  // The single barrier record is the bollard on the primary road: kind 0x10, class 3, matching
  // node 8 in table B of the next test.
  EXPECT_EQ(barriers[0].bytes[0], 0x10);
  EXPECT_EQ(barriers[0].bytes[1], 3);
  EXPECT_NE(readAll(folder_ / "a" / "mapc-manifest.json")
                .find("\"restrictions with missing members\" : 1"),
            std::string::npos);
  // The street name is stored in the text file of tile 2 with '/' and '#' each turned into '-'.
  const std::string texts = readAll(version / "cache" / "2.tstext");
  EXPECT_NE(texts.find("Rue A-B-1"), std::string::npos);
}

// Residential street A (way 100: 1-2-3) crosses primary B (way 101: 4-2-5); C (way 103:
// 3-7-6) has traffic signals at 7, D (way 104: 5-8-9) a bollard at 8. Relations: 200-204
// are written, 205-207 dropped.
constexpr const char* kRestrictions = R"osm(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
 <node id="1" lat="43.7300" lon="7.4200"/>
 <node id="2" lat="43.7300" lon="7.4210"/>
 <node id="3" lat="43.7300" lon="7.4220"/>
 <node id="4" lat="43.7310" lon="7.4210"/>
 <node id="5" lat="43.7290" lon="7.4210"/>
 <node id="6" lat="43.7300" lon="7.4240"/>
 <node id="7" lat="43.7300" lon="7.4230"><tag k="highway" v="traffic_signals"/></node>
 <node id="8" lat="43.7285" lon="7.4210"><tag k="barrier" v="bollard"/></node>
 <node id="9" lat="43.7280" lon="7.4210"/>
 <way id="100"><nd ref="1"/><nd ref="2"/><nd ref="3"/><tag k="highway" v="residential"/></way>
 <way id="101"><nd ref="4"/><nd ref="2"/><nd ref="5"/><tag k="highway" v="primary"/></way>
 <way id="103"><nd ref="3"/><nd ref="7"/><nd ref="6"/><tag k="highway" v="residential"/></way>
 <way id="104"><nd ref="5"/><nd ref="8"/><nd ref="9"/><tag k="highway" v="residential"/></way>
 <relation id="200">
  <member type="way" ref="100" role="from"/><member type="node" ref="2" role="via"/>
  <member type="way" ref="101" role="to"/>
  <tag k="type" v="restriction"/><tag k="restriction" v="no_left_turn"/>
 </relation>
 <relation id="201">
  <member type="way" ref="100" role="from"/><member type="node" ref="2" role="via"/>
  <member type="way" ref="100" role="to"/>
  <tag k="type" v="restriction"/><tag k="restriction" v="only_straight_on"/>
 </relation>
 <relation id="202">
  <member type="way" ref="101" role="from"/><member type="node" ref="2" role="via"/>
  <member type="way" ref="100" role="to"/>
  <tag k="type" v="restriction"/><tag k="restriction:bicycle" v="no_right_turn"/>
 </relation>
 <relation id="203">
  <member type="way" ref="100" role="from"/><member type="node" ref="3" role="via"/>
  <member type="way" ref="103" role="to"/>
  <tag k="type" v="restriction"/><tag k="restriction" v="no_straight_on"/>
  <tag k="restriction:bicycle" v="no_straight_on"/><tag k="except" v="psv;bicycle"/>
 </relation>
 <relation id="204">
  <member type="way" ref="101" role="from"/><member type="node" ref="5" role="via"/>
  <member type="way" ref="101" role="to"/>
  <tag k="type" v="restriction"/><tag k="restriction" v="no_u_turn"/>
 </relation>
 <relation id="205">
  <member type="way" ref="100" role="from"/><member type="way" ref="101" role="via"/>
  <member type="way" ref="104" role="to"/>
  <tag k="type" v="restriction"/><tag k="restriction" v="no_left_turn"/>
 </relation>
 <relation id="206">
  <member type="way" ref="100" role="from"/><member type="node" ref="2" role="via"/>
  <member type="way" ref="101" role="to"/>
  <tag k="type" v="restriction"/><tag k="restriction:conditional" v="no_left_turn @ (Mo-Fr)"/>
 </relation>
 <relation id="207">
  <member type="way" ref="100" role="from"/><member type="node" ref="2" role="via"/>
  <member type="way" ref="101" role="to"/>
  <tag k="type" v="restriction"/><tag k="restriction" v="no_left_turn"/>
  <tag k="except" v="motorcar"/>
 </relation>
</osm>
)osm";

// Each restriction relation and each tagged node must yield records with the expected kind and
// class bytes. Each record must appear in every tile listed in the manifest, and dropped relations
// must be counted by reason.
TEST_F(CompileCommandTest, RestrictionAndNodeCostRecordsFollowTheirTagsIntoEveryTileTheyTouch) {
  const fs::path input = writeInput("restrictions.osm", kRestrictions);
  ASSERT_EQ(compile(input.string(), (folder_ / "R").string(), "--raw --version 20200101"), 0);
  const fs::path cache = folder_ / "R" / "v1" / "20200101" / "cache";
  std::map<uint32_t, RoadTile> tiles;
  size_t segments = 0;
  for (uint32_t id = 1; fs::exists(cache / (std::to_string(id) + ".rng")); ++id) {
    MemoryStream body(0);
    ASSERT_TRUE(readStoredTileFile((cache / (std::to_string(id) + ".rng")).string(), body));
    // tiles[id] default-constructs a RoadTile, which is then decoded in place. Later lookups with
    // `at` therefore find only decoded tiles.
    ASSERT_TRUE(tiles[id].decode(body, static_cast<int32_t>(id), 0x19F));
    segments += tiles[id].segments.size();
  }
  EXPECT_EQ(segments, 8u);  // every way cut once: at a crossing, the signals or the bollard

  const Json::Value manifest = manifestOf(folder_ / "R");
  const Json::Value& routing = manifest["routing"];
  // (source, table) → kind byte, class byte, number of tiles.
  std::map<std::pair<std::string, std::string>, std::tuple<unsigned, unsigned, unsigned>> written;
  for (const Json::Value& record : routing["records"]) {
    // Relations and nodes share one key space, told apart by the "relation " or "node " prefix.
    const std::string source = record.isMember("relation")
                                   ? "relation " + record["relation"].asString()
                                   : "node " + record["node"].asString();
    written[{source, record["table"].asString()}] = {
        record["kind"].asUInt(), record["class"].asUInt(), record["tiles"].size()};
    // The record sits in each tile it names, at its via node.
    for (const Json::Value& tile : record["tiles"]) {
      // `at` throws if the manifest names a tile that was not decoded, which fails the test.
      const RoadTile& decoded = tiles.at(tile.asUInt());
      const auto& table =
          record["table"].asString() == "A" ? decoded.pointRecordsA : decoded.pointRecordsB;
      // A match needs the same kind and class bytes and a via code, codes[0], that is an endpoint
      // of some segment in that tile. Only existence is checked, not which relation produced the
      // record.
      const bool found = std::any_of(table.begin(), table.end(), [&](const RoadPointRecord& r) {
        return r.bytes[0] == record["kind"].asUInt() && r.bytes[1] == record["class"].asUInt() &&
               std::any_of(decoded.segments.begin(), decoded.segments.end(),
                           [&](const RoadSegment& s) {
                             return s.startCode == r.codes[0] || s.endCode == r.codes[0];
                           });
      });
      EXPECT_TRUE(found) << source << " in tile " << tile.asUInt();
    }
  }
  // Relation 200 counts 2 tiles because its via node 2 lies on both the residential and the
  // primary street, and those are written at different levels.
  const std::map<std::pair<std::string, std::string>, std::tuple<unsigned, unsigned, unsigned>>
      expected = {
          {{"relation 200", "A"}, {0x0A, 0, 2}},  // no_*: kind 2, cars; residential and primary
          {{"relation 201", "A"}, {0x09, 0, 1}},  // only_*: kind 1, cars
          {{"relation 202", "A"}, {0x12, 0, 2}},  // restriction:bicycle: bicycles only
          {{"relation 203", "A"}, {0x0A, 0, 1}},  // except takes the bicycles out
          {{"relation 204", "A"}, {0x0A, 0, 1}},
          {{"node 7", "A"}, {0x0B, 0, 1}},  // traffic signals: a car node cost
          {{"node 8", "A"}, {0x08, 0, 1}},  // the bollard stops cars
          {{"node 8", "B"}, {0x10, 3, 1}},  // and is a bicycle barrier of class 3
      };
  EXPECT_EQ(written, expected);
  // Relation 205 has a via way, 206 has only a conditional restriction, and 207 exempts motorcar,
  // which leaves no routed vehicle bound. Each reason is counted once.
  const std::pair<const char*, unsigned> dropped[] = {
      {"restrictions with a via way", 1},
      {"restrictions with only a conditional", 1},
      {"restrictions that bind no routed vehicle", 1},
  };
  for (const auto& [what, count] : dropped) {
    EXPECT_EQ(routing["dropped"][what].asUInt(), count) << what;
  }

  // Straight on along one way leads to its far side; the U-turn ban leads back (from = to).
  for (const auto& [id, tile] : tiles) {
    // Relation 201 is only_straight_on from way 100 to way 100 via node 2. Since way 100 is cut at
    // node 2, from and to are its two halves and must differ.
    for (const RoadPointRecord& record : tile.pointRecordsA) {
      if (record.bytes[0] == 0x09) {
        EXPECT_NE(record.codes[1], record.codes[2]);
      }
    }
  }
  // Only relation 204, the U-turn ban on way 101 at its end node 5, has from equal to to. The
  // single segment 2–5 is both. Every other no_* record joins two different segments.
  size_t backAlongOneSegment = 0;
  for (const auto& [id, tile] : tiles) {
    for (const RoadPointRecord& record : tile.pointRecordsA) {
      backAlongOneSegment += record.bytes[0] == 0x0A && record.codes[1] == record.codes[2];
    }
  }
  EXPECT_EQ(backAlongOneSegment, 1u);
}

// Every regular file below `root`, by relative path.
std::map<std::string, std::string> filesBelow(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[fs::relative(entry.path(), root).string()] = {std::istreambuf_iterator<char>(in),
                                                          std::istreambuf_iterator<char>()};
    }
  }
  return files;
}

// Building the service tree, raw roads and a package twice gives byte-identical trees, with the
// expected files present and no ".partial" leftovers.
TEST_F(CompileCommandTest, ServiceTreeAndPackagesAreReproducible) {
  const fs::path input = writeInput("crossing.osm", kCrossing);
  // Each "{}" stands for the run's own folder. Both runs then get the same layout relative to
  // their roots, and their trees can be compared after the runs.
  const std::string outputs =
      "--service-tree '{}/S' --raw-roads 1 --package-dir '{}/P' "
      "--package town --box 7.419,43.728,7.423,43.732 "
      "--version-entry '20150413 23000 http://127.0.0.1:9/ r 1 n 1 t i' "
      "--version-entry '20140101 22000 http://127.0.0.1:9/ r 1 n 1 t i'";
  for (const char* run : {"a", "b"}) {
    std::string extra = outputs;
    // `at` is assigned in the loop condition. The loop replaces every "{}" until none is left.
    for (size_t at; (at = extra.find("{}")) != std::string::npos;) {
      extra.replace(at, 2, (folder_ / run).string());
    }
    // F, S and P all live under the run folder, so filesBelow on that folder covers all three
    // outputs.
    ASSERT_EQ(compile(input.string(), (folder_ / run / "F").string(), extra), 0) << run;
  }
  const std::map<std::string, std::string> tree = filesBelow(folder_ / "a");
  EXPECT_EQ(tree, filesBelow(folder_ / "b"));
  // version.txt lists the version entries in the order given on the command line, one per line,
  // each ending in a newline.
  EXPECT_EQ(tree.at("S/v1/version.txt"),
            "20150413 23000 http://127.0.0.1:9/ r 1 n 1 t i\n"
            "20140101 22000 http://127.0.0.1:9/ r 1 n 1 t i\n");
  for (const char* file :
       {"S/v1/20150413/meta/roads.gz", "S/v1/20150413/meta/version.txt",
        "S/v1/20150413/cache/1.rng", "S/v1/20150413/cache/2.rng", "S/v1/20150413/package/town.tsm",
        "S/v1/20150413/package/textures/town.txg", "P/town/town.tsm", "P/town/town.txg"}) {
    EXPECT_EQ(tree.count(file), 1u) << file;
  }
  EXPECT_EQ(tree.at("S/v1/20150413/cache/1.rng")[0], '\0');  // named raw
  // With --raw-roads 1, tile 1 is stored raw and tile 2 is not, as its first byte 1 shows.
  EXPECT_EQ(tree.at("S/v1/20150413/cache/2.rng")[0], '\1');
  // The package in the service tree is the same file as the one in the package directory.
  EXPECT_EQ(tree.at("S/v1/20150413/package/town.tsm"), tree.at("P/town/town.tsm"));
  for (const auto& [path, bytes] : tree) {
    // A successful run leaves no file whose path contains ".partial".
    EXPECT_EQ(path.find(".partial"), std::string::npos) << path;
  }
}

// A run ending with status 1 must leave the main output, the service tree and the package folder
// absent, empty, or holding only folders.
TEST_F(CompileCommandTest, AFailedRunLeavesNoOutputInPlace) {
  const fs::path input = writeInput("crossing.osm", kCrossing);
  const std::string extra = "--service-tree '" + (folder_ / "S").string() + "' --package-dir '" +
                            (folder_ / "P").string() +
                            "' --package town --box 7.4,43.7,7.5,43.8 --raw-roads 99";
  EXPECT_EQ(compile(input.string(), (folder_ / "F").string(), extra), 1);
  for (const char* folder : {"F", "S", "P"}) {
    // Three states are accepted: the folder does not exist, it is empty, or it holds only empty
    // subfolders.
    EXPECT_TRUE(!fs::exists(folder_ / folder) || fs::is_empty(folder_ / folder) ||
                filesBelow(folder_ / folder).empty())
        << folder;
  }
  // One of these option values is refused as a usage error with status 2, distinct from the run
  // failure above.
  EXPECT_EQ(compile(input.string(), (folder_ / "F").string(), "--package x.y --box 1,2,3,4"), 2);
}

// Rules with tags that must also be present: only the named construction way, the named
// park and the boundary line tagged boundary=* are written.
constexpr const char* kRequiredTags = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
 <node id="1" lat="43.7300" lon="7.4200"/>
 <node id="2" lat="43.7310" lon="7.4210"/>
 <node id="3" lat="43.7320" lon="7.4220"/>
 <node id="4" lat="43.7330" lon="7.4230"/>
 <node id="5" lat="43.7340" lon="7.4240"/>
 <node id="6" lat="43.7350" lon="7.4250"/>
 <node id="10" lat="43.7305" lon="7.4205"><tag k="leisure" v="park"/></node>
 <node id="11" lat="43.7306" lon="7.4206"><tag k="natural" v="beach"/></node>
 <node id="12" lat="43.7307" lon="7.4207"><tag k="leisure" v="park"/><tag k="name" v="Parc"/></node>
 <way id="100"><nd ref="1"/><nd ref="2"/><tag k="highway" v="construction"/></way>
 <way id="101"><nd ref="2"/><nd ref="3"/><tag k="highway" v="construction"/>
  <tag k="name" v="Rue Neuve"/></way>
 <way id="102"><nd ref="3"/><nd ref="4"/><tag k="admin_level" v="2"/><tag k="name" v="B"/></way>
 <way id="103"><nd ref="5"/><nd ref="6"/><tag k="admin_level" v="2"/><tag k="name" v="B"/>
  <tag k="boundary" v="administrative"/></way>
</osm>
)";

// Under the default mapping, only rules whose required tags are present write anything. That
// leaves one road element, one POI and one line.
TEST_F(CompileCommandTest, RulesWriteOnlyWhenTheirRequiredTagsArePresent) {
  const fs::path input = writeInput("required.osm", kRequiredTags);
  ASSERT_EQ(compile(input.string(), (folder_ / "F").string(), "--raw"), 0);
  const std::string attributes = readAll(folder_ / "F" / "v1" / "20150413" / "meta" / "attributes");
  const RoadAttributeTable table{reinterpret_cast<const uint8_t*>(attributes.data()),
                                 attributes.size() / 8};
  ASSERT_EQ(table.count, 1u);
  EXPECT_EQ(table.type(0), 319);
  const Json::Value totals = manifestOf(folder_ / "F")["totals"];
  EXPECT_EQ(totals["elements"].asUInt(), 1u);
  // Of the three nodes, only the named park, node 12, counts as a POI.
  EXPECT_EQ(totals["pois"].asUInt(), 1u);
  // Of ways 102 and 103, only way 103, which carries a boundary tag, counts as a line.
  EXPECT_EQ(totals["lines"].asUInt(), 1u);
}

// A mapping file with a key mapc does not know makes the run fail with status 1. The message names
// the offending key, and no manifest is written.
TEST_F(CompileCommandTest, MappingTableWithAnUnknownKeyIsRefused) {
  const fs::path input = writeInput("required.osm", kRequiredTags);
  // The rule is an unclosed JSON object. Each case appends the last member and closes it, so only
  // that member differs between the cases.
  const std::string rule = R"({"key": "highway", "values": ["construction"], "type": 319,
      "level": 5, )";
  // `table` holds the mapping text with one "{}" for the rule. `named` is the quoted key the error
  // messages must mention.
  const struct {
    const char* table;
    const char* named;
  } cases[] = {
      {R"({"roads": [)"
       "{}"
       R"("requires": ["name"]}], "pois": [], "shapeAreas": [],
          "shapeLines": []})",
       "\"requires\""},
      {R"({"roads": [)"
       "{}"
       R"("required": ["name"]}], "pois": [], "shapeAreas": [],
          "shapeLines": [], "shapeLine": []})",
       "\"shapeLine\""},
  };
  for (const auto& c : cases) {
    std::string table = c.table;
    // Only the first "{}" is replaced. Each table holds exactly one.
    table.replace(table.find("{}"), 2, rule);
    // The same mapping.json is overwritten for each case.
    const fs::path mapping = writeInput("mapping.json", table);
    std::string messages;
    EXPECT_EQ(compile(input.string(), (folder_ / "F").string(),
                      "--mapping '" + mapping.string() + "'", &messages),
              1);
    EXPECT_NE(messages.find(c.named), std::string::npos) << messages;
    // Since a refused mapping leaves no manifest, the second case also cannot pass on a manifest
    // left by the first.
    EXPECT_FALSE(fs::exists(folder_ / "F" / "mapc-manifest.json"));
  }
}

// A multipolygon whose ring stays open, a building too small to keep three Mercator
// points, house numbers without a street, far from their street and with an unknown
// interpolation, and more house numbers on one street than an element can hold.
std::string dropsExtract() {
  // Node 21 lies about 0.02 degrees of latitude, over 2 km, north of Rue Longue. That is far
  // beyond the 150 m limit, while node 22 is close to the street.
  std::string osm = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
 <node id="1" lat="43.7300" lon="7.4200"/>
 <node id="2" lat="43.7310" lon="7.4210"/>
 <node id="3" lat="43.7320" lon="7.4200"/>
 <node id="5" lat="43.7300" lon="7.4300"/>
 <node id="6" lat="43.7300" lon="7.4310"/>
 <node id="7" lat="43.7400" lon="7.4400"/>
 <node id="8" lat="43.7400000" lon="7.4400002"/>
 <node id="9" lat="43.7400002" lon="7.4400000"/>
 <node id="20" lat="43.7301" lon="7.4305"><tag k="addr:housenumber" v="1"/></node>
 <node id="21" lat="43.7500" lon="7.4305">
  <tag k="addr:housenumber" v="3"/><tag k="addr:street" v="Rue Longue"/></node>
 <node id="22" lat="43.7301" lon="7.4306">
  <tag k="addr:housenumber" v="5"/><tag k="addr:street" v="Rue Longue"/></node>
)";
  // These nodes number 100 to 355 and lie beside way 201. Together with node 22 that makes 257
  // numbers on the street, so 2 are beyond the 255 an element holds.
  for (int i = 0; i < 256; ++i) {
    osm += " <node id=\"" + std::to_string(1000 + i) +
           "\" lat=\"43.7301\" lon=\"7.4302\"><tag k=\"addr:housenumber\" v=\"" +
           std::to_string(100 + i) + "\"/><tag k=\"addr:street\" v=\"Rue Longue\"/></node>\n";
  }
  // Way 200 runs 1-2-3 and never returns to 1, so multipolygon 300's outer ring stays open. Way
  // 202's points differ by 0.0000002 degrees, too little to keep three distinct Mercator points.
  osm += R"( <way id="200"><nd ref="1"/><nd ref="2"/><nd ref="3"/></way>
 <way id="201"><nd ref="5"/><nd ref="6"/><tag k="highway" v="residential"/>
  <tag k="name" v="Rue Longue"/></way>
 <way id="202"><nd ref="7"/><nd ref="8"/><nd ref="9"/><nd ref="7"/>
  <tag k="building" v="yes"/></way>
 <way id="203"><nd ref="22"/><nd ref="1000"/><tag k="addr:interpolation" v="sometimes"/></way>
 <relation id="300"><member type="way" ref="200" role="outer"/>
  <tag k="type" v="multipolygon"/><tag k="landuse" v="forest"/></relation>
</osm>
)";
  return osm;
}

// Every input that cannot be written is counted in the manifest's "dropped" section under its
// reason, and the run still succeeds.
TEST_F(CompileCommandTest, WhatCannotBeWrittenIsCountedInTheManifest) {
  const fs::path input = writeInput("drops.osm", dropsExtract());
  ASSERT_EQ(compile(input.string(), (folder_ / "F").string(), "--raw"), 0);
  const Json::Value manifest = manifestOf(folder_ / "F");
  const Json::Value& dropped = manifest["dropped"];
  const std::pair<const char*, unsigned> expected[] = {
      {"multipolygons whose rings do not close", 1},
      {"rings with fewer than three points", 1},
      {"house numbers without a street", 1},
      {"house numbers with no element of their street within 150 m", 1},
      {"house number interpolations of an unknown kind", 1},
      {"house numbers beyond 255 on one element", 2},  // 257 on Rue Longue
  };
  for (const auto& [what, count] : expected) {
    EXPECT_EQ(dropped[what].asUInt(), count) << what;
  }
  // Exactly the 255 house numbers that fit on Rue Longue become link records. The unknown
  // interpolation adds none.
  EXPECT_EQ(manifest["totals"]["linkRecords"].asUInt(), 255u);
  // No polygon survives: the open multipolygon and the collapsed building are both dropped.
  EXPECT_EQ(manifest["totals"]["polygons"].asUInt(), 0u);
}

// The crossing input has roads but no shapes. The shapes index tree must still load from its file
// and answer a whole-world query with no ids.
TEST_F(CompileCommandTest, AKindWithoutTilesGetsATreeTheEngineLoads) {
  const fs::path input = writeInput("crossing.osm", kCrossing);
  ASSERT_EQ(compile(input.string(), (folder_ / "F").string(), "--raw"), 0);
  const fs::path meta = folder_ / "F" / "v1" / "20150413" / "meta";
  EXPECT_EQ(manifestOf(folder_ / "F")["totals"]["polygons"].asUInt(), 0u);
  for (const char* name : {"roads", "shapes"}) {
    TileIndexTree tree;
    ASSERT_TRUE(tree.loadFromFile((meta / name).string())) << name;
    std::vector<uint32_t> ids;
    // The box covers the whole Mercator world, queried with the arguments 1 and 31.
    tree.query(TileBox{0, 0, kMercatorWorldSize, kMercatorWorldSize}, 1, 31, ids);
    // Roads must return some ids, and shapes must return none.
    EXPECT_EQ(ids.empty(), std::string(name) == "shapes") << name;
  }
}

// Two level-2 boundaries, the smaller inside the larger (an enclave), one with the alpha-2
// key; a residential street in the larger, a tertiary one in the enclave and a service road
// in neither.
constexpr const char* kTwoCountries = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
 <node id="1" lat="43.7000" lon="7.4000"/>
 <node id="2" lat="43.7000" lon="7.4200"/>
 <node id="3" lat="43.7200" lon="7.4200"/>
 <node id="4" lat="43.7200" lon="7.4000"/>
 <node id="5" lat="43.7050" lon="7.4050"/>
 <node id="6" lat="43.7050" lon="7.4150"/>
 <node id="7" lat="43.7150" lon="7.4150"/>
 <node id="8" lat="43.7150" lon="7.4050"/>
 <node id="11" lat="43.7010" lon="7.4170"/>
 <node id="12" lat="43.7020" lon="7.4180"/>
 <node id="13" lat="43.7100" lon="7.4100"/>
 <node id="14" lat="43.7110" lon="7.4110"/>
 <node id="15" lat="43.7300" lon="7.4500"/>
 <node id="16" lat="43.7310" lon="7.4510"/>
 <way id="100"><nd ref="1"/><nd ref="2"/><nd ref="3"/></way>
 <way id="101"><nd ref="3"/><nd ref="4"/><nd ref="1"/></way>
 <way id="102"><nd ref="5"/><nd ref="6"/><nd ref="7"/><nd ref="8"/><nd ref="5"/></way>
 <way id="110"><nd ref="11"/><nd ref="12"/><tag k="highway" v="residential"/></way>
 <way id="111"><nd ref="13"/><nd ref="14"/><tag k="highway" v="tertiary"/></way>
 <way id="112"><nd ref="15"/><nd ref="16"/><tag k="highway" v="service"/></way>
 <relation id="200">
  <member type="way" ref="100" role="outer"/><member type="way" ref="101" role="outer"/>
  <tag k="type" v="boundary"/><tag k="boundary" v="administrative"/>
  <tag k="admin_level" v="2"/><tag k="name" v="Larger"/><tag k="ISO3166-1" v="FR"/>
 </relation>
 <relation id="201">
  <member type="way" ref="102" role="outer"/>
  <tag k="type" v="boundary"/><tag k="boundary" v="administrative"/>
  <tag k="admin_level" v="2"/><tag k="name" v="Enclave"/><tag k="ISO3166-1:alpha2" v="MC"/>
 </relation>
</osm>
)";

// Each road gets the country code of the boundary that holds it, with the enclave taking
// precedence over the larger boundary. Roads outside every boundary get --default-country and
// trigger a warning.
TEST_F(CompileCommandTest, RoadsTakeTheCountryOfTheBoundaryHoldingThemElseTheDefault) {
  const fs::path input = writeInput("countries.osm", kTwoCountries);
  std::string messages;
  ASSERT_EQ(
      compile(input.string(), (folder_ / "F").string(), "--raw --default-country IT", &messages), 0)
      << messages;
  const fs::path version = folder_ / "F" / "v1" / "20150413";
  const std::string attributes = readAll(version / "meta" / "attributes");
  const RoadAttributeTable table{reinterpret_cast<const uint8_t*>(attributes.data()),
                                 attributes.size() / 8};
  // The last segment of each type decides the entry. This relies on all segments of one type
  // sharing a country.
  std::map<uint16_t, int16_t> countryOfType;
  for (uint32_t id = 1; fs::exists(version / "cache" / (std::to_string(id) + ".rng")); ++id) {
    MemoryStream body(0);
    RoadTile tile;
    ASSERT_TRUE(
        readStoredTileFile((version / "cache" / (std::to_string(id) + ".rng")).string(), body));
    ASSERT_TRUE(tile.decode(body, static_cast<int32_t>(id), 0x19F));
    for (const RoadSegment& segment : tile.segments) {
      countryOfType[table.type(segment.attributeIndex)] = segment.country;
    }
  }
  // The residential street at 43.701–43.702, 7.417–7.418 lies inside Larger but outside the
  // enclave's 43.705–43.715, 7.405–7.415, so it gets FR. The tertiary street at 43.71, 7.41 lies
  // inside the enclave and gets MC, read from the alpha2 key. The service road at 43.73, 7.45 lies
  // in neither and gets IT.
  const std::map<uint16_t, int16_t> expected = {
      {19, static_cast<int16_t>(CountryCodeTable::numberOf("FR"))},
      {21, static_cast<int16_t>(CountryCodeTable::numberOf("MC"))},
      {12, static_cast<int16_t>(CountryCodeTable::numberOf("IT"))}};
  EXPECT_EQ(countryOfType, expected);
  EXPECT_NE(messages.find("warning: 1 road elements lie in no country boundary of the input and "
                          "take the default country IT"),
            std::string::npos)
      << messages;

  // With every road inside a boundary there is nothing to warn about.
  std::string inside = kTwoCountries;
  // Erasing from way 112 up to relation 200 removes only way 112, since it is the last element
  // before that relation.
  inside.erase(inside.find(" <way id=\"112\">"),
               inside.find(" <relation id=\"200\">") - inside.find(" <way id=\"112\">"));
  // `messages` is overwritten by this second run, so the check below sees only its output.
  ASSERT_EQ(compile(writeInput("inside.osm", inside).string(), (folder_ / "G").string(), "--raw",
                    &messages),
            0);
  EXPECT_EQ(messages.find("warning"), std::string::npos) << messages;
}

// Rivers and a boundary, with and without names: the width and the admin level are the numbers
// the renderer draws them by.
constexpr const char* kNumberedLines = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
 <node id="1" lat="43.7300" lon="7.4200"/>
 <node id="2" lat="43.7310" lon="7.4220"/>
 <node id="3" lat="43.7320" lon="7.4200"/>
 <node id="4" lat="43.7330" lon="7.4220"/>
 <node id="5" lat="43.7340" lon="7.4200"/>
 <node id="6" lat="43.7350" lon="7.4220"/>
 <node id="7" lat="43.7360" lon="7.4200"/>
 <node id="8" lat="43.7370" lon="7.4220"/>
 <way id="10">
  <nd ref="1"/><nd ref="2"/>
  <tag k="waterway" v="river"/><tag k="width" v="12"/>
 </way>
 <way id="11">
  <nd ref="3"/><nd ref="4"/>
  <tag k="waterway" v="river"/><tag k="width" v="30"/><tag k="name" v="La Rivière"/>
 </way>
 <way id="12">
  <nd ref="5"/><nd ref="6"/>
  <tag k="boundary" v="administrative"/><tag k="admin_level" v="8"/>
 </way>
 <way id="13">
  <nd ref="7"/><nd ref="8"/>
  <tag k="waterway" v="river"/>
 </way>
</osm>
)";

// Each line reads back its number: a river's width, or a boundary's admin level. It reads back the
// same number whether the line is named or not.
TEST_F(CompileCommandTest, ALineKeepsItsNumberWithOrWithoutAName) {
  const fs::path input = writeInput("lines.osm", kNumberedLines);
  ASSERT_EQ(compile(input.string(), (folder_ / "F").string(), "--raw"), 0);
  const fs::path cache = folder_ / "F" / "v1" / "20150413" / "cache";
  // Each line's code, the number it reads back with and the name shown before the number.
  std::multiset<std::tuple<uint16_t, int32_t, std::string>> lines;
  for (uint32_t id = 1; fs::exists(cache / (std::to_string(id) + ".sng")); ++id) {
    MemoryStream body(0);
    ShapeTile tile;
    ASSERT_TRUE(readStoredTileFile((cache / (std::to_string(id) + ".sng")).string(), body));
    ASSERT_TRUE(tile.decode(body, id));
    // featureIndex maps each line code to a contiguous range of line indexes in the tile.
    for (const auto& [code, range] : tile.featureIndex) {
      for (int32_t line = range.firstLine; line < range.firstLine + range.lineCount; ++line) {
        std::string name;
        // Returns the line's number and fills `name` with its stored name text.
        const int32_t number = tile.getElementNameNumber(line, name);
        // The name is cut at the first '#' or '/', so only the text before those characters is
        // compared.
        lines.emplace(code, number, name.substr(0, name.find_first_of("#/")));
      }
    }
  }
  const std::multiset<std::tuple<uint16_t, int32_t, std::string>> expected = {
      {1129, 12, ""}, {1129, 30, "La Rivière"}, {1129, 1, ""}, {1142, 8, ""}};
  EXPECT_EQ(lines, expected);
}

}  // namespace
