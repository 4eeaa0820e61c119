/*
 * Prints a summary of the on-board routing graph and of the routing configuration files for one
 * compiled map version. runRoutingSummaryDemo finds the bundle's routing folder, copies the
 * version into a fresh scratch folder and hands both to printSummary, which opens a MapAccess on
 * the copy, creates the routing map and loads its functional classes. printGraph then walks the
 * static tables of CRoutingMap, and printRoutingFiles loads the speed profiles, the parameter file
 * of each route mode through the shared RoutingParametersCache, and the MapSpecificConfig
 * switches. Any failure sets the exit status to 1, and the scratch copy is removed whatever the
 * outcome.
 */
#include "app/demo/RoutingSummaryDemo.h"

#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/router/config/CRoutingProfilesManager.h"
#include "shared/vxcc/router/config/MapSpecificConfig.h"
#include "shared/vxcc/router/config/ParameterFileName.h"
#include "shared/vxcc/router/config/RoutingParametersCache.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/map/RestrictionKind.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tools/scratch_map/ScratchMapVersion.h"

namespace {

// Route modes 0 to 11 have a parameter file each.
constexpr int32_t kParameterModes = 12;

// Maps a restriction kind to its printed label; kNodeCost breaks out of the switch, so it, and any
// value outside the four listed kinds, gets the node-cost label.
const char* kindName(RestrictionKind kind) {
  switch (kind) {
    case RestrictionKind::kBarrier:
      return "car barriers";
    case RestrictionKind::kMandatoryTurn:
      return "mandatory turns (only_*)";
    case RestrictionKind::kProhibitedTurn:
      return "prohibited turns (no_*)";
    case RestrictionKind::kNodeCost:
      break;
  }
  return "node costs (traffic signals)";
}

// Tile ids run from 1 to tileCount inclusive, and tiles that are not loaded are skipped, so every
// count covers only the loaded tiles.
void printGraph(const RoutingGraphTables& tables, std::ostream& out) {
  std::map<uint32_t, int> tilesPerLevel;
  std::map<std::string, uint64_t> segmentsPerCountry;
  // A record sits in the tiles of both its from and its to segment: counted once.
  using RecordKey = std::tuple<uint64_t, uint64_t, uint64_t, uint8_t, uint8_t>;
  std::set<RecordKey> restrictions;
  std::map<RestrictionKind, int> restrictionsPerKind;
  std::set<RecordKey> bicycleBarriers;
  for (uint32_t tileId = 1; tileId <= tables.tileCount; ++tileId) {
    if (!tables.isLoaded(tileId)) {
      continue;
    }
    ++tilesPerLevel[tables.tileLevels[tileId]];
    for (const RoutingSegment& segment : tables.tileSegments[tileId]) {
      // countryByte indexes the countryCodes table; segments whose code is empty are printed as
      // "none" below.
      ++segmentsPerCountry[tables.countryCodes[segment.countryByte()]];
    }
    for (const RoadPointRecord& r : tables.restrictions[tileId]) {
      // emplace sets .second only for a key not seen before, so a record met again in its second
      // tile neither grows the set nor counts its kind twice.
      if (restrictions.emplace(r.codes[0], r.codes[1], r.codes[2], r.bytes[0], r.bytes[1]).second) {
        ++restrictionsPerKind[restrictionKindOf(r)];
      }
    }
    for (const RoadPointRecord& r : tables.bicycleBarriers[tileId]) {
      // Bicycle barriers are kept by the same five-part key, so the printed count has no
      // duplicates either.
      bicycleBarriers.emplace(r.codes[0], r.codes[1], r.codes[2], r.bytes[0], r.bytes[1]);
    }
  }
  int tiles = 0;
  out << "Road tiles by functional-class level (levels 1 and 2 hold FC1, 5 the finest):\n";
  // std::map keeps the levels in ascending order, so lines print from the lowest level upward
  // while the loop sums the all-levels total.
  for (const auto& [level, count] : tilesPerLevel) {
    out << "  level " << level << ": " << count << (count == 1 ? " tile\n" : " tiles\n");
    tiles += count;
  }
  out << "  all levels: " << tiles << " tiles\n";
  out << "Segments: " << tables.totalSegments << '\n';
  out << "Nodes: " << tables.nodes.size() << "; medium lists: " << tables.nodes.mediumCount()
      << " (junctions of 4 or more directed segments), big lists: " << tables.nodes.bigCount()
      << " (12 or more)\n";
  out << "Restriction records (road tile table A): " << restrictions.size() << '\n';
  // The kinds print in this fixed order; operator[] inserts zero for a kind never met, so every
  // kind gets a line, possibly with 0.
  for (const RestrictionKind kind :
       {RestrictionKind::kProhibitedTurn, RestrictionKind::kMandatoryTurn,
        RestrictionKind::kBarrier, RestrictionKind::kNodeCost}) {
    out << "  " << kindName(kind) << ": " << restrictionsPerKind[kind] << '\n';
  }
  out << "Bicycle barrier records (table B): " << bicycleBarriers.size() << '\n';
  // Counts nodes per mark, indexed by the mark's underlying value; a node with several marks adds
  // to each, and the comparison adds 1 or 0.
  int marked[3] = {0, 0, 0};
  for (uint32_t node = 0; node < tables.nodes.size(); ++node) {
    for (const RoutingNodeMark mark : {RoutingNodeMark::kRestriction, RoutingNodeMark::kNodeCost,
                                       RoutingNodeMark::kBicycleBarrier}) {
      marked[static_cast<int>(mark)] += tables.nodes.mark(node, mark) != 0;
    }
  }
  out << "Marked nodes: " << marked[0] << " with a turn restriction or car barrier, " << marked[1]
      << " with a node cost, " << marked[2] << " with a bicycle barrier\n";
  out << "Segments per country:";
  // Codes print in the map's alphabetical order, so the empty code, shown as "none", comes first.
  for (const auto& [code, count] : segmentsPerCountry) {
    out << ' ' << (code.empty() ? "none" : code) << ' ' << count;
  }
  out << '\n';
}

// The speed profiles, parameter files and switches the router reads from `routing`.
bool printRoutingFiles(const std::string& routing, const RoutingGraphTables& tables,
                       std::ostream& out) {
  // Starts true and is cleared by a profile or parameter failure; the result further needs the
  // switches to be complete.
  bool read = true;
  // routing already ends in a slash (printSummary appends one), so the subfolder is joined without
  // a separator.
  const std::string profilesFolder = routing + "v1/osm+";
  CRoutingProfilesManager profiles;
  const RouteStatus profileStatus = profiles.load(profilesFolder, tables.countryCodes);
  out << "Speed profiles (v1/osm+): ";
  if (profileStatus != 0) {
    out << "not read, status " << static_cast<int>(profileStatus) << '\n';
    read = false;
  } else {
    out << profiles.profiles().size() << " read, the default for every country";
    // Names each country whose profile index is not zero: codes {"", "FR", "MC"} with indices {0,
    // 0, 2} print " but MC".
    for (std::size_t n = 0; n < tables.countryCodes.size(); ++n) {
      if (profiles.profileOfCountry()[n] != 0) {
        out << " but " << tables.countryCodes[n];
      }
    }
    out << '\n';
  }
  // The cache is a single shared instance, so its folder is set before the loop asks it for any
  // mode.
  RoutingParametersCache& cache = RoutingParametersCache::getInstance();
  cache.setFolder(routing + "v1/configFiles/");
  int parameterFiles = 0;
  std::string failed;
  // Each mode from 0 to 11 is asked once; a failure appends " name (status N)", so an empty
  // `failed` means all twelve were read.
  for (int32_t mode = 0; mode < kParameterModes; ++mode) {
    std::string name;
    getParameterFileName(mode, name);
    std::shared_ptr<const CRoutingParameters> parameters;
    const RouteStatus status = cache.getParameters(mode, true, parameters);
    if (status == 0) {
      ++parameterFiles;
    } else {
      failed += " " + name + " (status " + std::to_string(static_cast<int>(status)) + ")";
    }
  }
  out << "Route-cost parameter files (v1/configFiles): " << parameterFiles << " of "
      << kParameterModes << " read";
  out << (failed.empty() ? "" : ", not read:") << failed << '\n';
  read = read && failed.empty();
  const MapSpecificConfig& switches = MapSpecificConfig::instance();
  out << "Map routing switches (v1/mapSpecificConfig/" << switches.fileName
      << "): " << (switches.complete ? "all three read" : "not all read")
      << ", useCarConfigurationSpeeds " << switches.useCarConfigurationSpeeds
      << ", useAnyOSMPlusSpeed " << switches.useAnyOSMPlusSpeed << ", reduceNonFC1ExplorationArea "
      << switches.reduceNonFC1ExplorationArea << '\n';
  // True only when the profiles, all parameter files and all the switches were read.
  return read && switches.complete;
}

// Reads the routing map of the version copied into `scratch` and prints it with the routing
// files of `routing`; the exit status.
int printSummary(const std::filesystem::path& versionFolder, const std::filesystem::path& scratch,
                 const std::filesystem::path& routing, std::ostream& out, std::ostream& err) {
  VXInitParameters parameters;
  // The engine reads the scratch copy, not versionFolder itself, as its first data path.
  parameters.dataPaths[0] = scratch.string();
  MapVersionRegistry registry;
  // The summary reads no road names: no text cache.
  MapAccess access(parameters, 0, registry);
  VxRouterInitParameters router;
  router.routingConfigPath = routing.string() + "/";
  const std::shared_ptr<CRoutingMap> map = CRoutingMap::createInstance(&access, 5, router);
  out << "Routing summary of map version " << versionFolder.filename().string() << '\n';
  int status = 0;
  // When the levels cannot be read, neither the graph nor the routing files are printed and the
  // status becomes 1.
  if (!map->loadFunctionalClasses()) {
    err << "yonderpicks: the routing map could not read the levels of " << versionFolder.string()
        << '\n';
    status = 1;
  } else {
    // The tables are read through CRoutingMap's static accessor after the levels were loaded
    // above.
    printGraph(CRoutingMap::tables(), out);
    if (!printRoutingFiles(router.routingConfigPath, CRoutingMap::tables(), out)) {
      status = 1;
    }
  }
  // The map keeps no tiles of a map access that is about to go.
  map->releaseMemory();
  return status;
}

}  // namespace

int runRoutingSummaryDemo(const std::filesystem::path& versionFolder, std::ostream& out,
                          std::ostream& err) {
  // Each setup helper reports its own error on `err`; an empty path means failure and ends with
  // status 1 before any scratch folder exists.
  const std::filesystem::path routing = bundleRoutingFolder(err);
  if (routing.empty()) {
    return 1;
  }
  const std::filesystem::path scratch = makeScratchFolder("yonderpicks-routing", err);
  if (scratch.empty()) {
    return 1;
  }
  // From here on the scratch folder exists, so a failed copy also reaches the removal below with
  // status 1.
  const int status = copyMapVersion(versionFolder, scratch, err)
                         ? printSummary(versionFolder, scratch, routing, out, err)
                         : 1;
  // remove_all with an error_code does not throw; a failed removal is ignored and leaves the
  // status unchanged.
  std::error_code error;
  std::filesystem::remove_all(scratch, error);
  return status;
}
