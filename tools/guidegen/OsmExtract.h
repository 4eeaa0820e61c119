#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace guidegen {

using Tags = std::map<std::string, std::string>;

struct LonLat {
  double lon = 0;
  double lat = 0;
};

// An administrative area as rings of its assembled multipolygon.
struct Boundary {
  std::string name;
  int adminLevel = 0;
  std::vector<std::vector<LonLat>> rings;
  LonLat southWest;
  LonLat northEast;

  // Even-odd over all rings: inside an outer ring and not inside one of its holes.
  bool contains(const LonLat& point) const;
};

// A named node, or a closed way at its centroid, that may become a spot.
struct Candidate {
  std::int64_t osmId = 0;
  bool isWay = false;
  LonLat position;
  Tags tags;
};

// A node tagged "place" with a name.
struct Place {
  std::int64_t osmId = 0;
  std::string name;
  std::string kind;  // the tag's value: "city", "town", "village", ...
  LonLat position;
};

// A way tagged "highway", as its line and the tag's value ("primary", "footway", ...).
struct Highway {
  std::string kind;
  std::vector<LonLat> line;
};

struct Extract {
  std::vector<Boundary> boundaries;
  std::vector<Place> places;
  std::vector<Candidate> candidates;
  std::vector<std::vector<LonLat>> buildings;  // outlines of closed ways tagged "building"
  std::vector<Highway> highways;
  // When the extract was made (its header's replication time), as seconds since 1970;
  // 0 when the header does not say.
  std::int64_t timestamp = 0;
};

// Reads administrative boundaries (levels 6, 7, 8 and 10), named place nodes, spot
// candidates and the buildings and highways pictures are drawn from, from a PBF or XML
// file. Throws std::runtime_error when the file cannot be read.
Extract readExtract(const std::filesystem::path& file);

}  // namespace guidegen
