// The "textures", "badges" and "fonts" sections: images and fonts by small ids.
#include <limits>
#include <string>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/style/StyleKeyMaps.h"
#include "shared/vxcc/style/StyleSectionHandlers.h"
#include "shared/vxcc/style/StyleValueReaders.h"
#include "shared/vxcc/style/StyleWalkState.h"

using namespace StyleKeys;
using namespace StyleValue;

namespace {

// The index is the incident kind stored in trafficIconTextures: a texture named "police" becomes
// kind 6.
constexpr const char* kTrafficKinds[] = {"undefined", "incident", "construction",
                                         "event",     "flow",     "weather",
                                         "police",    "blocked",  "cluster"};
// The index is the colour slot stored in trafficColorTextures; like the kinds it has nine names,
// matching the loop in readTextureType.
constexpr const char* kTrafficColorSlots[] = {"red",   "orange",   "blue",     "blocked", "cluster",
                                              "red3d", "orange3d", "blue3d", "blocked3d"};

// "ultra" 0, "high" 1, "medium" 2, "low" 3; any other name is -1.
int detailLevelOf(const std::string& name) {
  static const char* const kNames[] = {"ultra", "high", "medium", "low"};
  for (int level = 0; level < 4; ++level) {
    if (name == kNames[level]) {
      return level;
    }
  }
  return -1;
}

// A per-density integer map: an array fills the last n densities, a single value all six.
void readPerDensity(StyleWalkState& state, std::map<int32_t, int32_t>& target, bool single) {
  // With single false a lone value is dropped, so only array elements set entries.
  const Json::Value& value = *state.value;
  if (value.isArray()) {
    state.startArray(value);
    return;
  }
  const int density = state.takeArrayLevel(StyleWalkState::kDensities);
  int32_t number = 0;
  if (density == -1) {
    if (single && readInt(value, number)) {
      for (int each = 0; each < StyleWalkState::kDensities; ++each) {
        target[each] = number;
      }
    }
    return;
  }
  if (density >= 0 && readInt(value, number)) {
    target[density] = number;
  }
}

void commitTexture(StyleWalkState& state) {
  IconStyle& texture = state.texture;
  // The last "class" key read decides which of the two maps the texture goes to.
  auto& map = state.customTextures ? state.content->customTextures : state.content->textures;
  // The first texture with an id wins; a later one with the same id, or one the budget refuses, is
  // dropped. The map holds a copy, so state.texture stays free to change.
  if (map.find(texture.id) == map.end() && state.budget.takeBytes(copyBytes(texture))) {
    map.emplace(texture.id, std::make_shared<IconStyle>(texture));
  }
  // Only these fields return to IconStyle's defaults; the id, name, file names, sizes, centres,
  // grid and colour type carry over to the next texture object of the same atlas until it
  // overrides them.
  const IconStyle defaults;
  texture.textureCoordinates = defaults.textureCoordinates;
  texture.nearestFiltering = defaults.nearestFiltering;
  texture.clusterPosX = defaults.clusterPosX;
  texture.clusterPosY = defaults.clusterPosY;
  texture.clusterExtendedPosX = defaults.clusterExtendedPosX;
  texture.clusterCenterX = defaults.clusterCenterX;
  texture.clusterCenterY = defaults.clusterCenterY;
  texture.clusterDigitSpace = defaults.clusterDigitSpace;
  texture.repeating = defaults.repeating;
}

void readTextureLocation(StyleWalkState& state) {
  IconStyle& texture = state.texture;
  int32_t cell = 0;
  if (state.value->isArray() || !readInt(*state.value, cell) || cell < 0 ||
      cell > std::numeric_limits<uint16_t>::max()) {
    return;
  }
  // Calls alternate between column and row by flipping the flag, so two successive locations give
  // one cell's column and row.
  const bool column = state.locationIsColumn;
  state.locationIsColumn = !column;
  const float count = column ? texture.columns : texture.rows;
  // The cell's span of the grid: with 4 columns, cell 1 covers 0.25 to 0.5 in the first coordinate
  // pair. handleTextures only ever sets columns and rows to positive counts.
  const float start = static_cast<float>(cell) / count;
  const float end = static_cast<float>(cell + 1) / count;
  if (column) {
    texture.locationColumn = static_cast<uint16_t>(cell);
    texture.textureCoordinates[0] = start;
    texture.textureCoordinates[1] = end;
  } else {
    texture.locationRow = static_cast<uint16_t>(cell);
    texture.textureCoordinates[2] = start;
    texture.textureCoordinates[3] = end;
  }
}

void readTextureType(StyleWalkState& state) {
  std::string type;
  if (!readString(*state.value, type) || type != "traffic") {
    return;
  }
  const IconStyle& texture = state.texture;
  // The name is matched against both tables, so one texture may fill a kind and a slot at once:
  // "blocked" fills kind 7 and slot 3.
  for (int kind = 0; kind < 9; ++kind) {
    if (texture.name == kTrafficKinds[kind]) {
      state.content->trafficIconTextures[kind] = texture.id;
    }
    if (texture.name == kTrafficColorSlots[kind]) {
      state.content->trafficColorTextures[kind] = texture.id;
    }
  }
}

void readTextureWidth(StyleWalkState& state) {
  const Json::Value& value = *state.value;
  if (value.isArray()) {
    state.startArray(value);
    return;
  }
  const int density = state.takeArrayLevel(StyleWalkState::kDensities);
  int32_t width = 0;
  if (density == -1) {
    // The key names the next texture object too until another key comes; only a
    // number of its own is a (misplaced) width.
    if (readInt(value, width)) {
      engineLog(EngineLogModule::Styler, "Invalid texture width node!");
      commitTexture(state);
    }
    return;
  }
  if (density >= 0 && readInt(value, width)) {
    state.texture.widths[density] = width;
  }
  // Width is the closing key of each texture object: once the walk has left the width array, the
  // texture is complete and is committed.
  if (!state.inArray()) {
    commitTexture(state);
  }
}

void handleAtlasTexture(StyleWalkState& state) {
  IconStyle& texture = state.texture;
  const Json::Value& value = *state.value;
  switch (state.elementKey) {
    case kTextureId:
      readU16(value, texture.id);
      return;
    case kTextureName:
      readString(value, texture.name);
      return;
    case kTextureLinear: {
      bool linear = false;
      if (readBool(value, linear)) {
        // A true "linear" selects linear filtering, stored as nearestFiltering 0.
        texture.nearestFiltering = linear ? 0 : 1;
      }
      return;
    }
    case kTextureClusterPosX:
      readFloat(value, texture.clusterPosX);
      return;
    case kTextureClusterPosY:
      readFloat(value, texture.clusterPosY);
      return;
    case kTextureClusterExtPosX:
      readFloat(value, texture.clusterExtendedPosX);
      return;
    case kTextureClusterCenterX:
      readIntOrTruncatedReal(value, texture.clusterCenterX);
      return;
    case kTextureClusterCenterY:
      readIntOrTruncatedReal(value, texture.clusterCenterY);
      return;
    case kTextureClusterDigitSpace:
      readIntOrTruncatedReal(value, texture.clusterDigitSpace);
      return;
    case kTextureCenterX:
      readPerDensity(state, texture.centersX, true);
      return;
    case kTextureCenterY:
      readPerDensity(state, texture.centersY, true);
      return;
    case kTextureHeight:
      // A bare integer height outside any array is rejected with a log; a lone value of another
      // type falls through and is dropped, since readPerDensity runs with single false.
      if (!value.isArray() && !state.inArray() && value.type() == Json::intValue) {
        engineLog(EngineLogModule::Styler, "Invalid texture height node!");
        return;
      }
      readPerDensity(state, texture.heights, false);
      return;
    case kTextureLocation:
      readTextureLocation(state);
      return;
    case kTextureType:
      readTextureType(state);
      return;
    case kTextureWidth:
      readTextureWidth(state);
      return;
    default:
      return;
  }
}

}  // namespace

void handleTextures(StyleWalkState& state) {
  IconStyle& texture = state.texture;
  const Json::Value& value = *state.value;
  // Keys of nested texture objects arrive with an element key; the atlas-level keys below come
  // with none.
  if (state.elementKey != kNoElementKey) {
    handleAtlasTexture(state);
    return;
  }
  switch (state.sectionKey) {
    case kFileName: {
      // A new file-name array replaces the previous atlas's names rather than merging with them.
      if (value.isArray()) {
        state.startArray(value);
        texture.fileNames.clear();
        return;
      }
      const int density = state.takeArrayLevel(StyleWalkState::kDensities);
      std::string name;
      if (!readString(value, name)) {
        return;
      }
      // A lone name serves every density.
      if (density == -1) {
        for (int each = 0; each < StyleWalkState::kDensities; ++each) {
          texture.fileNames[each] = name;
        }
      } else if (density >= 0) {
        texture.fileNames[density] = name;
      }
      return;
    }
    case kClass: {
      std::string name;
      if (readString(value, name)) {
        // Stays set for the following textures until another "class" key; any value but "custom"
        // goes back to the main map.
        state.customTextures = name == "custom";
      }
      return;
    }
    case kColorType: {
      std::string name;
      if (readString(value, name)) {
        // Both "alpha" and "gray" mark the atlas as alpha-only; any other string clears the mark.
        texture.alphaOnly = name == "alpha" || name == "gray";
      }
      return;
    }
    case kColumns:
    case kRows: {
      int32_t count = 0;
      // A count of 0 would divide the texture coordinates by zero.
      if (readInt(value, count) && count > 0 && count <= std::numeric_limits<uint16_t>::max()) {
        (state.sectionKey == kColumns ? texture.columns : texture.rows) =
            static_cast<uint16_t>(count);
      }
      return;
    }
    case kRepeating:
      readBool(value, texture.repeating);
      return;
    default:
      return;
  }
}

void handleBadges(StyleWalkState& state) {
  StyleBadge& badge = state.badge;
  const Json::Value& value = *state.value;
  switch (state.sectionKey) {
    case kColumns:
      readInt(value, badge.columns);
      return;
    case kRows:
      readInt(value, badge.rows);
      return;
    case kFileName:
      readString(value, badge.fileName);
      return;
    case kId:
      readInt(value, badge.id);
      return;
    case kTextColor: {
      std::string colour;
      // The text colour is the badge's closing key: it commits the badge, which needs an id that
      // fits in 16 bits. Unlike textures, a later badge with the same id replaces the earlier one,
      // and the other fields carry over to the next badge.
      if (!readString(value, colour) || badge.id < 0 ||
          badge.id > std::numeric_limits<uint16_t>::max()) {
        return;
      }
      badge.textColor.set(colour);
      if (state.budget.takeBytes(copyBytes(badge))) {
        state.content->badges[static_cast<uint16_t>(badge.id)] =
            std::make_shared<StyleBadge>(badge);
      }
      return;
    }
    default:
      return;
  }
}

void handleFonts(StyleWalkState& state) {
  StyleFont& font = state.font;
  const Json::Value& value = *state.value;
  switch (state.sectionKey) {
    case kFileName: {
      std::string name;
      if (readString(value, name)) {
        // File names accumulate until the font's id commits it.
        font.fileNames.push_back(name);
      }
      return;
    }
    case kHalo:
      readBool(value, font.halo);
      return;
    case kFontLinear: {
      if (value.isArray()) {
        state.startArray(value);
        return;
      }
      const int level = state.takeArrayLevel(StyleWalkState::kDetailLevels);
      bool linear = false;
      if (!readBool(value, linear)) {
        return;
      }
      if (level == -1) {
        font.nearestFiltering.fill(linear ? 0 : 1);
      } else if (level >= 0) {
        font.nearestFiltering[static_cast<std::size_t>(level)] = linear ? 0 : 1;
      }
      return;
    }
    case kFontSize:
      readFloat(value, font.size);
      return;
    case kDetail: {
      // An array value clears the set; only string values add a level.
      if (value.isArray()) {
        font.detailLevels.clear();
        return;
      }
      std::string name;
      const int level = readString(value, name) ? detailLevelOf(name) : -1;
      if (level >= 0) {
        font.detailLevels.insert(level);
      }
      return;
    }
    case kId: {
      int32_t id = 0;
      if (!readInt(value, id) || id < 0 || id > std::numeric_limits<uint16_t>::max()) {
        return;
      }
      // The id closes a font: it is stored under that id, replacing an earlier font with the same
      // id, and its detail levels are recorded in levelFontSets.
      font.id = id;
      font.defined = true;
      // When the budget refuses, nothing is stored and the file names are not cleared, so they
      // carry into the next font.
      if (!state.budget.takeBytes(copyBytes(font))) {
        return;
      }
      state.content->fonts[static_cast<uint16_t>(id)] = font;
      // Clearing the names starts the next font's file list afresh, while halo, size, filtering
      // and detail levels carry over until changed.
      font.fileNames.clear();
      for (const int32_t level : font.detailLevels) {
        state.content->levelFontSets[static_cast<uint32_t>(level)].insert(id);
      }
      return;
    }
    default:
      return;
  }
}

void logResourceDiagnostics(const StyleContent& content) {
  const auto check = [](const std::map<uint16_t, std::shared_ptr<IconStyle>>& textures,
                        const char* mapName) {
    for (const auto& entry : textures) {
      const IconStyle& texture = *entry.second;
      // A texture whose names cover every density passes; otherwise each name it has is logged
      // with its density index, and nothing is changed.
      if (texture.fileNames.size() == IconStyle::kDensityCount) {
        continue;
      }
      for (const auto& name : texture.fileNames) {
        engineLog(EngineLogModule::Styler, "Error on %s atlas[%d] = %s", mapName, name.first,
                  name.second.c_str());
      }
    }
  };
  check(content.textures, "m_Textures");
  check(content.customTextures, "m_CustomTextures");
}
