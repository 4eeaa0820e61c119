#pragma once

// A small street grid that `mapc compile` turns into a routing map for the solver tests: five
// by five junctions of residential streets, one block per way, with a one-way row, a
// prohibited and a mandatory turn, a bollard, traffic signals, a dead end, a toll road, a
// ferry to a far shore, a motorway with its on- and off-ramp and a small island of its own.
// The map compiles into a scratch folder; the routing files are the built kit bundle's.
//
// Users define MAPC_PATH (the mapc executable) and YPK_BUILT_ROUTING (the bundle's routing
// folder).

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace street_grid {

// A map date after every old-map rule of the router: bike attributes, node times and the
// plain car cost scale all apply.
inline constexpr uint32_t kVersion = 20240601;
inline constexpr int kSize = 5;
inline constexpr double kSouth = 43.60;
inline constexpr double kWest = 7.20;
// About 220 m north-south and 160 m east-west.
inline constexpr double kStep = 0.002;

struct Place {
  int64_t id = 0;
  double latitude = 0.0;
  double longitude = 0.0;

  MercatorPosition mercator() const {
    const vec2<double> at = gpsToMercator(longitude, latitude);
    return {static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)};
  }
};

// Junction (row, column); row 0 is the southern one, column 0 the western one.
inline Place junction(int row, int column) {
  return {1 + row * kSize + column, kSouth + row * kStep, kWest + column * kStep};
}

// Ways of the grid: the block east of junction (row, column), and the block north of it.
inline int64_t rowBlock(int row, int column) {
  return 1000 + row * 10 + column;
}
inline int64_t columnBlock(int row, int column) {
  return 2000 + row * 10 + column;
}

// Row 2 is one way from west to east.
inline constexpr int kOneWayRow = 2;
// A bollard halfway along the block east of junction (0, 2): bicycles pass (class 3), cars not.
inline const Place kBollard{26, kSouth, kWest + 2.5 * kStep};
// Traffic signals at junction (1, 3).
inline const Place kSignals = junction(1, 3);
// No right turn for cars from the block south of junction (1, 1) into the block east of it.
inline const Place kProhibitedVia = junction(1, 1);
inline constexpr int64_t kProhibitedRelation = 9001;
// Cars coming from the west into junction (3, 3) must turn left, northwards.
inline const Place kMandatoryVia = junction(3, 3);
inline constexpr int64_t kMandatoryRelation = 9002;
// A lane north of junction (4, 4) that ends.
inline const Place kDeadEnd{29, kSouth + 5 * kStep, kWest + 4 * kStep};
// A toll road south of the grid from junction (0, 0) to junction (0, 4).
inline const Place kTollWest{27, kSouth - kStep, kWest};
inline const Place kTollEast{28, kSouth - kStep, kWest + 4 * kStep};
// A ferry from junction (4, 0) westwards to a far shore, whose road reaches only the ferry.
inline const Place kFerryLanding{33, kSouth + 4 * kStep, kWest - 5 * kStep};
inline const Place kFarShore{34, kSouth + 4 * kStep, kWest - 7 * kStep};
// A northbound motorway east of the grid: an on-ramp from junction (0, 4) and an off-ramp to
// junction (4, 4).
inline const Place kMotorwaySouth{35, kSouth - 2 * kStep, kWest + 8 * kStep};
inline const Place kMotorwayEntry{36, kSouth, kWest + 8 * kStep};
inline const Place kMotorwayExit{37, kSouth + 4 * kStep, kWest + 8 * kStep};
inline const Place kMotorwayNorth{38, kSouth + 6 * kStep, kWest + 8 * kStep};
// Three streets south-west of the grid that reach nothing else.
inline const Place kIsland[] = {{30, kSouth - 3 * kStep, kWest - 3 * kStep},
                                {31, kSouth - 3 * kStep, kWest - 2.5 * kStep},
                                {32, kSouth - 2.5 * kStep, kWest - 2.5 * kStep},
                                {39, kSouth - 2.5 * kStep, kWest - 3 * kStep}};

namespace detail {

inline std::string node(const Place& place, const std::string& tags = {}) {
  std::string text = " <node id=\"" + std::to_string(place.id) + "\" lat=\"" +
                     std::to_string(place.latitude) + "\" lon=\"" +
                     std::to_string(place.longitude) + "\"";
  return tags.empty() ? text + "/>\n" : text + ">" + tags + "</node>\n";
}

inline std::string tag(const std::string& key, const std::string& value) {
  return "<tag k=\"" + key + "\" v=\"" + value + "\"/>";
}

inline std::string way(int64_t id, const std::vector<int64_t>& nodes, const std::string& tags) {
  std::string text = " <way id=\"" + std::to_string(id) + "\">";
  for (const int64_t ref : nodes)
    text += "<nd ref=\"" + std::to_string(ref) + "\"/>";
  return text + tags + "</way>\n";
}

inline std::string restriction(int64_t id, int64_t from, const Place& via, int64_t to,
                               const std::string& value) {
  return " <relation id=\"" + std::to_string(id) + "\"><member type=\"way\" ref=\"" +
         std::to_string(from) + "\" role=\"from\"/><member type=\"node\" ref=\"" +
         std::to_string(via.id) + "\" role=\"via\"/><member type=\"way\" ref=\"" +
         std::to_string(to) + "\" role=\"to\"/>" + tag("type", "restriction") +
         tag("restriction", value) + "</relation>\n";
}

}  // namespace detail

inline std::string osmExtract() {
  using detail::node;
  using detail::tag;
  using detail::way;
  std::string osm = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\">\n";
  osm += " <bounds minlat=\"" + std::to_string(kSouth - 4 * kStep) + "\" minlon=\"" +
         std::to_string(kWest - 8 * kStep) + "\" maxlat=\"" + std::to_string(kSouth + 7 * kStep) +
         "\" maxlon=\"" + std::to_string(kWest + 9 * kStep) + "\"/>\n";
  // The land rises gently northwards: the corners carry heights.
  for (int row = 0; row < kSize; ++row) {
    for (int column = 0; column < kSize; ++column) {
      std::string tags;
      const bool corner = (row == 0 || row == kSize - 1) && (column == 0 || column == kSize - 1);
      if (corner)
        tags += tag("ele", std::to_string(10 + 5 * row));
      if (row == 1 && column == 3)
        tags += tag("highway", "traffic_signals");
      osm += node(junction(row, column), tags);
    }
  }
  osm += node(kBollard, tag("barrier", "bollard"));
  for (const Place& place : {kTollWest, kTollEast, kDeadEnd, kFerryLanding, kFarShore,
                             kMotorwaySouth, kMotorwayEntry, kMotorwayExit, kMotorwayNorth})
    osm += node(place);
  for (const Place& place : kIsland)
    osm += node(place);

  const std::string residential = tag("highway", "residential");
  for (int row = 0; row < kSize; ++row) {
    for (int column = 0; column + 1 < kSize; ++column) {
      std::vector<int64_t> nodes{junction(row, column).id};
      if (row == 0 && column == 2)
        nodes.push_back(kBollard.id);
      nodes.push_back(junction(row, column + 1).id);
      std::string tags = residential + tag("name", "Row Street " + std::to_string(row));
      if (row == kOneWayRow)
        tags += tag("oneway", "yes");
      osm += way(rowBlock(row, column), nodes, tags);
    }
  }
  for (int row = 0; row + 1 < kSize; ++row) {
    for (int column = 0; column < kSize; ++column) {
      osm += way(columnBlock(row, column), {junction(row, column).id, junction(row + 1, column).id},
                 residential + tag("name", "Column Avenue " + std::to_string(column)));
    }
  }
  osm += way(3001, {junction(kSize - 1, kSize - 1).id, kDeadEnd.id},
             residential + tag("name", "Dead End Lane"));
  osm += way(3002, {junction(0, 0).id, kTollWest.id, kTollEast.id, junction(0, kSize - 1).id},
             tag("highway", "primary") + tag("toll", "yes") + tag("name", "Toll Road"));
  osm += way(3003, {junction(kSize - 1, 0).id, kFerryLanding.id},
             tag("route", "ferry") + tag("name", "Grid Ferry"));
  osm += way(3004, {kFerryLanding.id, kFarShore.id},
             residential + tag("name", "Far Shore Road"));
  osm += way(3005, {kMotorwaySouth.id, kMotorwayEntry.id, kMotorwayExit.id, kMotorwayNorth.id},
             tag("highway", "motorway") + tag("ref", "A 99"));
  osm += way(3006, {junction(0, kSize - 1).id, kMotorwayEntry.id},
             tag("highway", "motorway_link"));
  osm += way(3007, {kMotorwayExit.id, junction(kSize - 1, kSize - 1).id},
             tag("highway", "motorway_link"));
  osm += way(3008, {kIsland[0].id, kIsland[1].id, kIsland[2].id},
             residential + tag("name", "Island Street"));
  osm += way(3009, {kIsland[2].id, kIsland[3].id, kIsland[0].id},
             residential + tag("name", "Island Crescent"));

  osm += detail::restriction(kProhibitedRelation, columnBlock(0, 1), kProhibitedVia,
                             rowBlock(1, 1), "no_right_turn");
  osm += detail::restriction(kMandatoryRelation, rowBlock(3, 2), kMandatoryVia, columnBlock(3, 3),
                             "only_left_turn");
  return osm + "</osm>\n";
}

// The grid (or another extract) compiled into a scratch folder as a map version (kVersion
// unless given), with a map access of its own over it and the router's parameters pointing
// at the bundle's routing files.
class CompiledStreetGrid {
 public:
  explicit CompiledStreetGrid(const std::string& extract = osmExtract(),
                              uint32_t version = kVersion) {
    namespace fs = std::filesystem;
    const fs::path input = fs::path(scratch_.path()) / "grid.osm";
    writeWholeFile(input.string(), extract);
    dataPath = scratch_.path() + "/data";
    const std::string command = std::string(MAPC_PATH) + " compile --input '" + input.string() +
                                "' --output '" + dataPath + "' --version " +
                                std::to_string(version) + " --default-country FR > '" +
                                scratch_.path() + "/mapc.log' 2>&1";
    const int status = std::system(command.c_str());
    compiled = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    VXInitParameters parameters;
    parameters.dataPaths[0] = dataPath;
    access = std::make_unique<MapAccess>(parameters, 102400, registry_);
    router.routingConfigPath = YPK_BUILT_ROUTING;
  }

  // What mapc printed, for a failed compile's message.
  std::string compileLog() const { return readWholeFile(scratch_.path() + "/mapc.log"); }

 private:
  ScratchFolder scratch_;
  MapVersionRegistry registry_;

 public:
  bool compiled = false;
  std::string dataPath;
  std::unique_ptr<MapAccess> access;
  VxRouterInitParameters router;
};

}  // namespace street_grid
