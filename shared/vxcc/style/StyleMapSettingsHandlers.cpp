// The "zoom", "world", "traffic" and "categories" sections, and the zoom tables
// derived from the zoom lists.
#include <set>
#include <string>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/style/StyleColor.h"
#include "shared/vxcc/style/StyleKeyMaps.h"
#include "shared/vxcc/style/StyleSectionHandlers.h"
#include "shared/vxcc/style/StyleValueReaders.h"
#include "shared/vxcc/style/StyleWalkState.h"

using namespace StyleKeys;
using namespace StyleValue;

namespace {

// Zooms 0 to 18, the indexes of a CodeLists array; any other value would overrun its kZoomCount
// entries.
bool validZoom(int32_t zoom) {
  return zoom >= 0 && zoom < StyleContent::kZoomCount;
}

// A code at a zoom outside the lists, or a value that is not an integer, is dropped without a log.
void appendCode(StyleContent::CodeLists& lists, int32_t zoom, const Json::Value& value) {
  int32_t code = 0;
  if (validZoom(zoom) && readInt(value, code)) {
    lists[static_cast<std::size_t>(zoom)].push_back(code);
  }
}

// A road or shape code, also listed without navigation when the navigation set lacks it.
void appendNavigableCode(StyleContent::CodeLists& lists, StyleContent::CodeLists& withoutNavigation,
                         const std::set<int32_t>& navigationCodes, int32_t zoom,
                         const Json::Value& value) {
  int32_t code = 0;
  if (!validZoom(zoom) || !readInt(value, code)) {
    return;
  }
  lists[static_cast<std::size_t>(zoom)].push_back(code);
  // A code the navigation set lacks, say road 7 at zoom 10, goes into both roadCodes[10] and
  // roadCodesWithoutNavigation[10]; a code in the set goes only into the first.
  if (navigationCodes.count(code) == 0) {
    withoutNavigation[static_cast<std::size_t>(zoom)].push_back(code);
  }
}

void readThresholds(StyleWalkState& state, std::map<int32_t, int32_t>& thresholds) {
  const Json::Value& value = *state.value;
  // An array is only registered with the walk here; its elements arrive in later calls, each
  // tagged by takeArrayLevel.
  if (value.isArray()) {
    state.startArray(value);
    return;
  }
  const int level = state.takeArrayLevel(StyleWalkState::kDetailLevels);
  int32_t zoom = 0;
  if (!readInt(value, zoom)) {
    return;
  }
  // -1 is a lone value outside an array and sets every detail level to the same zoom; an element
  // sets only its own index, and any other negative is dropped.
  if (level == -1) {
    for (int each = 0; each < StyleWalkState::kDetailLevels; ++each) {
      thresholds[each] = zoom;
    }
  } else if (level >= 0) {
    thresholds[level] = zoom;
  }
}

// One entry per zoom, taken from the code's own records only; zooms without a record, or whose
// record enables neither a line nor a polygon, keep the value-initialised entry. A code outside 0
// to 0xFFFF cannot form a record key and gets an all-default table.
VXFeatureZoomTable zoomTableOf(const StyleContent::RecordMap& records, int32_t code) {
  VXFeatureZoomTable table{};
  if (code < 0 || code > 0xFFFF) {
    return table;
  }
  for (uint16_t zoom = 0; zoom < StyleContent::kZoomCount; ++zoom) {
    const auto found = records.find(StyleContent::recordKey(static_cast<uint16_t>(code), zoom));
    if (found == records.end()) {
      continue;
    }
    const VXStyle& record = *found->second;
    VXFeatureProperties& entry = table[zoom];
    // A line takes precedence over a polygon of the same record; the line's outline has no 3D
    // factor of its own, so it is fixed at 1.
    if (record.line.enabled) {
      entry.width = record.line.fillWidth;
      entry.factor3D = record.line.fill3DFactor;
      entry.outlineWidth = record.line.outlineWidth;
      entry.outlineFactor3D = 1.0f;
      entry.fillColor = record.line.fillColor.value;
      entry.outlineColor = record.line.outlineColor.value;
      entry.texture = record.line.fillTextureFlag;
    } else if (record.polygon.enabled) {
      // Polygons have no fill width; their 3D factor sits on the outline instead.
      entry.width = 0.0f;
      entry.factor3D = 1.0f;
      entry.outlineWidth = record.polygon.outlineWidth;
      entry.outlineFactor3D = record.polygon.outline3DFactor;
      entry.fillColor = record.polygon.fillColor.value;
      entry.outlineColor = record.polygon.outlineColor.value;
      entry.texture = record.polygon.fillTextureFlag;
    }
  }
  return table;
}

void buildPass(const StyleContent::CodeLists& lists, const StyleContent::RecordMap& records,
               std::unordered_map<int32_t, VXFeatureZoomTable>& tables, StyleBudget& budget) {
  // Codes are deduplicated only within one pass, so a code listed at several zooms is built and
  // charged once per pass.
  std::set<int32_t> handled;
  for (const std::vector<int32_t>& codes : lists) {
    for (const int32_t code : codes) {
      if (!handled.insert(code).second) {
        continue;
      }
      // When the budget refuses, this pass stops and keeps the tables already built; the next pass
      // in buildZoomTables still tries its own codes.
      if (!budget.takeBytes(sizeof(VXFeatureZoomTable))) {
        return;
      }
      tables[code] = zoomTableOf(records, code);
    }
  }
}

void logThresholds(const std::map<int32_t, int32_t>& thresholds, const char* name) {
  // Only a partly filled map is logged; none at all or one per detail level is the expected shape.
  if (thresholds.empty() || thresholds.size() == StyleWalkState::kDetailLevels) {
    return;
  }
  for (const auto& entry : thresholds) {
    engineLog(EngineLogModule::Styler, "%s[%d] = %d", name, entry.first, entry.second);
  }
}

}  // namespace

void handleZoom(StyleWalkState& state) {
  StyleContent& content = *state.content;
  const Json::Value& value = *state.value;
  // Read before the switch, so a "level" entry affects only the keys that come after it.
  const int32_t level = state.zoomLevel;
  switch (state.sectionKey) {
    // A level entry restarts that zoom's road and shape lists, so a level given twice keeps only
    // its last road and shape codes; attribute and POI lists are not cleared.
    case kLevel: {
      int32_t zoom = 0;
      if (!readInt(value, zoom) || !validZoom(zoom)) {
        return;
      }
      state.zoomLevel = zoom;
      const auto index = static_cast<std::size_t>(zoom);
      content.roadCodes[index].clear();
      content.roadCodesWithoutNavigation[index].clear();
      content.shapeCodes[index].clear();
      content.shapeCodesWithoutNavigation[index].clear();
      return;
    }
    case kAttribute:
      // Attributes, the globe texture and the 3D factor are stored one zoom above the current
      // level: codes under level 5 go to attributeCodes[6], and under level 18 they are dropped.
      appendCode(content.attributeCodes, level + 1, value);
      return;
    case kPoi:
      appendCode(content.poiCodes, level, value);
      return;
    case kRoad:
      appendNavigableCode(content.roadCodes, content.roadCodesWithoutNavigation,
                          content.navigation.roadCodes, level, value);
      return;
    case kShape:
      appendNavigableCode(content.shapeCodes, content.shapeCodesWithoutNavigation,
                          content.navigation.shapeCodes, level, value);
      return;
    case kGlobeTexture: {
      bool on = false;
      // Each level marked true overwrites the previous one, so the last such level plus one wins.
      if (readBool(value, on) && on && validZoom(level + 1)) {
        content.globeTextureZoom = static_cast<int16_t>(level + 1);
      }
      return;
    }
    case kWorldTexture: {
      if (value.isArray()) {
        state.startArray(value);
        return;
      }
      const int detail = state.takeArrayLevel(StyleWalkState::kDetailLevels);
      bool on = false;
      if (!readBool(value, on) || !on) {
        return;
      }
      if (detail == -1) {
        // Unlike the globe zoom this stores the level itself; the last level marked true wins for
        // each detail level.
        content.worldTextureZoom.fill(static_cast<int16_t>(level));
      } else if (detail >= 0) {
        content.worldTextureZoom[static_cast<std::size_t>(detail)] = static_cast<int16_t>(level);
      }
      return;
    }
    case kMaxFC: {
      if (value.isArray()) {
        state.startArray(value);
        return;
      }
      const int detail = state.takeArrayLevel(StyleWalkState::kDetailLevels);
      int32_t roadLevel = 0;
      if (!readInt(value, roadLevel)) {
        return;
      }
      if (detail == -1) {
        // Entries are appended in walk order, one per zoom section that gives a value, so a list's
        // index counts those sections.
        for (auto& list : content.maxFC) {
          list.push_back(roadLevel);
        }
      } else if (detail >= 0) {
        content.maxFC[static_cast<std::size_t>(detail)].push_back(roadLevel);
      }
      return;
    }
    case k3DZoomFactor: {
      float factor = 0.0f;
      if (readFloat(value, factor) && validZoom(level + 1)) {
        content.zoomFactors3D[static_cast<uint16_t>(level + 1)] = factor;
      }
      return;
    }
    default:
      return;
  }
}

void handleWorld(StyleWalkState& state) {
  StyleContent& content = *state.content;
  WorldSettings& world = content.world;
  std::string text;
  // Every world key takes a string; any other value is ignored before the key is looked at.
  if (!readString(*state.value, text)) {
    return;
  }
  switch (state.sectionKey) {
    case kGlobeColor:
      // Globe and land colours are kept only under their own element, border and landmass; other
      // elements of these keys are ignored.
      if (state.elementKey == kBorder) {
        world.globeBorderColor.set(text);
      }
      return;
    case kLandColor:
      if (state.elementKey == kLandmass) {
        world.landColor.set(text);
      }
      return;
    case kWorldBackground:
      // Kept in file order; logMapSettingsDiagnostics expects four.
      world.backgroundTextures.push_back(text);
      return;
    case kWorldColor:
      switch (state.elementKey) {
        case kWater:
          // World colours are packed 0xRRGGBB numbers, not GL colours, and keep their previous
          // value when the text is under six characters.
          parsePackedColor(text, world.waterColor);
          return;
        case kLandmass:
          parsePackedColor(text, world.landmassColor);
          return;
        case kForrest:
          parsePackedColor(text, world.forestColor);
          return;
        case kGlacier:
          parsePackedColor(text, world.glacierColor);
          return;
        default:
          return;
      }
    default:
      return;
  }
}

void handleTraffic(StyleWalkState& state) {
  if (state.sectionKey == kFc1TrafficZoomThreshold) {
    readThresholds(state, state.content->fc1TrafficZoomThresholds);
  } else if (state.sectionKey == kFc3TrafficZoomThreshold) {
    readThresholds(state, state.content->fc3TrafficZoomThresholds);
  }
}

void handleCategories(StyleWalkState& state) {
  static const std::pair<int, const char*> kKeys[] = {{kWaterCategory, "watercategory"},
                                                      {kForrestGrass, "forrestgrass"},
                                                      {kLandResidential, "landresidential"},
                                                      {kSpecialPoly, "specialpoly"}};
  // At most one entry matches the key; a later string for the same category replaces the earlier
  // one.
  for (const auto& [key, name] : kKeys) {
    std::string text;
    if (state.sectionKey == key && readString(*state.value, text)) {
      state.content->categories[name] = text;
    }
  }
}

// Needs the code lists and records complete, since the tables are derived from them and not
// updated later. A code in both road and shape lists is built again by the second pass from the
// same records.
void buildZoomTables(StyleContent& content, StyleBudget& budget) {
  buildPass(content.roadCodes, content.styles, content.lineZoomTables, budget);
  buildPass(content.shapeCodes, content.styles, content.lineZoomTables, budget);
  buildPass(content.attributeCodes, content.attributeStyles, content.attributeZoomTables, budget);
}

void logMapSettingsDiagnostics(const StyleContent& content) {
  logThresholds(content.fc1TrafficZoomThresholds, "m_FC1TrafficZoomThresholds");
  logThresholds(content.fc3TrafficZoomThresholds, "m_FC3TrafficZoomThresholds");
  const auto& names = content.world.backgroundTextures;
  // Four background textures are expected; any other non-zero count logs every name given.
  if (!names.empty() && names.size() != 4) {
    for (const std::string& name : names) {
      engineLog(EngineLogModule::Styler, "Error on m_WorldBackgroundTextures : %s", name.c_str());
    }
  }
}
