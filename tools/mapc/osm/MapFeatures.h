#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mapc {

// An OSM object's tags, in file order.
struct OsmTags {
  std::vector<std::pair<std::string, std::string>> entries;

  // nullptr when the key is absent.
  const char* get(const char* key) const {
    for (const auto& [k, v] : entries) {
      if (k == key) {
        return v.c_str();
      }
    }
    return nullptr;
  }
};

// A position in OSM's fixed-point unit (1e-7 degree).
struct OsmLocation {
  int32_t lon = 0;
  int32_t lat = 0;
  friend bool operator==(const OsmLocation&, const OsmLocation&) = default;
};

struct MapNode {
  int64_t id = 0;
  OsmLocation location;
  OsmTags tags;
};

// A tagged way with the nodes whose locations the extract holds (ways cut by the extract
// keep their present nodes).
struct MapWay {
  int64_t id = 0;
  OsmTags tags;
  std::vector<int64_t> nodeIds;
  std::vector<OsmLocation> locations;
};

// An assembled area: each outer ring followed by its inner rings, rings open.
struct MapArea {
  int64_t id = 0;
  bool fromWay = true;
  OsmTags tags;
  std::vector<std::vector<OsmLocation>> rings;
  std::vector<bool> outer;  // per ring
};

struct MapRelationMember {
  char type = 'n';  // 'n', 'w' or 'r'
  int64_t ref = 0;
  std::string role;
};

struct MapRelation {
  int64_t id = 0;
  OsmTags tags;
  std::vector<MapRelationMember> members;
};

struct MapFeatures {
  // The extract's box from its header; `hasBox` false when the file names none.
  bool hasBox = false;
  OsmLocation boxMin;
  OsmLocation boxMax;
  std::vector<MapNode> nodes;  // tagged nodes
  std::vector<MapWay> ways;    // tagged ways of two nodes or more
  std::vector<MapArea> areas;
  std::vector<MapRelation> relations;  // restriction and route relations
  // What the import could not use, by what went wrong (the manifest lists it).
  std::map<std::string, size_t> dropped;
};

// Reads an OSM file (areas through osmium's multipolygon assembler), decoding its blocks on
// `threads` threads (0: osmium's default). Throws std::exception on a read error, including
// a truncated or unreadable file.
MapFeatures readMapFeatures(const std::string& path, unsigned threads);

}  // namespace mapc
