#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollection.h"

// Hand-made road tiles, attribute tables and texts for road and traffic builds with the
// kit's day style.
namespace road_fixtures {

inline const std::string kStyles = YPK_SOURCE_STYLES;
// Motorways: drawn with outline, name and shield at every zoom used here.
inline constexpr uint16_t kMotorway = 9;

inline void loadDayStyle(StyleCollection& style) {
  const std::string folder = kStyles + "DayStyle/";
  style.prepareLoad(0, folder, folder + "daystyle.json", 1, 2);
  ASSERT_TRUE(style.load());
}

// 8-byte attribute records: flags, speed, flag byte, style code.
struct AttributeTable {
  std::vector<uint8_t> bytes;

  uint32_t add(uint16_t flags, uint16_t code, uint8_t flagByte = 0) {
    const uint8_t record[8] = {static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8), 0,
                               flagByte, static_cast<uint8_t>(code),
                               static_cast<uint8_t>(code >> 8), 0, 0};
    bytes.insert(bytes.end(), record, record + 8);
    return static_cast<uint32_t>(bytes.size() / 8 - 1);
  }
  RoadAttributeTable table() const { return {bytes.data(), bytes.size() / 8}; }
};

// Texts by id; ids listed in `missingIds` answer "bucket to download".
struct Texts {
  std::map<uint32_t, std::string> byId;
  std::set<uint32_t> missingIds;
  int reads = 0;
};

// A tile of single-segment elements, one run per call to addRun.
struct TileBuilder {
  std::shared_ptr<RoadTile> tile = std::make_shared<RoadTile>();

  TileBuilder() {
    tile->tileId = 77;
    tile->box = {1000, 2000, 1000 + 4095, 2000 + 4095};
  }

  struct Element {
    std::vector<MercatorPosition> points;
    uint32_t attribute = 0;
    uint32_t name = 0;
    uint32_t reference = 0;
    int16_t country = 0;
    // Absolute; the points' box when left empty.
    TileBox box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  };

  void addRun(uint16_t type, const std::vector<Element>& elements) {
    AttributeRun run;
    run.type = type;
    run.firstElement = static_cast<uint16_t>(tile->elements.size());
    run.elementCount = static_cast<uint16_t>(elements.size());
    for (const Element& e : elements) {
      RoadElement element;
      element.firstSegment = static_cast<uint16_t>(tile->segments.size());
      element.segmentCount = 1;
      element.box = e.box;
      RoadSegment segment;
      segment.attributeIndex = e.attribute;
      segment.firstPoint = static_cast<int32_t>(tile->points.size());
      tile->points.insert(tile->points.end(), e.points.begin(), e.points.end());
      segment.pointEnd = static_cast<int32_t>(tile->points.size());
      segment.valueA = e.name;
      segment.valueB = e.reference;
      segment.country = e.country;
      tile->segments.push_back(segment);
      tile->elements.push_back(element);
    }
    tile->attributeRuns.push_back(run);
    if (type < tile->attributeTypes.size()) {
      tile->attributeTypes.set(type);
    }
  }
};

// Points the builder reads come from the table and texts given here.
inline void useFixtures(TileRenderBuilder& builder, const AttributeTable& attributes, Texts& texts) {
  builder.roadData.attributes = [&attributes](std::size_t) { return attributes.table(); };
  builder.roadData.readText = [&texts](std::size_t, uint32_t id, std::string& text, bool& missing) {
    ++texts.reads;
    missing = texts.missingIds.count(id) != 0;
    const auto found = texts.byId.find(id);
    if (missing || found == texts.byId.end()) {
      return false;
    }
    text = found->second.substr(0, 1023);
    return true;
  };
  builder.roadData.trafficInfo = [](uint32_t, int) { return std::shared_ptr<const TileTrafficInfo>(); };
}

}  // namespace road_fixtures
