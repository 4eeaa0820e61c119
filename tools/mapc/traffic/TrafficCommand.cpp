/*
 * Runs the traffic subcommand. It parses the flags, opens the compiled map version and reads its
 * roads, reads the OSM input for construction ways, and builds the incidents. It then computes
 * flow records for two fixed situations, where 'b' also closes the stretch the closure incident
 * covers. The results go into TrafficOutputFacts, which holds pointers to locals that stay alive
 * until the manifest is written. Every file is written to a path returned by StagedOutput::stage,
 * and commit is reached only after all writes succeed.
 */
#include "tools/mapc/traffic/TrafficCommand.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "tools/mapc/compile/StagedOutput.h"
#include "tools/mapc/osm/MapFeatures.h"
#include "tools/mapc/traffic/CustomTrafficSample.h"
#include "tools/mapc/traffic/DictionaryCodes.h"
#include "tools/mapc/traffic/FlowSituation.h"
#include "tools/mapc/traffic/TrafficIncidents.h"
#include "tools/mapc/traffic/TrafficManifest.h"
#include "tools/mapc/traffic/TrafficRoads.h"
#include "tools/maptiles/CompiledMapTiles.h"
#include "tools/trafficdata/FlowAnswerWriter.h"
#include "tools/trafficdata/IncidentAnswerWriter.h"

namespace mapc {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: mapc traffic --maps DIR --version V --input PBF --output DIR [--service-tree DIR]\n";
constexpr const char* kManifestName = "traffic-manifest.json";
constexpr const char* kServiceFolder = "service";
constexpr const char* kDictionaryFolder = "trafficdictionary";
// The two situations and their data time stamps.
constexpr struct {
  char name;
  int32_t timestamp;
} kSituations[] = {{'a', 1700000000}, {'b', 1700000300}};

// Flag values as given; the version stays text for folder and file names and is also parsed into a
// number for the facts.
struct Arguments {
  std::string maps;
  std::string version;
  std::string input;
  std::string output;
  std::string serviceTree;
};

// Reads argv as flag and value pairs from index 0; an unknown flag or a flag without a value
// fails, and a repeated flag keeps its last value. --version must parse whole as an unsigned
// 32-bit number, so "12a" and "-1" fail, and --maps, --input and --output must not be empty.
bool parseArguments(int argc, char** argv, Arguments& arguments, uint32_t& version) {
  const std::map<std::string, std::string*> flags{{"--maps", &arguments.maps},
                                                  {"--version", &arguments.version},
                                                  {"--input", &arguments.input},
                                                  {"--output", &arguments.output},
                                                  {"--service-tree", &arguments.serviceTree}};
  for (int index = 0; index < argc; index += 2) {
    const auto flag = flags.find(argv[index]);
    if (flag == flags.end() || index + 1 >= argc) {
      return false;
    }
    *flag->second = argv[index + 1];
  }
  const std::string& text = arguments.version;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), version);
  return !arguments.maps.empty() && !arguments.input.empty() && !arguments.output.empty() &&
         error == std::errc() && end == text.data() + text.size();
}

// Creates missing parent folders first; a folder or write failure returns false with no message,
// so callers build their own.
bool writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code code;
  fs::create_directories(path.parent_path(), code);
  return !code && writeFile(path, std::string(bytes.begin(), bytes.end()));
}

bool writeText(const fs::path& path, const std::string& text) {
  std::error_code code;
  fs::create_directories(path.parent_path(), code);
  return !code && writeFile(path, text);
}

// The answers of one situation under `folder` ("<situation>/...").
bool writeSituation(const fs::path& folder, const std::string& version,
                    const FlowSituation& situation, const SituationFlow& flow,
                    const TrafficRoads& roads, const std::vector<Incident>& incidents,
                    std::string& error) {
  // Each situation folder holds its time stamp as decimal text with a trailing newline.
  if (!writeText(folder / "timestamp", std::to_string(situation.timestamp) + "\n")) {
    error = "cannot write " + (folder / "timestamp").string();
    return false;
  }
  // One flow answer per (tile id, flow level) key at VxTraffic/<version>/<tile>/<level>; an
  // encoding failure is reported like a write failure.
  for (const auto& [key, records] : flow) {
    const auto answer = encodeFlowAnswer(situation.timestamp, records);
    const fs::path path =
        folder / "VxTraffic" / version / std::to_string(key.first) / std::to_string(key.second);
    if (!answer || !writeBytes(path, *answer)) {
      error = "cannot write " + path.string();
      return false;
    }
  }
  // Every road tile gets an incident answer, empty when no incident carries its tile id; the
  // matching incidents are copied per tile.
  for (const TrafficRoadTile& tile : roads.tiles) {
    std::vector<Incident> carried;
    for (const Incident& incident : incidents) {
      if (incident.tileId == tile.tileId) {
        carried.push_back(incident);
      }
    }
    const auto answer = encodeIncidentAnswer(situation.timestamp, carried);
    const fs::path path = folder / "VxIncidents" / version / std::to_string(tile.tileId);
    if (!answer || !writeBytes(path, *answer)) {
      error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

// One file per dictionary key, named by dictionaryFileName; empty lists are written as well.
bool writeDictionary(
    const fs::path& folder,
    const std::map<std::pair<int32_t, int32_t>, std::vector<DictionaryFileRecord>>& dictionary,
    std::string& error) {
  for (const auto& [key, codes] : dictionary) {
    const auto bytes = encodeDictionaryFile(codes);
    const fs::path path = folder / dictionaryFileName(key.first, key.second);
    if (!bytes || !writeBytes(path, *bytes)) {
      error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

// Prints the message to stderr and gives exit status 1; usage errors return 2 instead.
int fail(const std::string& error) {
  std::fprintf(stderr, "mapc traffic: %s\n", error.c_str());
  return 1;
}

}  // namespace

int runTrafficCommand(int argc, char** argv) {
  Arguments arguments;
  uint32_t version = 0;
  if (!parseArguments(argc, argv, arguments, version)) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  // The compiled map is read from <maps>/v1/<version>, and the dictionary is later written into
  // that same folder.
  const fs::path versionFolder = fs::path(arguments.maps) / "v1" / arguments.version;
  std::string error;
  CompiledMapTiles map;
  TrafficRoads roads;
  if (!map.open(versionFolder.string(), error) || !readTrafficRoads(map, roads, error)) {
    return fail(error);
  }
  MapFeatures features;
  try {
    // Reading the input may throw; its message is reported as an ordinary failure.
    features = readMapFeatures(arguments.input, 0);
  } catch (const std::exception& failure) {
    return fail("cannot read " + arguments.input + ": " + failure.what());
  }
  TrafficIncidents incidents;
  if (!buildTrafficIncidents(roads, features, incidents, error)) {
    return fail(error);
  }

  TrafficOutputFacts facts;
  facts.version = version;
  facts.roads = &roads;
  facts.incidents = &incidents;
  for (const auto& [name, timestamp] : kSituations) {
    FlowSituation situation{name, timestamp, {}};
    // Situation 'b' closes every segment of the stretch the closure incident covers, in both
    // directions; 'a' closes nothing.
    if (name == 'b') {
      situation.closed.insert(incidents.closedStretch.segments.begin(),
                              incidents.closedStretch.segments.end());
    }
    SituationFlow flow;
    for (const TrafficRoadTile& tile : roads.tiles) {
      // Each tile's records go under its id and the flow level of its road level.
      flow[{tile.tileId, flowLevelOf(tile.roadLevel)}] = flowRecords(roads, tile.tileId, situation);
    }
    facts.situations.emplace_back(situation, std::move(flow));
  }
  const CustomTrafficSample custom = customTrafficSample(roads);
  // custom and dictionary are locals of this function, alive through trafficManifestJson below.
  facts.custom = &custom;
  facts.customFileName = "modtraffic-" + arguments.version + ".txt";
  const auto dictionary = dictionaryCodes(roads);
  facts.dictionary = &dictionary;

  StagedOutput staged;
  const fs::path output(arguments.output);
  const fs::path service = staged.stage(output / kServiceFolder);
  for (const auto& [situation, flow] : facts.situations) {
    if (!writeSituation(service / std::string(1, situation.name), arguments.version, situation,
                        flow, roads, incidents.incidents, error)) {
      return fail(error);
    }
  }
  // The remaining writes stop at the first failure through ||; the service-tree copy of the
  // dictionary is written only when that flag was given.
  if (!writeText(service / facts.customFileName,
                 writeCustomTrafficFile(custom.flows, custom.incidents)) ||
      !writeDictionary(staged.stage(versionFolder / kDictionaryFolder), dictionary, error) ||
      (!arguments.serviceTree.empty() &&
       !writeDictionary(staged.stage(fs::path(arguments.serviceTree) / "v1" / arguments.version /
                                     kDictionaryFolder),
                        dictionary, error)) ||
      !writeText(staged.stage(output / kManifestName), trafficManifestJson(facts))) {
    // writeText sets no message, so its failures fall back to the generic text.
    return fail(error.empty() ? "cannot write the output" : error);
  }
  // Reached only when every write above succeeded.
  if (!staged.commit(error)) {
    return fail(error);
  }
  return 0;
}

}  // namespace mapc
