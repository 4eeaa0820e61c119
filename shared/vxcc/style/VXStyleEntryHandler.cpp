// The "style" and "attributes" sections: each entry fills the current VXStyle record,
// which the walk commits after the entry.
#include <strings.h>

#include <cstdio>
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

// Longer id texts are refused before any parsing.
constexpr std::size_t kMaxIdLength = 31;
// Codes stop at the int16 maximum, 32767, though they are stored as uint16.
constexpr int32_t kMaxCode = std::numeric_limits<int16_t>::max();

// "C.Z": decimal code 0 to 32767 and zoom 0 to 18, nothing else.
bool parseId(const std::string& text, uint16_t& code, uint16_t& zoom) {
  if (text.empty() || text.size() > kMaxIdLength) {
    return false;
  }
  // Only the first dot splits: in "12.3.4" the zoom piece "3.4" then fails the digit test. A
  // leading or trailing dot is refused.
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == text.size()) {
    return false;
  }
  int32_t parts[2] = {0, 0};
  const std::string pieces[2] = {text.substr(0, dot), text.substr(dot + 1)};
  for (int index = 0; index < 2; ++index) {
    // At most five digits keeps each part below 100000, so the accumulation cannot overflow before
    // the range test. Signs and spaces fail as non-digits, while leading zeros pass, so "007.03"
    // gives code 7, zoom 3.
    if (pieces[index].size() > 5) {
      return false;
    }
    for (const char digit : pieces[index]) {
      if (digit < '0' || digit > '9') {
        return false;
      }
      parts[index] = parts[index] * 10 + (digit - '0');
    }
  }
  // "120.7" gives code 120, zoom 7; "40000.1" and "5.19" are refused here.
  if (parts[0] > kMaxCode || parts[1] > VXStyle::kMaxZoom) {
    return false;
  }
  code = static_cast<uint16_t>(parts[0]);
  zoom = static_cast<uint16_t>(parts[1]);
  return true;
}

// Gives canonical text without leading zeros, used for records whose zoom the walk set.
std::string idText(uint16_t code, int32_t zoom) {
  return std::to_string(code) + "." + std::to_string(zoom);
}

// Names are matched exactly and case-sensitively; anything else gives -1, which the detail handler
// skips.
int detailLevelOf(const std::string& name) {
  if (name == "ultra") {
    return 0;
  }
  if (name == "high") {
    return 1;
  }
  if (name == "medium") {
    return 2;
  }
  if (name == "low") {
    return 3;
  }
  return -1;
}

// "#a#b": each number read and not negative joins the set.
void scanAttributeSet(const std::string& text, std::set<int32_t>& set) {
  int first = -1;
  int second = -1;
  // sscanf stops at the first mismatch: "#4#-1" inserts only 4, "#7" inserts 7, and text not
  // starting with '#' inserts nothing. The set is not cleared here.
  const int read = std::sscanf(text.c_str(), "#%d#%d", &first, &second);
  if (read >= 1 && first >= 0) {
    set.insert(first);
  }
  if (read >= 2 && second >= 0) {
    set.insert(second);
  }
}

bool readColor(const Json::Value& value, StyleColor& colour) {
  std::string text;
  if (!readString(value, text)) {
    return false;
  }
  // Any string counts as read; StyleColor::set decides what it makes of the text.
  colour.set(text);
  return true;
}

bool readShort(const Json::Value& value, int16_t& out) {
  int32_t number = 0;
  // Reals are truncated first, so 12.7 gives 12; 40000 is outside int16 and leaves the field as it
  // was.
  if (!readIntOrTruncatedReal(value, number) || number < std::numeric_limits<int16_t>::min() ||
      number > std::numeric_limits<int16_t>::max()) {
    return false;
  }
  out = static_cast<int16_t>(number);
  return true;
}

// Resolves a texture id of the style's textures; nothing changes for an unknown id.
std::shared_ptr<const IconStyle> findTexture(const StyleWalkState& state, bool custom) {
  uint16_t id = 0;
  // Ids run from 0 to 65535. A non-integer or unknown id answers null, and the callers then leave
  // their slot and flag unchanged.
  if (!readU16(*state.value, id)) {
    return nullptr;
  }
  // custom selects the customTextures map, which in this file only the popup texture uses.
  const auto& map = custom ? state.content->customTextures : state.content->textures;
  const auto found = map.find(id);
  return found == map.end() ? nullptr : found->second;
}

// A font-id list: a single id is listed; an array replaces the list and picks the id of
// the style's detail level (position n - 4 + detail), copying that font into `font`.
// Answers whether a font was picked.
bool readFontIds(StyleWalkState& state, std::vector<uint32_t>& ids, StyleFont& font) {
  const Json::Value& value = *state.value;
  // walk offers the array before its elements, so this call starts the element count and empties
  // the list; each element then arrives through the non-array path.
  if (value.isArray()) {
    state.startArray(value);
    ids.clear();
    return false;
  }
  const int64_t length = state.arrayLength;
  // The position is taken before the id is read, so a non-integer element still uses up its slot.
  const int position = state.takeArrayPosition();
  uint32_t id = 0;
  if (!readUInt(value, id)) {
    return false;
  }
  ids.push_back(id);
  // Only the element at length - 4 + detail is picked. With [10,11,12,13,14,15] and detail 1 that
  // is position 3, id 13. With two elements, detail 2 picks position 0 and detail 0 or 1 picks
  // none. A lone id outside an array has position -1 and is only listed.
  if (position < 0 || state.detailLevel >= StyleWalkState::kDetailLevels ||
      position != length - StyleWalkState::kDetailLevels + state.detailLevel) {
    return false;
  }
  // Ids above 65535 can't be font keys and fall through to the not-found log.
  const auto found = id <= std::numeric_limits<uint16_t>::max()
                         ? state.content->fonts.find(static_cast<uint16_t>(id))
                         : state.content->fonts.end();
  if (found == state.content->fonts.end()) {
    engineLog(EngineLogModule::Styler, "Couldn't find font=%d in m_Fonts", static_cast<int>(id));
    return false;
  }
  font = found->second;
  font.defined = true;
  return true;
}

// The 2D or 3D font list of a text group; the 3D pick marks the 2D font defined.
template <typename Group>
void readGroupFonts(StyleWalkState& state, Group& group, float* textSize) {
  // textSize follows the picked font only when a size slot is given; badges pass none.
  if (state.propertyKey == kFontId) {
    if (readFontIds(state, group.fontIds, group.font) && textSize != nullptr) {
      *textSize = group.font.size;
    }
  } else if (state.propertyKey == kFontId3D) {
    if (readFontIds(state, group.fontIds3D, group.font3D)) {
      group.font.defined = true;
      if (textSize != nullptr) {
        *textSize = group.font3D.size;
      }
    }
  }
}

void handleIdentity(StyleWalkState& state) {
  VXStyle& record = state.current;
  StyleContent& content = *state.content;
  const Json::Value& value = *state.value;
  switch (state.sectionKey) {
    // The id is applied only if it parses. A bad id leaves the record's code and zoom untouched,
    // and since commit resets noId, the entry is then treated as having no id.
    case kId: {
      std::string text;
      uint16_t code = 0;
      uint16_t zoom = 0;
      if (!readString(value, text) || !parseId(text, code, zoom)) {
        return;
      }
      // A new code drops the names gathered for the previous one, which the persisting record
      // would otherwise carry.
      if (code != record.code) {
        record.strings.clear();
      }
      record.idText = text;
      record.code = code;
      record.zoom = zoom;
      // firstZoom is written only while it is 0, and the record keeps it across entries until the
      // record is reset.
      if (record.firstZoom == 0) {
        record.firstZoom = zoom;
      }
      record.noId = false;
      return;
    }
    case kName: {
      std::string name;
      if (!readString(value, name)) {
        return;
      }
      bool listed = false;
      for (const std::string& existing : record.strings) {
        listed = listed || existing == name;
      }
      // A name is listed once, and the budget is asked for the count the list would reach.
      // codeNames is offered every name, listed or not.
      if (!listed && state.budget.takeNames(record.strings.size() + 1)) {
        record.strings.push_back(name);
      }
      content.codeNames.emplace(record.code, name);
      return;
    }
    case kType: {
      std::string type;
      if (readString(value, type)) {
        // The target table follows isAttribute as the record holds it at the moment the type is
        // read.
        record.name = type;
        (record.isAttribute ? content.attributeTypeNames : content.styleTypeNames)[record.code] =
            type;
      }
      return;
    }
    case kCategory:
      if (readString(value, record.category)) {
        record.categoryFlag = true;
      }
      return;
    case kCategoryId:
      // Category id and priority are mirrored into the pair that the place table reads.
      if (readI16(value, record.categoryId)) {
        record.mainCategory = record.categoryId;
      }
      return;
    case kPriority:
      if (readI16(value, record.priority)) {
        record.secondCategory = record.priority;
      }
      return;
    case kIsAttribute:
      readBool(value, record.isAttribute);
      return;
    case kDetail: {
      // The array is offered before its strings and clears the default levels 0 to 3, so
      // ["ultra","high"] leaves {0,1}. Unknown names add nothing, and an empty array leaves no
      // level that draws. A lone string outside an array only adds to the current set.
      if (value.isArray()) {
        record.detailLevels.clear();
        return;
      }
      std::string name;
      const int level = readString(value, name) ? detailLevelOf(name) : -1;
      if (level >= 0) {
        record.detailLevels.insert(level);
      }
      return;
    }
    case kPopulation: {
      bool population = false;
      // false, like a non-bool, changes nothing; population is never cleared here.
      if (!readBool(value, population) || !population) {
        return;
      }
      record.point.population = true;
      // Only codes below kPopulationCodes fit the bit set, while populationKinds takes every code.
      if (record.code < StyleContent::kPopulationCodes) {
        content.population.set(record.code);
      }
      uint16_t kind = 3;
      // The first name in list order that matches, ignoring case, picks the kind. With names
      // "City" and "State" the kind is 1; with none matching it stays 3.
      for (const std::string& name : record.strings) {
        if (strcasecmp(name.c_str(), "country") == 0) {
          kind = 0;
        } else if (strcasecmp(name.c_str(), "state") == 0) {
          kind = 1;
        } else if (strcasecmp(name.c_str(), "suburb") == 0) {
          kind = 5;
        } else {
          continue;
        }
        break;
      }
      content.populationKinds[record.code] = kind;
      return;
    }
    default:
      return;
  }
}

void handleLine(StyleWalkState& state) {
  VXLineStyle& line = state.current.line;
  const Json::Value& value = *state.value;
  // With no element key the value is offered at the line level. Being offered alone enables the
  // line and marks the record drawn, whatever the value holds.
  if (state.elementKey == kNoElementKey) {
    state.current.drawn = true;
    line.enabled = true;
    return;
  }
  if (state.elementKey == kFill) {
    switch (state.propertyKey) {
      case kNoPropertyKey:
        // The fill is switched on by the element being offered, not by its value, so even false
        // enables it.
        line.fill = true;
        return;
      case kColor:
        readColor(value, line.fillColor);
        return;
      case kContinuous:
        readUInt(value, line.continuous);
        return;
      case kWidth:
        readFloat(value, line.fillWidth);
        return;
      case k3DFactor:
        readFloat(value, line.fill3DFactor);
        return;
      case kTexture:
        if (auto texture = findTexture(state, false)) {
          line.fillTexture = std::move(texture);
          line.fillTextureFlag = true;
        }
        return;
      case kTexture3D:
        if (auto texture = findTexture(state, false)) {
          line.fillTexture3D = std::move(texture);
          line.fillTexture3DFlag = true;
        }
        return;
      default:
        return;
    }
  }
  if (state.elementKey == kOutline) {
    switch (state.propertyKey) {
      case kNoPropertyKey:
        line.outline = true;
        return;
      case kColor:
        readColor(value, line.outlineColor);
        return;
      case kWidth:
        readFloat(value, line.outlineWidth);
        return;
      default:
        return;
    }
  }
  if (state.elementKey != kLineAttributes) {
    return;
  }
  uint32_t number = 0;
  switch (state.propertyKey) {
    case kNoPropertyKey:
      line.lineAttributes = true;
      return;
    case kLineType:
      // Values out of range, such as a line type of 2, leave the field as it was.
      if (readUInt(value, number) && number <= 1) {
        line.lineType = number;
      }
      return;
    case kLineCapType:
      // One cap number sets both the start and the end cap.
      if (readUInt(value, number)) {
        line.startCap = number;
        line.endCap = number;
      }
      return;
    case kLineJoinType:
      if (readUInt(value, number) && number <= 3) {
        line.join = number;
      }
      return;
    case kBlendType:
      if (readUInt(value, number) && number <= 1) {
        line.blend = number;
      }
      return;
    case kLinePatternTypeCustom:
      if (readString(value, line.customDashPattern)) {
        // Either the custom string or a pattern number may set patternType; whichever is walked
        // later wins.
        line.patternType = VXLineStyle::kCustomPattern;
      }
      return;
    case kLinePatternType:
      readUInt(value, line.patternType);
      return;
    case kDashPatternIndex:
      readUInt(value, line.dashPatternIndex);
      return;
    case kDashStartCapType:
      readUInt(value, line.dashStartCap);
      return;
    case kDashEndCapType:
      readUInt(value, line.dashEndCap);
      return;
    default:
      return;
  }
}

// An icon texture with its size for the style's display density.
template <typename Group>
bool takeIconTexture(StyleWalkState& state, Group& group, std::shared_ptr<const IconStyle>& slot) {
  auto texture = findTexture(state, false);
  if (texture == nullptr) {
    return false;
  }
  // The icon size follows the texture's size for the display density, replacing the 32 by 32
  // default.
  group.iconWidth = texture->widthFor(state.displayDensity);
  group.iconHeight = texture->heightFor(state.displayDensity);
  slot = std::move(texture);
  return true;
}

void handlePoint(StyleWalkState& state) {
  VXStyle& record = state.current;
  VXPointStyle& point = record.point;
  const Json::Value& value = *state.value;
  if (state.elementKey == kNoElementKey) {
    record.drawn = true;
    point.enabled = true;
    return;
  }
  if (state.elementKey == kFill) {
    switch (state.propertyKey) {
      case kNoPropertyKey:
        point.fill = true;
        return;
      case kColor:
        readColor(value, point.fillColor);
        return;
      case kWidth:
        readFloat(value, point.fillWidth);
        return;
      case kSize:
        readFloat(value, point.size);
        return;
      case kTexture:
        if (auto texture = findTexture(state, false)) {
          point.fillTexture = std::move(texture);
          point.fillTextureFlag = true;
        }
        return;
      default:
        return;
    }
  }
  if (state.elementKey == kOutline) {
    switch (state.propertyKey) {
      case kNoPropertyKey:
        point.outline = true;
        return;
      case kColor:
        readColor(value, point.outlineColor);
        return;
      case kWidth:
        readFloat(value, point.outlineWidth);
        return;
      default:
        return;
    }
  }
  if (state.elementKey != kIcon) {
    return;
  }
  switch (state.propertyKey) {
    case kNoPropertyKey:
      point.icon = true;
      record.iconFlag = true;
      return;
    case kTexture:
      if (takeIconTexture(state, point, point.iconTexture)) {
        point.iconTextureFlag = true;
        // The record's icon code list then holds just this texture's id.
        record.iconCodes.assign(1, point.iconTexture->id);
      }
      return;
    case kTextureColor:
      // Unlike kTexture, this sets the texture without resizing the icon.
      if (auto texture = findTexture(state, false)) {
        point.iconTexture = std::move(texture);
        point.iconTextureFlag = true;
        record.iconCodes.assign(1, point.iconTexture->id);
      }
      return;
    case kWikiTexture:
      if (takeIconTexture(state, point, point.wikiTexture)) {
        point.wikiTextureFlag = true;
      }
      return;
    case kSpacing:
      readFloat(value, point.iconSpacing);
      return;
    default:
      return;
  }
}

void handlePolygon(StyleWalkState& state) {
  VXPolygonStyle& polygon = state.current.polygon;
  const Json::Value& value = *state.value;
  switch (state.elementKey) {
    case kNoElementKey:
      state.current.drawn = true;
      polygon.enabled = true;
      return;
    case kFill:
      switch (state.propertyKey) {
        case kNoPropertyKey:
          polygon.fill = true;
          return;
        case kColor:
          readColor(value, polygon.fillColor);
          return;
        case kWidth:
          readFloat(value, polygon.fillWidth);
          return;
        case kTexture:
          if (auto texture = findTexture(state, false)) {
            polygon.fillTexture = std::move(texture);
            polygon.fillTextureFlag = true;
          }
          return;
        default:
          return;
      }
    case kOutline:
      switch (state.propertyKey) {
        case kNoPropertyKey:
          polygon.outline = true;
          return;
        case kColor:
          readColor(value, polygon.outlineColor);
          return;
        case kWidth:
          readFloat(value, polygon.outlineWidth);
          return;
        case k3DFactor:
          readFloat(value, polygon.outline3DFactor);
          return;
        case kTexture:
          if (auto texture = findTexture(state, false)) {
            polygon.outlineTexture = std::move(texture);
            polygon.outlineTextureFlag = true;
          }
          return;
        default:
          return;
      }
    case k3DBox:
      if (state.propertyKey == kNoPropertyKey) {
        polygon.box3D = true;
        // A 3D box clears the fill and outline flags set so far; a fill or outline offered later
        // sets its flag again.
        polygon.fill = false;
        polygon.outline = false;
      } else if (state.propertyKey == kColor) {
        readColor(value, polygon.boxColor);
      }
      return;
    case kIcon:
      if (state.propertyKey == kNoPropertyKey) {
        polygon.icon = true;
      } else if (state.propertyKey == kTexture) {
        if (takeIconTexture(state, polygon, polygon.iconTexture)) {
          polygon.iconTextureFlag = true;
        }
      } else if (state.propertyKey == kSpacing) {
        readFloat(value, polygon.iconSpacing);
      }
      return;
    default:
      return;
  }
}

void handleBadge(StyleWalkState& state) {
  VXBadgeStyle& badge = state.current.text.badge;
  const Json::Value& value = *state.value;
  switch (state.propertyKey) {
    case kNoPropertyKey:
      badge.enabled = true;
      return;
    case kFormat:
      if (readString(value, badge.format)) {
        // The format's attribute set replaces the record's. A title format does the same, so the
        // format walked last sets formatAttributes.
        state.current.formatAttributes.clear();
        scanAttributeSet(badge.format, state.current.formatAttributes);
      }
      return;
    case kPosition:
      readString(value, badge.position);
      return;
    case kBadgeType:
      readString(value, badge.type);
      return;
    case kColor:
      readColor(value, badge.color);
      return;
    case kOutlineColor:
      readColor(value, badge.outlineColor);
      return;
    case kBadgeId: {
      uint16_t id = 0;
      if (!readU16(value, id)) {
        return;
      }
      auto& badges = state.content->badges;
      // A badge id not yet in the table takes the bytes of an empty badge from the budget; if the
      // take is refused, the reference stays unset.
      if (badges.count(id) == 0 && !state.budget.takeBytes(copyBytes(StyleBadge()))) {
        return;
      }
      auto& entry = badges[id];
      if (entry == nullptr) {
        // A new entry holds only its id, and every record naming that id shares it.
        entry = std::make_shared<StyleBadge>();
        entry->id = id;
      }
      badge.reference = entry;
      badge.referenceFlag = true;
      return;
    }
    case kFollow:
      readBool(value, badge.follow);
      return;
    case kHorizontal:
      readBool(value, badge.horizontal);
      return;
    case kSpacing:
      readShort(value, badge.spacing);
      return;
    default:
      // Any other property is tried as a font list.
      readGroupFonts(state, badge, nullptr);
      return;
  }
}

void handlePopup(StyleWalkState& state) {
  VXPopupStyle& popup = state.current.text.popup;
  const Json::Value& value = *state.value;
  switch (state.propertyKey) {
    case kNoPropertyKey:
      popup.enabled = true;
      return;
    case kColor:
      readColor(value, popup.color);
      return;
    case kOutlineColor:
      readColor(value, popup.outlineColor);
      return;
    case kTexture:
      // Popup textures come from the custom texture map.
      if (auto texture = findTexture(state, true)) {
        popup.texture = std::move(texture);
        popup.textureFlag = true;
      }
      return;
    default:
      readGroupFonts(state, popup, &popup.textSize);
      return;
  }
}

void handleTitle(StyleWalkState& state) {
  VXTitleStyle& title = state.current.text.title;
  const Json::Value& value = *state.value;
  switch (state.propertyKey) {
    case kNoPropertyKey:
      title.enabled = true;
      return;
    case kFormat:
      if (readString(value, title.format)) {
        state.current.formatAttributes.clear();
        scanAttributeSet(title.format, state.current.formatAttributes);
      }
      return;
    case kColor:
      readColor(value, title.color);
      return;
    case kOutlineColor:
      readColor(value, title.outlineColor);
      return;
    case kFollow:
      readBool(value, title.follow);
      return;
    case kHorizontal:
      readBool(value, title.horizontal);
      return;
    case kFontUppercase:
      readBool(value, title.upperCase);
      return;
    case kFontSpacing:
      readFloat(value, title.fontSpacing);
      return;
    case kTitleSize:
      // A picked title font also writes title.size, so whichever is walked later sets the size.
      readFloat(value, title.size);
      return;
    case kVOffset:
      readI16(value, title.verticalOffset);
      return;
    case kSpacing:
      readShort(value, title.spacing);
      return;
    case kPosition: {
      std::string position;
      if (readString(value, position)) {
        // Position names other than "center" and "path" leave the position as it was.
        if (position == "center") {
          title.position = VXTitleStyle::kPositionCenter;
        } else if (position == "path") {
          title.position = VXTitleStyle::kPositionPath;
        }
      }
      return;
    }
    default:
      readGroupFonts(state, title, &title.size);
      return;
  }
}

void handleText(StyleWalkState& state) {
  VXStyle& record = state.current;
  const Json::Value& value = *state.value;
  if (state.sectionKey == kQuery) {
    // Limit and sort are read only as plain values with no property key. The sort attributes are
    // never cleared here, so they accumulate in the persisting record.
    if (state.elementKey == kNoElementKey) {
      record.query = true;
    } else if (state.elementKey == kLimit && state.propertyKey == kNoPropertyKey) {
      readI16(value, record.queryLimit);
    } else if (state.elementKey == kSort && state.propertyKey == kNoPropertyKey) {
      std::string sort;
      if (readString(value, sort)) {
        scanAttributeSet(sort, record.sortAttributes);
      }
    }
  }
  // Query values also reach this switch, so a query offered with no element key also marks the
  // record drawn and its text enabled.
  switch (state.elementKey) {
    case kNoElementKey:
      record.drawn = true;
      record.text.enabled = true;
      return;
    case kBadge:
      handleBadge(state);
      return;
    case kPopup:
      handlePopup(state);
      return;
    case kTitle:
      handleTitle(state);
      return;
    default:
      return;
  }
}

// Stores a copy of `record` as its code at `zoom` unless a record is there (the first
// stays); a copy for another zoom gets that zoom and its id text.
void storeRecord(StyleWalkState& state, bool attribute, const VXStyle& record, int32_t zoom) {
  // Zoom 19, which an entry past 18 is given, is never stored.
  if (zoom > VXStyle::kMaxZoom) {
    return;
  }
  auto& map = attribute ? state.content->attributeStyles : state.content->styles;
  const uint32_t key = StyleContent::recordKey(record.code, static_cast<uint16_t>(zoom));
  // The first record stored at a code and zoom stays, and the budget is charged only when a copy
  // is actually stored.
  if (map.find(key) != map.end() || !state.budget.takeRecord(copyBytes(record))) {
    return;
  }
  auto stored = std::make_shared<VXStyle>(record);
  // Gap copies get their own zoom and id text. With the previous record at zoom 3 and the next id
  // "120.6", copies of code 120 are stored at zooms 4 and 5 as "120.4" and "120.5".
  if (stored->zoom != zoom) {
    stored->zoom = static_cast<uint16_t>(zoom);
    stored->idText = idText(record.code, zoom);
  }
  map.emplace(key, std::move(stored));
}

}  // namespace

void handleStyleEntry(StyleWalkState& state) {
  switch (state.sectionKey) {
    case kLine:
      handleLine(state);
      return;
    case kPoint:
      handlePoint(state);
      return;
    case kPoly:
      handlePolygon(state);
      return;
    case kText:
    case kQuery:
      handleText(state);
      return;
    default:
      // Values outside line, point, poly, text and query go to the identity keys; with no section
      // key set, that handler ignores them.
      handleIdentity(state);
      return;
  }
}

void commitStyleEntry(StyleWalkState& state) {
  VXStyle& record = state.current;
  const uint16_t previousCode = state.previousCode;
  const int32_t previousZoom = state.previousZoom;
  if (record.noId) {
    // Past 18 the record is walked but never stored, and its zoom grows no further.
    const int32_t zoom = std::min<int32_t>(previousZoom + 1, VXStyle::kMaxZoom + 1);
    record.code = previousCode;
    record.zoom = static_cast<uint16_t>(zoom);
    record.idText = idText(previousCode, zoom);
  } else {
    // The previous record is always of the previous code.
    for (int32_t zoom = previousZoom + 1; zoom < record.zoom; ++zoom) {
      storeRecord(state, record.isAttribute, state.previous, zoom);
    }
  }
  storeRecord(state, record.isAttribute, record, record.zoom);

  // The carried record is copied at every entry, whether or not the entry stored one.
  if (!state.budget.takeBytes(copyBytes(record))) {
    return;
  }
  state.previous = record;
  // The carried copy draws at every detail level, so gap copies ignore the entry's detail list.
  state.previous.detailLevels = {0, 1, 2, 3};
  state.previousCode = record.code;
  state.previousZoom = record.zoom;
  // Clearing the keys makes the next entry start with none set.
  state.sectionKey = kNoSectionKey;
  state.elementKey = kNoElementKey;
  state.propertyKey = kNoPropertyKey;
  // The rest of the record carries into the next entry, which only overrides what it names. Only
  // an entry at exactly zoom 18 starts the next one from a fresh record; a record pushed to 19
  // keeps its fields.
  record.noId = true;
  record.drawn = false;
  record.detailLevels = {0, 1, 2, 3};
  if (record.zoom == VXStyle::kMaxZoom) {
    record = VXStyle();
  }
}
