#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/mapc/format/RoadTileWriter.h"
#include "tools/mapc/format/StoredTileWriter.h"

// Map package (".tsm") and texture package (".txg") files written byte by byte from the
// file layouts, independently of any writer the engine or the map compiler has, so that a
// reader and a writer cannot share one mistake.

inline void appendU32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out += static_cast<char>((value >> shift) & 0xFF);
  }
}

inline void appendU64(std::string& out, uint64_t value) {
  appendU32(out, static_cast<uint32_t>(value));
  appendU32(out, static_cast<uint32_t>(value >> 32));
}

inline void putU32(std::string& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[offset + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

inline void putU64(std::string& bytes, size_t offset, uint64_t value) {
  putU32(bytes, offset, static_cast<uint32_t>(value));
  putU32(bytes, offset + 4, static_cast<uint32_t>(value >> 32));
}

// Consecutive tile ids from `first`, one body each.
struct PackageRun {
  uint32_t first = 0;
  std::vector<std::string> bodies;
};

struct PackageContent {
  std::vector<std::pair<uint32_t, std::string>> texts;  // bucket id, body
  std::vector<PackageRun> roads;
  std::vector<PackageRun> shapes;
  std::vector<PackageRun> pois;
  // Header counts other than the runs' sums, for runs that pass their count.
  std::optional<uint32_t> roadCount;
  std::optional<uint32_t> shapeCount;
  std::optional<uint32_t> poiCount;
};

// Header offsets of the counts and data offsets.
constexpr size_t kTextCountAt = 0;
constexpr size_t kRoadCountAt = 4;
constexpr size_t kShapeCountAt = 8;
constexpr size_t kPOICountAt = 12;
constexpr size_t kTextOffsetAt = 16;
constexpr size_t kRoadOffsetAt = 24;
constexpr size_t kShapeOffsetAt = 32;
constexpr size_t kPOIOffsetAt = 40;

inline uint32_t tilesIn(const std::vector<PackageRun>& runs) {
  uint32_t count = 0;
  for (const PackageRun& run : runs) {
    count += static_cast<uint32_t>(run.bodies.size());
  }
  return count;
}

inline void appendRunIndex(std::string& index, const std::vector<PackageRun>& runs) {
  for (const PackageRun& run : runs) {
    appendU32(index, run.first);
    appendU32(index, static_cast<uint32_t>(run.bodies.size()));
    for (const std::string& body : run.bodies) {
      appendU32(index, static_cast<uint32_t>(body.size()));
    }
  }
}

inline std::string sectionOf(const std::vector<PackageRun>& runs) {
  std::string section;
  for (const PackageRun& run : runs) {
    for (const std::string& body : run.bodies) {
      section += body;
    }
  }
  return section;
}

inline std::string packageBytes(const PackageContent& content) {
  std::string index;
  for (const auto& [bucket, body] : content.texts) {
    appendU32(index, bucket);
    appendU32(index, static_cast<uint32_t>(body.size()));
  }
  appendRunIndex(index, content.roads);
  appendRunIndex(index, content.shapes);
  appendRunIndex(index, content.pois);
  std::string texts;
  for (const auto& text : content.texts) {
    texts += text.second;
  }
  const std::string roads = sectionOf(content.roads);
  const std::string shapes = sectionOf(content.shapes);
  const std::string pois = sectionOf(content.pois);
  const uint64_t textOffset = 48 + index.size();
  const uint64_t roadOffset = textOffset + texts.size();
  const uint64_t shapeOffset = roadOffset + roads.size();
  const uint64_t poiOffset = shapeOffset + shapes.size();
  std::string file;
  appendU32(file, static_cast<uint32_t>(content.texts.size()));
  appendU32(file, content.roadCount.value_or(tilesIn(content.roads)));
  appendU32(file, content.shapeCount.value_or(tilesIn(content.shapes)));
  appendU32(file, content.poiCount.value_or(tilesIn(content.pois)));
  appendU64(file, textOffset);
  appendU64(file, roadOffset);
  appendU64(file, shapeOffset);
  appendU64(file, poiOffset);
  return file + index + texts + roads + shapes + pois;
}

// A shape tile body with no names and no groups over the box (0, 0, 0, 0).
inline std::string emptyShapeBody() {
  return std::string("\x01", 1) + std::string(18, '\0');
}

// A road tile body of one street with two segments, its points moved east by `shift`.
inline std::string roadBody(int32_t shift) {
  mapc::RoadTileSource tile;
  tile.box = {8600000, 5970000, 8604095, 5974095};
  mapc::RoadElementSource element;
  element.valueA = 1;
  element.first = {8600100 + shift, 5970100, 0};
  element.segments.push_back({{{8600200 + shift, 5970150, 0}}, {8600300 + shift, 5970200, 0}});
  element.segments.push_back({{}, {8600400 + shift, 5970400, 0}});
  mapc::RoadSubgroupSource subgroup;
  subgroup.elements.push_back(element);
  tile.groups.push_back({137, {subgroup}});
  return mapc::writeRoadTile(tile);
}

// A text bucket body: "Rue Grimaldi", "Rue Grimaldi Nord" (12 shared bytes), "Port".
inline std::string textBucketBody() {
  return std::string("Rue Grimaldi\0\x0c Nord\0Port\0", 25);
}

// One texture package entry.
struct TxgEntry {
  uint32_t row = 0;
  uint32_t column = 0;
  uint32_t level = 0;
  std::string data;
};

constexpr uint32_t kTxgMagic = 0x01ABCDEF;

// Region, entries, then the tile data back to back and the trailing magic.
inline std::string txgBytes(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY,
                            const std::vector<TxgEntry>& entries) {
  std::string file;
  appendU32(file, kTxgMagic);
  appendU32(file, static_cast<uint32_t>(minX));
  appendU32(file, static_cast<uint32_t>(minY));
  appendU32(file, static_cast<uint32_t>(maxX));
  appendU32(file, static_cast<uint32_t>(maxY));
  appendU32(file, static_cast<uint32_t>(entries.size()));
  uint32_t offset = static_cast<uint32_t>(24 + 20 * entries.size());
  std::string data;
  for (const TxgEntry& entry : entries) {
    appendU32(file, entry.row);
    appendU32(file, entry.column);
    appendU32(file, entry.level);
    appendU32(file, offset);
    appendU32(file, static_cast<uint32_t>(entry.data.size()));
    offset += static_cast<uint32_t>(entry.data.size());
    data += entry.data;
  }
  file += data;
  appendU32(file, kTxgMagic);
  return file;
}
