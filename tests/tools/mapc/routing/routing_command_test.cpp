// mapc routing: the router's configuration files from the mapping table.

#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An MC boundary holding three primary roads signed 30, 40 and 50 km/h and two secondary
// roads signed 20 km/h; a primary road outside it signed 10 km/h.
constexpr const char* kMonacoSpeeds = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
 <node id="1" lat="43.7000" lon="7.4000"/>
 <node id="2" lat="43.7000" lon="7.4200"/>
 <node id="3" lat="43.7200" lon="7.4200"/>
 <node id="4" lat="43.7200" lon="7.4000"/>
 <node id="11" lat="43.7010" lon="7.4010"/>
 <node id="12" lat="43.7020" lon="7.4020"/>
 <node id="13" lat="43.7030" lon="7.4030"/>
 <node id="14" lat="43.7040" lon="7.4040"/>
 <node id="15" lat="43.7050" lon="7.4050"/>
 <node id="16" lat="43.7060" lon="7.4060"/>
 <node id="17" lat="43.7300" lon="7.4500"/>
 <node id="18" lat="43.7310" lon="7.4510"/>
 <way id="100"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/>
  <tag k="boundary" v="administrative"/><tag k="admin_level" v="2"/>
  <tag k="ISO3166-1" v="MC"/>
 </way>
 <way id="110"><nd ref="11"/><nd ref="12"/><tag k="highway" v="primary"/><tag k="maxspeed" v="50"/></way>
 <way id="111"><nd ref="12"/><nd ref="13"/><tag k="highway" v="primary"/><tag k="maxspeed" v="30"/></way>
 <way id="112"><nd ref="13"/><nd ref="14"/><tag k="highway" v="primary"/><tag k="maxspeed" v="40"/></way>
 <way id="113"><nd ref="14"/><nd ref="15"/><tag k="highway" v="secondary"/><tag k="maxspeed" v="20"/></way>
 <way id="114"><nd ref="15"/><nd ref="16"/><tag k="highway" v="secondary"/><tag k="maxspeed" v="20"/></way>
 <way id="115"><nd ref="17"/><nd ref="18"/><tag k="highway" v="primary"/><tag k="maxspeed" v="10"/></way>
</osm>
)";

// The twelve parameter files that mapc routing writes under v1/configFiles/. The first test
// expects each of them to exist and to hold a speed line for every road type of the mapping table.
constexpr const char* kParameterFiles[] = {
    "tsCarParamsShort.txt",       "tsCarParamsFast.txt",       "tsCarParamsEfficient.txt",
    "tsPedestrianParams.txt",     "tsBicycleParamsFast.txt",   "tsBicycleParamsShort.txt",
    "tsBicycleParamsQuiet.txt",   "tsBicycleParamsFast45.txt", "tsBicycleParamsShort45.txt",
    "tsBicycleParamsQuiet45.txt", "tsBicycleParamsEco.txt",    "tsBicycleParamsEco45.txt"};

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string, so a
// missing output shows up as a failed comparison rather than as an exception.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines outside comments; a comment runs from a "/*" line to a "*/" line of their own.
std::vector<std::string> contentLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  bool inComment = false;
  for (std::string line; std::getline(in, line);) {
    // A marker counts only when it is the whole line. Opening a second comment before the first
    // one is closed fails the test.
    if (line == "/*") {
      EXPECT_FALSE(inComment);
      inComment = true;
    } else if (line == "*/") {
      EXPECT_TRUE(inComment);
      inComment = false;
    } else {
      EXPECT_EQ(line.find("*/"), std::string::npos) << line;
      EXPECT_NE(line.rfind("/*", 0), 0u) << line;
      if (!inComment) {
        lines.push_back(line);
      }
    }
  }
  // A comment still open at the end of the text fails the test, but the lines gathered so far are
  // still returned.
  EXPECT_FALSE(inComment);
  return lines;
}

// The speed lines of a file: type id → its three speeds as written.
std::map<int, std::vector<std::string>> speedLines(const std::string& text) {
  std::map<int, std::vector<std::string>> speeds;
  for (const std::string& line : contentLines(text)) {
    // Only lines starting with "H:" are speed lines. Their tab-separated fields are a name, the
    // type id and three speeds. The speeds are kept as text so that "0" and "40" compare exactly,
    // and any fields after the third are ignored.
    if (line.rfind("H:", 0) == 0) {
      std::istringstream fields(line);
      std::string name, id, first, second, third;
      std::getline(fields, name, '\t');
      std::getline(fields, id, '\t');
      std::getline(fields, first, '\t');
      std::getline(fields, second, '\t');
      std::getline(fields, third, '\t');
      // A type id that appears twice fails the test and keeps the first line's speeds. std::stoi
      // throws on an id that is not a number.
      EXPECT_TRUE(speeds.emplace(std::stoi(id), std::vector{first, second, third}).second) << line;
    }
  }
  return speeds;
}

class RoutingCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name carries the process id so that test processes running side by side do not
    // share it. Anything left there by an earlier process with the same id is removed first.
    folder_ = fs::temp_directory_path() / ("mapc_routing_test_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    std::ofstream(folder_ / "speeds.osm") << kMonacoSpeeds;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs mapc routing through the shell, sending its output and errors to mapc.log. It returns the
  // exit code, or -1 when the process did not exit normally, for instance when it was ended by a
  // signal.
  int run(const std::string& mapping, const std::string& output, std::string* messages = nullptr) {
    const fs::path log = folder_ / "mapc.log";
    const std::string command = std::string(MAPC_PATH) + " routing --mapping '" + mapping +
                                "' --input '" + (folder_ / "speeds.osm").string() + "' --output '" +
                                output + "' > '" + log.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    if (messages != nullptr) {
      *messages = readAll(log);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The road types of the mapping table: id → the first tag value of its first rule.
  static std::map<int, std::string> roadTypes() {
    // A parse failure is reported, but the loop still runs over whatever root holds. When two
    // rules share a type id, emplace keeps the first one.
    std::ifstream in(MAPC_MAPPING_FILE);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors;
    std::map<int, std::string> types;
    for (const Json::Value& rule : root["roads"]) {
      types.emplace(rule["type"].asInt(), rule["values"][0].asString());
    }
    return types;
  }

  // A fresh scratch folder for each test, created in SetUp and removed in TearDown.
  fs::path folder_;
};

TEST_F(RoutingCommandTest, EveryFileHoldsEveryRoadTypeAndTwoRunsWriteTheSameBytes) {
  // Both runs read the same mapping and input but write into separate folders, a and b. Every file
  // in a must have identical bytes in b, and a must hold exactly 15 files: the 2 routing profiles,
  // the 12 parameter files and OSM.txt.
  ASSERT_EQ(run(MAPC_MAPPING_FILE, (folder_ / "a").string()), 0);
  ASSERT_EQ(run(MAPC_MAPPING_FILE, (folder_ / "b").string()), 0);
  std::set<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(folder_ / "a")) {
    if (entry.is_regular_file()) {
      const fs::path relative = fs::relative(entry.path(), folder_ / "a");
      written.insert(relative.string());
      EXPECT_EQ(readAll(entry.path()), readAll(folder_ / "b" / relative)) << relative;
    }
  }
  std::vector<std::string> speedFiles = {"v1/osm+/tsRoutingProfileDefault.txt",
                                         "v1/osm+/tsRoutingProfile_MC.txt"};
  for (const char* name : kParameterFiles) {
    speedFiles.push_back(std::string("v1/configFiles/") + name);
  }
  std::set<std::string> expected(speedFiles.begin(), speedFiles.end());
  expected.insert("v1/mapSpecificConfig/OSM.txt");
  EXPECT_EQ(written, expected);

  const std::map<int, std::string> types = roadTypes();
  // Guards against a table that parsed to nothing, since an empty type map would let the id
  // comparison below pass with empty speed files.
  ASSERT_GT(types.size(), 20u);
  // Each of the 14 speed files must list exactly the mapping table's type ids, no more and no
  // fewer.
  for (const std::string& file : speedFiles) {
    const auto speeds = speedLines(readAll(folder_ / "a" / file));
    std::set<int> ids;
    for (const auto& [id, values] : speeds) {
      ids.insert(id);
    }
    std::set<int> expectedIds;
    for (const auto& [id, name] : types) {
      expectedIds.insert(id);
    }
    EXPECT_EQ(ids, expectedIds) << file;
  }

  // Cars may not use footways, steps or pedestrian streets.
  for (const char* file :
       {"v1/osm+/tsRoutingProfileDefault.txt", "v1/osm+/tsRoutingProfile_MC.txt",
        "v1/configFiles/tsCarParamsShort.txt", "v1/configFiles/tsCarParamsFast.txt",
        "v1/configFiles/tsCarParamsEfficient.txt"}) {
    const auto speeds = speedLines(readAll(folder_ / "a" / file));
    // Type ids 29, 30 and 28, as the variable names them, must read 0 in all three speed columns
    // of every car file.
    for (const int footwayStepsPedestrian : {29, 30, 28}) {
      EXPECT_EQ(speeds.at(footwayStepsPedestrian), (std::vector<std::string>{"0", "0", "0"}))
          << file << " type " << footwayStepsPedestrian;
    }
  }

  // MC's primary roads carry 30, 40 and 50: capped at 40; two signed secondaries cap nothing,
  // and the road outside MC counts for no country.
  const auto defaults = speedLines(readAll(folder_ / "a" / "v1/osm+/tsRoutingProfileDefault.txt"));
  const auto monaco = speedLines(readAll(folder_ / "a" / "v1/osm+/tsRoutingProfile_MC.txt"));
  // Monaco's primary roads, signed 30, 40 and 50, must give 40 in all three columns of type 13.
  EXPECT_EQ(monaco.at(13), (std::vector<std::string>{"40", "40", "40"}));
  // Type 17 must equal the default, which bears out the note above that the two signed secondaries
  // cap nothing.
  EXPECT_EQ(monaco.at(17), defaults.at(17));
  // The default for type 13 lies above 40, so the MC value is a real change and the default was
  // not lowered to the 10 km/h of the road outside MC.
  EXPECT_GT(std::stoi(defaults.at(13)[0]), 40);

  // Once its comment lines are dropped, OSM.txt must hold exactly these three switches, in this
  // order.
  const std::vector<std::string> switches =
      contentLines(readAll(folder_ / "a" / "v1/mapSpecificConfig/OSM.txt"));
  EXPECT_EQ(switches,
            (std::vector<std::string>{"reduceNonFC1ExplorationArea=0",
                                      "useCarConfigurationSpeeds=1", "useAnyOSMPlusSpeed=0"}));
}

TEST_F(RoutingCommandTest, ATableWithoutATypesSpeedsFailsNamingTheType) {
  std::ifstream in(MAPC_MAPPING_FILE);
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  ASSERT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors;
  // Drops the steps entry from the table's routing speeds and writes the rest of the table back
  // unchanged as mapping.json.
  root["routing"]["speeds"].removeMember("steps");
  const fs::path mapping = folder_ / "mapping.json";
  std::ofstream(mapping) << Json::writeString(Json::StreamWriterBuilder(), root);

  std::string messages;
  // The run must exit with 1, name the missing type by id and name in its messages, and leave no
  // output folder behind.
  EXPECT_EQ(run(mapping.string(), (folder_ / "out").string(), &messages), 1);
  EXPECT_NE(messages.find("road type 30 (steps)"), std::string::npos) << messages;
  EXPECT_FALSE(fs::exists(folder_ / "out"));
}

}  // namespace
