/*
 * Builds seeded source structures for the map compiler's tile and index tree writers, so
 * benchmarks can produce road, POI and shape tiles and trees without real map data. Each builder
 * seeds its own std::mt19937 from its argument, so the same count and seed always give the same
 * result, and all tile coordinates fall inside one box 4,096 units a side.
 */
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tools/mapc/format/POITileWriter.h"
#include "tools/mapc/format/RoadTileWriter.h"
#include "tools/mapc/format/ShapeTileWriter.h"
#include "tools/mapc/format/TileIndexTreeWriter.h"

// A road tile of `elements` streets of three segments with a few inner points each,
// spread over a tile of 4,096 units, with turn records and house numbers.
inline mapc::RoadTileSource syntheticRoadTile(int elements, uint32_t seed) {
  // Offsets of 0 to 4095 inclusive keep every point inside the box below, since x0 + 4095 is x1.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> offset(0, 4095);
  mapc::RoadTileSource tile;
  tile.box = {8600000, 5970000, 8604095, 5974095};
  tile.highIdPart = 1;
  mapc::RoadSubgroupSource subgroup;
  for (int e = 0; e < elements; ++e) {
    mapc::RoadElementSource element;
    // Attribute indexes cycle through 0 to 6 (element 9 gets 2), and valueA counts from 1.
    element.attributeIndex = static_cast<uint32_t>(e % 7);
    element.valueA = static_cast<uint32_t>(e + 1);
    element.first = {tile.box.x0 + offset(random), tile.box.y0 + offset(random), 0};
    for (int s = 0; s < 3; ++s) {
      mapc::RoadSegmentSource segment;
      for (int i = 0; i < 3; ++i) {
        segment.innerPoints.push_back(
            {tile.box.x0 + offset(random), tile.box.y0 + offset(random), 0});
      }
      segment.end = {tile.box.x0 + offset(random), tile.box.y0 + offset(random), 0};
      element.segments.push_back(segment);
    }
    subgroup.elements.push_back(element);
  }
  tile.groups.push_back({137, {subgroup}});
  // One turn record and one link entry per ten elements, rounded down: 300 elements give 30 and 9
  // give none; r stays below elements, so the index is in range.
  for (int r = 0; r < elements / 10; ++r) {
    tile.recordsA.push_back({{subgroup.elements[static_cast<size_t>(r)].first,
                              subgroup.elements[static_cast<size_t>(r)].first,
                              subgroup.elements[static_cast<size_t>(r)].first},
                             {0x0A, 0}});
    tile.linkEntries.push_back({static_cast<uint32_t>(r), {{0x81, 34, 2}}});
  }
  return tile;
}

// Items of levels 1 to 17 scattered over a square of 2^22 units.
inline std::vector<mapc::TreeItem> syntheticTreeItems(uint32_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> position(8000000, 8000000 + (1 << 22));
  std::uniform_int_distribution<int32_t> extent(64, 4096);
  std::uniform_int_distribution<int> level(1, 17);
  std::vector<mapc::TreeItem> items;
  // Ids run from 1 to count, so count 0 gives an empty vector; a box can reach up to 4,096 units
  // past the square's edge.
  for (uint32_t id = 1; id <= count; ++id) {
    const int32_t x = position(random);
    const int32_t y = position(random);
    items.push_back(
        {id, static_cast<uint8_t>(level(random)), {x, y, x + extent(random), y + extent(random)}});
  }
  return items;
}

// A POI tile of `count` named POIs in a few categories, some with extra texts.
inline mapc::POITileSource syntheticPOITile(int count, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> offset(0, 4095);
  mapc::POITileSource tile;
  tile.box = {8600000, 5970000, 8604095, 5974095};
  mapc::POIGroupSource group;
  // Each of the four categories gets count / 4 POIs, so a remainder is dropped: count 10 gives 2
  // per category, 8 in all.
  for (uint16_t category : {69, 510, 511, 540}) {
    mapc::POISubgroupSource subgroup{category, {}};
    for (int i = 0; i < count / 4; ++i) {
      mapc::POISource poi{tile.box.x0 + offset(random),
                          tile.box.y0 + offset(random),
                          "Place " + std::to_string(i) + "#" + std::to_string(i * 37),
                          {}};
      // Every third POI (i = 0, 3, 6, ...) also gets a text at index 1.
      if (i % 3 == 0) {
        poi.texts[1] = "https://example.org/" + std::to_string(i);
      }
      subgroup.pois.push_back(poi);
    }
    group.subgroups.push_back(subgroup);
  }
  tile.groups.push_back(group);
  return tile;
}

// A shape tile of `count` polygons of 24 points and as many lines of 8 points.
inline mapc::ShapeTileSource syntheticShapeTile(int count, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> offset(0, 4095);
  mapc::ShapeTileSource tile;
  tile.box = {8600000, 5970000, 8604095, 5974095};
  mapc::ShapeGroupSource buildings{1020, {}, {}};
  mapc::ShapeGroupSource walls{1052, {}, {}};
  for (int i = 0; i < count; ++i) {
    std::vector<mapc::ShapePoint> ring;
    for (int k = 0; k < 24; ++k) {
      ring.push_back({tile.box.x0 + offset(random), tile.box.y0 + offset(random)});
    }
    buildings.polygons.push_back({{ring}});
    // The line reuses the polygon's first 8 points, so each item draws only 24 points and both
    // groups end with count entries.
    ring.resize(8);
    walls.lines.push_back({0, ring});
  }
  tile.groups = {buildings, walls};
  return tile;
}
